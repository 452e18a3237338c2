#include "platform/video/png_encoder.h"

#include <png.h>

namespace korva::platform {

EncodedPng encodePng(const Frame& frame) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;

  std::vector<std::uint8_t> rgb;
  rgb.reserve(frame.pixels.size() * 3);
  for (const std::uint32_t p : frame.pixels) {
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }
  // Room for the worst case, cut to what libpng wrote. libpng catches its own errors (its
  // setjmp is inside the simplified interface) and hands back 0 with the reason.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  EncodedPng encoded;
  encoded.bytes.resize(size);
  if (png_image_write_to_memory(&image, encoded.bytes.data(), &size, 0, rgb.data(), 0, nullptr) == 0) {
    return {{}, image.message[0] != '\0' ? image.message : "libpng could not write the picture"};
  }
  encoded.bytes.resize(size);
  return encoded;
}

}  // namespace korva::platform
