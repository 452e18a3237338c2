// The console bell through SDL audio: a short square-wave tone like the PC speaker's. The
// playback device is opened at the first ring; without one the bell stays silent, which is
// said once on stderr.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

namespace korva::host {

class SdlBell {
 public:
  SdlBell() = default;
  ~SdlBell();
  SdlBell(const SdlBell&) = delete;
  SdlBell& operator=(const SdlBell&) = delete;

  void ring();

 private:
  bool open();

  bool triedOpen_ = false;
  bool subsystemStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;  // one ring at the device's rate
};

}  // namespace korva::host
