// Speed of the whole receive path, as a multiple of real time: the real program, headless,
// receiving a generated 800-line broadcast from a WAV file with C and storing it with W, and an
// AutoStart run of three broadcasts; beside it the parts of the path measured alone (decoding
// the file, the band-pass, the tone demodulator, the machine's edge delivery without drawing)
// and liquid-dsp's firfilt on the same taps as the baseline, all in the same run. Also the
// time from start-up to the main menu and Quit, and the peak RSS of a reception.
//
//   build/bench/bench_receive_path [--runs N] [--korva PATH]
// (median of N runs, default 5; PATH: another korva binary to time, such as an older build)
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "capture/demodulator.h"
#include "dsp/band_pass_filter.h"
#include "dsp/fax_modulator.h"
#include "dsp/tone_demodulator.h"
#include "host/signal/file_input.h"
#include "platform/machine.h"
#include "platform/pc/tick_wait.h"

namespace {

namespace fs = std::filesystem;
using namespace korva;

constexpr double kSampleRate = 11025.0;
constexpr double kCounts = static_cast<double>(platform::kTimerCountsPerSecond);
// 400 rows at IOC 576 are 800 scan lines: 400 s of picture at 120 LPM.
constexpr std::size_t kRows = 400;

// Diagonal gray bands: a busy, chart-like signal.
dsp::GrayPicture makePicture() {
  dsp::GrayPicture picture;
  picture.width = 640;
  picture.height = kRows;
  picture.maxLevel = 15;
  for (std::size_t row = 0; row < picture.height; ++row) {
    for (std::size_t column = 0; column < picture.width; ++column) {
      picture.pixels.push_back(static_cast<std::uint8_t>(((column + row) / 9) % 16));
    }
  }
  return picture;
}

// One broadcast as C receives it (start tone, phasing, picture, stop tone), or `count` of them
// in a row as AutoStart waits for them: 20 s of silence before each 300 Hz start tone.
std::vector<float> makeBroadcasts(int count, bool forAutoStart) {
  const dsp::GrayPicture picture = makePicture();
  dsp::BroadcastOptions options;
  options.sampleRate = kSampleRate;
  options.linesPerMinute = 120;
  options.indexOfCooperation = 576;
  if (forAutoStart) {
    options.leadSilenceSeconds = 20;
    options.startToneHz = 300;
  }
  std::vector<float> audio;
  for (int n = 0; n < count; ++n) {
    const std::vector<float> one = dsp::modulateBroadcast(picture, options);
    audio.insert(audio.end(), one.begin(), one.end());
  }
  return audio;
}

double secondsOf(const std::vector<float>& audio) {
  return static_cast<double>(audio.size()) / kSampleRate;
}

bool writeWav(const fs::path& path, const std::vector<float>& audio) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(kSampleRate);
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  const auto frames = static_cast<sf_count_t>(audio.size());
  const bool ok = sf_write_float(file, audio.data(), frames) == frames;
  return sf_close(file) == 0 && ok;
}

std::vector<float> readWav(const fs::path& path) {
  std::vector<float> audio;
  std::string error;
  if (const auto input = host::FileInput::open(path.string(), error)) {
    std::vector<float> block(4096);
    while (const std::size_t got = input->read(block)) audio.insert(audio.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return audio;
}

// The median wall time of `runs` calls, in seconds, after one call to warm the caches.
double medianSeconds(int runs, const std::function<void()>& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// ---- the parts alone ---------------------------------------------------------------------

void decodeFile(const fs::path& wav) {
  std::string error;
  const auto input = host::FileInput::open(wav.string(), error);
  if (input == nullptr) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    std::exit(1);
  }
  std::vector<float> block(4096);
  float sum = 0;
  while (const std::size_t got = input->read(block)) sum += block[got - 1];
  benchmark::DoNotOptimize(sum);
}

void bandPass(const std::vector<float>& audio) {
  dsp::BandPassDesign design;
  design.sampleRate = kSampleRate;
  dsp::BandPassFilter filter(design);
  std::vector<float> out(audio.size());
  filter.process(audio, out);
  benchmark::DoNotOptimize(out.back());
}

std::vector<double> demodulate(const std::vector<float>& audio) {
  dsp::ToneDemodulatorOptions options;
  options.sampleRate = kSampleRate;
  dsp::ToneDemodulator demodulator(options);
  std::vector<double> edges;
  edges.reserve(audio.size() / 2);
  demodulator.process(audio, edges);
  return edges;
}

void liquidFirfilt(const std::vector<float>& audio) {
  dsp::BandPassDesign design;
  design.sampleRate = kSampleRate;
  std::vector<float> taps = dsp::designBandPass(design);
  std::vector<float> in = audio;
  std::vector<float> out(audio.size());
  firfilt_rrrf filter = firfilt_rrrf_create(taps.data(), static_cast<unsigned>(taps.size()));
  firfilt_rrrf_execute_block(filter, in.data(), static_cast<unsigned>(in.size()), out.data());
  firfilt_rrrf_destroy(filter);
  benchmark::DoNotOptimize(out.back());
}

// Edges already demodulated, in machine time.
class EdgeList final : public platform::SignalSource {
 public:
  explicit EdgeList(const std::vector<std::uint64_t>& edges) : edges_(edges) {}
  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& out) override {
    while (next_ < edges_.size() && edges_[next_] <= until) out.push_back(edges_[next_++]);
  }
  bool exhausted() const override { return next_ == edges_.size(); }

 private:
  const std::vector<std::uint64_t>& edges_;
  std::size_t next_ = 0;
};

// The machine's work without DSP and drawing: the program's demodulator on COM1 and its
// pixel clock (1864 counts a pixel, 260 more a line, as at 120 LPM), sampling the period
// once a pixel while every edge of the broadcast arrives through UART, PIC and vector.
void deliverEdges(const std::vector<std::uint64_t>& edges, std::uint64_t durationCounts) {
  platform::Machine machine;
  EdgeList source(edges);
  machine.attachSignal(0, source);
  capture::Demodulator demodulator(machine);
  demodulator.setDemodulatorPort(platform::kComBases[0], platform::kComIrqLines[0]);
  demodulator.installDemodulator();
  std::uint16_t deadline = demodulator.readTimer();
  std::uint32_t sum = 0;
  while (machine.clock().now() < durationCounts) {
    for (int k = 0; k < 640; ++k) {
      platform::waitTick(machine, deadline, 1864);
      sum += demodulator.periodSum();
    }
    deadline = static_cast<std::uint16_t>(deadline - 260);
  }
  demodulator.removeDemodulator();
  benchmark::DoNotOptimize(sum);
}

// ---- the real program --------------------------------------------------------------------

struct ProgramRun {
  int exitCode = -1;
  long peakKilobytes = 0;
};

std::string korvaBinary = KORVA_BINARY;

// Runs `korva --headless --keys script.keys ARGS` in `folder`, its output thrown away.
ProgramRun runKorva(const fs::path& folder, const std::vector<std::string>& args) {
  std::vector<std::string> words = {korvaBinary, "--headless", "--keys", "script.keys"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun result;
  int status = 0;
  rusage usage{};
  if (child > 0 && wait4(child, &status, 0, &usage) == child) {
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKilobytes = usage.ru_maxrss;
  }
  return result;
}

// A folder of its own for each run, with the settings and key script given.
class RunFolder {
 public:
  RunFolder(const fs::path& root, const std::vector<std::uint8_t>& settings, const std::string& script)
      : path_(root / ("run" + std::to_string(next_++))) {
    fs::create_directories(path_);
    if (!settings.empty()) {
      std::ofstream out(path_ / "KORVA.DAT", std::ios::binary);
      out.write(reinterpret_cast<const char*>(settings.data()), static_cast<std::streamsize>(settings.size()));
    }
    std::ofstream(path_ / "script.keys") << script;
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  static inline int next_ = 0;
  fs::path path_;
};

std::vector<std::uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Reception {
  std::vector<std::uint8_t> settings;
  std::string script;
  std::vector<std::string> args;
  std::string expectedFile;  // what the run must have written
};

// Runs the reception in a new folder; false (with a message) when it failed.
bool receive(const fs::path& root, const Reception& r, long& peakKilobytes) {
  const RunFolder folder(root, r.settings, r.script);
  const ProgramRun run = runKorva(folder.path(), r.args);
  peakKilobytes = std::max(peakKilobytes, run.peakKilobytes);
  if (run.exitCode != 0 || !fs::exists(folder.path() / r.expectedFile)) {
    std::fprintf(stderr, "bench: the reception ended with %d and no %s\n", run.exitCode, r.expectedFile.c_str());
    return false;
  }
  return true;
}

// The AutoStart set-up: entry 1 at any date and time, three pictures as WX01..WX03, quit when
// done, then S.
std::string autoStartKeys() {
  std::string keys = "KEY A\n";
  for (const char* value : {"1", "1", "-1", "-1"}) keys += std::string("KEY Enter\nTYPE ") + value + "\nKEY Enter\n";
  keys += "KEY Right\nKEY Enter\nTYPE 3\nKEY Enter\nKEY Enter\nTYPE WX\nKEY Enter\nKEY Down x6\nKEY Space\nKEY S\n";
  return keys;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) {
      runs = std::max(1, std::atoi(argv[i + 1]));
    } else if (std::strcmp(argv[i], "--korva") == 0) {
      korvaBinary = fs::absolute(argv[i + 1]).string();
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--korva PATH]\n", argv[0]);
      return 2;
    }
  }

  const fs::path root = fs::temp_directory_path() / ("korva-bench-receive-" + std::to_string(getpid()));
  fs::create_directories(root);
  const fs::path wav = root / "broadcast.wav";
  const fs::path autoWav = root / "broadcasts.wav";
  // Made in a child of its own: a program run's peak RSS counts what its process held before
  // the exec, so this one stays small.
  const pid_t maker = fork();
  if (maker == 0) _exit(writeWav(wav, makeBroadcasts(1, false)) && writeWav(autoWav, makeBroadcasts(3, true)) ? 0 : 1);
  int makerStatus = 0;
  if (maker < 0 || waitpid(maker, &makerStatus, 0) != maker || !WIFEXITED(makerStatus) ||
      WEXITSTATUS(makerStatus) != 0) {
    std::fprintf(stderr, "bench: cannot write the broadcasts in %s\n", root.c_str());
    return 1;
  }

  // The settings a new installation writes (CGA), and the same on a VGA card.
  std::vector<std::uint8_t> cga;
  {
    const RunFolder first(root, {}, "");
    runKorva(first.path(), {});
    cga = readBytes(first.path() / "KORVA.DAT");
  }
  if (cga.size() < 2) {
    std::fprintf(stderr, "bench: %s wrote no settings\n", korvaBinary.c_str());
    return 1;
  }
  std::vector<std::uint8_t> vga = cga;
  vga[0] = 3;  // display type and adapter: VGA
  vga[1] = 3;

  const std::string rxKeys = "KEY C\nWAIT 600000\nKEY Esc\nKEY W\nTYPE CHART\nKEY Enter\nKEY Q\n";
  const std::string fileArg = "file:" + wav.string();
  long peak = 0;
  bool ok = true;
  const auto timeReception = [&](const Reception& r) {
    return medianSeconds(runs, [&] { ok = receive(root, r, peak) && ok; });
  };
  const double wholeTime = timeReception({cga, rxKeys, {"--com1", fileArg}, "CHART.FAX"});
  const long receptionPeak = peak;
  const double vgaTime = timeReception({vga, rxKeys, {"--com1", fileArg}, "CHART.FAX"});
  const double autoTime = timeReception({vga, autoStartKeys(), {"--com1", "file:" + autoWav.string()}, "WX03.FAX"});
  const double startTime = medianSeconds(runs, [&] {
    const RunFolder folder(root, cga, "KEY Q\n");
    ok = runKorva(folder.path(), {}).exitCode == 0 && ok;
  });

  const std::vector<float> audio = readWav(wav);
  const double seconds = secondsOf(audio);
  const double autoSeconds = secondsOf(readWav(autoWav));
  const double decodeTime = medianSeconds(runs, [&] { decodeFile(wav); });
  const double filterTime = medianSeconds(runs, [&] { bandPass(audio); });
  const double baselineTime = medianSeconds(runs, [&] { liquidFirfilt(audio); });
  std::vector<double> edgeSeconds;
  const double demodulatorTime = medianSeconds(runs, [&] { edgeSeconds = demodulate(audio); });
  std::vector<std::uint64_t> edges;
  for (const double s : edgeSeconds) edges.push_back(static_cast<std::uint64_t>(std::max(0.0, s) * kCounts));
  const auto duration = static_cast<std::uint64_t>(seconds * kCounts);
  const double machineTime = medianSeconds(runs, [&] { deliverEdges(edges, duration); });
  std::error_code ignored;
  fs::remove_all(root, ignored);
  if (!ok) return 1;

  const auto speed = [](double audioSeconds, double wall) { return wall > 0 ? audioSeconds / wall : 0.0; };
  const double baseline = speed(seconds, baselineTime);
  const double whole = speed(seconds, wholeTime);
  std::printf("%.0f-second broadcast (800 scan lines, 120 LPM, IOC 576, %.0f Hz), median of %d runs:\n", seconds,
              kSampleRate, runs);
  std::printf("  decoding the WAV file alone          %7.0f x real time\n", speed(seconds, decodeTime));
  std::printf("  band-pass alone                      %7.0f x real time\n", speed(seconds, filterTime));
  std::printf("  tone demodulator                     %7.0f x real time (%zu edges)\n",
              speed(seconds, demodulatorTime), edges.size());
  std::printf("  machine's edge delivery, no drawing  %7.0f x real time\n", speed(seconds, machineTime));
  std::printf("  liquid firfilt, same taps (baseline) %7.0f x real time\n", baseline);
  std::printf("  whole path, korva C and W (CGA)      %7.0f x real time  (%.0f ms)\n", whole, wholeTime * 1e3);
  std::printf("  whole path, korva C and W (VGA)      %7.0f x real time  (%.0f ms)\n", speed(seconds, vgaTime),
              vgaTime * 1e3);
  std::printf("  AutoStart, three broadcasts (VGA)    %7.0f x real time  (%.0f s of audio)\n",
              speed(autoSeconds, autoTime), autoSeconds);
  std::printf("  whole path / baseline                %7.2f\n", baseline > 0 ? whole / baseline : 0.0);
  std::printf("  start-up to main menu and Quit       %7.1f ms\n", startTime * 1e3);
  std::printf("  peak RSS of the reception (CGA)      %7.1f MB, of every run %.1f MB\n",
              static_cast<double>(receptionPeak) / 1024.0, static_cast<double>(peak) / 1024.0);
  return 0;
}
