// What the window already shows and holds, so that it draws only when the screen changed: the
// picture of each cursor-blink phase is kept, and a blink that changes nothing else shows the
// picture of that phase made before instead of making it again.
#pragma once
#include <array>
#include <optional>

#include "platform/video/frame.h"

namespace korva::host {

class ShownFrames {
 public:
  enum class Action {
    None,   // the window shows this frame already
    Reuse,  // show the picture kept for this phase
    Make,   // make the picture of this phase from the frame, keep it and show it
  };

  // The frame the screen shows now in blink phase `blinkOn`. A changed frame is kept as the
  // phase's picture when the answer is Make.
  Action update(platform::Frame frame, bool blinkOn);
  // The frame kept for a phase; there is one after update answered Reuse or Make for it.
  const platform::Frame& kept(bool blinkOn) const { return *kept_[blinkOn ? 1 : 0]; }
  // The window's contents were lost (exposed, restored): show again, from a kept picture.
  void showAgain() { shownPhase_.reset(); }
  // The kept pictures no longer fit (new window size, lost textures): make them again.
  void forget();

 private:
  std::array<std::optional<platform::Frame>, 2> kept_;  // by phase: off, on
  std::optional<bool> shownPhase_;
};

}  // namespace korva::host
