#include "host/signal/audio_devices.h"

#include <SDL.h>
#include <dlfcn.h>

namespace korva::host {
namespace {

extern "C" void ignoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                                const char* /*format*/, ...) {}

}  // namespace

// ALSA writes its errors to stderr unless given a handler. SDL loads it by its soname, so
// loading it here first reaches the same library; it stays loaded so that the handler does.
void silenceSoundLibraries() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return true;  // no ALSA: nothing to silence
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto* set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&ignoreAlsaError);
    return true;
  }();
  (void)done;
}

bool startAudio(std::string& error) {
  silenceSoundLibraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  error = SDL_GetError();
  if (error.empty()) error = "no audio driver could be started";
  return false;
}

void stopAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::optional<std::vector<std::string>> captureDeviceNames(std::string& error) {
  if (!startAudio(error)) return std::nullopt;
  std::vector<std::string> names;
  const int count = SDL_GetNumAudioDevices(1);
  for (int i = 0; i < count; ++i) {
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  }
  stopAudio();
  return names;
}

std::string listAudioLines(const std::vector<std::string>& names) {
  std::string lines;
  for (const std::string& name : names) lines += "audio:" + name + "\n";
  return lines;
}

}  // namespace korva::host
