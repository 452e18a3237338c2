/*
 * Scales a frame into window pixels through one sampling table per axis, worked out when the
 * scaler is built and not changed later, so another view or frame size needs another scaler.
 * reach() and draw() read the same tables: the first turns changed frame pixels into the window
 * rectangle that shows them, the second paints such a rectangle, clipped to the view.
 */
#include "host/sdl/sdl_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korva::host {

// An output wider than 4:3 keeps its full height, another shape its full width, and the other side
// is rounded to the nearest pixel. For 1920 x 1080, 5760 > 4320, so the height is 1080, the width
// 4321 / 3 = 1440 and x = 240. An output without area gives an empty rectangle.
ViewRect fitDisplay(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  ViewRect view;
  // Compare in integers: the output is wider than 4:3 when width * 3 > height * 4.
  if (static_cast<long long>(outputWidth) * 3 > static_cast<long long>(outputHeight) * 4) {
    view.height = outputHeight;
    view.width = std::max(1, (outputHeight * 4 + 1) / 3);
  } else {
    view.width = outputWidth;
    view.height = std::max(1, (outputWidth * 3 + 2) / 4);
  }
  view.width = std::min(view.width, outputWidth);
  view.height = std::min(view.height, outputHeight);
  view.x = (outputWidth - view.width) / 2;
  view.y = (outputHeight - view.height) / 2;
  return view;
}

int sharpFactor(int source, int target) {
  if (source <= 0 || target <= source) return 1;
  return (target + source - 1) / source;
}

ViewScaler::ViewScaler(int frameWidth, int frameHeight, ViewRect view)
    : frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      view_(view),
      columns_(taps(frameWidth, view.width)),
      rows_(taps(frameHeight, view.height)) {}

// A linear filter samples the enlarged picture at each window pixel's centre, between the two
// nearest enlarged pixels (the edge ones repeated); an enlarged pixel is frame pixel i / factor.
std::vector<ViewScaler::Tap> ViewScaler::taps(int source, int target) {
  std::vector<Tap> out(static_cast<std::size_t>(std::max(target, 0)));
  if (source <= 0) return out;
  const int factor = sharpFactor(source, target);
  const int enlarged = source * factor;
  for (int i = 0; i < target; ++i) {
    // From 640 to 960 the factor is 2 and the enlarged axis 1280. Window pixel 0 samples at 0.17,
    // within frame pixel 0; pixel 1 at 1.5, half frame pixel 0 and half 1; pixel 2 at 2.83, within
    // frame pixel 1.
    const double at = (i + 0.5) * enlarged / target - 0.5;
    const double below = std::floor(at);
    int first = static_cast<int>(below);
    auto weight = static_cast<std::uint32_t>(std::lround((at - below) * 256.0));
    if (first < 0) {
      first = 0;
      weight = 0;
    }
    // A fraction that rounds up to 256 is the next enlarged pixel alone.
    if (weight == 256) {
      ++first;
      weight = 0;
    }
    first = std::min(first, enlarged - 1);
    const int second = std::min(first + 1, enlarged - 1);
    Tap& tap = out[static_cast<std::size_t>(i)];
    tap.first = first / factor;
    tap.second = second / factor;
    tap.weight = tap.first == tap.second ? 0 : weight;
    // An unmixed tap names its one frame pixel twice, so that span() does not count a neighbour
    // that adds nothing.
    if (tap.weight == 0) tap.second = tap.first;
  }
  return out;
}

// With 640 frame pixels on 960, frame pixel 1 shows in window pixels 1 (mixed with 0) and 2, so
// [1, 2) gives [1, 3).
std::pair<int, int> ViewScaler::span(const std::vector<Tap>& taps, int from, int to) {
  // Taps only move forward along the axis.
  const auto begin = std::find_if(taps.begin(), taps.end(), [from](const Tap& t) { return t.second >= from; });
  const auto end = std::find_if(begin, taps.end(), [to](const Tap& t) { return t.first >= to; });
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

ViewRect ViewScaler::reach(const ViewRect& changed) const {
  if (changed.width <= 0 || changed.height <= 0) return {};
  const auto [left, right] = span(columns_, changed.x, changed.x + changed.width);
  const auto [top, bottom] = span(rows_, changed.y, changed.y + changed.height);
  // When the view is smaller than the frame, some frame pixels may be in no tap, and a change
  // there shows nowhere.
  if (left >= right || top >= bottom) return {};
  return {view_.x + left, view_.y + top, right - left, bottom - top};
}

namespace {

// `a` and `b` mixed, `weight` / 256 of `b`, rounded, channel by channel: red and blue in one step.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0) return a;
  const std::uint32_t keep = 256 - weight;
  // Red and blue share one product without mixing: each needs at most 255 * 256 + 128 = 65408,
  // which fits the 16 bits between them.
  const std::uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
  const std::uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight + 0x008000u) >> 8) & 0x00FF00u;
  return redBlue | green;
}

}  // namespace

void ViewScaler::draw(const platform::Frame& frame, const ViewRect& area, std::uint32_t* pixels, int pitch) const {
  // The tables hold indexes into a frame of exactly this size; with a smaller one they would read
  // past its pixels.
  if (frame.width != frameWidth_ || frame.height != frameHeight_) return;
  // The bounds become relative to the view, as the tables are; an area outside it leaves an empty
  // range and draws nothing.
  const int left = std::max(area.x, view_.x) - view_.x;
  const int top = std::max(area.y, view_.y) - view_.y;
  const int right = std::min(area.x + area.width, view_.x + view_.width) - view_.x;
  const int bottom = std::min(area.y + area.height, view_.y + view_.height) - view_.y;
  const auto width = static_cast<std::size_t>(frameWidth_);
  for (int y = top; y < bottom; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* upper = frame.pixels.data() + static_cast<std::size_t>(row.first) * width;
    const std::uint32_t* lower = frame.pixels.data() + static_cast<std::size_t>(row.second) * width;
    std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(view_.y + y) * pitch + view_.x;
    for (int x = left; x < right; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x)];
      const auto a = static_cast<std::size_t>(column.first);
      const auto b = static_cast<std::size_t>(column.second);
      out[x] = mix(mix(upper[a], upper[b], column.weight), mix(lower[a], lower[b], column.weight), row.weight);
    }
  }
}

}  // namespace korva::host
