/*
 * Makes the handles' count blocks and can start their allocator beforehand.
 */
#include "services/core/Handles.h"

CountBlock* CountBlock::Create() {
    return new CountBlock;
}

void CountBlock::PrepareAllocator() {
    delete Create();
}
