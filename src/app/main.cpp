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
#include "app/receive_run.h"
#include "host/clock/local_clock.h"
#include "host/files/posix_host_files.h"
#include "host/headless/headless_host.h"
#include "host/overlay/dl_overlay_manager.h"
#include "host/printer/host_printer.h"
#include "host/sdl_loader/sdl_loader.h"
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

// Problems reported in a window run, on standard error as well as in the title.
class ProblemsOnStderr final : public platform::StatusListener {
 public:
  void statusChanged(const platform::StatusReport& report, platform::StatusChange change) override {
    if (change == platform::StatusChange::Problem) std::cerr << "korva: " << report.problem << "\n";
  }
};

std::unique_ptr<host::HeadlessHost> makeHeadlessHost(const app::Options& options) {
  std::string text = app::receiveStartScript();
  if (options.receive.empty()) {
    std::ifstream in(options.keyScript, std::ios::binary);
    if (!in) {
      std::cerr << "korva: cannot read the key script " << options.keyScript << "\n";
      return nullptr;
    }
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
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
  // A recording is received to its end, however long.
  const std::uint64_t limit =
      options.receive.empty() ? platform::kTimerCountsPerSecond * options.timeLimitSeconds : ~std::uint64_t{0};
  auto host = std::make_unique<host::HeadlessHost>(std::get<std::vector<host::ScriptItem>>(std::move(parsed)),
                                                   options.snapDir, limit);
  host->showProgress(options.progress);
  host->writeFinalSnapshot(options.receive.empty());
  return host;
}

// Opens what every COM port hears and attaches it. A source that cannot be opened stops
// start-up before anything is written.
bool attachSignals(const app::Options& options, platform::Machine& machine, std::uint64_t origin,
                   std::array<std::unique_ptr<platform::SignalSource>, platform::kComPorts>& sources,
                   std::optional<platform::LocalTime>& recordingStart) {
  for (std::size_t i = 0; i < platform::kComPorts; ++i) {
    const host::SignalSpec& wanted = options.comSources[i];
    const std::string port = "COM" + std::to_string(i + 1);
    std::error_code ignored;
    if (wanted.kind == host::SignalKind::File && std::filesystem::is_fifo(wanted.target, ignored)) {
      // Opening a FIFO waits until a program opens it for writing: say so, not hang silently.
      std::cerr << "korva: " << port << ": waiting for a program to write to the FIFO " << wanted.target << "\n";
    }
    std::string error;
    auto opened =
        host::openSignalSource(wanted, origin, options.headless, error, &machine.status(), port);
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

// --list-audio: the capture devices, each as the source --comN takes for it.
int listAudio() {
  std::string error;
  const auto names = host::listCaptureDevices(error);
  if (!names) {
    std::cerr << "korva: no sound card can be used: " << error << "\n";
    return 1;
  }
  if (names->empty()) {
    std::cerr << "korva: there is no capture device\n";
    return 1;
  }
  for (const std::string& name : *names) std::cout << "audio:" << name << "\n";
  return 0;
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
  if (options->listAudio) return listAudio();

  // --receive works in its output folder, which it makes when it is not there.
  std::filesystem::path startFolder = std::filesystem::current_path();
  app::Options runOptions = *options;
  if (!options->receive.empty()) {
    runOptions.comSources[0].target = std::filesystem::absolute(options->receive).string();
    std::error_code failed;
    if (!options->outDir.empty()) {
      std::filesystem::create_directories(options->outDir, failed);
      startFolder = std::filesystem::absolute(options->outDir);
    }
    if (failed || !std::filesystem::is_directory(startFolder, failed)) {
      std::cerr << "korva: cannot make the folder " << options->outDir << "\n";
      return 2;
    }
    runOptions.snapDir = startFolder.string();
  }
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
    printers[i]->reportTo(machine.status());
    printerPorts[i] = std::make_unique<platform::ParallelPort>(platform::kParallelPortBases[i], printers[i].get());
    platform::installParallelPort(machine, static_cast<int>(i), *printerPorts[i]);
  }

  std::array<std::unique_ptr<platform::SignalSource>, platform::kComPorts> signalSources;
  std::optional<platform::LocalTime> recordingStart;
  const std::uint64_t signalOrigin =
      machine.clock().now() +
      (options->receive.empty() ? 0 : app::kRecordingLeadSeconds * platform::kTimerCountsPerSecond);
  if (!attachSignals(runOptions, machine, signalOrigin, signalSources, recordingStart)) return 2;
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
  ProblemsOnStderr problemsOnStderr;
  std::unique_ptr<app::ReceiveRun> receiveRun;
  // The listeners go before the machine and the printers, which may still report.
  struct ListenerReset {
    platform::HostStatus& status;
    ~ListenerReset() { status.setListener(nullptr); }
  } listenerReset{machine.status()};
  if (options->headless) {
    auto headless = makeHeadlessHost(runOptions);
    if (headless == nullptr) return 2;
    headless->setSignalsExhausted([&machine] { return machine.signalsExhausted(); });
    if (options->receive.empty()) {
      machine.status().setListener(headless.get());
    } else {
      receiveRun = std::make_unique<app::ReceiveRun>(*headless, *headless, signalOrigin, std::cout);
      machine.status().setListener(receiveRun.get());
      headless->setWhenScriptDone([run = receiveRun.get()] { return run->recordingEnded(); });
    }
    hostPort = std::move(headless);
  } else {
    hostPort = host::openWindowHost(error);
    if (hostPort == nullptr) {
      std::cerr << "korva: cannot open a window: " << error << "\n"
                << "To run without a window, use: korva --headless --keys SCRIPT (see korva --help)\n";
      return 1;
    }
    machine.status().setListener(&problemsOnStderr);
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
  if (receiveRun != nullptr) {
    // The program waiting on after the recording ended is how a --receive run ends.
    receiveRun->finish();
    return exitCode == host::kExitScriptDone ? 0 : exitCode;
  }
  if (exitCode == 0) printLeftoverScreen(machine);
  return exitCode;
}
