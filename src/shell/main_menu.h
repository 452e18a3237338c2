// The main menu screen: title bar, the one-key menu with the current value of every setting
// it changes, and the notice row.
#pragma once
#include <string_view>

namespace korva::platform {
class Console;
}
namespace korva::config {
class Configuration;
}
namespace korva::files {
struct Picture;
}
namespace korva::ui {
struct ProgramState;
struct AutoStartState;
}  // namespace korva::ui

namespace korva::shell {

// The menu's command letters, one per row from row 5; blanks are its heading rows.
inline constexpr std::string_view kMainMenuKeys = "CATLI DVZP SWF HQ";
inline constexpr int kMainMenuFirstRow = 4;
inline constexpr int kMainMenuFirstColumn = 22;
inline constexpr int kMainMenuWidth = 50;

// Draws the whole screen with the current values.
void drawMainMenu(platform::Console& console, const config::Configuration& configuration, const ui::ProgramState& state,
                  const ui::AutoStartState& autoStart, const files::Picture& picture);

}  // namespace korva::shell
