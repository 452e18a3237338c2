// The file manager: the picture files of the prefix folder listed with size, date and time,
// sorted by name or by date, tagged, viewed, zoomed, printed, renamed, deleted, and played
// one after another as a frame loop.
#pragma once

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
}
namespace korva::ui {
struct Screen;
struct ProgramState;
}  // namespace korva::ui

namespace korva::display {

// Runs until Esc and returns in text mode. Pictures it loads replace the one in memory (the
// caller has asked about an unsaved one). A rename or delete the disk refuses is told on row
// 24 and leaves the file and its list entry as they were; a rename never replaces a file.
void runFileManager(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                    files::Picture& picture, files::PictureFiles& pictureFiles, overlay::Overlay* overlay,
                    platform::DosFiles& dos);

}  // namespace korva::display
