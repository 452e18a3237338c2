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

// The edits of the picture, on all 800 lines whatever its line count.
// Every line rotated by `bytes` (two pixels each): left moves its first bytes to its end.
void rotateLines(files::MemoryImage& image, int bytes, bool left);
void mirrorPicture(files::MemoryImage& image);  // pixel x goes to 639 - x
void flipPicture(files::MemoryImage& image);    // line i and line 799 - i change places
void invertPicture(files::MemoryImage& image);  // level g becomes 15 - g

}  // namespace korva::display
