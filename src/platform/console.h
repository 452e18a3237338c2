// The console on the 80 x 25 text screen, as a DOS program's run-time library offers it:
// cursor placement (columns and rows from 1), text colour and background, clear screen, clear
// to end of line, write with wrap at column 80 and scroll at the bottom, key test and key
// read (a key without a character reads as 0, then its scan code), delay, bell (character 7)
// and reading one typed line with echo. It writes straight into the text page of the
// current video mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace korva::platform {

class Machine;

class Console {
 public:
  explicit Console(Machine& machine) : machine_(machine) {}

  void gotoXY(int column, int row);
  int whereX() const;
  int whereY() const;

  void textColor(std::uint8_t color);
  void textBackground(std::uint8_t color);
  std::uint8_t textAttribute() const { return attribute_; }

  void clearScreen();
  void clearToEndOfLine();

  // Characters are CP437 bytes. 7 sounds the bell, 8 moves back, 10 moves down, 13 goes to
  // column 1; every other byte is shown.
  void write(std::string_view text);
  void writeChar(char c);
  void writeLine(std::string_view text = {});

  bool keyPressed();
  char readKey();

  void delay(std::uint32_t milliseconds);

  // Reads a line of up to maxLength characters with echo; Backspace removes the last one,
  // Enter ends it (and moves to the next line).
  std::string readLine(std::size_t maxLength = 127);

  Machine& machine() { return machine_; }

 private:
  void putCell(int column, int row, std::uint8_t character);
  void scrollUp();
  void newLine(int& row);

  Machine& machine_;
  std::uint8_t attribute_ = 0x07;
  int pendingScanCode_ = -1;
};

}  // namespace korva::platform
