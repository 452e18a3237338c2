// What the window shows, so that it draws only what changed: a blink redraws the cursor's
// cell and the blinking characters, a new chart line the rows it touched.
#pragma once
#include <optional>
#include <vector>

#include "host/sdl/sdl_view.h"
#include "platform/video/frame.h"

namespace korva::host {

class ShownFrames {
 public:
  // The frame the screen shows now, in either blink phase. Answers the rectangles of it, in
  // frame pixels, that differ from what the window shows: none, a few, or the whole frame
  // when nothing is shown or the frame's size changed. The frame is kept as the one shown.
  std::vector<ViewRect> update(platform::Frame frame);
  // The frame shown; there is one after the first update.
  const platform::Frame& shown() const { return *shown_; }
  // The window lost its picture (new size, new surface): the next update draws all of it.
  void forget() { shown_.reset(); }

 private:
  std::optional<platform::Frame> shown_;
};

}  // namespace korva::host
