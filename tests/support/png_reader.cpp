#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "support/test_support.h"

namespace korva::test {

DecodedPng decodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {{}, image.message};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {{}, image.message};
  DecodedPng decoded{platform::Frame(static_cast<int>(image.width), static_cast<int>(image.height)), {}};
  for (std::size_t i = 0; i < decoded.frame.pixels.size(); ++i) {
    decoded.frame.pixels[i] = static_cast<std::uint32_t>(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
  }
  return decoded;
}

DecodedPng readPngFile(const std::filesystem::path& path) {
  return decodePng(readFileBytes(path));
}

::testing::AssertionResult pngFileHolds(const std::filesystem::path& path, const platform::Frame& expected) {
  const DecodedPng png = readPngFile(path);
  if (!png.ok()) return ::testing::AssertionFailure() << path.filename() << " does not decode: " << png.error;
  const platform::Frame& got = png.frame;
  if (got.width != expected.width || got.height != expected.height) {
    return ::testing::AssertionFailure() << path.filename() << " is " << got.width << " x " << got.height
                                         << ", expected " << expected.width << " x " << expected.height;
  }
  for (int y = 0; y < got.height; ++y) {
    for (int x = 0; x < got.width; ++x) {
      if (got.at(x, y) == expected.at(x, y)) continue;
      char text[64];
      std::snprintf(text, sizeof text, "pixel (%d, %d) is %06X, expected %06X", x, y, got.at(x, y), expected.at(x, y));
      return ::testing::AssertionFailure() << path.filename() << ": " << text;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace korva::test
