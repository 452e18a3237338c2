#include "config/configuration_screen.h"

#include <string>

#include "config/configuration.h"
#include "platform/machine.h"
#include "platform/pc/wrap16.h"
#include "ui/screen.h"

namespace korva::config {
namespace {

constexpr std::int32_t kHertzPeriodConstant = 2380000;
constexpr std::int32_t kLongestPeriod = 8191;  // the last entry of the gray table
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGray = 7;
constexpr std::string_view kTitle = "KORVALENTOGRAPH PROGRAM CONFIGURATION";
constexpr int kFirstValueRow = 5;
constexpr int kFieldColumn = 47;  // a blank over the "[", then the field from column 48
constexpr int kLowestInterrupt = 2;
constexpr int kHighestInterrupt = 8;
constexpr std::size_t kInterruptLineLength = 31;  // to column 78 of its row

void bell(ui::Screen& screen) {
  screen.console.write("\a");
}

std::string withBracket(std::string_view name) {
  return name.empty() ? std::string() : std::string(name) + "]";
}

// The rows 5..18 in the order of the keys; an empty text is a row that is only cleared.
std::string rowText(const Configuration& configuration, char key) {
  const Settings& s = configuration.settings;
  const auto label = [](std::string_view text) { return std::string(24, ' ') + std::string(text); };
  const auto number = [](std::int32_t value) { return std::to_string(value) + "]"; };
  switch (key) {
    case 'C': return label("Clocks per Pixel       [") + number(s.clocksPerPixel);
    case 'T': return label("Timing Correction      [") + number(s.timingCorrection);
    case 'W': return label("White Frequency        [") + number(frequencyOf(s.whitePeriod));
    case 'B': return label("Black Frequency        [") + number(frequencyOf(s.blackPeriod));
    case 'K': return label("Kind of Printer        [") + withBracket(printerName(s.printerKind));
    case 'P': return label("Printer Port           [") + configuration.printerDevice + "]";
    case 'G': return label("Graphic Card Type      [") + withBracket(adapterName(s.adapterKind));
    case 'V': return label("Video Display Type     [") + withBracket(displayTypeName(s.displayType));
    case 'D': return label("Demodulator Port       [") + "COM" + number(s.comPort);
    case 'I': return label("Interrupt Number       [") + number(s.interruptNumber);
    case 'R': return label("Real Time Clock        [") + (s.rtcPresent != 0 ? "PRESENT]" : "NOT PRESENT]");
    case 'U': return label("User programmed colors");
    case 'Q': return label("Quit");
    default: return {};
  }
}

void drawConfigHeader(ui::Screen& screen, std::uint8_t background) {
  platform::Console& console = screen.console;
  console.textColor(kWhite);
  console.textBackground(background);
  console.clearScreen();
  console.textColor(background);
  console.textBackground(kLightGray);
  console.gotoXY(1, 1);
  console.writeLine(std::string(20, ' ') + std::string(kTitle) + std::string(22, ' '));
  console.gotoXY(1, 25);
  console.write(std::string(79, ' '));  // not into column 80: that would scroll
  console.textColor(kWhite);
  console.textBackground(background);
  console.gotoXY(1, 4);
}

void drawRows(ui::Screen& screen, const Configuration& configuration) {
  platform::Console& console = screen.console;
  // One row more than the keys: the row under Quit is cleared too.
  const int lastRow = kFirstValueRow + static_cast<int>(kConfigurationKeys.size());
  for (int row = kFirstValueRow; row <= lastRow; ++row) {
    console.gotoXY(1, row);
    console.clearToEndOfLine();
    const std::size_t index = static_cast<std::size_t>(row - kFirstValueRow);
    if (index < kConfigurationKeys.size()) console.write(rowText(configuration, kConfigurationKeys[index]));
  }
}

// The screen row of a key's line.
int rowOf(char key) {
  return kFirstValueRow + static_cast<int>(kConfigurationKeys.find(key));
}

// The cursor on the blank before a row's field, as the number entries and the interrupt
// line start.
void openField(ui::Screen& screen, int row) {
  screen.console.gotoXY(kFieldColumn, row);
  screen.console.clearToEndOfLine();
  screen.console.write(" ");
}

std::int16_t editedNumber(ui::Screen& screen, int row, std::int16_t value) {
  openField(screen, row);
  screen.textEntry.editNumber(value);
  return value;
}

// The field holds the shown frequency; the period follows from whatever it holds when the
// entry ends, a cancelled entry included, unless that has no period in the gray table.
void editFrequency(ui::Screen& screen, int row, std::uint16_t& period) {
  const auto shown = platform::wrapToInt16(frequencyOf(period));
  const std::optional<std::uint16_t> entered = periodOf(editedNumber(screen, row, shown));
  if (entered) {
    period = *entered;
  } else {
    bell(screen);
  }
}

// One line typed with echo; blank lines are skipped, the first word counts (a word that is
// no number reads as 0) and the rest is dropped. Lines 2..8 are taken: 0 and 1 are the timer
// and keyboard lines, whose handlers the demodulator would replace, and a negative number is
// no line at all.
void editInterruptNumber(ui::Screen& screen, Settings& settings) {
  openField(screen, rowOf('I'));
  std::string word;
  while (word.empty()) {
    const std::string line = screen.console.readLine(kInterruptLineLength);
    const std::size_t start = line.find_first_not_of(' ');
    if (start != std::string::npos) word = line.substr(start, line.find(' ', start) - start);
  }
  std::int16_t value = 0;
  ui::parseNumber(word, value);  // stays 0 when the word is no number
  if (value >= kLowestInterrupt && value <= kHighestInterrupt) {
    settings.interruptNumber = static_cast<std::uint16_t>(value);
  } else {
    bell(screen);
  }
}

void nextPrinterKind(Settings& s) {
  const auto kind = static_cast<std::uint8_t>(s.printerKind);
  if (kind <= 5) s.printerKind = static_cast<PrinterKind>(kind == 5 ? 0 : kind + 1);
}

void nextPrinterPort(Configuration& configuration) {
  Settings& s = configuration.settings;
  s.printerPort = static_cast<std::uint8_t>(s.printerPort >= 2 ? 0 : s.printerPort + 1);
  configuration.printerDevice = printerDeviceOf(s.printerPort);
}

// The card and the display that goes with it; the EGA and VGA custom palettes start again
// from their defaults on the way in.
void nextAdapter(Settings& s) {
  switch (s.adapterKind) {
    case AdapterKind::Cga:
      s.adapterKind = AdapterKind::Hercules;
      s.displayType = DisplayType::Monochrome;
      break;
    case AdapterKind::Hercules:
      s.adapterKind = AdapterKind::Ega;
      s.displayType = DisplayType::Ega;
      s.customEgaPalette = kEgaCustomDefault;
      break;
    case AdapterKind::Ega:
      s.adapterKind = AdapterKind::Vga;
      s.displayType = DisplayType::Vga;
      s.customVgaPalette = kVgaCustomDefault;
      break;
    default:
      s.adapterKind = AdapterKind::Cga;
      s.displayType = DisplayType::Cga;
      break;
  }
}

// Monochrome -> Composite/BW -> CGA -> EGA -> VGA -> Backlit LCD -> Monochrome. On an EGA card
// the custom palette follows the line count the new display gets: the 350-line default on
// the way into Composite/BW and EGA, the 200-line gray steps into CGA.
void nextDisplayType(Settings& s) {
  DisplayType next = s.displayType;
  switch (s.displayType) {
    case DisplayType::Monochrome: next = DisplayType::CompositeBw; break;
    case DisplayType::CompositeBw: next = DisplayType::Cga; break;
    case DisplayType::Cga: next = DisplayType::Ega; break;
    case DisplayType::Ega: next = DisplayType::Vga; break;
    case DisplayType::Vga: next = DisplayType::BacklitLcd; break;
    case DisplayType::BacklitLcd: next = DisplayType::Monochrome; break;
    default: return;  // a type the program does not know stays
  }
  s.displayType = next;
  if (s.adapterKind != AdapterKind::Ega) return;
  if (next == DisplayType::CompositeBw || next == DisplayType::Ega) s.customEgaPalette = kEgaCustomDefault;
  if (next == DisplayType::Cga) s.customEgaPalette = kEgaComposite200;
}

// COM1..COM4 in turn, any other number to COM1, with the interrupt line each port's card
// is usually set to.
void nextComPort(Settings& s) {
  s.comPort = static_cast<std::uint16_t>(s.comPort >= 1 && s.comPort < platform::kComPorts ? s.comPort + 1 : 1);
  s.interruptNumber = platform::kComIrqLines[s.comPort - 1u];
}

// The question at Q; on "Y" the record goes to KORVA.DAT, and a failed write (the old file
// then stays as it was) is told.
void askToMakePermanent(ui::Screen& screen, Configuration& configuration) {
  platform::Console& console = screen.console;
  console.gotoXY(10, 23);
  console.clearToEndOfLine();
  console.write("Do you wish to make these values permanent (Y/N) ? ");
  ui::KeyCode answer = 0;
  while (answer != 'Y' && answer != 'N') {
    answer = screen.textEntry.getKey();
    if (answer != 'Y' && answer != 'N') bell(screen);
  }
  if (answer == 'N' || configuration.writeSettings()) return;
  console.gotoXY(5, 24);
  console.clearToEndOfLine();
  bell(screen);
  console.write("Cannot write KORVA.DAT: the settings file is unchanged. Press any key.");
  screen.textEntry.getKey();
}

}  // namespace

std::int32_t frequencyOf(std::uint16_t period) {
  return period == 0 ? 0 : kHertzPeriodConstant / period;
}

std::optional<std::uint16_t> periodOf(std::int32_t hertz) {
  if (hertz <= 0) return std::nullopt;
  const std::int32_t period = kHertzPeriodConstant / hertz;
  if (period > kLongestPeriod) return std::nullopt;
  return static_cast<std::uint16_t>(period);
}

void configureHardware(ui::Screen& screen, Configuration& configuration, const ColoursSetUp& coloursSetUp) {
  Settings& s = configuration.settings;
  WorkingValues& working = configuration.working;
  const std::uint16_t savedCursor = screen.textEntry.menuCursor;
  const LineRate savedRate = working.lineRate;
  screen.textEntry.menuCursor = 1;
  // The first two rows edit the 120 LPM values.
  working.lineRate = LineRate::Lpm120;
  working.pixelClocks = s.clocksPerPixel;
  working.lineCorrection = s.timingCorrection;

  drawConfigHeader(screen, configuration.screenBackground);
  for (bool done = false; !done;) {
    drawRows(screen, configuration);
    const ui::KeyCode key = screen.textEntry.selectMenuItem(kFirstValueRow - 1, 24, 55, kConfigurationKeys);
    switch (key) {
      case 'C':
        s.clocksPerPixel = editedNumber(screen, rowOf('C'), s.clocksPerPixel);
        working.pixelClocks = s.clocksPerPixel;
        break;
      case 'T':
        s.timingCorrection = editedNumber(screen, rowOf('T'), s.timingCorrection);
        working.lineCorrection = s.timingCorrection;
        break;
      case 'W': editFrequency(screen, rowOf('W'), s.whitePeriod); break;
      case 'B': editFrequency(screen, rowOf('B'), s.blackPeriod); break;
      case 'K': nextPrinterKind(s); break;
      case 'P': nextPrinterPort(configuration); break;
      case 'G': nextAdapter(s); break;
      case 'V': nextDisplayType(s); break;
      case 'D': nextComPort(s); break;
      case 'I': editInterruptNumber(screen, s); break;
      case 'R': s.rtcPresent = s.rtcPresent != 0 ? 0 : 1; break;
      case 'U':
        // The emulated card follows the Graphic Card Type first, so that the colours are
        // edited on the card they are for and the screen comes back in its style.
        configuration.deriveFromSettings();
        if (coloursSetUp) coloursSetUp();
        drawConfigHeader(screen, configuration.screenBackground);
        break;
      case 'Q':
        askToMakePermanent(screen, configuration);
        done = true;
        break;
      default: bell(screen); break;
    }
  }

  screen.textEntry.menuCursor = savedCursor;
  working.lineRate = savedRate;
  configuration.deriveFromSettings();
}

}  // namespace korva::config
