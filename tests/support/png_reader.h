// Reads PNG files back into frames through libpng, so that tests look at the pixels a file
// holds rather than at the bytes one encoder happens to write.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "platform/video/frame.h"

namespace korva::test {

struct DecodedPng {
  platform::Frame frame;  // 0xRRGGBB pixels
  std::string error;      // libpng's reason when the bytes are not a PNG it reads

  bool ok() const { return error.empty(); }
};

DecodedPng decodePng(std::span<const std::uint8_t> bytes);
DecodedPng readPngFile(const std::filesystem::path& path);

// The file decodes to `expected`: its size and every pixel; a failure names the first pixel
// that differs.
::testing::AssertionResult pngFileHolds(const std::filesystem::path& path, const platform::Frame& expected);

}  // namespace korva::test
