// The zoom viewer: the whole picture, all 800 lines, on one screen with a frame the user
// moves and resizes, and the framed region stretched over the screen, upright or turned a
// quarter counter-clockwise; it prints and exports the framed region.
#pragma once
#include <cstdint>

#include "config/settings.h"
#include "display/zoom_renderers.h"
#include "files/picture.h"

namespace korva::config {
class Configuration;
}
namespace korva::overlay {
class Overlay;
}
namespace korva::platform {
class Machine;
}
namespace korva::ui {
struct Screen;
struct ProgramState;
}  // namespace korva::ui

namespace korva::display {

// The frame in overview coordinates: x and w in picture pixels, y and h in screen lines of
// the overview (displayLines of them).
struct ZoomFrame {
  int x = 160;
  int y = 50;
  int w = 320;
  int h = 240;

  bool operator==(const ZoomFrame&) const = default;
};

enum class ZoomView : std::uint8_t { Overview, Zoomed, Turned };

// The render parameters of a view, in floating point once a pass and truncated at the end,
// so that no pixel needs a multiplication.
ZoomSampling zoomSampling(ZoomView view, const ZoomFrame& frame, int displayLines);

// The frame kept on the screen and the sampling inside the picture: w in 1..640 and h in
// 1..displayLines (a size pushed below 0 comes back as 8), then x and y moved so that the
// frame lies within 640 x displayLines.
ZoomFrame limitZoomFrame(ZoomFrame frame, int displayLines);

// Inverts the frame's outline on the adapter's screen (the CGA always in its two-colour
// layout); a second call puts the screen back as it was.
void xorZoomFrame(platform::Machine& machine, config::AdapterKind adapter, const ZoomFrame& frame);

// Runs until Esc (viewerExitKey := 27) or Space (viewerExitKey kept, so that a run through
// tagged pictures set to 32 goes on). setMode first puts the adapter in its picture mode;
// the file manager leaves it out for the second and later pictures of a run. Returns still
// in graphics: the caller goes back to text. On CGA the screen shows 200 lines inside and
// displayLines is put back on leaving. Edits of the picture, the display mode and the
// brightness stay; nothing is written to the header.
void zoomPicture(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                 files::Picture& picture, overlay::Overlay* overlay, bool setMode);

}  // namespace korva::display
