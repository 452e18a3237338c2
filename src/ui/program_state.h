// The program-wide state that outlives any one screen: what the command loop, the viewers
// and the file code share.
#pragma once
#include <cstdint>
#include <string>

namespace korva::ui {

inline constexpr std::size_t kMaxStringLength = 80;

struct ProgramState {
  // The last command letter or Y/N answer, or the key that ended a capture (0xFF when
  // AutoStart ended it by itself).
  std::uint8_t lastKey = ' ';
  std::string filePrefix;  // empty, or ends in a backslash
  std::int16_t brightnessShift = 0;
  std::uint8_t viewerExitKey = 32;  // 27 when a viewer was left with Esc
};

}  // namespace korva::ui
