#include "platform/console.h"

#include "platform/machine.h"

namespace korva::platform {

void Console::gotoXY(int column, int row) {
  if (column < 1 || column > kTextColumns || row < 1 || row > kTextRows) return;
  machine_.video().setCursor(column - 1, row - 1);
}

int Console::whereX() const {
  return machine_.video().cursorColumn() + 1;
}
int Console::whereY() const {
  return machine_.video().cursorRow() + 1;
}

void Console::textColor(std::uint8_t color) {
  // Colours above 15 blink, as in the run-time libraries of the time.
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (color & 0x0F) | ((color & 0x10) << 3));
}

void Console::textBackground(std::uint8_t color) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | ((color & 0x07) << 4));
}

void Console::putCell(int column, int row, std::uint8_t character) {
  const auto offset = static_cast<std::uint16_t>((row * kTextColumns + column) * 2);
  PhysicalMemory& memory = machine_.memory();
  const std::uint16_t segment = machine_.video().textSegment();
  memory.write8(segment, offset, character);
  memory.write8(segment, static_cast<std::uint16_t>(offset + 1), attribute_);
}

void Console::clearScreen() {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) putCell(column, row, ' ');
  }
  machine_.video().setCursor(0, 0);
}

void Console::clearToEndOfLine() {
  const int row = machine_.video().cursorRow();
  for (int column = machine_.video().cursorColumn(); column < kTextColumns; ++column) putCell(column, row, ' ');
}

void Console::scrollUp() {
  PhysicalMemory& memory = machine_.memory();
  const std::uint16_t segment = machine_.video().textSegment();
  constexpr int kRowBytes = kTextColumns * 2;
  for (int offset = 0; offset < (kTextRows - 1) * kRowBytes; ++offset) {
    memory.write8(segment, static_cast<std::uint16_t>(offset),
                  memory.read8(segment, static_cast<std::uint16_t>(offset + kRowBytes)));
  }
  for (int column = 0; column < kTextColumns; ++column) putCell(column, kTextRows - 1, ' ');
}

void Console::newLine(int& row) {
  if (row == kTextRows - 1) {
    scrollUp();
  } else {
    ++row;
  }
}

void Console::writeChar(char c) {
  int column = machine_.video().cursorColumn();
  int row = machine_.video().cursorRow();
  switch (static_cast<std::uint8_t>(c)) {
    case 7: machine_.bell(); return;
    case 8:
      if (column > 0) --column;
      break;
    case 10: newLine(row); break;
    case 13: column = 0; break;
    default:
      putCell(column, row, static_cast<std::uint8_t>(c));
      if (++column == kTextColumns) {
        column = 0;
        newLine(row);
      }
      break;
  }
  machine_.video().setCursor(column, row);
}

void Console::write(std::string_view text) {
  for (char c : text) writeChar(c);
}

void Console::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

bool Console::keyPressed() {
  return pendingScanCode_ >= 0 || machine_.keyWaiting();
}

char Console::readKey() {
  if (pendingScanCode_ >= 0) {
    const char scanCode = static_cast<char>(pendingScanCode_);
    pendingScanCode_ = -1;
    return scanCode;
  }
  const Keystroke stroke = machine_.readKey();
  if (stroke.character == 0) pendingScanCode_ = stroke.scanCode;
  return static_cast<char>(stroke.character);
}

std::string Console::readLine(std::size_t maxLength) {
  std::string line;
  for (;;) {
    const char c = readKey();
    if (c == 0) {
      readKey();  // an extended key means nothing here
    } else if (c == '\r') {
      writeLine();
      return line;
    } else if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
    } else if (static_cast<std::uint8_t>(c) >= 0x20 && line.size() < maxLength) {
      line.push_back(c);
      writeChar(c);
    }
  }
}

void Console::delay(std::uint32_t milliseconds) {
  machine_.delay(milliseconds);
}

}  // namespace korva::platform
