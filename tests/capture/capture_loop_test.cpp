// The line capture loop on the emulated PC: the passes and their means, the stop tone, the
// keys that end and restart reception, automatic reception, the picture's header and the
// clock correction. A tone source follows the capture's own line grid, so each scan line
// gets the gray level a case asks for.
#include "capture/capture_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

#include "display/video_layer.h"
#include "platform/pc/machine_clock.h"
#include "platform/pc/pic8259.h"
#include "support/program_rig.h"
#include "support/timed_keys.h"

namespace korva::capture {
namespace loop_test {

// Edges of a tone whose period gives the wanted gray level; the level may change at every
// edge. Half a period passes between two edges.
class LevelSource final : public platform::SignalSource {
 public:
  using LevelAt = std::function<std::uint8_t(std::uint64_t counts)>;
  explicit LevelSource(std::uint64_t start) : next_(start) {}
  void calibrate(const GrayTable& table) {
    for (int level = 0; level < 16; ++level) {
      std::vector<std::uint32_t> periods;
      for (std::uint32_t p = 600; p < 2400; ++p) {
        if (table[p] == level) periods.push_back(p);
      }
      periodOf_[static_cast<std::size_t>(level)] = periods.empty() ? 2400 : periods[periods.size() / 2];
    }
  }
  void setLevel(LevelAt levelAt) { levelAt_ = std::move(levelAt); }
  std::uint32_t periodOf(std::uint8_t level) const { return periodOf_[level & 15]; }

  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) override {
    while (next_ <= until) {
      edges.push_back(next_);
      next_ += periodOf(levelAt_(next_)) / 2;
    }
  }
  bool exhausted() const override { return false; }

 private:
  std::array<std::uint32_t, 16> periodOf_{};
  LevelAt levelAt_ = [](std::uint64_t) { return std::uint8_t{15}; };
  std::uint64_t next_;
};

class CountingWaits final : public ReceptionWaits {
 public:
  void waitForPhasing() override {
    ++phasingCalls;
    if (onPhasing) onPhasing();
  }
  void awaitStartTone() override {
    ++startToneCalls;
    if (onStartTone) onStartTone();
  }
  int phasingCalls = 0;
  int startToneCalls = 0;
  std::function<void()> onPhasing;
  std::function<void()> onStartTone;
};

// A VGA (or the adapter named) machine with the default settings at a line rate and IOC.
struct CaptureRig : korva::test::ProgramRig {
  explicit CaptureRig(config::LineRate rate = config::LineRate::Lpm120, std::uint16_t ioc = 2,
                      config::AdapterKind adapter = config::AdapterKind::Vga, std::int16_t clocksPerPixel = 1864,
                      std::int16_t timingCorrection = 260) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.clocksPerPixel = clocksPerPixel;
    configuration.settings.timingCorrection = timingCorrection;
    configuration.settings.rtcPresent = 0;
    configuration.displayLines = 480;
    configuration.setLineRate(rate, ioc);
    receiver.waits = &waits;
    switch (adapter) {
      case config::AdapterKind::Cga: machine.fitDisplayAdapter(platform::DisplayAdapter::Cga); break;
      case config::AdapterKind::Hercules: machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules); break;
      case config::AdapterKind::Ega: machine.fitDisplayAdapter(platform::DisplayAdapter::Ega); break;
      case config::AdapterKind::Vga:
        machine.fitDisplayAdapter(platform::DisplayAdapter::Vga);
        display::setEgaVgaMode(machine, 0x12);
        break;
    }
    demodulator.setDemodulatorPort(0x3F8, 4);
    demodulator.buildGrayTable(configuration.settings);
    source.calibrate(demodulator.grayTable());
    machine.attachSignal(0, source);
  }
  ~CaptureRig() { machine.detachSignal(0); }

  // Timer counts of one scan line, and the machine time at which scan line n (counted over
  // all passes from the start of reception) begins.
  std::uint64_t lineCounts() const {
    return 640u * static_cast<std::uint64_t>(configuration.working.pixelClocks) +
           static_cast<std::uint64_t>(configuration.working.lineCorrection);
  }
  std::uint64_t scanLineStart(double n) const {
    return start + static_cast<std::uint64_t>(n * static_cast<double>(lineCounts()));
  }
  double scanLineAt(std::uint64_t t) const {
    return t < start ? -1.0 : static_cast<double>(t - start) / static_cast<double>(lineCounts());
  }

  void run(CaptureMember member = CaptureMember::EgaVga) {
    lastKey = runCapture(receiver, picture, member, configuration.working.iocFactor);
  }
  // Stored line j, as levels.
  std::vector<std::uint8_t> line(int j) const {
    std::vector<std::uint8_t> levels;
    for (int x = 0; x < 640; ++x) levels.push_back(image.pixel(x, j));
    return levels;
  }

  Receiver receiver{screen, configuration, autoStart};
  Demodulator& demodulator = receiver.demodulator;
  std::uint8_t lastKey = ' ';  // what ended the last run
  CountingWaits waits;
  korva::test::TimedKeys keys{machine};
  std::uint64_t start = machine.clock().now();
  LevelSource source{start};
};

}  // namespace loop_test
namespace {

using config::LineRate;
using loop_test::CaptureRig;

constexpr char kAnyKey = 'x';

// Reception ends with a key in the middle of scan line n (counted over all passes).
void endWithKeyDuring(CaptureRig& rig, double scanLine, char key = kAnyKey) {
  rig.keys.press(rig.scanLineStart(scanLine), key);
}

int secondsOfDay(const platform::DosTime& t) {
  return (t.hour * 60 + t.minute) * 60 + t.second;
}

int countLevel(const std::vector<std::uint8_t>& levels, std::uint8_t level) {
  return static_cast<int>(std::count(levels.begin(), levels.end(), level));
}

// Each stored line is the truncated mean of `passes` scan lines.
TEST(CaptureLoop, PassesAverageScanLinesIntoOneStoredLine) {
  struct Case {
    std::uint16_t passes;
    std::vector<std::uint8_t> scanLevels;  // of the scan lines of each stored line
    std::uint8_t stored;
  };
  for (const Case& c : {Case{1, {9}, 9}, Case{2, {15, 14}, 14}, Case{3, {15, 15, 12}, 14},
                        Case{4, {15, 14, 15, 15}, 14}, Case{4, {0, 1, 1, 1}, 0}}) {
    CaptureRig rig(LineRate::Lpm240, c.passes);
    const auto pattern = c.scanLevels;
    rig.source.setLevel([&rig, pattern](std::uint64_t t) {
      const double n = rig.scanLineAt(t);
      return n < 0 ? std::uint8_t{15} : pattern[static_cast<std::size_t>(n) % pattern.size()];
    });
    endWithKeyDuring(rig, 4.5 * c.passes);  // in line 4
    rig.run();
    EXPECT_EQ(rig.header.lineCount, c.passes == 1 ? 4 : 5) << c.passes;
    for (int j = 1; j < 4; ++j) {
      // The tone lags the line grid by at most a period: a pixel or two at the line start.
      EXPECT_GE(countLevel(rig.line(j), c.stored), 636) << "passes " << c.passes << " line " << j;
    }
  }
}

TEST(CaptureLoop, ASteadySignalRunsTo800LinesAndMovesTheClockOnForAllOfThem) {
  struct Case {
    LineRate rate;
    std::uint16_t passes;
    std::uint8_t level;
    std::uint8_t stored;
    platform::DosTime after;  // from 10:00:00
  };
  for (const Case& c : {Case{LineRate::Lpm240, 1, 15, 0xFF, {10, 3, 19, 0}},     // 799 div 4 s
                        Case{LineRate::Lpm120, 2, 0, 0x00, {10, 13, 19, 0}}}) {  // 1599 div 2 s
    CaptureRig rig(c.rate, c.passes);
    rig.source.setLevel([&c](std::uint64_t) { return c.level; });
    rig.machine.dosClock().setTime(10, 0, 0, 0);
    rig.keys.press(rig.scanLineStart(800.0 * c.passes + 2), kAnyKey);
    rig.run();
    EXPECT_EQ(rig.header.lineCount, 799);
    // The DOS clock runs again while the finished picture waits for the key, two scan lines.
    const int seconds = secondsOfDay(rig.machine.dosClock().getTime());
    EXPECT_GE(seconds, secondsOfDay(c.after));
    EXPECT_LE(seconds, secondsOfDay(c.after) + 2);
    for (int j : {1, 400, 799}) {
      const auto bytes = rig.image.line(j);
      EXPECT_GE(std::count(bytes.begin() + 1, bytes.end(), c.stored), 318) << j;
    }
    EXPECT_EQ(rig.lastKey, kAnyKey);
  }
}

// A black/white alternation at 450 Hz meets the reference in step or in opposition at some
// of the eight phases the reference takes in turn.
TEST(CaptureLoop, TheStopToneEndsReceptionWithinAFewPassesAtEveryLineRate) {
  struct Case {
    LineRate rate;
    std::int16_t clocksPerPixel;
    std::int16_t timingCorrection;
  };
  for (const Case c :
       {Case{LineRate::Lpm60, 1864, 260}, Case{LineRate::Lpm90, 1864, 260}, Case{LineRate::Lpm120, 1864, 260},
        Case{LineRate::Lpm180, 1864, 260}, Case{LineRate::Lpm240, 1864, 260}}) {
    CaptureRig rig(c.rate, 1, config::AdapterKind::Vga, c.clocksPerPixel, c.timingCorrection);
    const std::uint64_t toneStart = rig.scanLineStart(10);
    rig.source.setLevel([toneStart](std::uint64_t t) {
      if (t < toneStart) return std::uint8_t{15};
      // 900 changes a second.
      return ((t - toneStart) * 900 / platform::kTimerCountsPerSecond) % 2 == 0 ? std::uint8_t{15} : std::uint8_t{0};
    });
    endWithKeyDuring(rig, 60);
    rig.run();
    EXPECT_GE(rig.header.lineCount, 10) << static_cast<int>(c.rate);
    EXPECT_LE(rig.header.lineCount, 16) << static_cast<int>(c.rate);
  }
}

TEST(CaptureLoop, The90LpmLineLastsTwoThirdsOfASecond) {
  CaptureRig rig(LineRate::Lpm90, 1);
  EXPECT_EQ(rig.lineCounts(), 1'590'959u);  // 4/3 of the 120 LPM line of the defaults
}

TEST(CaptureLoop, TheLineOfTheStopToneKeepsThePassesTakenSoFar) {
  CaptureRig rig(LineRate::Lpm120, 4);
  const std::uint64_t toneStart = rig.scanLineStart(8);  // the first pass of line 2
  rig.source.setLevel([toneStart](std::uint64_t t) {
    if (t < toneStart) return std::uint8_t{5};
    return ((t - toneStart) * 900 / platform::kTimerCountsPerSecond) % 2 == 0 ? std::uint8_t{15} : std::uint8_t{0};
  });
  endWithKeyDuring(rig, 60);
  rig.run();
  const int j = rig.header.lineCount;
  ASSERT_GE(j, 2);
  EXPECT_GE(countLevel(rig.line(1), 5), 636);
  // Not a mean of the line: its first-pass samples, stop tone and all.
  EXPECT_LT(countLevel(rig.line(j), 5), 100);
  EXPECT_EQ(rig.image.line(j + 1)[100], 0xFF);  // the fill
}

// EGA/VGA tests the keyboard after the first pass only, the other members after every pass.
TEST(CaptureLoop, AKeyEndsReceptionAfterTheFirstPassOnEgaVgaAndAfterAnyPassElsewhere) {
  struct Case {
    CaptureMember member;
    config::AdapterKind adapter;
    std::uint16_t lineCount;
  };
  for (const Case c : {Case{CaptureMember::EgaVga, config::AdapterKind::Vga, 3},
                       Case{CaptureMember::CgaMonochrome, config::AdapterKind::Cga, 2},
                       Case{CaptureMember::HerculesChart, config::AdapterKind::Hercules, 2}}) {
    CaptureRig rig(LineRate::Lpm120, 4, c.adapter);
    rig.source.setLevel([&rig](std::uint64_t t) {
      return static_cast<std::size_t>(rig.scanLineAt(t)) % 4 == 0 ? std::uint8_t{3} : std::uint8_t{11};
    });
    endWithKeyDuring(rig, 9.5, 'k');  // the first extra pass of line 2
    rig.run(c.member);
    EXPECT_EQ(rig.header.lineCount, c.lineCount) << static_cast<int>(c.member);
    EXPECT_EQ(rig.lastKey, 'k');
    // Means (3 + 11 + 11 + 11) div 4 = 9 in the complete lines; the first pass's 3s in the
    // line the key ended.
    EXPECT_GE(countLevel(rig.line(1), 9), 636);
    EXPECT_GE(countLevel(rig.line(c.lineCount), 3), 636);
  }
}

TEST(CaptureLoop, TheEndOfAPictureSetsTheHeaderViewFields) {
  CaptureRig rig(LineRate::Lpm240, 1);
  rig.configuration.working.displayMode = config::DisplayMode::BlueGrayScale;
  rig.header.topLine = 55;
  rig.header.brightnessShift = -3;
  rig.header.reserved12 = 9;
  rig.header.viewState = 0;
  endWithKeyDuring(rig, 7.5);
  rig.run();
  EXPECT_EQ(rig.header.lineCount, 7);
  EXPECT_EQ(rig.header.topLine, 0);
  EXPECT_EQ(rig.header.brightnessShift, 0);
  EXPECT_EQ(rig.header.reserved12, 0);
  EXPECT_EQ(rig.header.viewState, 1);
  EXPECT_EQ(rig.header.displayMode, 3);
}

// T restarts at line 0 at once and S after the phasing; neither clears the banks.
TEST(CaptureLoop, TAndSRestartOverTheOldPicture) {
  for (const char restart : {'T', 't', 'S', 's'}) {
    CaptureRig rig(LineRate::Lpm240, 1);
    const std::uint64_t secondStart = rig.scanLineStart(6);
    rig.source.setLevel([secondStart](std::uint64_t t) { return t < secondStart ? std::uint8_t{0} : std::uint8_t{8}; });
    endWithKeyDuring(rig, 5.5, restart);  // the first picture ends in line 5
    endWithKeyDuring(rig, 9.5);           // the second in line 3 or so
    rig.run();
    const bool phasing = restart == 'S' || restart == 's';
    EXPECT_EQ(rig.waits.phasingCalls, phasing ? 1 : 0) << restart;
    EXPECT_EQ(rig.lastKey, kAnyKey) << restart;
    EXPECT_EQ(rig.header.lineCount, 3) << restart;
    EXPECT_EQ(rig.image.line(1)[100], 0x88) << restart;  // the second picture
    EXPECT_EQ(rig.image.line(4)[100], 0x00) << restart;  // still the first
    EXPECT_EQ(rig.image.line(7)[100], 0xFF) << restart;  // the fill
  }
}

// An AutoStart picture that ends by itself waits for no key; without a file stem the member
// chains to the next start tone.
TEST(CaptureLoop, AutomaticReceptionWaitsForPhasingAndChainsToTheNextStartTone) {
  const auto stopToneAfter = [](CaptureRig& rig, double scanLine) {
    const std::uint64_t toneStart = rig.scanLineStart(scanLine);
    rig.source.setLevel([toneStart](std::uint64_t t) {
      if (t < toneStart) return std::uint8_t{15};
      return ((t - toneStart) * 900 / platform::kTimerCountsPerSecond) % 2 == 0 ? std::uint8_t{15} : std::uint8_t{0};
    });
  };
  {
    CaptureRig rig(LineRate::Lpm120, 1);
    rig.autoStart.autoStartOn = true;
    stopToneAfter(rig, 5);
    rig.run();
    EXPECT_EQ(rig.lastKey, 0xFF);
    EXPECT_EQ(rig.waits.phasingCalls, 1);
    EXPECT_EQ(rig.waits.startToneCalls, 1);
    EXPECT_TRUE(rig.autoStart.startToneHeard);
  }
  {
    CaptureRig rig(LineRate::Lpm120, 1);
    rig.autoStart.autoStartOn = true;
    rig.autoStart.autoFileStem = "WX";  // the command saves it and waits itself
    stopToneAfter(rig, 5);
    rig.run();
    EXPECT_EQ(rig.lastKey, 0xFF);
    EXPECT_EQ(rig.waits.startToneCalls, 0);
    EXPECT_FALSE(rig.autoStart.startToneHeard);
  }
  {
    // The CGA and Hercules members take the next picture themselves until a key comes.
    CaptureRig rig(LineRate::Lpm120, 1, config::AdapterKind::Cga);
    rig.autoStart.autoStartOn = true;
    stopToneAfter(rig, 5);
    rig.waits.onStartTone = [&rig] {
      if (rig.waits.startToneCalls == 2) rig.keys.press(0, 'q');
    };
    rig.run(CaptureMember::CgaChart);
    EXPECT_EQ(rig.waits.phasingCalls, 2);
    EXPECT_EQ(rig.waits.startToneCalls, 2);
    EXPECT_EQ(rig.lastKey, 'q');
    EXPECT_FALSE(rig.autoStart.startToneHeard);
    EXPECT_EQ(rig.machine.video().mode(), platform::kModeColourText);
  }
}

// What the host is told while a picture comes in: the rate and IOC, the state, and the
// count of stored lines rising by one a line up to the line reception ended in.
TEST(CaptureLoop, TheStatusFollowsTheReception) {
  struct Recorder final : platform::StatusListener {
    void statusChanged(const platform::StatusReport& report, platform::StatusChange change) override {
      if (change == platform::StatusChange::State) states.push_back(report.state);
      if (change == platform::StatusChange::Lines) lines.push_back(report.linesReceived);
      last = report;
    }
    std::vector<platform::ReceptionState> states;
    std::vector<int> lines;
    platform::StatusReport last;
  } recorder;
  CaptureRig rig(LineRate::Lpm90, 2);
  rig.machine.status().setListener(&recorder);
  rig.source.setLevel([](std::uint64_t) { return std::uint8_t{9}; });
  endWithKeyDuring(rig, 2 * 12 + 0.5);  // in stored line 12
  rig.run();
  rig.machine.status().setListener(nullptr);
  EXPECT_EQ(recorder.states, (std::vector<platform::ReceptionState>{platform::ReceptionState::Receiving,
                                                                    platform::ReceptionState::Ended}));
  std::vector<int> rising(12);
  std::iota(rising.begin(), rising.end(), 1);
  EXPECT_EQ(recorder.lines, rising);
  EXPECT_EQ(recorder.last.linesReceived, rig.header.lineCount);
  EXPECT_EQ(recorder.last.linesPerMinute, 90);
  EXPECT_EQ(recorder.last.ioc, 576);
  EXPECT_GE(recorder.last.stateSince, rig.scanLineStart(24));
}

TEST(CaptureLoop, TheDemodulatorIsOutWhileThePictureWaitsForAKeyAndAfterwards) {
  CaptureRig rig(LineRate::Lpm240, 1);
  endWithKeyDuring(rig, 2.5, 'T');
  endWithKeyDuring(rig, 5.5);
  rig.run();
  EXPECT_FALSE(rig.demodulator.link().installed);
  EXPECT_EQ(rig.machine.in(platform::kPicMaskPort)&0x01, 0);  // the timer tick runs again
}

TEST(ClockCorrection, AdvancesTheDosTimeByTheLinesReceived) {
  struct Case {
    LineRate rate;
    std::uint16_t scanLines;
    platform::DosTime before;
    platform::DosTime after;
    int days = 0;  // how far the date moves on
  };
  for (const Case& c : {
           Case{LineRate::Lpm90, 45, {8, 59, 40, 0}, {9, 0, 10, 0}},        // 30 s
           Case{LineRate::Lpm240, 45, {8, 0, 0, 0}, {8, 0, 11, 0}},         // 11 s
           Case{LineRate::Lpm60, 130, {8, 58, 0, 0}, {9, 0, 10, 0}},        // 130 s
           Case{LineRate::Lpm120, 1598, {8, 0, 0, 0}, {8, 13, 19, 0}},      // 799 s
           Case{LineRate::Lpm180, 2, {8, 0, 0, 0}, {8, 0, 1, 0}},           // (2 + 1) div 3
           Case{LineRate::Lpm90, 45, {23, 59, 50, 0}, {0, 0, 20, 0}, 1},    // past midnight: the next day
           Case{LineRate::Lpm60, 3200, {23, 30, 0, 0}, {0, 23, 20, 0}, 1},  // 53 min 20 s
       }) {
    CaptureRig rig(c.rate, 1);
    rig.machine.dosClock().setDate(2026, 12, 31);
    rig.machine.dosClock().setTime(c.before.hour, c.before.minute, c.before.second, c.before.hundredths);
    correctClockAfterCapture(rig.machine, rig.configuration, c.scanLines);
    // Hundredths are kept as far as the 55 ms clock tick can hold them.
    const platform::DosTime now = rig.machine.dosClock().getTime();
    EXPECT_EQ(secondsOfDay(now), secondsOfDay(c.after)) << static_cast<int>(c.rate) << " " << c.scanLines;
    EXPECT_NEAR(now.hundredths, c.after.hundredths, 6) << static_cast<int>(c.rate) << " " << c.scanLines;
    const platform::DosDate date = rig.machine.dosClock().getDate();
    EXPECT_EQ(date.day, c.days == 0 ? 31 : 1) << static_cast<int>(c.rate) << " " << c.scanLines;
    EXPECT_EQ(date.year, c.days == 0 ? 2026 : 2027) << static_cast<int>(c.rate) << " " << c.scanLines;
  }
}

TEST(ClockCorrection, TakesTheBatteryClockWhenThereIsOne) {
  CaptureRig rig;
  rig.configuration.settings.rtcPresent = 1;
  rig.machine.batteryClock().startAt(platform::LocalTime{2026, 3, 4, 12, 34, 56}, rig.machine.clock().now());
  rig.machine.dosClock().setTime(8, 0, 0, 77);
  correctClockAfterCapture(rig.machine, rig.configuration, 400);
  const platform::DosTime now = rig.machine.dosClock().getTime();
  EXPECT_EQ(secondsOfDay(now), secondsOfDay({12, 34, 56, 0}));
  EXPECT_LT(now.hundredths, 6);
}

}  // namespace
}  // namespace korva::capture
