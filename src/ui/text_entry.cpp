#include "ui/text_entry.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/pc/wrap16.h"

namespace korva::ui {
namespace {
constexpr std::uint8_t kFieldBackground = 7;
constexpr std::uint8_t kWhite = 15;
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
}  // namespace

KeyCode TextEntry::readKeyCode() {
  const char c = console_.readKey();
  if (c == 0) return static_cast<KeyCode>(128 + static_cast<std::uint8_t>(console_.readKey()));
  if (c >= 'a' && c <= 'z') return static_cast<KeyCode>(c - 'a' + 'A');
  return static_cast<KeyCode>(c);
}

KeyCode TextEntry::getKey() {
  const KeyCode first = readKeyCode();
  while (console_.keyPressed()) {
    if (console_.readKey() == 0) console_.readKey();
  }
  return first;
}

bool TextEntry::editLine(std::string& text, int width) {
  width = std::clamp(width, 1, kScreenColumns);
  const std::string original = text;
  console_.textColor(style_.screenBackground);
  console_.textBackground(kFieldBackground);
  const int x0 = console_.whereX();
  const int y0 = console_.whereY();
  std::string field = text;
  field.resize(static_cast<std::size_t>(width), ' ');
  const auto at = [&field](int position) -> char& { return field[static_cast<std::size_t>(position - 1)]; };

  int p = 1;
  bool accepted = true;
  for (;;) {
    console_.gotoXY(x0, y0);
    console_.write(field);
    console_.gotoXY(x0 + p - 1, y0);
    const KeyCode k = readKeyCode();
    if (k == key::kEnter) break;
    if (k == key::kEsc) {
      text = original;
      accepted = false;
      break;
    }
    switch (k) {
      case key::kLeft:
        if (p > 1) --p;
        break;
      case key::kRight:
        if (p < width) ++p;
        break;
      case key::kBackspace:
        if (p > 1) {
          field.erase(static_cast<std::size_t>(p - 2), 1);
          field.push_back(' ');
          --p;
        }
        break;
      case key::kDel:
        field.erase(static_cast<std::size_t>(p - 1), 1);
        field.push_back(' ');
        break;
      case key::kIns:
        field.insert(static_cast<std::size_t>(p - 1), 1, ' ');
        field.pop_back();
        break;
      case key::kHome: p = 1; break;
      case key::kEnd:
        p = width;
        while (p > 1 && at(p - 1) == ' ') --p;
        break;
      default:
        if (k >= 0x20 && k <= 0x7E) {
          at(p) = static_cast<char>(k);
          if (p < width) ++p;
        }
        break;
    }
  }
  if (accepted) {
    const std::size_t last = field.find_last_not_of(' ');
    text = last == std::string::npos ? std::string() : field.substr(0, last + 1);
  }
  console_.textColor(kWhite);
  console_.textBackground(style_.screenBackground);
  console_.gotoXY(x0, y0);
  console_.write(text);
  for (std::size_t i = text.size(); i < static_cast<std::size_t>(width); ++i) console_.write(" ");
  return accepted;
}

bool parseNumber(std::string_view text, std::int16_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return false;
  std::uint32_t number = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    number = number * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    number &= 0xFFFFFFF;  // the field holds at most 6 characters; keep the sum bounded anyway
  }
  if (negative) number = 0u - number;
  value = platform::wrapToInt16(static_cast<int>(number));
  return true;
}

void TextEntry::editNumber(std::int16_t& value) {
  const int x0 = console_.whereX();
  const int y0 = console_.whereY();
  std::string text = std::to_string(value);
  if (editLine(text, 6) && !text.empty()) {
    std::int16_t parsed = value;
    if (parseNumber(text, parsed)) value = parsed;
  }
  console_.gotoXY(x0, y0);
  const std::string shown = std::to_string(value);
  console_.write(shown);
  for (std::size_t i = shown.size(); i < 6; ++i) console_.write(" ");
}

void TextEntry::paintRow(int row, int firstColumn, int width, std::uint8_t attribute, bool onlyToLastNonBlank) {
  if (row < 0 || row >= kScreenRows) return;
  platform::PhysicalMemory& memory = console_.machine().memory();
  const int lastColumn = std::min(firstColumn + width - 1, kScreenColumns - 1);
  int paintTo = lastColumn;
  if (onlyToLastNonBlank) {
    paintTo = -1;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      if (memory.read8(style_.textSegment, static_cast<std::uint16_t>(160 * row + 2 * column)) != ' ') paintTo = column;
    }
  }
  for (int column = firstColumn; column <= paintTo; ++column) {
    memory.write8(style_.textSegment, static_cast<std::uint16_t>(160 * row + 2 * column + 1), attribute);
  }
}

KeyCode TextEntry::selectMenuItem(int firstRow, int firstColumn, int width, std::string_view keys) {
  const int count = static_cast<int>(keys.size());
  int cur = menuCursor;
  if (cur < 1 || cur > count) cur = 1;
  const auto keyAt = [&keys](int position) { return keys[static_cast<std::size_t>(position - 1)]; };
  console_.gotoXY(80, 25);
  for (;;) {
    const int row = firstRow + cur - 1;
    paintRow(row, firstColumn, width, style_.barAttribute, true);
    KeyCode k = getKey();
    paintRow(row, firstColumn, width, style_.normalAttribute, false);
    if (k == key::kEnter) {
      menuCursor = static_cast<std::uint16_t>(cur);
      return static_cast<KeyCode>(keyAt(cur));
    }
    if (k == key::kDown || k == key::kRight) {
      if (++cur > count) cur = 1;
      if (keyAt(cur) == ' ') ++cur;
    } else if (k == key::kUp || k == key::kLeft) {
      if (--cur == 0) cur = count;
      if (keyAt(cur) == ' ') --cur;
    } else {
      if (k == ' ') k = 0;
      const std::size_t position = keys.find(static_cast<char>(k));
      if (k != 0 && position != std::string_view::npos) {
        menuCursor = static_cast<std::uint16_t>(position + 1);
        return k;
      }
      console_.write("\a");
    }
  }
}

}  // namespace korva::ui
