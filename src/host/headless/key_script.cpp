#include "host/headless/key_script.h"

#include <charconv>

namespace korva::host {
namespace {

// Repeats are expanded here, so a count must not ask for more memory than a run can have.
constexpr std::size_t kMaxScriptKeys = 1'000'000;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool parseCount(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// "Ctrl+Shift+F2" and the like.
bool parseKeyName(std::string_view name, ScriptKey& out) {
  platform::Modifiers modifiers;
  for (;;) {
    if (name.starts_with("Shift+")) {
      modifiers.shift = true;
      name.remove_prefix(6);
    } else if (name.starts_with("Ctrl+")) {
      modifiers.ctrl = true;
      name.remove_prefix(5);
    } else if (name.starts_with("Alt+")) {
      modifiers.alt = true;
      name.remove_prefix(4);
    } else {
      break;
    }
  }
  const auto named = platform::keyFromName(name);
  if (!named) return false;
  modifiers.shift = modifiers.shift || named->shift;
  out = {named->key, modifiers};
  return true;
}

}  // namespace

std::variant<std::vector<ScriptItem>, ScriptError> parseKeyScript(std::string_view text) {
  std::vector<ScriptItem> items;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    const auto fail = [&](std::string reason) { return ScriptError{lineNumber, std::string(line), std::move(reason)}; };

    if (verb == "KEY") {
      const std::string_view args = trim(rest);
      const std::size_t gap = args.find(' ');
      ScriptKey key{};
      if (!parseKeyName(args.substr(0, gap), key)) return fail("unknown key name");
      std::uint32_t repeat = 1;
      if (gap != std::string_view::npos) {
        const std::string_view count = trim(args.substr(gap + 1));
        if (!count.starts_with('x') || !parseCount(count.substr(1), repeat) || repeat == 0) {
          return fail("expected a repeat count such as x5");
        }
      }
      if (repeat > kMaxScriptKeys || items.size() > kMaxScriptKeys - repeat) {
        return fail("more than 1000000 keys in the script");
      }
      items.insert(items.end(), repeat, key);
    } else if (verb == "TYPE") {
      for (char c : rest) {
        const auto typed = platform::keyForCharacter(c);
        if (!typed) return fail(std::string("cannot type the character '") + c + "'");
        platform::Modifiers modifiers;
        modifiers.shift = typed->shift;
        items.emplace_back(ScriptKey{typed->key, modifiers});
      }
    } else if (verb == "WAIT") {
      std::uint32_t ms = 0;
      if (!parseCount(trim(rest), ms)) return fail("expected milliseconds");
      items.emplace_back(ScriptWait{ms});
    } else if (verb == "SNAP") {
      const std::string_view name = trim(rest);
      if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..") {
        return fail("expected a snapshot name without folders");
      }
      items.emplace_back(ScriptSnap{std::string(name)});
    } else {
      return fail("unknown item (expected KEY, TYPE, WAIT or SNAP)");
    }
  }
  return items;
}

}  // namespace korva::host
