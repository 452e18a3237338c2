#include "host/sdl/shown_frames.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korva::host {
namespace {

// Changes are gathered in bands of this many rows, a text cell's height: each band that
// changed gives one rectangle, from its first to its last changed column and row.
constexpr int kBandRows = 16;

}  // namespace

std::vector<ViewRect> ShownFrames::update(platform::Frame frame) {
  std::vector<ViewRect> changed;
  if (!shown_ || shown_->width != frame.width || shown_->height != frame.height) {
    if (frame.width > 0 && frame.height > 0) changed.push_back({0, 0, frame.width, frame.height});
    shown_ = std::move(frame);
    return changed;
  }
  const auto width = static_cast<std::size_t>(frame.width);
  for (int band = 0; band < frame.height; band += kBandRows) {
    int left = frame.width;
    int right = 0;
    int top = -1;
    int bottom = 0;
    for (int y = band; y < std::min(band + kBandRows, frame.height); ++y) {
      const std::uint32_t* now = frame.pixels.data() + static_cast<std::size_t>(y) * width;
      const std::uint32_t* before = shown_->pixels.data() + static_cast<std::size_t>(y) * width;
      if (std::memcmp(now, before, width * sizeof(std::uint32_t)) == 0) continue;
      const auto first = std::mismatch(now, now + width, before).first - now;
      int last = frame.width;
      while (now[last - 1] == before[last - 1]) --last;
      left = std::min(left, static_cast<int>(first));
      right = std::max(right, last);
      if (top < 0) top = y;
      bottom = y + 1;
    }
    if (top >= 0) changed.push_back({left, top, right - left, bottom - top});
  }
  shown_ = std::move(frame);
  return changed;
}

}  // namespace korva::host
