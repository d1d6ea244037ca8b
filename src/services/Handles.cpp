/*
 * Allocates count blocks; one throwaway block brings the allocator up early.
 */
#include "services/Handles.h"

CountBlock* CountBlock::Create() {
    return new CountBlock;
}

void CountBlock::PrepareAllocator() {
    delete Create();
}
