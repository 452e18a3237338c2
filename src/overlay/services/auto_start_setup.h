// The AutoStart set-up screen of the overlay module: the six schedule entries, "quit when
// done", and the choice to switch AutoStart on or leave it off.
#pragma once
#include <cstdint>

namespace korva::platform {
class DosFiles;
}
namespace korva::ui {
struct Screen;
struct AutoStartState;
}  // namespace korva::ui

namespace korva::overlay {

// Runs the screen on the text page in the program's colours and returns in text mode. S
// switches AutoStart on (with no picture of a run still due, so the schedule is consulted
// first); Esc leaves it off. Either way the schedule as edited is kept in memory and in the
// schedule file.
void runAutoStartSetup(ui::Screen& screen, platform::DosFiles& dos, ui::AutoStartState& autoStart,
                       std::uint16_t screenBackground);

}  // namespace korva::overlay
