// The window's picture of a frame: whole-number enlargement then smooth shrinking, and the
// same picture when only the changed parts are drawn again.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/sdl/sdl_view.h"

namespace korva::host {
namespace {

platform::Frame noise(int width, int height, unsigned seed) {
  platform::Frame frame(width, height);
  std::mt19937 random(seed);
  for (auto& pixel : frame.pixels) pixel = random() & 0xFFFFFFu;
  return frame;
}

std::vector<std::uint32_t> drawWhole(const ViewScaler& scaler, const platform::Frame& frame, int width, int height) {
  std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  scaler.draw(frame, {0, 0, width, height}, window.data(), width);
  return window;
}

// The picture made the long way: the frame enlarged by whole numbers into an image of its own,
// then each window pixel sampled linearly at its centre, channel by channel.
std::uint32_t referencePixel(const platform::Frame& frame, const ViewRect& view, int x, int y) {
  const int factorX = sharpFactor(frame.width, view.width);
  const int factorY = sharpFactor(frame.height, view.height);
  const int width = frame.width * factorX;
  const int height = frame.height * factorY;
  auto enlarged = [&](int ex, int ey) {
    ex = std::clamp(ex, 0, width - 1);
    ey = std::clamp(ey, 0, height - 1);
    return frame.at(ex / factorX, ey / factorY);
  };
  const double u = (x + 0.5) * width / view.width - 0.5;
  const double v = (y + 0.5) * height / view.height - 0.5;
  const int u0 = static_cast<int>(std::floor(u));
  const int v0 = static_cast<int>(std::floor(v));
  const double fu = u - u0;
  const double fv = v - v0;
  std::uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    auto channel = [&](int ex, int ey) { return static_cast<double>((enlarged(ex, ey) >> shift) & 0xFF); };
    const double top = channel(u0, v0) * (1 - fu) + channel(u0 + 1, v0) * fu;
    const double bottom = channel(u0, v0 + 1) * (1 - fu) + channel(u0 + 1, v0 + 1) * fu;
    out |= static_cast<std::uint32_t>(std::lround(top * (1 - fv) + bottom * fv)) << shift;
  }
  return out;
}

struct ScaleCase {
  int frameWidth;
  int frameHeight;
  int windowWidth;
  int windowHeight;
};
// Text and CGA/EGA 200-line frames, VGA 480 lines, Hercules 720 x 348; the default window,
// the smallest, a wide one with bars, and the frame's own size.
const ScaleCase kScaleCases[] = {
    {640, 400, 960, 720}, {640, 480, 960, 720}, {720, 348, 960, 720}, {640, 400, 640, 480},
    {720, 348, 640, 480}, {640, 480, 640, 480}, {640, 400, 1920, 1080}, {640, 350, 1001, 720},
};

TEST(ViewScaler, EveryWindowPixelIsTheEnlargedFrameSampledLinearlyAtItsCentre) {
  for (const ScaleCase& c : kScaleCases) {
    const platform::Frame frame = noise(c.frameWidth, c.frameHeight, 1);
    const ViewRect view = fitDisplay(c.windowWidth, c.windowHeight);
    const ViewScaler scaler(frame.width, frame.height, view);
    const auto window = drawWhole(scaler, frame, c.windowWidth, c.windowHeight);
    int worst = 0;
    for (int y = 0; y < view.height; y += 7) {
      for (int x = 0; x < view.width; x += 3) {
        const std::uint32_t got = window[static_cast<std::size_t>(view.y + y) * static_cast<std::size_t>(c.windowWidth) +
                                         static_cast<std::size_t>(view.x + x)];
        const std::uint32_t want = referencePixel(frame, view, x, y);
        for (int shift : {0, 8, 16}) {
          worst = std::max(worst, std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)));
        }
      }
    }
    // Weights are kept to 1/256 and each of the two mixes rounds.
    EXPECT_LE(worst, 2) << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight;
    // The bars stay as they were.
    if (view.x > 0) {
      EXPECT_EQ(window[0], 0u);
    }
  }
  // At the frame's own size the picture is the frame.
  const platform::Frame frame = noise(640, 480, 2);
  EXPECT_EQ(drawWhole(ViewScaler(640, 480, {0, 0, 640, 480}), frame, 640, 480), frame.pixels);
}

TEST(ViewScaler, RedrawingWhatAChangeReachesGivesTheWholeNewPicture) {
  const ViewRect changes[] = {{0, 0, 1, 1},     {639, 399, 1, 1}, {200, 100, 8, 16},
                              {0, 384, 640, 16}, {311, 0, 1, 400}, {0, 0, 640, 400}};
  for (const ScaleCase& c : kScaleCases) {
    if (c.frameWidth != 640 || c.frameHeight != 400) continue;
    const ViewRect view = fitDisplay(c.windowWidth, c.windowHeight);
    const ViewScaler scaler(640, 400, view);
    const platform::Frame before = noise(640, 400, 3);
    for (const ViewRect& change : changes) {
      platform::Frame after = before;
      for (int y = change.y; y < change.y + change.height; ++y) {
        for (int x = change.x; x < change.x + change.width; ++x) after.at(x, y) ^= 0x808080u;
      }
      auto window = drawWhole(scaler, before, c.windowWidth, c.windowHeight);
      const ViewRect area = scaler.reach(change);
      ASSERT_GT(area.width, 0);
      scaler.draw(after, area, window.data(), c.windowWidth);
      EXPECT_EQ(window, drawWhole(scaler, after, c.windowWidth, c.windowHeight))
          << change.x << "," << change.y << " " << change.width << "x" << change.height << " in " << c.windowWidth
          << "x" << c.windowHeight;
      // The area stays inside the view.
      EXPECT_GE(area.x, view.x);
      EXPECT_LE(area.x + area.width, view.x + view.width);
      EXPECT_LE(area.y + area.height, view.y + view.height);
    }
  }
  EXPECT_EQ(ViewScaler(640, 400, {0, 0, 960, 720}).reach({5, 5, 0, 3}), ViewRect{});
}

}  // namespace
}  // namespace korva::host
