// Where the emulated screen goes in the window: a 4:3 picture centred with black bars, and
// the whole-number enlargement that keeps its pixels sharp before the final smooth scaling.
#pragma once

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

}  // namespace korva::host
