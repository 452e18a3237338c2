// What the image viewer and the zoom viewer do alike: the edits of the picture in memory,
// the keys for them, for the display mode, the brightness and the gray bar, and the calls
// that print and export through the overlay.
#pragma once
#include <cstdint>

#include "files/picture.h"
#include "ui/key_code.h"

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

// The edits of the picture, on all 800 lines whatever its line count.
// Every line rotated by `bytes` (two pixels each): left moves its first bytes to its end.
void rotateLines(files::MemoryImage& image, int bytes, bool left);
void mirrorPicture(files::MemoryImage& image);  // pixel x goes to 639 - x
void flipPicture(files::MemoryImage& image);    // line i and line 799 - i change places
void invertPicture(files::MemoryImage& image);  // level g becomes 15 - g

// What a shared key leaves for the viewer to do on its next pass.
enum class SharedKeyEffect : std::uint8_t {
  NotShared,      // not one of the shared keys: the viewer's own
  Nothing,        // done (a CGA palette already selected, or F1 off EGA/VGA)
  Redraw,         // draw again (CGA, Hercules) or reload the palette (EGA, VGA)
  ScreenMode,     // the CGA screen mode changed: set it, then draw
  PictureEdited,  // mirror, flip (line count now 799) or invert: draw everything again
  GrayBarShown,   // the gray bar was shown and its key taken: paint back what it covered
};

// F1 (the gray bar at `grayBarLine` on EGA/VGA), F3 mirror, F4 flip, F5 invert, F6 the next
// display mode, F7/F8 brightness down and up.
SharedKeyEffect actOnSharedKey(ui::KeyCode k, ui::Screen& screen, config::Configuration& configuration,
                               ui::ProgramState& state, files::Picture& picture, std::uint16_t grayBarLine);

// A rectangle of the picture to the driver of the settings' printer kind; the bell when it
// did not print, or when there is no overlay. A kind without a driver prints nothing and is
// no failure.
void printRegion(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                 std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);

// The region export with the VGA table of the display mode; `framed` 0 exports the whole
// picture, 1 the four values as the zoom frame gives them. The bell without an overlay.
void exportPictureRegion(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                         const files::Picture& picture, std::uint16_t left, std::uint16_t top, std::uint16_t width,
                         std::uint16_t height, std::uint8_t framed);

// The screen export of the adapter in use; EGA and VGA take `topLine`, the 350-line EGA or
// the VGA table of the display mode and the brightness shift. The bell without an overlay.
void exportShownScreen(ui::Screen& screen, overlay::Overlay* overlay, const config::Configuration& configuration,
                       const ui::ProgramState& state, const files::Picture& picture, std::uint16_t topLine);

}  // namespace korva::display
