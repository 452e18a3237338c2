// The command line: the few options that bind the emulated PC to the host.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/signal/signal_spec.h"

namespace korva::app {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool listAudio = false;
  std::string keyScript;
  std::string snapDir = ".";
  std::uint32_t timeLimitSeconds = 7200;
  // The status on standard error while a headless run goes.
  bool progress = false;
  // korva --receive RECORDING [--out DIR]: every picture in the recording saved as .FAX and
  // PNG in DIR (default: the current folder), by a headless run with a built-in script.
  std::string receive;
  std::string outDir;
  // Line timing measured from each broadcast's phasing signal.
  bool autoTiming = false;
  // Where LPT1..LPT3 print; empty: a new numbered file per job in the start folder.
  std::array<std::string, 3> lptTargets{};
  // What COM1..COM4 hear.
  std::array<host::SignalSpec, 4> comSources{};
};

// Parses argv (without the program name). On an error returns nothing and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace korva::app
