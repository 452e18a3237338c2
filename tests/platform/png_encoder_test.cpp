// The PNG encoder read back through libpng: every pixel's red, green and blue in place, and
// libpng's refusals handed back rather than an empty or broken file.
#include "platform/video/png_encoder.h"

#include <gtest/gtest.h>

#include "support/png_reader.h"

namespace korva::platform {
namespace {

TEST(EncodePng, ALopsidedFrameDecodesToItsOwnPixels) {
  Frame frame(7, 3);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      frame.at(x, y) = static_cast<std::uint32_t>((x * 36) << 16 | (y * 120) << 8 | (x + y * 7) * 12);
    }
  }
  frame.at(6, 2) = 0xFFFFFF;
  const EncodedPng png = encodePng(frame);
  ASSERT_TRUE(png.ok()) << png.error;
  const test::DecodedPng decoded = test::decodePng(png.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.frame.width, 7);
  EXPECT_EQ(decoded.frame.height, 3);
  EXPECT_EQ(decoded.frame.pixels, frame.pixels);
}

TEST(EncodePng, AnEmptyFrameIsRefusedWithLibpngsReason) {
  for (const Frame& frame : {Frame(0, 0), Frame(0, 4), Frame(5, 0)}) {
    const EncodedPng png = encodePng(frame);
    EXPECT_FALSE(png.ok()) << frame.width << " x " << frame.height;
    EXPECT_FALSE(png.error.empty());
    EXPECT_TRUE(png.bytes.empty());
  }
}

}  // namespace
}  // namespace korva::platform
