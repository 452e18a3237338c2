// Frame loops: each tagged picture drawn once, page view or zoom view, its video memory kept
// as one raw frame in a scratch file on the drive the user names, then the frames played
// back from that file in a cycle, an animation of successive charts, until a key ends it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "config/settings.h"
#include "files/fax_file_list.h"

namespace korva::config {
class Configuration;
}
namespace korva::files {
class PictureFiles;
struct Picture;
}  // namespace korva::files
namespace korva::overlay {
class Overlay;
}
namespace korva::platform {
class DosFiles;
class Machine;
}  // namespace korva::platform
namespace korva::ui {
struct Screen;
struct ProgramState;
}  // namespace korva::ui

namespace korva::display {

// The bytes of one frame: CGA 16,000 (the two line banks), Hercules 31,320 (the four banks of
// page 0), EGA 112,000 and VGA 153,600 (four planes of 350 and 480 lines).
std::size_t frameBytes(config::AdapterKind adapter);
// What the drive question announces a picture needs, in K: 16, 32, 112, 150.
unsigned frameKilobytes(config::AdapterKind adapter);

// The screen as it stands into the open file `handle`; EGA and VGA from line `startLine` of
// the planes. True when a write came up short (a full disk).
bool saveFrame(platform::Machine& machine, platform::DosFiles& dos, std::uint16_t handle, config::AdapterKind adapter,
               std::uint16_t startLine);
// The next frame from `handle` into video memory (EGA and VGA at the start of the planes);
// what a short read leaves out stays as it was.
void loadFrame(platform::Machine& machine, platform::DosFiles& dos, std::uint16_t handle, config::AdapterKind adapter);

// F4 (zoomViews false: each picture's page where the viewer left it) or F6 (each picture
// through the zoom viewer, framed by the user). Asks for the scratch drive and whether to wait
// for a key between frames, records the tagged pictures in list order, plays them until a key
// (Esc when waiting), and deletes the scratch file however the loop ended. `redrawList` puts
// the file manager's screen back after each question. Returns in text mode; the display mode
// and brightness stay as the last frame shown set them.
void runFrameLoop(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                  files::Picture& picture, files::PictureFiles& pictureFiles, overlay::Overlay* overlay,
                  platform::DosFiles& dos, files::FaxFileList& list, bool zoomViews,
                  const std::function<void()>& redrawList);

}  // namespace korva::display
