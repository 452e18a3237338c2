// The rule for a name the user types for a file the program is to write or rename: it is none
// of the program's own files (settings, schedule, overlay module). That a name stays inside
// the host folders of its drive, DosFiles sees to: no ".." climbs above a drive's root.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace korva::platform {
class DosFiles;
}

namespace korva::files {

// Why the file `name` (prefix and extension already applied) may not be written or renamed
// to, for the message row: "Reserved name: NAME", as DOS refuses a name it keeps for itself.
// Nothing when it may be used; a name that does not resolve is left to the operation, which
// then fails with its own message.
std::optional<std::string> refusedTypedName(const platform::DosFiles& dos, std::string_view name);

}  // namespace korva::files
