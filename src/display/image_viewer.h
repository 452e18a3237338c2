// The image viewer: the picture in memory full-screen on any adapter, paged, scrolled and
// panned, mirrored, flipped and inverted, in any display mode and brightness.
#pragma once
#include <cstdint>

#include "files/picture.h"

namespace korva::config {
class Configuration;
}
namespace korva::overlay {
class Overlay;
}
namespace korva::ui {
struct Screen;
struct ProgramState;
}  // namespace korva::ui

namespace korva::display {

// Shows the picture until Esc (viewerExitKey 27) or a key without a meaning here (32).
// setMode first puts the adapter in its picture mode; the file manager leaves it out for the
// second and later pictures of a run. Returns still in graphics: the caller goes back to text.
// F2 prints and Ctrl-F2/Alt-F2 export through the overlay's services; without them they
// answer with the bell.
void viewPicture(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                 files::Picture& picture, overlay::Overlay* overlay, bool setMode);

}  // namespace korva::display
