#include "host/sdl/shown_frames.h"

#include <utility>

namespace korva::host {
namespace {

bool sameFrame(const platform::Frame& a, const platform::Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

}  // namespace

ShownFrames::Action ShownFrames::update(platform::Frame frame, bool blinkOn) {
  // A blink that does not touch the screen (no cursor, nothing blinking) changes nothing.
  if (shownPhase_) {
    const auto& shown = kept_[*shownPhase_ ? 1 : 0];
    if (shown && sameFrame(*shown, frame)) return Action::None;
  }
  auto& kept = kept_[blinkOn ? 1 : 0];
  shownPhase_ = blinkOn;
  if (kept && sameFrame(*kept, frame)) return Action::Reuse;
  kept = std::move(frame);
  return Action::Make;
}

void ShownFrames::forget() {
  kept_ = {};
  shownPhase_.reset();
}

}  // namespace korva::host
