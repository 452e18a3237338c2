// The COM port sources: option syntax, audio files and piped PCM through the tone
// demodulator, and a serial port with a stand-in for the kernel calls.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "host/signal/audio_input.h"
#include "host/signal/demodulated_source.h"
#include "host/signal/file_input.h"
#include "host/signal/open_signal_source.h"
#include "host/signal/pcm_input.h"
#include "host/signal/serial_source.h"
#include "host/signal/signal_spec.h"
#include "platform/host_status.h"
#include "platform/pc/machine_clock.h"
#include "support/test_support.h"

namespace korva::host {
namespace {

constexpr double kCounts = static_cast<double>(platform::kTimerCountsPerSecond);

TEST(SignalSpec, ParsesEverySourceAndRejectsTheRest) {
  struct Good {
    const char* text;
    SignalKind kind;
    const char* target;
    std::uint32_t rate;
  };
  const Good good[] = {
      {"silent", SignalKind::Silent, "", kDefaultPcmRate},
      {"file:/tmp/fax.wav", SignalKind::File, "/tmp/fax.wav", kDefaultPcmRate},
      {"file:c:odd:name.flac", SignalKind::File, "c:odd:name.flac", kDefaultPcmRate},
      {"pcm:-", SignalKind::Pcm, "-", kDefaultPcmRate},
      {"pcm:-:48000", SignalKind::Pcm, "-", 48000},
      {"audio", SignalKind::Audio, "", kDefaultPcmRate},
      {"audio:USB Audio", SignalKind::Audio, "USB Audio", kDefaultPcmRate},
      {"serial:/dev/ttyS0", SignalKind::Serial, "/dev/ttyS0", kDefaultPcmRate},
  };
  for (const Good& g : good) {
    std::string error;
    const auto binding = parseSignalSpec(g.text, error);
    ASSERT_TRUE(binding) << g.text << ": " << error;
    EXPECT_EQ(binding->kind, g.kind) << g.text;
    EXPECT_EQ(binding->target, g.target) << g.text;
    EXPECT_EQ(binding->sampleRate, g.rate) << g.text;
    EXPECT_EQ(binding->text, g.text);
  }
  for (const char* bad : {"", "file:", "serial:", "audio:", "pcm:", "pcm:/dev/stdin", "pcm:-:", "pcm:-:11k",
                          "pcm:-:100", "wav:x.wav", "Silent"}) {
    std::string error;
    EXPECT_FALSE(parseSignalSpec(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

// Writes a tone (and, in a second channel, a different one) to an audio file.
void writeTone(const std::filesystem::path& path, int format, int rate, int channels, double hertz, double seconds,
               const SF_BROADCAST_INFO* broadcast = nullptr) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  if (broadcast != nullptr) {
    SF_BROADCAST_INFO copy = *broadcast;
    sf_command(file, SFC_SET_BROADCAST_INFO, &copy, sizeof copy);
  }
  const auto frames = static_cast<std::size_t>(seconds * rate);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t n = 0; n < frames; ++n) {
    const double t = static_cast<double>(n) / rate;
    for (int ch = 0; ch < channels; ++ch) {
      samples[n * static_cast<std::size_t>(channels) + static_cast<std::size_t>(ch)] =
          static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * (ch + 1) * t));
    }
  }
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(frames));
  sf_close(file);
}

// Collects everything a source gives, in steps as a sampling loop asks for it.
std::vector<std::uint64_t> drain(platform::SignalSource& source, std::uint64_t step, std::uint64_t end) {
  std::vector<std::uint64_t> edges;
  for (std::uint64_t until = step; until <= end; until += step) {
    const std::size_t before = edges.size();
    source.collectEdges(until, edges);
    for (std::size_t i = before; i < edges.size(); ++i) EXPECT_LE(edges[i], until);
  }
  return edges;
}

// Half a cycle between edges, on average and every time within a few counts.
void expectHalfCycles(const std::vector<std::uint64_t>& edges, double hertz, double tolerance) {
  ASSERT_GT(edges.size(), 100u);
  const double half = kCounts / hertz / 2;
  for (std::size_t i = 11; i < edges.size(); ++i) {
    ASSERT_GT(edges[i], edges[i - 1]);
    EXPECT_NEAR(static_cast<double>(edges[i] - edges[i - 1]), half, tolerance * half) << i;
  }
  const double mean = static_cast<double>(edges.back() - edges[10]) / static_cast<double>(edges.size() - 11);
  EXPECT_NEAR(mean, half, 0.001 * half);
}

TEST(FileSource, AnyFormatAndRateFirstChannelInMachineTime) {
  struct Case {
    const char* name;
    int format;
    int rate;
    int channels;
  };
  const Case cases[] = {
      {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1},
      {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2},
      {"mono.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 8000, 1},
  };
  for (const Case& c : cases) {
    test::ScratchDir dir;
    const auto path = dir.path() / c.name;
    writeTone(path, c.format, c.rate, c.channels, 1800.0, 1.0);
    std::string error;
    auto input = FileInput::open(path.string(), error);
    ASSERT_NE(input, nullptr) << c.name << ": " << error;
    EXPECT_FALSE(input->recordingStart()) << c.name;
    constexpr std::uint64_t kOrigin = 5'000'000;
    DemodulatedSource source(std::move(input), kOrigin);
    EXPECT_FALSE(source.exhausted());
    const auto edges = drain(source, 1864, kOrigin + 3 * platform::kTimerCountsPerSecond);
    expectHalfCycles(edges, 1800.0, 0.03);
    EXPECT_GE(edges.front(), kOrigin) << c.name;
    EXPECT_LT(edges.back(), kOrigin + static_cast<std::uint64_t>(1.01 * kCounts)) << c.name;
    EXPECT_TRUE(source.exhausted()) << c.name;
  }
}

// Heard from whichever thread reports: every signal estimate, in order.
struct SignalChanges : platform::StatusListener {
  std::mutex mutex;
  std::vector<std::optional<double>> tones;
  void statusChanged(const platform::StatusReport& report, platform::StatusChange change) override {
    if (change != platform::StatusChange::Signal) return;
    const std::lock_guard lock(mutex);
    tones.push_back(report.toneHz);
  }
};

// The estimate of a stored input is made on a thread of its own: it still reaches the status,
// and none comes after the end, which clears it.
TEST(FileSource, SignalEstimateReportedAndClearedAtTheEnd) {
  test::ScratchDir dir;
  const auto path = dir.path() / "tone.wav";
  writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 1900.0, 8.0);
  std::string error;
  auto input = FileInput::open(path.string(), error);
  ASSERT_NE(input, nullptr) << error;
  platform::MachineClock clock;
  platform::HostStatus status(clock);
  SignalChanges changes;
  status.setListener(&changes);
  {
    DemodulatedSource source(std::move(input), 0);
    source.reportTo(status, "COM1 audio");
    drain(source, 4000, 10 * platform::kTimerCountsPerSecond);
    ASSERT_TRUE(source.exhausted());
    EXPECT_FALSE(status.report().toneHz);
  }
  status.setListener(nullptr);
  ASSERT_GE(changes.tones.size(), 2u);
  const auto estimated = std::count_if(changes.tones.begin(), changes.tones.end(), [](const auto& tone) {
    return tone && std::abs(*tone - 1900.0) < 50.0;
  });
  EXPECT_GE(estimated, 2);
  EXPECT_FALSE(changes.tones.back());
}

TEST(FileSource, RecordingStartFromTheBroadcastHeader) {
  test::ScratchDir dir;
  const auto path = dir.path() / "bext.wav";
  SF_BROADCAST_INFO broadcast{};
  std::memcpy(broadcast.origination_date, "2025-11-03", 10);
  std::memcpy(broadcast.origination_time, "14:05:30", 8);
  writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 1900.0, 0.1, &broadcast);
  std::string error;
  const auto input = FileInput::open(path.string(), error);
  ASSERT_NE(input, nullptr) << error;
  EXPECT_EQ(input->recordingStart(), (platform::LocalTime{2025, 11, 3, 14, 5, 30}));
}

TEST(FileSource, ParseOrigination) {
  EXPECT_EQ(parseOrigination("2024-02-29", "23:59:59"), (platform::LocalTime{2024, 2, 29, 23, 59, 59}));
  EXPECT_EQ(parseOrigination("2024-02-29", "23-59-59"), (platform::LocalTime{2024, 2, 29, 23, 59, 59}));
  EXPECT_FALSE(parseOrigination("2023-02-29", "10:00:00"));
  EXPECT_FALSE(parseOrigination("", ""));
  EXPECT_FALSE(parseOrigination("2024-01-01", "24:00:00"));
  EXPECT_FALSE(parseOrigination("24-01-01", "10:00:00"));
}

TEST(FileSource, OpenFailsWithAReason) {
  test::ScratchDir dir;
  test::writeFileBytes(dir.path() / "noise.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
  for (const auto& name : {dir.path() / "missing.wav", dir.path() / "noise.wav"}) {
    std::string error;
    EXPECT_EQ(FileInput::open(name.string(), error), nullptr);
    EXPECT_FALSE(error.empty());
    SignalSpec binding;
    binding.kind = SignalKind::File;
    binding.target = name.string();
    EXPECT_FALSE(openSignalSource(binding, 0, true, error));
  }
}

TEST(PcmSource, SignedLittleEndianMonoFromAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  constexpr int kRate = 11025;
  constexpr double kHertz = 2100.0;
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < kRate / 2; ++n) {
    const auto sample =
        static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * std::numbers::pi * kHertz * n / kRate)));
    bytes.push_back(static_cast<std::uint8_t>(sample & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xFF));
  }
  bytes.push_back(0x01);  // half a sample at the end is dropped
  // The pipe holds 64 KiB; half a second of audio is 11 KiB.
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);

  {
    PcmInput first(fds[0], kRate);
    std::vector<float> two(2);
    ASSERT_EQ(first.read(two), 2u);
    EXPECT_FLOAT_EQ(two[0], 0.0f);
    EXPECT_NEAR(two[1], 12000 * std::sin(2 * std::numbers::pi * kHertz / kRate) / 32768.0, 1e-4);
  }
  DemodulatedSource source(std::make_unique<PcmInput>(fds[0], kRate), 0);
  const auto edges = drain(source, 1000, platform::kTimerCountsPerSecond);
  expectHalfCycles(edges, kHertz, 0.03);
  EXPECT_TRUE(source.exhausted());
  close(fds[0]);
}

// The kernel calls as a script: each change at a monotonic instant.
class ScriptedModemLines final : public ModemLines {
 public:
  struct Change {
    std::uint64_t nanoseconds;
    int lines;
  };
  ScriptedModemLines(std::deque<Change> script, std::atomic<std::uint64_t>& clock)
      : script_(std::move(script)), clock_(clock) {}
  bool waitForChange() override {
    const std::lock_guard lock(mutex_);
    if (script_.empty()) return false;
    clock_ = script_.front().nanoseconds;
    lines_ = script_.front().lines;
    script_.pop_front();
    return true;
  }
  int readLines() override { return lines_; }
  void cancelWait() override {}

 private:
  std::mutex mutex_;
  std::deque<Change> script_;
  std::atomic<std::uint64_t>& clock_;
  int lines_ = 0;
};

TEST(SerialSource, CountsEveryChangeButOnlyTheTrailingRing) {
  using namespace modem;
  struct Case {
    int before;
    int after;
    int edges;
  };
  const Case cases[] = {
      {0, kCts, 1}, {kCts, 0, 1},          {0, kDsr | kDcd, 2}, {0, kRi, 0},
      {kRi, 0, 1},  {kCts | kRi, kDsr, 3}, {kCts, kCts, 0},     {0, 0x001 | 0x002, 0},  // DTR/RTS are ours
  };
  for (const Case& c : cases) EXPECT_EQ(countEdges(c.before, c.after), c.edges) << c.before << " -> " << c.after;
}

TEST(SerialSource, ChangesBecomeEdgesInMachineTime) {
  using namespace modem;
  std::atomic<std::uint64_t> clock{1'000'000'000};  // the monotonic clock when the port was opened
  std::deque<ScriptedModemLines::Change> script = {
      {1'000'500'000, kCts},        // 0.5 ms in
      {1'001'000'000, 0},           // 1 ms
      {1'001'000'000 + 1, kDsr},    // DSR up: another edge
      {1'500'000'000, kDsr | kRi},  // ring rising: no edge
      {2'000'000'000, kDsr},        // ring trailing: 1 s in
  };
  auto lines = std::make_unique<ScriptedModemLines>(std::move(script), clock);
  constexpr std::uint64_t kOrigin = 777;
  SerialSource source(std::move(lines), kOrigin, [&clock] { return clock.load(); });
  std::vector<std::uint64_t> edges;
  // Asking for the far future returns once the port has ended (the script is done).
  source.collectEdges(kOrigin + 10 * platform::kTimerCountsPerSecond, edges);
  const std::vector<std::uint64_t> expected = {kOrigin + 1193, kOrigin + 2386, kOrigin + 2386,
                                               kOrigin + platform::kTimerCountsPerSecond};
  EXPECT_EQ(edges, expected);
  EXPECT_TRUE(source.exhausted());
}

TEST(SilentSource, UsedUpOnlyInAHeadlessRun) {
  for (bool headless : {false, true}) {
    std::string error;
    auto opened = openSignalSource(SignalSpec{}, 0, headless, error);
    ASSERT_TRUE(opened);
    std::vector<std::uint64_t> edges;
    opened->source->collectEdges(1'000'000'000, edges);
    EXPECT_TRUE(edges.empty());
    EXPECT_EQ(opened->source->exhausted(), headless);
  }
}

}  // namespace
}  // namespace korva::host

namespace korva::host {
namespace {

// A capture device the test feeds by hand, and can pull out.
struct FakeCaptureDevice final : CaptureDevice {
  explicit FakeCaptureDevice(std::atomic<bool>& gone) : lostFlag(gone) {}
  double sampleRate() const override { return 8000; }
  bool lost() const override { return lostFlag; }
  std::atomic<bool>& lostFlag;
};

TEST(AudioSource, ADeviceThatGoesIsReportedGivesSilenceAndIsOpenedAgain) {
  std::atomic<bool> gone{false};
  CaptureSink sink;
  int opens = 0;
  bool deviceThere = true;
  const CaptureOpener opener = [&](const std::string& name, double rate, CaptureSink s,
                                   std::string& error) -> std::unique_ptr<CaptureDevice> {
    ++opens;
    EXPECT_EQ(name, "usb");
    EXPECT_EQ(rate, opens == 1 ? 0.0 : 8000.0);  // the device's own rate, then the same again
    if (!deviceThere) {
      error = "no such device";
      return nullptr;
    }
    sink = std::move(s);
    gone = false;
    return std::make_unique<FakeCaptureDevice>(gone);
  };
  std::string error;
  auto input = AudioInput::open("usb", error, opener);
  ASSERT_NE(input, nullptr) << error;
  std::vector<std::string> reports;
  input->reportTo([&reports](const std::string& what) { reports.push_back(what); });

  // Samples the device delivered are read as they came, from another thread too.
  std::thread([&sink] { sink(std::vector<float>(800, 0.25f)); }).join();
  std::vector<float> out(800);
  ASSERT_EQ(input->read(out), 800u);
  EXPECT_EQ(out[799], 0.25f);

  // Unplugged: said once, then silence in real time while it stays away.
  gone = true;
  deviceThere = false;
  const auto before = std::chrono::steady_clock::now();
  ASSERT_EQ(input->read(out), 800u);  // 0.1 s at 8000 Hz
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(90));
  EXPECT_EQ(out[0], 0.0f);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "the sound device was removed; the lines received are kept, trying to open it again");

  // Plugged in again: found at a later try (once a second), and its samples come through.
  deviceThere = true;
  for (int tries = 0; tries < 30 && reports.size() < 2; ++tries) ASSERT_EQ(input->read(out), 800u);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "the sound device is back; receiving again");
  EXPECT_EQ(opens, 3);  // the first, the failed try, the one that found it
  sink(std::vector<float>(100, -0.5f));
  std::vector<float> back(100);
  ASSERT_EQ(input->read(back), 100u);
  EXPECT_EQ(back[0], -0.5f);
}

}  // namespace
}  // namespace korva::host
