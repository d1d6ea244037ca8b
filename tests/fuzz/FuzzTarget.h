#pragma once

// What every fuzz target under tests/fuzz/targets/ shares. A target is one libFuzzer entry
// point, LLVMFuzzerTestOneInput, that hands one input to one parser of outside input and
// returns 0. It must never crash, leak or keep state that changes how a later input runs.
// Built with libFuzzer (the fuzz option) it is driven by libFuzzer; otherwise FuzzMain.cpp
// runs it over the files and folders given on its command line.

#include "services/storage/PackBlock.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A native folder of this process's own, made on first use and removed with its contents when
// the process ends.
const std::string& ScratchFolder();

// Writes the bytes to the file of that name in the scratch folder, replacing it; the file's
// path in Windows form. Ends the process when the file cannot be written.
std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size);

// A block holding a copy of the bytes (a block of size 0 for no bytes).
PackBlockPtr CopyToBlock(const uint8_t* data, size_t size);

// Ends the process with a report when a property the target checks does not hold.
void Require(bool holds, const char* what);

} // namespace fuzz
