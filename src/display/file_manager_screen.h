// What the file manager's screens share: its two colour pairs, boxes drawn in code page 437
// lines, and the messages on row 24 that wait for a key.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korva::platform {
class Console;
}
namespace korva::ui {
struct Screen;
}

namespace korva::display {

// White on the screen background, and the background on light gray.
void useNormalColours(platform::Console& console, std::uint8_t screenBackground);
void useInverseColours(platform::Console& console, std::uint8_t screenBackground);

// A box's rows: its top and bottom edges `inner` cells wide between the corners, and a row of
// text between two bars (cut or padded to `inner`).
std::string boxTop(int inner);
std::string boxBottom(int inner);
std::string boxRow(std::string_view text, int inner);
// The rows one under the other from (column, row), in the colours set.
void drawBox(platform::Console& console, int column, int row, std::initializer_list<std::string> rows);

// Row 24 from column 10, cleared first: the bell and `text`, a key, then the row cleared again.
void showFileMessage(ui::Screen& screen, std::string_view text);
// The message of a command over the tagged pictures when none is tagged.
void showNoFilesTagged(ui::Screen& screen);
// Row 24 from column 10, cleared, with `text` and no wait.
void showFileProgress(platform::Console& console, std::string_view text);

}  // namespace korva::display
