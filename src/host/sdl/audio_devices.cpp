#include "host/sdl/audio_devices.h"

#include <SDL.h>
#include <dlfcn.h>

namespace korva::host {
namespace {

extern "C" void ignoreAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                                const char* /*format*/, ...) {}

class SdlCapture final : public CaptureDevice {
 public:
  explicit SdlCapture(CaptureSink sink) : sink_(std::move(sink)) {}
  ~SdlCapture() override {
    SDL_CloseAudioDevice(id_);  // waits for a callback that is running
    stopAudio();
  }
  SdlCapture(const SdlCapture&) = delete;
  SdlCapture& operator=(const SdlCapture&) = delete;

  double sampleRate() const override { return rate_; }
  bool lost() const override { return SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_STOPPED; }
  // The device is paused until then, so SDL calls back only after it knows its id.
  void start(SDL_AudioDeviceID id, double rate) {
    id_ = id;
    rate_ = rate;
    SDL_PauseAudioDevice(id_, 0);
  }

  static void callback(void* self, Uint8* stream, int length) {
    const auto* capture = static_cast<SdlCapture*>(self);
    capture->sink_(std::span<const float>(reinterpret_cast<const float*>(stream),
                                          static_cast<std::size_t>(length) / sizeof(float)));
  }

 private:
  SDL_AudioDeviceID id_ = 0;
  double rate_ = 0;
  CaptureSink sink_;
};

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

std::unique_ptr<CaptureDevice> openSdlCapture(const std::string& device, double rate, CaptureSink sink,
                                              std::string& error) {
  if (!startAudio(error)) return nullptr;
  auto capture = std::make_unique<SdlCapture>(std::move(sink));
  SDL_AudioSpec want{};
  want.freq = rate > 0 ? static_cast<int>(rate) : 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlCapture::callback;
  want.userdata = capture.get();
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have,
                                                   rate > 0 ? 0 : SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    error = SDL_GetError();
    stopAudio();
    return nullptr;
  }
  capture->start(id, have.freq);
  return capture;
}

}  // namespace korva::host
