/*
 * Puts the file manager's shared text pieces on the console: colour pairs, line boxes and the
 * messages on row 24. The box functions only build strings, each inner + 2 cells wide, and
 * drawBox() places them one below the other in whatever colours are set. showFileMessage() is
 * showFileProgress() with a bell, a key wait and a second clearing added.
 */
#include "display/file_manager_screen.h"

#include "platform/console.h"
#include "ui/screen.h"

namespace korva::display {
namespace {

constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGray = 7;
constexpr int kMessageColumn = 10;
constexpr int kMessageRow = 24;

// Code page 437 single lines.
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

std::string edge(char left, char right, int inner) {
  return std::string(1, left) + std::string(static_cast<std::size_t>(inner), kHorizontal) + right;
}

}  // namespace

void useNormalColours(platform::Console& console, std::uint8_t screenBackground) {
  console.textColor(kWhite);
  console.textBackground(screenBackground);
}

void useInverseColours(platform::Console& console, std::uint8_t screenBackground) {
  console.textColor(screenBackground);
  console.textBackground(kLightGray);
}

std::string boxTop(int inner) {
  return edge('\xDA', '\xBF', inner);
}
std::string boxBottom(int inner) {
  return edge('\xC0', '\xD9', inner);
}

std::string boxRow(std::string_view text, int inner) {
  // Cut first and padded after, so the right bar keeps its column: with inner 5, "ABCDEFG" becomes
  // "ABCDE" and "AB" gets three spaces.
  std::string row(text.substr(0, static_cast<std::size_t>(inner)));
  row.resize(static_cast<std::size_t>(inner), ' ');
  return kVertical + row + kVertical;
}

void drawBox(platform::Console& console, int column, int row, std::initializer_list<std::string> rows) {
  for (const std::string& line : rows) {
    console.gotoXY(column, row++);
    console.write(line);
  }
}

void showFileProgress(platform::Console& console, std::string_view text) {
  console.gotoXY(kMessageColumn, kMessageRow);
  console.clearToEndOfLine();
  console.write(text);
}

void showFileMessage(ui::Screen& screen, std::string_view text) {
  // The bell goes out as the progress text, which clears the row and leaves the cursor in place
  // for the message.
  showFileProgress(screen.console, "\a");
  screen.console.write(text);
  screen.textEntry.getKey();
  screen.console.gotoXY(kMessageColumn, kMessageRow);
  screen.console.clearToEndOfLine();
}

void showNoFilesTagged(ui::Screen& screen) {
  showFileMessage(screen, "No files tagged. Press any key to continue.");
}

}  // namespace korva::display
