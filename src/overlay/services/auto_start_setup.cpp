#include "overlay/services/auto_start_setup.h"

#include <array>
#include <string>
#include <string_view>

#include "overlay/services/schedule_file.h"
#include "platform/dos/dos_files.h"
#include "ui/auto_start_state.h"
#include "ui/screen.h"

namespace korva::overlay {
namespace {

namespace key = ui::key;
using ui::ScheduleEntry;

constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGray = 7;
constexpr int kBarWidth = 79;  // not into column 80 of row 25: that would scroll
constexpr int kFieldWidth = 6;
constexpr int kTab = 0x09;

// The seven columns of an entry row: where each field starts (1-based) and its heading.
enum class Field : std::uint8_t { Month, Day, Year, Hour, Minute, Pictures, Stem };
constexpr int kFields = 7;
constexpr std::array<int, kFields> kFieldColumn = {10, 18, 26, 34, 42, 51, 62};
constexpr std::array<std::string_view, kFields> kFieldHeading = {"Month",  "Day",      "Year",     "Hour",
                                                                 "Minute", "Pictures", "File stem"};
constexpr int kHeadingRow = 5;
constexpr int kFirstEntryRow = 7;
constexpr int kQuitRow = kFirstEntryRow + static_cast<int>(ui::kScheduleEntries) + 1;  // 14
constexpr int kQuitColumn = 20;                                                        // after "Quit when done  ["
constexpr int kRows = static_cast<int>(ui::kScheduleEntries) + 1;  // the entries, then "quit when done"

constexpr std::string_view kTitle = "AUTOSTART SET-UP";
constexpr std::string_view kKeysBar = " Arrows move  Enter edits  Del clears  S starts AutoStart  Esc leaves it off";
constexpr std::array<std::string_view, 6> kHelp = {
    "An entry starts a reception when its date and time come: from a minute before",
    "to a minute after. Year -1: any date. Hour -1: any time of the day.",
    "An entry with a year and an hour is used once and then removed.",
    "Pictures are saved as the stem plus a number: WX01.FAX, WX02.FAX, ...",
    "An empty schedule (month 0 in entry 1): every broadcast heard is received",
    "and none is saved, until a key is pressed.",
};

std::int16_t& numberField(ScheduleEntry& entry, Field field) {
  switch (field) {
    case Field::Month: return entry.month;
    case Field::Day: return entry.day;
    case Field::Year: return entry.year;
    case Field::Hour: return entry.hour;
    case Field::Minute: return entry.minute;
    case Field::Pictures:
    case Field::Stem: break;
  }
  return entry.pictureCount;
}
std::int16_t numberValue(ScheduleEntry entry, Field field) {
  return numberField(entry, field);
}

// What a file stem may hold: characters of a DOS name, so that stem + two digits is one.
std::string cleanStem(std::string_view typed) {
  std::string stem;
  for (const char c : typed) {
    const bool letter = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if ((letter || digit || c == '_' || c == '-') && stem.size() < kMaxStemLength) stem.push_back(c);
  }
  return stem;
}

class SetupScreen {
 public:
  SetupScreen(ui::Screen& screen, platform::DosFiles& dos, ui::AutoStartState& autoStart, std::uint8_t background)
      : screen_(screen), dos_(dos), autoStart_(autoStart), console_(screen.console), background_(background) {}

  void run() {
    drawScreen();
    for (;;) {
      drawCell(row_, column_, true);
      const ui::KeyCode k = screen_.textEntry.getKey();
      drawCell(row_, column_, false);
      switch (k) {
        case key::kUp: row_ = (row_ + kRows - 1) % kRows; break;
        case key::kDown: row_ = (row_ + 1) % kRows; break;
        case key::kLeft: column_ = (column_ + kFields - 1) % kFields; break;
        case key::kRight:
        case kTab: column_ = (column_ + 1) % kFields; break;
        case key::kHome: column_ = 0; break;
        case key::kEnd: column_ = kFields - 1; break;
        case key::kEnter: edit(); break;
        case key::kSpace:
        case 'Y':
        case 'N':
          if (!onEntry()) {
            toggleQuit(k);
          } else {
            console_.write("\a");
          }
          break;
        case key::kDel:
          if (onEntry()) {
            entry() = ScheduleEntry{};
            drawEntry(row_);
          }
          break;
        case 'S': leave(true); return;
        case key::kEsc: leave(false); return;
        default: console_.write("\a"); break;
      }
    }
  }

 private:
  ui::AutoStartState& autoStart() { return autoStart_; }
  bool onEntry() const { return row_ < static_cast<int>(ui::kScheduleEntries); }
  ScheduleEntry& entry() { return autoStart().schedule[static_cast<std::size_t>(row_)]; }
  static int screenRow(int row) {
    return row < static_cast<int>(ui::kScheduleEntries) ? kFirstEntryRow + row : kQuitRow;
  }

  void normalColours() {
    console_.textColor(kWhite);
    console_.textBackground(background_);
  }
  void barColours() {
    console_.textColor(background_);
    console_.textBackground(kLightGray);
  }

  void drawScreen() {
    normalColours();
    console_.clearScreen();
    barColours();
    const std::size_t left = (kBarWidth + 1 - kTitle.size()) / 2;
    std::string title = std::string(left, ' ') + std::string(kTitle);
    title.resize(kBarWidth + 1, ' ');
    console_.gotoXY(1, 1);
    console_.write(title.substr(0, kBarWidth));
    console_.gotoXY(1, 25);
    std::string keys(kKeysBar);
    keys.resize(kBarWidth, ' ');
    console_.write(keys);

    normalColours();
    console_.gotoXY(3, 3);
    console_.write("Unattended reception: what to receive, and when.");
    console_.gotoXY(2, kHeadingRow);
    console_.write("Entry");
    for (int f = 0; f < kFields; ++f) {
      console_.gotoXY(kFieldColumn[static_cast<std::size_t>(f)], kHeadingRow);
      console_.write(kFieldHeading[static_cast<std::size_t>(f)]);
    }
    for (int r = 0; r < static_cast<int>(ui::kScheduleEntries); ++r) {
      console_.gotoXY(4, kFirstEntryRow + r);
      console_.write(std::to_string(r + 1));
      drawEntry(r);
    }
    console_.gotoXY(3, kQuitRow);
    console_.write("Quit when done  [");
    drawQuit(false);
    for (std::size_t i = 0; i < kHelp.size(); ++i) {
      console_.gotoXY(3, kQuitRow + 3 + static_cast<int>(i));
      console_.write(kHelp[i]);
    }
  }

  void drawEntry(int r) {
    for (int f = 0; f < kFields; ++f) drawCell(r, f, false);
  }

  void drawCell(int r, int f, bool current) {
    if (r == kRows - 1) {
      drawQuit(current);
      return;
    }
    const ScheduleEntry& e = autoStart().schedule[static_cast<std::size_t>(r)];
    const auto field = static_cast<Field>(f);
    std::string text = field == Field::Stem ? e.fileStem : std::to_string(numberValue(e, field));
    text.resize(kFieldWidth, ' ');
    if (current) {
      barColours();
    } else {
      normalColours();
    }
    const int column = kFieldColumn[static_cast<std::size_t>(f)];
    console_.gotoXY(column, screenRow(r));
    console_.write(text);
    normalColours();
    if (current) console_.gotoXY(column, screenRow(r));  // the cursor waits on the field
  }

  void drawQuit(bool current) {
    if (current) {
      barColours();
    } else {
      normalColours();
    }
    console_.gotoXY(kQuitColumn, kQuitRow);
    console_.write(autoStart().quitWhenDone ? "Yes" : "No ");
    normalColours();
    console_.write("]");
    if (current) console_.gotoXY(kQuitColumn, kQuitRow);
  }

  void toggleQuit(ui::KeyCode k) {
    bool& quit = autoStart().quitWhenDone;
    quit = k == 'Y' ? true : k == 'N' ? false : !quit;
    drawQuit(false);
  }

  void edit() {
    if (!onEntry()) {
      toggleQuit(key::kSpace);
      return;
    }
    ScheduleEntry& e = entry();
    const auto field = static_cast<Field>(column_);
    console_.gotoXY(kFieldColumn[static_cast<std::size_t>(column_)], screenRow(row_));
    if (field == Field::Stem) {
      std::string stem = e.fileStem;
      if (screen_.textEntry.editLine(stem, kFieldWidth)) e.fileStem = cleanStem(stem);
    } else {
      editNumber(numberField(e, field));
      // Any date still needs a month: month 0 in the first entry is the empty schedule.
      if (field == Field::Year && e.year < 0 && e.month == 0) {
        e.month = 1;
        if (e.day == 0) e.day = 1;
      }
    }
    drawEntry(row_);
    if (column_ < kFields - 1) ++column_;
  }

  // A number is typed afresh in a blank field (typing over a longer value would keep its
  // last digits); Esc, an empty field or text that is no number keep the value.
  void editNumber(std::int16_t& value) {
    std::string text;
    std::int16_t typed = value;
    if (screen_.textEntry.editLine(text, kFieldWidth) && ui::parseNumber(text, typed)) value = typed;
  }

  void leave(bool switchOn) {
    saveSchedule(dos_, {autoStart().schedule, autoStart().quitWhenDone});
    if (switchOn) {
      autoStart().autoStartOn = true;
      autoStart().autoStartRemaining = 0;
    }
    normalColours();
    console_.clearScreen();
  }

  ui::Screen& screen_;
  platform::DosFiles& dos_;
  ui::AutoStartState& autoStart_;
  platform::Console& console_;
  std::uint8_t background_;
  int row_ = 0;
  int column_ = 0;
};

}  // namespace

void runAutoStartSetup(ui::Screen& screen, platform::DosFiles& dos, ui::AutoStartState& autoStart,
                       std::uint16_t screenBackground) {
  SetupScreen(screen, dos, autoStart, static_cast<std::uint8_t>(screenBackground & 0x0F)).run();
}

}  // namespace korva::overlay
