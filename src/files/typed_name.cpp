#include "files/typed_name.h"

#include <array>

#include "config/configuration.h"
#include "platform/dos/dos_files.h"

namespace korva::files {
namespace {

// The files the program reads at start and writes as it runs, all in the current folder of
// drive C:. The schedule and the overlay module are named in the layers above this one.
constexpr std::array<std::string_view, 3> kProgramFiles = {config::kSettingsFileName, "KORVA.SCH", "KORVA.OVR"};

}  // namespace

std::optional<std::string> refusedTypedName(const platform::DosFiles& dos, std::string_view name) {
  const auto qualified = dos.fullPath(name);
  if (!qualified.ok()) return std::nullopt;
  for (const std::string_view own : kProgramFiles) {
    const auto ownPath = dos.fullPath(own);
    if (ownPath.ok() && ownPath.value == qualified.value) {
      return "Reserved name: " + std::string(name);
    }
  }
  return std::nullopt;
}

}  // namespace korva::files
