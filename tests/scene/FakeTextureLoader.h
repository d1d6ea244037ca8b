/*
 * Lets a test decide which texture names load and check afterwards which names were asked for.
 */
#pragma once

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "services/textures/Texture.h"
#include "services/textures/TextureLoader.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace scenetest {

// Hands out a fresh 4 x 4 texture for every name it has and records what was asked.
class FakeLoader : public TextureLoader {
public:
    explicit FakeLoader(std::set<std::string> available) : available_(std::move(available)) {}

    TextureHolder Load(const char* name, platform::gfx::Device* device) override {
        // Recorded before the lookup, so missing names appear too, and a name asked for twice
        // appears twice.
        requests.push_back(name);
        if (available_.count(name) == 0) {
            // A missing name gives an empty holder and leaves the device untouched.
            return TextureHolder();
        }
        platform::gfx::Texture* texture = nullptr;
        device->CreateTexture(4, 4, 1, 0, platform::gfx::FmtA8R8G8B8, platform::gfx::PoolManaged,
                              &texture);
        return TextureHolder(MakeHandle<::Texture>(texture));
    }

    std::vector<std::string> requests;

private:
    std::set<std::string> available_;
};

} // namespace scenetest
