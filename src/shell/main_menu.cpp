#include "shell/main_menu.h"

#include <string>

#include "config/configuration.h"
#include "files/picture.h"
#include "platform/console.h"
#include "ui/auto_start_state.h"
#include "ui/program_state.h"

namespace korva::shell {
namespace {

constexpr std::string_view kTitle = "KORVALENTOGRAPH PROGRAM [V5.0a]";
constexpr std::string_view kNotice = "  Arrow keys and Enter, or a command's first letter.  KORVA radio facsimile";
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGray = 7;
constexpr int kBarWidth = 79;

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

void drawMainMenu(platform::Console& console, const config::Configuration& configuration, const ui::ProgramState& state,
                  const ui::AutoStartState& autoStart, const files::Picture& picture) {
  const config::WorkingValues& working = configuration.working;
  const config::Settings& settings = configuration.settings;

  const std::uint8_t background = configuration.screenBackground;
  console.textColor(kWhite);
  console.textBackground(background);
  console.clearScreen();

  console.textBackground(kLightGray);
  console.textColor(background);
  console.writeLine(std::string(25, ' ') + std::string(kTitle) + std::string(23, ' '));
  console.gotoXY(1, 25);
  console.write(padded(kNotice, kBarWidth));  // not into column 80: that would scroll

  console.textColor(kWhite);
  console.textBackground(background);
  console.gotoXY(1, 3);
  console.writeLine();

  const std::string indent(22, ' ');
  const auto row = [&](std::string_view text) { console.writeLine(indent + std::string(text)); };
  const auto rowCleared = [&](const std::string& text) {
    console.write(indent + text);
    console.clearToEndOfLine();
    console.writeLine();
  };
  const auto valueOr = [](std::string_view name) { return name.empty() ? std::string() : std::string(name) + "]"; };

  row("------- Capture Options -------");
  row("Capture image");
  row(std::string("AutoStart       [") + (autoStart.autoStartOn ? "on]" : "off]"));
  row("Tuning Scope");
  row("Line Rate       [" + valueOr(config::lineRateName(working.lineRate)));
  row("IOC             [" + std::to_string(288L * working.iocFactor) + "]");
  row("-------- Display Options ------");
  rowCleared("Display mode    [" + valueOr(config::displayModeName(working.displayMode, settings.adapterKind)));
  row("View Image:     [" + picture.currentFileName + "]");
  row("Zoom");
  row("Print");
  row("--------- File Options -------");
  rowCleared("Set Prefix      [" + state.filePrefix + "]");
  row("Write to File");
  row("File Management");
  row("--------- Control Options -----");
  row("Hardware Configuration");
  console.write(indent + "Quit");
}

}  // namespace korva::shell
