#pragma once

// Inputs kept as files under tests/fuzz/regressions/<target>/: each once broke a parser, and
// the fuzz targets replay them too.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

// The bytes of tests/fuzz/regressions/<relative>; empty when the file cannot be read.
inline std::vector<uint8_t> RegressionInput(const std::string& relative) {
    const char* source = std::getenv("PELAGON_SOURCE_DIR");
    if (source == nullptr) {
        return {};
    }
    std::ifstream in(std::string(source) + "/tests/fuzz/regressions/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::string RegressionText(const std::string& relative) {
    const std::vector<uint8_t> bytes = RegressionInput(relative);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace testing_support
