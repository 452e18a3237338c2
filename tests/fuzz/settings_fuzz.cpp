// The settings reader on any KORVA.DAT: read at start with every value derived from it,
// written back at exit, and read again to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/configuration.h"
#include "fuzz/fuzz_folder.h"
#include "host/files/posix_host_files.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "ui/screen.h"

using namespace korva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::FuzzFolder folder("settings");
  static host::PosixHostFiles hostFiles;
  static platform::Machine machine;
  static ui::Screen screen(machine);
  folder.put("KORVA.DAT", data, size);
  platform::DosFiles dos(hostFiles);
  dos.mapDrive('C', folder.path());
  config::Configuration configuration(screen, dos);
  configuration.loadSettings();
  configuration.saveSettingsAtExit();
  config::Configuration again(screen, dos);
  again.loadSettings();
  if (!(again.settings == configuration.settings)) std::abort();
  return 0;
}
