/*
 * Gives back the wrapper's device reference on destruction; null is skipped.
 */
#include "services/textures/Texture.h"

#include "platform/gfx/Device.h"

Texture::~Texture() {
    if (texture_ != nullptr) {
        texture_->Release();
    }
}
