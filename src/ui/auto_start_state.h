// The AutoStart state: whether unattended reception is on, the schedule of up to six
// entries that start it, and the run in progress.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace korva::ui {

// One schedule entry; stored as 21 bytes (six signed words, a counted string of up to six
// characters, a word). A negative year means any date, a negative hour any time.
struct ScheduleEntry {
  std::int16_t month = 0;  // 0 in the first entry: the schedule is empty
  std::int16_t day = 0;
  std::int16_t year = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t pictureCount = 0;
  std::string fileStem;  // up to 6 characters
  std::int16_t lastFileNumber = 0;
};

inline constexpr std::size_t kScheduleEntries = 6;

// Off, 0 and empty are the neutral values the overlaid start-up entry sets.
struct AutoStartState {
  bool autoStartOn = false;
  std::int16_t autoStartRemaining = 0;
  std::string autoFileStem;
  bool quitWhenDone = false;
  std::uint16_t fileNumber = 0;
  std::int16_t scheduleIndex = -1;
  std::array<ScheduleEntry, kScheduleEntries> schedule{};
  // The start tone of the next picture has been heard already: a picture chained to the
  // last one in the same capture needs no second wait.
  bool startToneHeard = false;
};

}  // namespace korva::ui
