#include "host/headless/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace korva::host {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The UTF-8 character that starts at `at`, and its length in bytes; nothing for a byte that
// does not start a well-formed one (overlong forms and surrogates included).
struct Utf8Character {
  char32_t value;
  std::size_t length;
};
std::optional<Utf8Character> decodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return Utf8Character{lead, 1};
  // The lead byte's form: the sequence's length, its value bits, and the least value that
  // needs that length.
  struct Form {
    unsigned char mask, pattern;
    std::size_t length;
    char32_t least;
  };
  constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.pattern) form = &f;
  }
  if (form == nullptr) return std::nullopt;
  const std::size_t length = form->length;
  char32_t value = lead & static_cast<unsigned char>(~form->mask);
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  if (value < form->least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Utf8Character{value, length};
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void appendEscaped(std::string& out, std::string_view bytes) {
  for (const char b : bytes) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(b)));
    out += escaped;
  }
}

std::string codePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

bool parseCount(std::string_view text, std::uint32_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool allDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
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

// The keys that type `text`, or why it cannot be typed.
std::variant<std::vector<ScriptKey>, std::string> keysTyping(std::string_view text) {
  std::vector<ScriptKey> keys;
  for (std::size_t at = 0; at < text.size();) {
    const auto character = decodeUtf8(text, at);
    if (!character) {
      std::string reason = "the byte ";
      appendEscaped(reason, text.substr(at, 1));
      return reason + " is not UTF-8 text";
    }
    const std::string_view bytes = text.substr(at, character->length);
    at += character->length;
    const auto typed = character->value < 0x80 ? platform::keyForCharacter(static_cast<char>(character->value))
                                               : std::nullopt;
    if (!typed) {
      const std::string shown = isControl(character->value) ? std::string() : "'" + std::string(bytes) + "' ";
      return "no key on the PC keyboard types the character " + shown + "(" + codePointName(character->value) + ")";
    }
    platform::Modifiers modifiers;
    modifiers.shift = typed->shift;
    keys.push_back({typed->key, modifiers});
  }
  return keys;
}

}  // namespace

std::string shownText(std::string_view text, std::size_t maxCharacters) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (characters == maxCharacters) return out + "...";
    const auto character = decodeUtf8(text, at);
    const std::size_t length = character ? character->length : 1;
    if (character && !isControl(character->value)) {
      out += text.substr(at, length);
    } else {
      appendEscaped(out, text.substr(at, length));
    }
    at += length;
    ++characters;
  }
  return out;
}

std::variant<std::vector<ScriptItem>, ScriptError> parseKeyScript(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<ScriptItem> items;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t gap = line.find_first_of(" \t");
    const std::string_view verb = line.substr(0, gap);
    const std::string_view rest = gap == std::string_view::npos ? std::string_view() : line.substr(gap + 1);
    const auto fail = [&](std::string reason) {
      return ScriptError{lineNumber, shownText(line, kShownLineLength), std::move(reason)};
    };

    if (verb == "KEY") {
      const std::string_view args = trim(rest);
      const std::size_t countAt = args.find_first_of(" \t");
      ScriptKey key{};
      if (!parseKeyName(args.substr(0, countAt), key)) return fail("unknown key name");
      if (countAt != std::string_view::npos) {
        const std::string_view count = trim(args.substr(countAt + 1));
        if (!count.starts_with('x') || !allDigits(count.substr(1))) return fail("expected a repeat count such as x5");
        if (!parseCount(count.substr(1), key.repeat)) {
          return fail("the repeat count is more than the host can count (at most x" + std::to_string(kMaxKeyRepeat) +
                      ")");
        }
        if (key.repeat == 0) return fail("the repeat count must be at least x1");
      }
      items.emplace_back(key);
    } else if (verb == "TYPE") {
      auto typed = keysTyping(rest);
      if (auto* reason = std::get_if<std::string>(&typed)) return fail(std::move(*reason));
      for (const ScriptKey& key : std::get<std::vector<ScriptKey>>(typed)) items.emplace_back(key);
    } else if (verb == "WAIT") {
      std::uint32_t ms = 0;
      if (!parseCount(trim(rest), ms)) return fail("expected milliseconds (at most 4294967295)");
      items.emplace_back(ScriptWait{ms});
    } else if (verb == "SNAP") {
      const std::string_view name = trim(rest);
      const bool control = std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
      if (name.empty() || control || name.find_first_of("/\\") != std::string_view::npos || name == "." ||
          name == "..") {
        return fail("expected a snapshot name without folders or control characters");
      }
      items.emplace_back(ScriptSnap{std::string(name)});
    } else {
      return fail("unknown item (expected KEY, TYPE, WAIT or SNAP)");
    }
  }
  return items;
}

}  // namespace korva::host
