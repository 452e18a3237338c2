// The waits of unattended reception: the schedule pass, the start-tone correlator on real
// tones through the software demodulator and the UART, its upkeep of the time of day, and the
// end of phasing on a broadcast from the modulator.
#include "capture/start_tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "dsp/fax_modulator.h"
#include "host/signal/demodulated_source.h"
#include "platform/pc/tick_wait.h"
#include "support/program_rig.h"

namespace korva::capture {
namespace {

using platform::kTimerCountsPerSecond;
using platform::Machine;
using ui::AutoStartState;
using ui::kScheduleEntries;
using ui::ScheduleEntry;

constexpr double kSampleRate = 11025;
constexpr std::uint64_t kBlockCounts = 122ull * 3966;  // one correlator block

// Samples held in memory, read as a stored file is.
class BufferInput final : public host::SampleInput {
 public:
  explicit BufferInput(std::vector<float> samples) : samples_(std::move(samples)) {}
  double sampleRate() const override { return kSampleRate; }
  bool live() const override { return false; }
  std::size_t read(std::span<float> out) override {
    const std::size_t n = std::min(out.size(), samples_.size() - next_);
    std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(next_), n, out.begin());
    next_ += n;
    return n;
  }

 private:
  std::vector<float> samples_;
  std::size_t next_ = 0;
};

// Frequency modulation with continuous phase: `seconds` of a tone that alternates between
// black (1500 Hz) and white (2300 Hz) `alternationHz` times a second, starting `phase`
// cycles into the alternation; 0 Hz sends a steady tone of `steadyHz`.
std::vector<float> alternation(double seconds, double alternationHz, double phase, double steadyHz = 1900) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kSampleRate));
  double cycles = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    double hertz = steadyHz;
    if (alternationHz > 0) hertz = std::fmod(t * alternationHz + phase, 1.0) < 0.5 ? 1500 : 2300;
    samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * cycles));
    cycles = std::fmod(cycles + hertz / kSampleRate, 1.0);
  }
  return samples;
}

// Presses one key when machine time has reached `keyAt`, as a person at the keyboard would.
class TimedKeyHost final : public platform::HostPort {
 public:
  explicit TimedKeyHost(std::uint64_t keyAt) : keyAt_(keyAt) {}
  std::optional<std::uint64_t> serviceKeyboard(Machine& machine, bool) override {
    if (!pressed_ && machine.clock().now() >= keyAt_) {
      pressed_ = machine.keyboard().pushKeystroke({'X', 0x2D});
    }
    return std::nullopt;
  }
  void timeAdvanced(Machine&) override {}
  void bell(Machine&) override {}

 private:
  std::uint64_t keyAt_;
  bool pressed_ = false;
};

struct Rig : test::ProgramRig {
  Receiver receiver{screen, configuration, autoStart};
  Demodulator& demodulator = receiver.demodulator;
  bool& startToneHeard = autoStart.startToneHeard;
  std::unique_ptr<host::DemodulatedSource> source;
  std::unique_ptr<TimedKeyHost> host;

  Rig(std::vector<float> samples, std::uint64_t keyAt = ~0ull) {
    startToneHeard = true;
    source = std::make_unique<host::DemodulatedSource>(std::make_unique<BufferInput>(std::move(samples)), 0);
    machine.attachSignal(0, *source);
    host = std::make_unique<TimedKeyHost>(keyAt);
    machine.attachHost(*host);
    demodulator.setDemodulatorPort(0x3F8, 4);
    demodulator.buildGrayTable(configuration.settings);
    configuration.working.pixelClocks = 1864;  // 120 LPM
    configuration.working.lineCorrection = 260;
  }
  ~Rig() { machine.detachSignal(0); }
  // Inside a capture the handler has long been measuring; here it is given 0.1 s to start.
  void settle() {
    for (int i = 0; i < 128; ++i) {
      platform::waitTick(machine, demodulator.pixelDeadline, configuration.working.pixelClocks);
    }
  }
  double seconds() const { return static_cast<double>(machine.clock().now()) / kTimerCountsPerSecond; }
};

ScheduleEntry entry(std::int16_t month, std::int16_t day, std::int16_t year, std::int16_t hour, std::int16_t minute,
                    std::int16_t pictures = 1, std::string stem = "WX", std::int16_t lastFileNumber = 0) {
  return {month, day, year, hour, minute, pictures, std::move(stem), lastFileNumber};
}

TEST(CheckSchedule, AnEmptyScheduleReceivesWithoutEnd) {
  AutoStartState a;
  a.autoFileStem = "OLD";
  checkSchedule(a, 2026, 3, 14, 600);
  EXPECT_EQ(a.autoStartRemaining, 999);
  EXPECT_EQ(a.autoFileStem, "");
}

TEST(CheckSchedule, WhenAnEntryFires) {
  struct Case {
    ScheduleEntry first;
    std::int16_t year, month, day, minuteOfDay;
    bool fires;
  };
  const Case cases[] = {
      // 14:30 on 14 March 2026 fires from a minute before to a minute after.
      {entry(3, 14, 2026, 14, 30), 2026, 3, 14, 14 * 60 + 28, false},
      {entry(3, 14, 2026, 14, 30), 2026, 3, 14, 14 * 60 + 29, true},
      {entry(3, 14, 2026, 14, 30), 2026, 3, 14, 14 * 60 + 30, true},
      {entry(3, 14, 2026, 14, 30), 2026, 3, 14, 14 * 60 + 31, true},
      {entry(3, 14, 2026, 14, 30), 2026, 3, 14, 14 * 60 + 32, false},
      {entry(3, 14, 2026, 14, 30), 2026, 3, 15, 14 * 60 + 30, false},
      {entry(3, 14, 2026, 14, 30), 2026, 4, 14, 14 * 60 + 30, false},
      // The year by its last two digits.
      {entry(3, 14, 26, 14, 30), 2026, 3, 14, 14 * 60 + 30, true},
      {entry(3, 14, 2025, 14, 30), 2026, 3, 14, 14 * 60 + 30, false},
      // Hour -1: any time on its date; year -1: any date.
      {entry(3, 14, 2026, -1, 0), 2026, 3, 14, 3, true},
      {entry(3, 14, 2026, -1, 0), 2026, 3, 13, 3, false},
      {entry(1, 1, -1, -1, 0), 2031, 7, 9, 1000, true},
      {entry(1, 1, -1, 8, 0), 2031, 7, 9, 8 * 60 + 1, true},
      {entry(1, 1, -1, 8, 0), 2031, 7, 9, 9 * 60, false},
  };
  for (const Case& c : cases) {
    AutoStartState a;
    a.schedule[0] = c.first;
    a.schedule[0].pictureCount = 3;
    a.schedule[0].lastFileNumber = 41;
    checkSchedule(a, c.year, c.month, c.day, c.minuteOfDay);
    const auto& e = c.first;
    SCOPED_TRACE(testing::Message() << e.month << "/" << e.day << "/" << e.year << " " << e.hour << ":" << e.minute
                                    << " at " << c.month << "/" << c.day << "/" << c.year << " " << c.minuteOfDay);
    EXPECT_EQ(a.autoStartRemaining, c.fires ? 3 : 0);
    EXPECT_EQ(a.autoFileStem, c.fires ? "WX" : "");
    EXPECT_EQ(a.fileNumber, c.fires ? 41 : 0);
  }
}

TEST(CheckSchedule, AOneTimeEntryIsRemovedAndARepeatingOneStays) {
  AutoStartState a;
  a.schedule = {entry(5, 1, 2026, 6, 0, 1, "A"),  entry(5, 1, 2026, 7, 0, 1, "B"),  entry(5, 1, 2026, 12, 0, 2, "C", 7),
                entry(5, 1, 2026, 12, 1, 1, "D"), entry(5, 1, 2026, 18, 0, 1, "E"), entry(5, 1, 2026, 20, 0, 1, "F")};
  checkSchedule(a, 2026, 5, 1, 12 * 60);
  // C fired and went; D moved into its place and was not looked at in this pass.
  EXPECT_EQ(a.autoStartRemaining, 2);
  EXPECT_EQ(a.autoFileStem, "C");
  EXPECT_EQ(a.fileNumber, 7);
  EXPECT_EQ(a.scheduleIndex, -1);
  const char* stems[] = {"A", "B", "D", "E", "F", "F"};
  for (std::size_t i = 0; i < kScheduleEntries; ++i) EXPECT_EQ(a.schedule[i].fileStem, stems[i]) << i;
  EXPECT_EQ(a.schedule[5].year, 0);
  EXPECT_EQ(a.schedule[4].year, 2026);

  // The next pass finds D, now at position 2.
  checkSchedule(a, 2026, 5, 1, 12 * 60);
  EXPECT_EQ(a.autoFileStem, "D");
  EXPECT_EQ(a.schedule[2].fileStem, "E");

  // A repeating entry stays and names its position; a later firing entry overrides it.
  AutoStartState r;
  r.schedule[0] = entry(1, 1, -1, -1, 0, 4, "ANY");
  r.schedule[1] = entry(5, 1, -1, 12, 0, 9, "NOON");
  checkSchedule(r, 2026, 5, 1, 12 * 60);
  EXPECT_EQ(r.autoFileStem, "NOON");
  EXPECT_EQ(r.autoStartRemaining, 9);
  EXPECT_EQ(r.scheduleIndex, 1);
  EXPECT_EQ(r.schedule[0].fileStem, "ANY");
  EXPECT_EQ(r.schedule[1].fileStem, "NOON");
}

// Settling (12 s) and the one schedule pass of an empty schedule (5 s) come before the
// correlator; a found tone is followed by the 6 s pause.
constexpr double kCorrelatorStart = 17.0;
constexpr double kPause = 6.0;

TEST(AwaitStartTone, A300HzToneIsFoundWithinThreeBlocksAtAnyPhase) {
  for (const double phase : {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}) {
    Rig rig(alternation(40, 300, phase));
    awaitStartTone(rig.receiver);
    SCOPED_TRACE(phase);
    EXPECT_FALSE(rig.startToneHeard);
    EXPECT_EQ(rig.autoStart.autoStartRemaining, 999);
    EXPECT_FALSE(rig.demodulator.link().installed);
    EXPECT_FALSE(rig.console.keyPressed());
    const double listened = rig.seconds() - kCorrelatorStart - kPause;
    EXPECT_GT(listened, 0.2);
    EXPECT_LE(listened, 3 * 0.2028 + 0.001);
  }
}

TEST(AwaitStartTone, OtherAlternationsAndSteadyTonesAreNotTheStartTone) {
  struct Case {
    double alternationHz;
    double steadyHz;
  };
  for (const Case c : {Case{450, 0}, Case{675, 0}, Case{0, 1500}, Case{0, 2300}, Case{0, 1900}}) {
    // The key comes 20 s into the correlator: only it ends the wait, and then without the pause.
    const auto keyAt = static_cast<std::uint64_t>((kCorrelatorStart + 20) * kTimerCountsPerSecond);
    Rig rig(alternation(45, c.alternationHz, 0.1, c.steadyHz), keyAt);
    awaitStartTone(rig.receiver);
    SCOPED_TRACE(testing::Message() << c.alternationHz << " Hz alternation, " << c.steadyHz << " Hz tone");
    EXPECT_TRUE(rig.console.keyPressed());
    EXPECT_GE(rig.seconds(), kCorrelatorStart + 20);
    EXPECT_LE(rig.seconds(), kCorrelatorStart + 20 + 0.21);
  }
}

TEST(AwaitStartTone, AKeyWhileSettlingSkipsTheScheduleButOneBlockStillRuns) {
  const auto keyAt = static_cast<std::uint64_t>(3.2 * kTimerCountsPerSecond);
  Rig rig(alternation(30, 300, 0), keyAt);
  rig.autoStart.schedule[0] = entry(1, 1, -1, -1, 0, 2, "WX");
  awaitStartTone(rig.receiver);
  EXPECT_TRUE(rig.console.keyPressed());
  EXPECT_EQ(rig.autoStart.autoStartRemaining, 0);  // the schedule was not looked at
  // The settling delay in which the key came ends at 3.5 s; then one block, no pause.
  EXPECT_NEAR(rig.seconds(), 3.5 + 0.2028, 0.002);
  EXPECT_FALSE(rig.demodulator.link().installed);
}

// The time of day stands still while the demodulator is installed; the blocks counted put it
// right afterwards (0.2 s a block without the battery clock), or the battery clock does.
TEST(AwaitStartTone, KeepsTheTimeOfDay) {
  struct Case {
    bool battery;
    platform::DosTime start;
    std::uint16_t expectedDay;
  };
  // 75 s of correlator: 370 blocks, counted as one minute and 14 s.
  const double correlator = 75;
  for (const Case c :
       {Case{false, {10, 59, 30, 0}, 2}, Case{false, {23, 59, 30, 0}, 3}, Case{true, {10, 59, 30, 0}, 2}}) {
    const auto keyAt = static_cast<std::uint64_t>((kCorrelatorStart + correlator) * kTimerCountsPerSecond);
    Rig rig(alternation(100, 0, 0, 1900), keyAt);
    rig.configuration.settings.rtcPresent = c.battery ? 1 : 0;
    rig.machine.batteryClock().startAt({2026, 6, 2, c.start.hour, c.start.minute, c.start.second}, 0);
    rig.machine.startClocks();
    awaitStartTone(rig.receiver);
    SCOPED_TRACE(testing::Message() << "battery " << c.battery << " from " << int{c.start.hour} << ":"
                                    << int{c.start.minute});
    const auto blocks = static_cast<int>(std::ceil(correlator * kTimerCountsPerSecond / kBlockCounts));
    // Settling and the schedule pass run with the tick on: 17 s of DOS time. Then the blocks:
    // counted as 0.2 s each, or the battery clock's full 0.2028 s.
    const double counted = c.battery ? rig.seconds() : kCorrelatorStart + blocks / 300 * 60 + (blocks % 300) / 5;
    const int expected =
        (c.start.hour * 3600 + c.start.minute * 60 + c.start.second + static_cast<int>(counted)) % 86400;
    const platform::DosTime t = rig.machine.dosClock().getTime();
    const int got = t.hour * 3600 + t.minute * 60 + t.second;
    EXPECT_NEAR(got, expected, 1);
    EXPECT_EQ(rig.machine.dosClock().getDate().day, c.expectedDay);
  }
}

// A broadcast's phasing lines: black with a white pulse across the line start. The wait
// returns at the end of the first line that is not phasing, so the capture's next line starts
// where the broadcast's picture lines start.
TEST(WaitForPhasing, EndsAtTheLineStartOfThePicture) {
  struct Case {
    config::LineRate rate;
    int linesPerMinute;
    int ioc;
    double startToneSeconds;  // the end of the tone falls at an arbitrary point of the grid
  };
  const Case cases[] = {{config::LineRate::Lpm120, 120, 288, 0},    {config::LineRate::Lpm120, 120, 576, 1.3},
                        {config::LineRate::Lpm240, 240, 576, 0.77}, {config::LineRate::Lpm60, 60, 576, 0.45},
                        {config::LineRate::Lpm90, 90, 576, 0.6},    {config::LineRate::Lpm180, 180, 288, 0.3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.linesPerMinute << " LPM, IOC " << c.ioc);
    dsp::GrayPicture picture{640, 8, 15, std::vector<std::uint8_t>(640 * 8, 7)};
    dsp::BroadcastOptions options;
    options.sampleRate = kSampleRate;
    options.linesPerMinute = c.linesPerMinute;
    options.indexOfCooperation = c.ioc;
    options.startToneSeconds = c.startToneSeconds;
    options.phasingLines = 12;
    dsp::FaxModulator modulator(picture, options);
    const dsp::BroadcastLayout layout = modulator.layout();
    std::vector<float> samples(layout.totalSamples);
    modulator.generate(samples);

    Rig rig(std::move(samples));
    const config::LineTiming timing = config::deriveLineTiming(c.rate, 1864, 260, {});
    rig.configuration.working.pixelClocks = timing.pixelClocks;
    rig.configuration.working.lineCorrection = timing.lineCorrection;
    // As after the start tone and the pause: some way into the phasing, where every pulse is
    // whole (the first line's pulse lost its front half to the start tone).
    rig.demodulator.installDemodulator();
    rig.settle();
    while (rig.seconds() < layout.phasingBegin + 1.6 * layout.linePeriod) {
      platform::waitTick(rig.machine, rig.demodulator.pixelDeadline, timing.pixelClocks);
    }
    waitForPhasing(rig.receiver);
    const double returned = rig.seconds();
    rig.demodulator.removeDemodulator();

    // Back to a line start of the broadcast, in pixels of the line (the pulse is found after
    // a dozen of its 32 pixels: a few pixels early, plus the demodulator's delay).
    const double linePeriod = layout.linePeriod;
    double offset = std::fmod(returned - layout.phasingBegin, linePeriod) / linePeriod;
    if (offset > 0.5) offset -= 1;
    EXPECT_NEAR(offset * 640, 0, 4);
    // And it is the line start after the phasing and the white line, not one of them.
    EXPECT_NEAR(returned, layout.pictureBegin, 0.1 * linePeriod);
    EXPECT_FALSE(rig.console.keyPressed());
  }
}

TEST(WaitForPhasing, AKeyWaitingEndsItAfterOneRecordedAndOneComparedLine) {
  Rig rig(alternation(10, 0, 0, 1500));  // steady black: no white run ever
  rig.machine.keyboard().pushKeystroke({27, 1});
  rig.demodulator.installDemodulator();
  rig.settle();
  const std::uint64_t begin = rig.machine.clock().now();
  waitForPhasing(rig.receiver);
  const std::uint64_t took = rig.machine.clock().now() - begin;
  rig.demodulator.removeDemodulator();
  EXPECT_TRUE(rig.console.keyPressed());
  // 32 white-run attempts of one pixel each, then two lines.
  const std::uint64_t line = 640 * 1864 + 260;
  EXPECT_GE(took, 2 * line);
  EXPECT_LE(took, 2 * line + 33 * 1864);
}

}  // namespace
}  // namespace korva::capture
