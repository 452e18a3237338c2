#include "host/sdl/sdl_bell.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "host/sdl/audio_devices.h"

namespace korva::host {
namespace {

constexpr int kToneHertz = 800;
constexpr int kToneMilliseconds = 150;
constexpr int kRampMilliseconds = 4;  // fade in and out so the tone starts and ends without a click
constexpr std::int16_t kAmplitude = 6000;

std::vector<std::int16_t> buildTone(int sampleRate) {
  const int samples = sampleRate * kToneMilliseconds / 1000;
  const int ramp = std::max(1, sampleRate * kRampMilliseconds / 1000);
  std::vector<std::int16_t> tone(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    // Square wave: high for the first half of each period.
    const bool high = (static_cast<long long>(i) * kToneHertz * 2 / sampleRate) % 2 == 0;
    const int envelope = std::min({ramp, i, samples - 1 - i});
    const int value = (high ? kAmplitude : -kAmplitude) * envelope / ramp;
    tone[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(value);
  }
  return tone;
}

}  // namespace

SdlBell::~SdlBell() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystemStarted_) stopAudio();
}

bool SdlBell::open() {
  triedOpen_ = true;
  std::string error;
  if (!startAudio(error)) {
    std::cerr << "korva: no sound for the bell: " << error << "\n";
    return false;
  }
  subsystemStarted_ = true;
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = nullptr;  // the tone is queued
  SDL_AudioSpec obtained{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    std::cerr << "korva: no sound for the bell: " << SDL_GetError() << "\n";
    return false;
  }
  tone_ = buildTone(obtained.freq);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlBell::ring() {
  if (device_ == 0 && (triedOpen_ || !open())) return;
  const auto bytes = static_cast<Uint32>(tone_.size() * sizeof(std::int16_t));
  // Bells rung faster than they sound (a held key answered with the bell) queue at most one
  // more tone, so the sound stops soon after the keys do.
  if (SDL_GetQueuedAudioSize(device_) > bytes) return;
  SDL_QueueAudio(device_, tone_.data(), bytes);
}

}  // namespace korva::host
