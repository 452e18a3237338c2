// Key scripts for the headless host: one item a line — KEY name [xN], TYPE text, WAIT ms,
// SNAP name — with blank lines and # comments. The verb is followed by a blank or a tab; a
// UTF-8 byte-order mark at the start is skipped.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/key_codes.h"

namespace korva::host {

// A key pressed `repeat` times in a row (KEY name xN); the host presses them one by one.
struct ScriptKey {
  platform::HostKey key;
  platform::Modifiers modifiers;
  std::uint32_t repeat = 1;
};
struct ScriptWait {
  std::uint32_t milliseconds;
};
struct ScriptSnap {
  std::string name;
};
using ScriptItem = std::variant<ScriptKey, ScriptWait, ScriptSnap>;

// The largest xN the host counts.
inline constexpr std::uint32_t kMaxKeyRepeat = std::numeric_limits<std::uint32_t>::max();

struct ScriptError {
  int lineNumber = 0;
  std::string line;  // fit to show: cut to kShownLineLength characters, control bytes escaped
  std::string reason;
};
inline constexpr std::size_t kShownLineLength = 60;

// TYPE is expanded into single keys; xN stays one item.
std::variant<std::vector<ScriptItem>, ScriptError> parseKeyScript(std::string_view text);

// Text from a script made fit for an error message: cut to `maxCharacters` characters (an
// ellipsis "..." marks the cut), and every control character (C0, DEL, C1) and every byte
// that is not UTF-8 shown as \xNN.
std::string shownText(std::string_view text, std::size_t maxCharacters);

}  // namespace korva::host
