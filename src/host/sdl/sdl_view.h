// Where the emulated screen goes in the window: a 4:3 picture centred with black bars, and
// the whole-number enlargement that keeps its pixels sharp before the final smooth scaling,
// worked out for any part of the picture alone so that a change redraws only where it shows.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/video/frame.h"

namespace korva::host {

// The smallest window: its picture, 640 x 480, shows every mode's pixels at least once.
inline constexpr int kMinimumWindowWidth = 640;
inline constexpr int kMinimumWindowHeight = 480;

struct ViewRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ViewRect&) const = default;
};

// The largest 4:3 rectangle that fits an output of the given size, centred in it. A monitor
// shows every mode on the same 4:3 tube, whatever the mode's pixel count.
ViewRect fitDisplay(int outputWidth, int outputHeight);

// How many times to repeat each source pixel along one axis (at least 1) before a smooth
// scaling from `source` to `target` pixels. Rounding up means the smooth step only ever
// shrinks, which blurs no more than the edges between pixels.
int sharpFactor(int source, int target);

// The window's picture of a frame: each frame pixel repeated sharpFactor times along each
// axis, and that shrunk smoothly (linear) to the view. Text and graphics modes are rarely a
// whole-number fraction of the window (640 x 400 in 960 x 720 is 1.5 x 1.8): plain
// nearest-pixel scaling would make some font columns wider than others, and smooth scaling
// alone would blur the glyphs.
class ViewScaler {
 public:
  ViewScaler(int frameWidth, int frameHeight, ViewRect view);

  int frameWidth() const { return frameWidth_; }
  int frameHeight() const { return frameHeight_; }
  const ViewRect& view() const { return view_; }
  // The part of the view (window coordinates) that the frame pixels in `changed` reach;
  // empty when `changed` is.
  ViewRect reach(const ViewRect& changed) const;
  // Draws `area` of the view into 0x00RRGGBB window pixels, row y at pixels + y * pitch.
  void draw(const platform::Frame& frame, const ViewRect& area, std::uint32_t* pixels, int pitch) const;

 private:
  // Where one window pixel along an axis samples the frame: a mix of two frame pixels.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;  // of `second`, out of 256
  };
  static std::vector<Tap> taps(int source, int target);
  // The window pixels [begin, end) along an axis whose taps touch frame pixels [from, to).
  static std::pair<int, int> span(const std::vector<Tap>& taps, int from, int to);

  int frameWidth_;
  int frameHeight_;
  ViewRect view_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
};

}  // namespace korva::host
