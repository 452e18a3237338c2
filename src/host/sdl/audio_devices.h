// The sound cards as SDL2 sees them: its audio started without the sound libraries' own
// complaints, the capture devices by the names that `audio:NAME` opens, and one opened.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "host/signal/audio_input.h"

namespace korva::host {

// Starts SDL's audio (each call to be matched by stopAudio). Where there is no sound card
// ALSA prints several lines of its own while SDL looks for one; they are silenced, and the
// caller says what failed in one line of its own, from `error`.
bool startAudio(std::string& error);
void stopAudio();
// The silencing alone, for code that starts SDL's audio itself.
void silenceSoundLibraries();

// The capture devices' names, each of which `--comN audio:NAME` opens. Nothing, with the
// reason in `error`, when there is no audio at all.
std::optional<std::vector<std::string>> captureDeviceNames(std::string& error);

// A capture device through SDL2, for AudioInput.
std::unique_ptr<CaptureDevice> openSdlCapture(const std::string& device, double rate, CaptureSink sink,
                                              std::string& error);

}  // namespace korva::host
