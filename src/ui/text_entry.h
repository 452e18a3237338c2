// The keyboard and text-entry layer of every screen: key codes, reading a key while
// discarding type-ahead, editing a string or a number in a field on the screen, and the
// highlight-bar menus.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/pc/video_segments.h"
#include "ui/key_code.h"

namespace korva::ui {

// Colours and the text page the menus use; the settings decide them.
struct ScreenStyle {
  std::uint8_t screenBackground = 1;
  std::uint8_t barAttribute = 0x71;
  std::uint8_t normalAttribute = 0x1F;
  std::uint16_t textSegment = platform::kColourTextSegment;
};

class TextEntry {
 public:
  TextEntry(platform::Console& console, const ScreenStyle& style) : console_(console), style_(style) {}

  // Waits for a key; letters come upper-cased, keys without a character as 128 + scan code.
  KeyCode readKeyCode();
  // readKeyCode, then throws away every key typed ahead.
  KeyCode getKey();
  // Edits `text` in a field of `width` (1..80) cells at the cursor. True on Enter (trailing
  // blanks dropped), false on Esc (text as it came in).
  bool editLine(std::string& text, int width);
  // Edits a signed 16-bit value in a 6-cell field at the cursor.
  void editNumber(std::int16_t& value);
  // Runs the highlight bar over a menu already on the screen: item i of `keys` is on the
  // 1-based row firstRow + i; a blank marks a row without a command. Returns the letter.
  KeyCode selectMenuItem(int firstRow, int firstColumn, int width, std::string_view keys);

  std::uint16_t menuCursor = 1;

 private:
  void paintRow(int row, int firstColumn, int width, std::uint8_t attribute, bool onlyToLastNonBlank);

  platform::Console& console_;
  const ScreenStyle& style_;
};

// The value of a typed number: optional leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, nothing after; the low 16 bits of it. False when the text is
// not such a number.
bool parseNumber(std::string_view text, std::int16_t& value);

}  // namespace korva::ui
