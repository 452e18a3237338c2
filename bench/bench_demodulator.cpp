// Speed of the tone demodulator on a 13-minute 11025 Hz broadcast, as a multiple of real
// time, beside a plain fax-band FIR band-pass (our blocked convolution, and liquid-dsp's own
// FIR filter running the same taps: the baseline), and of the whole file source a COM port
// reads (WAV decoding, demodulation, edges in machine time) asked for its edges once a pixel,
// as the capture loop asks.
#include <benchmark/benchmark.h>
#include <liquid/liquid.h>

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dsp/band_pass_filter.h"
#include "dsp/fax_modulator.h"
#include "dsp/tone_demodulator.h"
#include "host/signal/open_signal_source.h"
#include "platform/pc/machine_clock.h"

namespace {

using namespace korva::dsp;

// Turns one synthetic broadcast into four timed workloads and prints how many seconds of audio
// each one handles per second of processing. main modulates the audio once and hands it to three
// benchmarks in memory, then writes it to a WAV file for the fourth, which pulls edges out in
// small time steps. Each workload stores its speed in a counter named x_real_time, which the
// reporter files under the benchmark's name as results arrive. The summary looks speeds up by
// those names, so it has to come after the run, and the names must match the registered ones.
constexpr double sampleRate = 11025.0;

// 780 rows at IOC 576 and 120 LPM: 1560 scan lines, 13 minutes of picture, plus the start
// tone, phasing and stop tone around it. Diagonal bands give a busy, chart-like signal.
std::vector<float> makeBroadcast() {
  GrayPicture picture;
  picture.width = 640;
  picture.height = 780;
  picture.maxLevel = 15;
  for (std::size_t row = 0; row < picture.height; ++row) {
    for (std::size_t column = 0; column < picture.width; ++column) {
      // Bands nine pixels wide, with levels 0 to 15 to match maxLevel: column 100 in row 50 gives
      // 150 / 9 = 16, which wraps to level 0. The pixels are appended row by row.
      picture.pixels.push_back(static_cast<std::uint8_t>(((column + row) / 9) % 16));
    }
  }
  BroadcastOptions options;
  options.sampleRate = sampleRate;
  return modulateBroadcast(picture, options);
}

void setRealTimeCounter(benchmark::State& state, const std::vector<float>& audio) {
  const double seconds = static_cast<double>(audio.size()) / sampleRate;
  // The library multiplies the value by the iteration count and divides by the elapsed time: 800 s
  // of audio in 2 iterations that take 4 s together gives 400.
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void demodulate(benchmark::State& state, const std::vector<float>& audio) {
  ToneDemodulatorOptions options;
  options.sampleRate = sampleRate;
  ToneDemodulator demodulator(options);
  std::vector<double> edges;
  // One slot per sample, set aside before timing. clear() keeps the capacity, so the passes do not
  // pay for the vector growing.
  edges.reserve(audio.size());
  for (auto _ : state) {
    // Every pass must start from the same state, or the end of one broadcast would carry over into
    // the start of the next.
    demodulator.reset();
    edges.clear();
    demodulator.process(audio, edges);
    benchmark::DoNotOptimize(edges.data());
  }
  // The vector is emptied at the top of each pass, so this is the edge count of the last pass
  // alone, not a sum over all iterations.
  state.counters["edges"] = static_cast<double>(edges.size());
  setRealTimeCounter(state, audio);
}

// A 1000 .. 2800 Hz band-pass alone, our blocked convolution.
void filterOnly(benchmark::State& state, const std::vector<float>& audio) {
  BandPassDesign design;
  design.sampleRate = sampleRate;
  BandPassFilter filter(design);
  std::vector<float> out(audio.size());
  for (auto _ : state) {
    filter.reset();
    filter.process(audio, out);
    benchmark::DoNotOptimize(out.data());
  }
  setRealTimeCounter(state, audio);
}

// Baseline: liquid-dsp's firfilt with the same taps, filtering only.
void liquidFilterOnly(benchmark::State& state, const std::vector<float>& audio) {
  BandPassDesign design;
  design.sampleRate = sampleRate;
  // Designed from the same settings as in filterOnly, so the two results differ by the filter code
  // and not by the filter's length.
  std::vector<float> taps = designBandPass(design);
  firfilt_rrrf filter = firfilt_rrrf_create(taps.data(), static_cast<unsigned>(taps.size()));
  // A writable copy, because the C function takes its input through a non-const pointer. It is
  // made outside the timed loop.
  std::vector<float> in = audio;
  std::vector<float> out(audio.size());
  for (auto _ : state) {
    firfilt_rrrf_reset(filter);
    firfilt_rrrf_execute_block(filter, in.data(), static_cast<unsigned>(in.size()), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  firfilt_rrrf_destroy(filter);
  setRealTimeCounter(state, audio);
}

// The broadcast as a 16-bit WAV file in the temporary folder, removed at the end.
class BroadcastFile {
 public:
  explicit BroadcastFile(const std::vector<float>& audio)
      : path_(std::filesystem::temp_directory_path() / "korva-bench-broadcast.wav") {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sampleRate);
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path_.c_str(), SFM_WRITE, &info);
    if (file != nullptr) {
      sf_write_float(file, audio.data(), static_cast<sf_count_t>(audio.size()));
      sf_close(file);
    }
  }
  ~BroadcastFile() {
    // The error_code form of remove does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  // A copy would delete the shared file when it went away, while the other object still named it.
  BroadcastFile(const BroadcastFile&) = delete;
  BroadcastFile& operator=(const BroadcastFile&) = delete;
  std::string binding() const { return "file:" + path_.string(); }

 private:
  std::filesystem::path path_;
};

// The file comes as a pointer because registration copies its arguments and BroadcastFile cannot
// be copied.
void fileSource(benchmark::State& state, const BroadcastFile* file, const std::vector<float>& audio) {
  // The audio's length in machine timer counts, the unit collectEdges takes its limit in.
  const auto duration = static_cast<std::uint64_t>(static_cast<double>(audio.size()) / sampleRate *
                                                   static_cast<double>(korva::platform::kTimerCountsPerSecond));
  constexpr std::uint64_t kPixelCounts = 1864;
  std::string error;
  const auto wanted = korva::host::parseSignalSpec(file->binding(), error);
  std::vector<std::uint64_t> edges;
  std::size_t total = 0;
  for (auto _ : state) {
    // Opened inside the loop, so each pass reads the recording from its start and the cost of
    // opening is part of the result. The origin of 0 lines the signal up with the limits below,
    // which also count from 0.
    auto opened = korva::host::openSignalSource(*wanted, 0, true, error);
    if (!opened) {
      // Leaving here sets no counters, so the summary shows this benchmark's speed as 0.
      state.SkipWithError(error.c_str());
      return;
    }
    total = 0;
    // Steps one pixel at a time while the limit is below the duration: with 5000 counts it would
    // ask at 1864 and 3728 and stop before 5592.
    for (std::uint64_t until = kPixelCounts; until < duration; until += kPixelCounts) {
      edges.clear();
      opened->source->collectEdges(until, edges);
      total += edges.size();
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["edges"] = static_cast<double>(total);
  setRealTimeCounter(state, audio);
}

// Collects each benchmark's real-time multiple for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto counter = run.counters.find("x_real_time");
      // With repetitions the library also reports aggregates such as the mean; only measured runs
      // are kept, and a later repetition replaces an earlier one.
      if (counter != run.counters.end() && run.run_type == Run::RT_Iteration) {
        speed_[run.run_name.function_name] = counter->second.value;
      }
    }
  }
  // Gives 0 for a benchmark that did not run, for instance one left out by a filter on the command
  // line.
  double speed(const std::string& name) const {
    const auto it = speed_.find(name);
    return it == speed_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<float> audio = makeBroadcast();
  benchmark::RegisterBenchmark("liquid_firfilt_baseline", liquidFilterOnly, audio)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("band_pass_filter", filterOnly, audio)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tone_demodulator", demodulate, audio)->Unit(benchmark::kMillisecond);
  // Must outlive the run below, since the registered benchmark holds only its address.
  const BroadcastFile file(audio);
  benchmark::RegisterBenchmark("file_source", fileSource, &file, audio)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double minutes = static_cast<double>(audio.size()) / sampleRate / 60.0;
  const double baseline = reporter.speed("liquid_firfilt_baseline");
  const double filter = reporter.speed("band_pass_filter");
  const double demodulator = reporter.speed("tone_demodulator");
  std::printf("\n%.1f-minute broadcast at %.0f Hz:\n", minutes, sampleRate);
  std::printf("  file source (WAV, demodulator, edges once a pixel) %8.0f x real time\n",
              reporter.speed("file_source"));
  std::printf("  tone demodulator      %8.0f x real time\n", demodulator);
  std::printf("  a band-pass alone     %8.0f x real time\n", filter);
  std::printf("  liquid firfilt alone  %8.0f x real time (baseline)\n", baseline);
  // Guards the division when the baseline was filtered out. These are ratios of speeds, so above 1
  // is faster than the baseline: 1500 against 1000 prints 1.50.
  if (baseline > 0.0) {
    std::printf("  band-pass / baseline      %5.2f\n", filter / baseline);
    std::printf("  demodulator / baseline    %5.2f (the whole demodulator against the library's filter alone)\n",
                demodulator / baseline);
  }
  benchmark::Shutdown();
  return 0;
}
