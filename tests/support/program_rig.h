// The program's subsystems on one emulated PC without a host, wired as the program wires
// them: drive C: in a scratch folder behind a disk that can be made to fill up, the screen,
// the settings, the program-wide and AutoStart state, and the picture.
#pragma once
#include "config/configuration.h"
#include "files/picture.h"
#include "host/files/posix_host_files.h"
#include "platform/dos/dos_files.h"
#include "platform/fake_host_files.h"
#include "platform/machine.h"
#include "support/test_support.h"
#include "ui/auto_start_state.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::test {

struct ProgramRig {
  ProgramRig() { dos.mapDrive('C', scratch.path().string()); }

  ScratchDir scratch;
  host::PosixHostFiles posix;
  LimitedHostFiles disk{posix};
  platform::DosFiles dos{disk};
  platform::Machine machine;
  ui::Screen screen{machine};
  platform::Console& console = screen.console;
  config::Configuration configuration{screen, dos};
  ui::ProgramState state;
  ui::AutoStartState autoStart;
  files::Picture picture;
  files::MemoryImage& image = picture.image;
  files::FaxFileHeader& header = picture.header;
};

}  // namespace korva::test
