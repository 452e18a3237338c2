// The picture-file reader on any .FAX file, then the image viewer on what it read, then the
// writer: what is written reads back the same. The input's first byte picks the adapter and
// its display, the second up to two viewer keys before Esc; the rest is the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/configuration.h"
#include "display/image_viewer.h"
#include "display/video_layer.h"
#include "files/fax_file.h"
#include "fuzz/fuzz_folder.h"
#include "host/files/posix_host_files.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "support/scripted_host.h"
#include "ui/auto_start_state.h"
#include "ui/program_state.h"
#include "ui/screen.h"

using namespace korva;

namespace {

// Eight entries, so any three-bit value from the input is a valid index.
constexpr std::array<platform::HostKey, 8> kViewerKeys = {
    platform::HostKey::PgDn, platform::HostKey::End, platform::HostKey::Down, platform::HostKey::Right,
    platform::HostKey::F6,   platform::HostKey::F8,  platform::HostKey::F3,   platform::HostKey::F7};

// Indexed by the same two bits that become the AdapterKind, which ties each adapter to one
// display: 2 gives Monochrome.
constexpr std::array<config::DisplayType, 4> kDisplayOf = {config::DisplayType::Cga, config::DisplayType::Ega,
                                                           config::DisplayType::Monochrome, config::DisplayType::Vga};

// Compares only the part of each bank that the line count covers, capped at the bank's size; bytes
// past it may differ. The length comes from `a` alone, so the headers must already have been found
// equal.
bool sameBlocks(const files::Picture& a, const files::Picture& b) {
  const std::size_t block = std::min<std::size_t>(files::faxBlockBytes(a.header.lineCount), files::kBankBytes);
  for (int bank = 0; bank < files::kBankCount; ++bank) {
    const auto x = a.image.bank(bank).first(block);
    const auto y = b.image.bank(bank).first(block);
    if (!std::equal(x.begin(), x.end(), y.begin())) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both choice bytes must be there, or `size - 2` below would wrap around.
  if (size < 2) return 0;
  static const fuzz::FuzzFolder folder("picture");
  // These statics are built once and serve every later input, so machine and screen state carries
  // over from one run to the next.
  static host::PosixHostFiles hostFiles;
  static platform::Machine machine;
  static test::ScriptedHost keys(machine);
  static ui::Screen screen(machine);
  // The name is the same each time and the file is truncated, so nothing of a longer earlier input
  // remains.
  folder.put("IN.FAX", data + 2, size - 2);

  platform::DosFiles dos(hostFiles);
  dos.mapDrive('C', folder.path());
  config::Configuration configuration(screen, dos);
  const auto adapter = static_cast<std::size_t>(data[0] & 3);
  configuration.settings.adapterKind = static_cast<config::AdapterKind>(adapter);
  configuration.settings.displayType = kDisplayOf[adapter];
  configuration.deriveFromSettings();
  ui::ProgramState state;
  ui::AutoStartState autoStart;
  files::PictureFiles files(screen, dos, configuration, state, autoStart);

  auto picture = std::make_unique<files::Picture>();
  keys.key(platform::HostKey::Space);  // a failed read waits for a key
  // A read that needs no key leaves the Space queued; the loop below drains it before the viewer's
  // keys go in.
  files.read(*picture, "IN");
  while (keys.pending() > 0) screen.textEntry.getKey();
  if (picture->currentFileName.empty()) return 0;

  const std::uint8_t chosen = data[1];
  // Bits 7 and 6 say whether each key is sent, bits 0-2 and 3-5 which one. 0xCA sends Down (2),
  // then End (1), then Esc.
  if (chosen & 0x80) keys.key(kViewerKeys[chosen & 7]);
  if (chosen & 0x40) keys.key(kViewerKeys[(chosen >> 3) & 7]);
  keys.key(platform::HostKey::Esc);
  display::viewPicture(screen, configuration, state, *picture, nullptr, true);
  display::leavePictureMode(machine, configuration.settings.adapterKind);

  if (files.write(*picture, "OUT", true) != files::WriteOutcome::Written) std::abort();
  auto again = std::make_unique<files::Picture>();
  files.read(*again, "OUT");
  // The header test comes first and short-circuits, so sameBlocks runs only on equal line counts.
  if (!(again->header == picture->header) || !sameBlocks(*picture, *again)) std::abort();
  return 0;
}
