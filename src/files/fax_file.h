// The .FAX picture file: the writer with its naming rules and questions, the reader, and
// the numbered automatic saves.
#pragma once
#include <cstdint>
#include <string_view>

#include "files/picture.h"

namespace korva::platform {
class DosFiles;
}
namespace korva::config {
class Configuration;
}
namespace korva::ui {
struct Screen;
struct ProgramState;
struct AutoStartState;
}  // namespace korva::ui

namespace korva::files {

enum class WriteOutcome : std::uint8_t {
  Written,   // the file is complete on disk
  Declined,  // an existing file was not to be replaced
  Failed,    // it was refused, or could not be created or written; any old file stays as it was
};

// Reads and writes pictures under the file prefix, with the settings whose display mode and
// custom palettes travel with a picture, and the screen for questions and messages.
class PictureFiles {
 public:
  PictureFiles(ui::Screen& screen, platform::DosFiles& dos, config::Configuration& configuration,
               const ui::ProgramState& state, ui::AutoStartState& autoStart)
      : screen_(screen), dos_(dos), configuration_(configuration), state_(state), autoStart_(autoStart) {}

  // Writes the picture. A name without "." gets ".FAX"; a name that does not start with "\"
  // and has no ":" second gets the file prefix. A name off drive C: or of one of the program's
  // own files is refused (see refusedTypedName). Asks before replacing unless replaceSilently.
  // An existing file is replaced only once the new one is complete. The outcome shows on the
  // screen and in currentFileName (fully qualified); the picture counts as saved only when
  // it was written.
  WriteOutcome write(Picture& picture, std::string_view name, bool replaceSilently);

  // Loads a picture: the prefixed name first, then with ".FAX". A header claiming more lines
  // than the MemoryImage holds is cut to its last line and only what fits is read. On success
  // the display mode and the custom palettes come from the file.
  void read(Picture& picture, std::string_view name);

  // After an unattended reception: with an empty stem the picture is not kept (it counts as
  // saved); otherwise it is written as stem + 01..99 (after 99 comes 01), replacing silently.
  void autoSave(Picture& picture, std::string_view stem);

 private:
  ui::Screen& screen_;
  platform::DosFiles& dos_;
  config::Configuration& configuration_;
  const ui::ProgramState& state_;
  ui::AutoStartState& autoStart_;  // the run numbers its files; unattended, no key is awaited
};

}  // namespace korva::files
