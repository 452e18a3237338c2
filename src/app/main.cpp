// korva: builds the emulated PC, binds it to a window or to the headless host, and runs the
// program on it.
#include <array>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>

#include "app/options.h"
#include "host/clock/local_clock.h"
#include "host/files/posix_host_files.h"
#include "host/headless/headless_host.h"
#include "host/overlay/dl_overlay_manager.h"
#include "host/printer/host_printer.h"
#include "host/sdl/sdl_host.h"
#include "host/signal/open_signal_source.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/pc/parallel_port.h"
#include "platform/program_exit.h"
#include "platform/video/presenter.h"
#include "shell/program.h"

namespace {

using namespace korva;

// What the program left on the text screen, as a DOS prompt would show it after the program.
void printLeftoverScreen(const platform::Machine& machine) {
  std::string text = platform::textSnapshot(machine);
  while (!text.empty() && (text.back() == '\n')) text.pop_back();
  if (!text.empty()) std::cout << text << '\n';
}

std::unique_ptr<host::HeadlessHost> makeHeadlessHost(const app::Options& options) {
  std::ifstream in(options.keyScript, std::ios::binary);
  if (!in) {
    std::cerr << "korva: cannot read the key script " << options.keyScript << "\n";
    return nullptr;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = host::parseKeyScript(text);
  if (const auto* error = std::get_if<host::ScriptError>(&parsed)) {
    std::cerr << "korva: " << options.keyScript << " line " << error->lineNumber << ": \"" << error->line
              << "\": " << error->reason << "\n";
    return nullptr;
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(options.snapDir, ignored)) {
    std::cerr << "korva: the snapshot folder " << options.snapDir << " does not exist\n";
    return nullptr;
  }
  return std::make_unique<host::HeadlessHost>(std::get<std::vector<host::ScriptItem>>(std::move(parsed)),
                                              options.snapDir,
                                              platform::kTimerCountsPerSecond * options.timeLimitSeconds);
}

// Opens what every COM port hears and attaches it. A source that cannot be opened stops
// start-up before anything is written.
bool attachSignals(const app::Options& options, platform::Machine& machine,
                   std::array<std::unique_ptr<platform::SignalSource>, platform::kComPorts>& sources,
                   std::optional<platform::LocalTime>& recordingStart) {
  for (std::size_t i = 0; i < platform::kComPorts; ++i) {
    const host::SignalSpec& wanted = options.comSources[i];
    std::string error;
    auto opened = host::openSignalSource(wanted, machine.clock().now(), options.headless, error);
    if (!opened) {
      std::cerr << "korva: cannot open the signal source " << wanted.text << " for COM" << i + 1 << ": " << error
                << "\n";
      return false;
    }
    if (!recordingStart) recordingStart = opened->recordingStart;
    sources[i] = std::move(opened->source);
    machine.attachSignal(i, *sources[i]);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = app::parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "korva: " << error << "\n";
    return 2;
  }
  if (options->help) {
    std::cout << app::kUsage;
    return 0;
  }
  if (options->version) {
    std::cout << "korva 0.1\n";
    return 0;
  }

  const std::filesystem::path startFolder = std::filesystem::current_path();
  host::PosixHostFiles hostFiles;
  platform::DosFiles dos(hostFiles);
  dos.mapDrive('C', startFolder.string());
  host::DlOverlayManager overlays({startFolder, host::executableFolder()});
  platform::Machine machine;

  // The printer ports, each bound to its target; the ports go first at the end, so that a
  // job still open is finished into its printer.
  std::array<std::unique_ptr<host::HostPrinter>, 3> printers;
  std::array<std::unique_ptr<platform::ParallelPort>, 3> printerPorts;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    const std::string& text = options->lptTargets[i];
    const auto target = text.empty() ? host::PrinterTarget{host::PrinterTarget::Kind::NumberedFiles,
                                                           startFolder.string()}
                                     : *host::parsePrinterTarget(text);
    printers[i] = std::make_unique<host::HostPrinter>(target, static_cast<int>(i) + 1);
    printerPorts[i] = std::make_unique<platform::ParallelPort>(platform::kParallelPortBases[i], printers[i].get());
    platform::installParallelPort(machine, static_cast<int>(i), *printerPorts[i]);
  }

  std::array<std::unique_ptr<platform::SignalSource>, platform::kComPorts> signalSources;
  std::optional<platform::LocalTime> recordingStart;
  if (!attachSignals(*options, machine, signalSources, recordingStart)) return 2;
  // The battery clock: a recording's own start time where it has one, so that a run on a
  // file is the same every time; the host's local time otherwise, followed live in a window
  // run and taken once (then moved by machine time) in a headless run.
  host::LocalClock localClock;
  if (recordingStart) {
    machine.batteryClock().startAt(*recordingStart, machine.clock().now());
  } else if (options->headless) {
    machine.batteryClock().startAt(localClock.localTime(), machine.clock().now());
  } else {
    machine.batteryClock().followHost(localClock);
  }
  machine.startClocks();

  std::unique_ptr<platform::HostPort> hostPort;
  if (options->headless) {
    auto headless = makeHeadlessHost(*options);
    if (headless == nullptr) return 2;
    headless->setSignalsExhausted([&machine] { return machine.signalsExhausted(); });
    hostPort = std::move(headless);
  } else {
    hostPort = host::SdlHost::open(error);
    if (hostPort == nullptr) {
      std::cerr << "korva: cannot open a window: " << error << "\n"
                << "To run without a window, use: korva --headless --keys SCRIPT (see korva --help)\n";
      return 1;
    }
  }
  machine.attachHost(*hostPort);

  int exitCode = 0;
  try {
    shell::Program program(machine, dos, overlays);
    if (options->autoTiming) {
      program.measureTimingFromPhasing([](std::int16_t timingCorrection) {
        std::cerr << "korva: timing measured from the phasing signal: Timing Correction " << timingCorrection
                  << "\n";
      });
    }
    program.run();
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  } catch (const std::bad_alloc&) {
    std::cerr << "korva: out of memory for the picture banks\n";
    return 203;
  }
  if (exitCode == 0) printLeftoverScreen(machine);
  return exitCode;
}
