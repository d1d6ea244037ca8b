#pragma once

#include "platform/gfx/Device.h"
#include "support/BackBuffer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testing_support {

// A file name made of letters, digits, '-', '_' and '.'; anything else becomes '_'.
inline std::string ArtifactName(const std::string& text) {
    std::string name = text.empty() ? std::string("unnamed") : text;
    for (char& c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        c = keep ? c : '_';
    }
    return name;
}

// <build folder>/artifacts/<suite>/<name>.png, the build folder being the preset's
// (PELAGON_BUILD_DIR, set for every test; the current folder when unset). The folder is created.
inline std::string ArtifactPath(const std::string& suite, const std::string& name) {
    const char* build = std::getenv("PELAGON_BUILD_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(build != nullptr ? build : ".") / "artifacts" / ArtifactName(suite);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return (folder / (ArtifactName(name) + ".png")).string();
}

// Writes 0xAARRGGBB pixels, rows top-down, as an 8-bit PNG: RGB as the screen shows them, or
// RGBA when the alpha channel matters. False when the file cannot be written.
inline bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width,
                     uint32_t height, bool keepAlpha = false) {
    if (width == 0 || height == 0 || pixels.size() < static_cast<size_t>(width) * height) {
        return false;
    }
    const uint32_t channels = keepAlpha ? 4u : 3u;
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        const uint32_t argb = pixels[i];
        uint8_t* out = &bytes[i * channels];
        out[0] = static_cast<uint8_t>(argb >> 16);
        out[1] = static_cast<uint8_t>(argb >> 8);
        out[2] = static_cast<uint8_t>(argb);
        if (keepAlpha) {
            out[3] = static_cast<uint8_t>(argb >> 24);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int written = png_image_write_to_file(&image, path.c_str(), 0, bytes.data(),
                                                static_cast<png_int_32>(width * channels), nullptr);
    png_image_free(&image);
    return written != 0;
}

// The running test's suite and name ("Suite", "Test"; parameterised tests keep their index).
inline std::string CurrentSuiteName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->test_suite_name() : "NoTest";
}
inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info != nullptr ? info->name() : "unnamed";
}

// Saves pixels as artifacts/<suite>/<test>.png of the running test, or <test>-<label>.png when
// a label tells several pictures of one test apart. The path written; empty on failure.
inline std::string SaveScreenshot(const std::vector<uint32_t>& pixels, uint32_t width,
                                  uint32_t height, const std::string& label = "",
                                  bool keepAlpha = false) {
    const std::string name = label.empty() ? CurrentTestName() : CurrentTestName() + "-" + label;
    const std::string path = ArtifactPath(CurrentSuiteName(), name);
    return WritePng(path, pixels, width, height, keepAlpha) ? path : std::string();
}

// Saves what the device's render target 0 holds, as the screen would show it.
inline std::string SaveScreenshot(platform::gfx::Device* device, const std::string& label = "") {
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint32_t> pixels = ReadBackBuffer(device, width, height);
    if (pixels.empty()) {
        return std::string();
    }
    return SaveScreenshot(pixels, width, height, label);
}

} // namespace testing_support
