// The tuning oscilloscope: the levels in hertz and the keys that move them, the automatic
// levels from a sweep's histogram, and sweeps on the emulated PC (level lines, title, trace,
// when keys are acted on, lines beyond the screen), up to the whole command with its clock
// correction. A tone source gives the demodulator a period that follows the machine time.
#include "capture/tuning_scope.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/video_layer.h"
#include "platform/video/presenter.h"
#include "platform/video/rom_fonts.h"
#include "support/program_rig.h"
#include "support/timed_keys.h"

namespace korva::capture {
namespace {

using config::AdapterKind;
using platform::Keystroke;

constexpr std::uint64_t kColumnCounts = 2 * kScopeTickCounts;  // two samples a column
constexpr Keystroke kUpKey{0, platform::scan::kUp};
constexpr Keystroke kPgDnKey{0, platform::scan::kPgDn};
constexpr Keystroke kEscKey{27, platform::scan::kEsc};
constexpr Keystroke kAKey{'a', 0x1E};

config::Settings settingsWith(std::uint16_t white, std::uint16_t black) {
  config::Settings s;
  s.whitePeriod = white;
  s.blackPeriod = black;
  return s;
}

// Edges half a period apart, the period (in timer counts) chosen by the machine time.
class PeriodSource final : public platform::SignalSource {
 public:
  std::function<std::uint32_t(std::uint64_t)> periodAt = [](std::uint64_t) { return 1200u; };
  void collectEdges(std::uint64_t until, std::vector<std::uint64_t>& edges) override {
    while (next_ <= until) {
      edges.push_back(next_);
      next_ += periodAt(next_) / 2;
    }
  }
  bool exhausted() const override { return false; }

 private:
  std::uint64_t next_ = 0;
};

struct ScopeRig : test::ProgramRig {
  explicit ScopeRig(AdapterKind kind = AdapterKind::Cga) : adapter(kind) {
    configuration.settings.adapterKind = kind;
    configuration.settings.rtcPresent = 0;
    configuration.tuningScopeAdapter = kind;
    switch (kind) {
      case AdapterKind::Cga: machine.fitDisplayAdapter(platform::DisplayAdapter::Cga); break;
      case AdapterKind::Ega: machine.fitDisplayAdapter(platform::DisplayAdapter::Ega); break;
      case AdapterKind::Hercules: machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules); break;
      case AdapterKind::Vga: machine.fitDisplayAdapter(platform::DisplayAdapter::Vga); break;
    }
    receiver.demodulator.setDemodulatorPort(0x3F8, 4);
    machine.attachSignal(0, source);
  }
  ~ScopeRig() { machine.detachSignal(0); }

  bool hercules() const { return adapter == AdapterKind::Hercules; }
  std::uint16_t segment() const { return hercules() ? platform::kHerculesPage0Segment : platform::kCgaSegment; }
  std::uint16_t rowOffset(int row) const {
    return hercules() ? static_cast<std::uint16_t>(platform::herculesRowOffset(row) + display::kHerculesMarginBytes)
                      : platform::cgaRowOffset(row);
  }
  std::uint8_t byteAt(int row, int b) const {
    return machine.memory().read8(segment(), static_cast<std::uint16_t>(rowOffset(row) + b));
  }
  bool pixel(int x, int row) const { return ((byteAt(row, x / 8) >> (7 - x % 8)) & 1) != 0; }
  bool rowSolid(int row) const {
    for (int b = 0; b < 80; ++b) {
      if (byteAt(row, b) != 0xFF) return false;
    }
    return true;
  }

  // The mode and the demodulator as the command sets them, and a few samples for the handler
  // to have seen the tone; then the machine time at which the next sweep starts.
  std::uint64_t enter() {
    if (hercules()) {
      display::setHerculesGraphics(machine);
    } else {
      display::setCgaTwoColourMode(machine);
    }
    receiver.demodulator.installDemodulator();
    for (int i = 0; i < 8; ++i) receiver.demodulator.waitScopeTick();
    return machine.clock().now();
  }

  // The title as the screen shows it, read back through the 8 x 8 font.
  std::string title() const {
    std::string text;
    for (int i = 0; i < 59; ++i) {
      char found = '?';
      for (int code = 32; code < 127; ++code) {
        bool same = true;
        for (int k = 0; k < 8 && same; ++k) {
          const int row = hercules() ? 13 + k : k;
          const int b = hercules() ? i + 2 : i;
          same = byteAt(row, b) == platform::kRomFont8x8[static_cast<std::size_t>(code * 8 + k)];
        }
        if (same) {
          found = static_cast<char>(code);
          break;
        }
      }
      text += found;
    }
    return text;
  }

  AdapterKind adapter;
  PeriodSource source;
  Receiver receiver{screen, configuration, autoStart};
  test::TimedKeys keys{machine};
  TuningScope scope{receiver, configuration.settings, adapter};
};

TEST(TuningScopeLevels, TheLevelKeysMoveTheHertzAndThePeriodsFollow) {
  struct Case {
    ui::KeyCode code;  // 0: none
    int whiteHz, blackHz;
    std::uint16_t whitePeriod, blackPeriod;
  };
  const Case cases[] = {
      {0, 2088, 1460, 1140, 1630},  // the defaults
      {ui::key::kUp, 2098, 1470, 1134, 1619},
      {ui::key::kDown, 2078, 1450, 1145, 1641},
      {ui::key::kPgUp, 2088, 1470, 1140, 1619},
      {ui::key::kPgDn, 2088, 1450, 1140, 1641},
  };
  for (const Case& c : cases) {
    config::Settings settings;
    ScopeLevels levels = scopeLevelsOf(settings);
    if (c.code != 0) {
      EXPECT_TRUE(applyLevelKey(c.code, levels, settings));
    }
    EXPECT_EQ(levels.whiteHz, c.whiteHz) << int(c.code);
    EXPECT_EQ(levels.blackHz, c.blackHz) << int(c.code);
    EXPECT_EQ(settings.whitePeriod, c.whitePeriod) << int(c.code);
    EXPECT_EQ(settings.blackPeriod, c.blackPeriod) << int(c.code);
  }
  config::Settings settings;
  ScopeLevels levels = scopeLevelsOf(settings);
  for (const ui::KeyCode other : {ui::KeyCode{'A'}, ui::key::kEsc, ui::key::kLeft}) {
    EXPECT_FALSE(applyLevelKey(other, levels, settings));
  }
  EXPECT_EQ(settings.whitePeriod, 1140);
  // Periods without 16 bits of hertz.
  EXPECT_EQ(hertzOfPeriod(0), 65535);
  EXPECT_EQ(hertzOfPeriod(36), 65535);
  EXPECT_EQ(hertzOfPeriod(37), 64324);
  EXPECT_EQ(hertzOfPeriod(8191), 291);
}

TEST(TuningScopeLevels, KeysNeverTakeTheLevelsOutOfTheGrayTable) {
  struct Case {
    const char* name;
    std::uint16_t white, black;
    ui::KeyCode key;
    int presses;
    std::uint16_t endWhite, endBlack;  // 0: only the range is checked
  };
  const Case cases[] = {
      // Black stops at 300 Hz: 290 Hz would be 8207 counts.
      {"Down to the longest period", 1140, 1630, ui::key::kDown, 500, 2565, 7933},
      {"PgDn to the longest period", 1140, 1630, ui::key::kPgDn, 500, 1140, 7933},
      // Black stops at 2080 Hz: 2090 Hz would be 1139 counts, above white.
      {"PgUp up to white", 1140, 1630, ui::key::kPgUp, 100, 1140, 1144},
      {"Up to 16 bits of hertz", 1140, 1630, ui::key::kUp, 10000, 0, 0},
      {"white period 0 cannot go up", 0, 1630, ui::key::kUp, 3, 0, 1630},
      {"white period 0 comes down", 0, 1630, ui::key::kDown, 1, 36, 1641},
      {"crossed levels stay until A", 1700, 1100, ui::key::kUp, 5, 1700, 1100},
  };
  for (const Case& c : cases) {
    config::Settings settings = settingsWith(c.white, c.black);
    ScopeLevels levels = scopeLevelsOf(settings);
    for (int i = 0; i < c.presses; ++i) {
      applyLevelKey(c.key, levels, settings);
      if (c.white < c.black) {
        ASSERT_LT(settings.whitePeriod, settings.blackPeriod) << c.name << " press " << i;
        ASSERT_LE(settings.blackPeriod, 8191) << c.name << " press " << i;
      }
      ASSERT_GT(levels.blackHz, 0) << c.name;
      ASSERT_LE(levels.whiteHz, 65535) << c.name;
    }
    if (c.endBlack != 0) {
      EXPECT_EQ(settings.whitePeriod, c.endWhite) << c.name;
      EXPECT_EQ(settings.blackPeriod, c.endBlack) << c.name;
    }
  }
}

TEST(TuningScopeLevels, AutoLevelsDrawTheSweepsRangeInOrLeaveALevelsWithoutRangeAlone) {
  struct Bin {
    std::size_t period;
    std::uint16_t count;
  };
  struct Case {
    const char* name;
    std::vector<Bin> bins;
    std::uint16_t white, black;  // 1140/1630: left alone
  };
  const Case cases[] = {
      {"1100/1700 sweep", {{1100, 320}, {1700, 320}}, 1171, 1662},
      // The 30th period counts: 29 outliers at each end do not move the range.
      {"29 outliers each side", {{500, 29}, {1100, 291}, {1700, 291}, {2500, 29}}, 1171, 1662},
      {"the whole histogram", {{0, 320}, {4095, 320}}, 480, 3839},
      {"one bin", {{1100, 640}}, 1140, 1630},
      {"two neighbouring bins", {{1100, 320}, {1101, 320}}, 1140, 1630},
      {"two bins one apart", {{1100, 320}, {1102, 320}}, 1140, 1630},
      {"no signal: every period 0", {{0, 640}}, 1140, 1630},
      {"fewer than 30 periods", {{1100, 29}}, 1140, 1630},
  };
  for (const Case& c : cases) {
    PeriodHistogram histogram{};
    for (const Bin& b : c.bins) histogram[b.period] = b.count;
    config::Settings settings;
    autoLevels(histogram, settings);
    EXPECT_EQ(settings.whitePeriod, c.white) << c.name;
    EXPECT_EQ(settings.blackPeriod, c.black) << c.name;
  }
}

// The defaults on every adapter: CGA 640 x 200 (EGA and VGA too) or Hercules graphics.
TEST(TuningScopeSweep, LevelLinesAndTitleOnEveryAdapter) {
  struct Case {
    AdapterKind adapter;
    int whiteRow, blackRow;
    const char* screen;
  };
  const Case cases[] = {{AdapterKind::Cga, 71, 101, "graphics mode 06h 640x200x2"},
                        {AdapterKind::Ega, 71, 101, "graphics mode 06h 640x200x2"},
                        {AdapterKind::Vga, 71, 101, "graphics mode 06h 640x200x2"},
                        {AdapterKind::Hercules, 142, 203, "graphics Hercules 720x348x2"}};
  for (const Case& c : cases) {
    ScopeRig rig(c.adapter);
    rig.source.periodAt = [](std::uint64_t) { return 600u; };  // a trace well above the lines
    rig.enter();
    EXPECT_EQ(rig.scope.scopeSweep(), -1);
    EXPECT_EQ(platform::describeScreen(rig.machine), c.screen);
    EXPECT_EQ(rig.scope.whiteRow(), c.whiteRow);
    EXPECT_EQ(rig.scope.blackRow(), c.blackRow);
    for (int row : {c.whiteRow, c.blackRow}) EXPECT_TRUE(rig.rowSolid(row)) << row;
    for (int row : {c.whiteRow - 1, c.whiteRow + 1, c.blackRow - 1, c.blackRow + 1}) {
      EXPECT_FALSE(rig.rowSolid(row)) << row;
    }
    EXPECT_EQ(rig.title(), "Tuning Oscilloscope: White Level=  2088  Black_level=  1460");
    if (rig.hercules()) {
      // Nothing in the margins that centre the 640 columns on 720.
      for (int b : {-5, -1, 80, 84}) EXPECT_EQ(rig.byteAt(c.whiteRow, b), 0) << b;
    }
  }
}

TEST(TuningScopeSweep, TheTraceFollowsThePeriodAndTheHistogramCountsIt) {
  struct Case {
    AdapterKind adapter;
    std::uint32_t first, second;  // periods in the two halves of the sweep
    int firstRow, secondRow;
  };
  const Case cases[] = {{AdapterKind::Cga, 1100, 1700, 68, 106},
                        {AdapterKind::Hercules, 1100, 1700, 137, 212},
                        // Trace rows end at the last row but one.
                        {AdapterKind::Cga, 1100, 4000, 68, 198},
                        {AdapterKind::Hercules, 1100, 3000, 137, 346}};
  for (const Case& c : cases) {
    ScopeRig rig(c.adapter);
    std::uint64_t half = 0;
    rig.source.periodAt = [&](std::uint64_t t) { return t < half ? c.first : c.second; };
    const std::uint64_t start = rig.enter();
    half = start + 320 * kColumnCounts;
    rig.scope.scopeSweep();
    for (int x : {0, 100, 300}) EXPECT_TRUE(rig.pixel(x, c.firstRow)) << x;
    for (int x : {330, 500, 639}) EXPECT_TRUE(rig.pixel(x, c.secondRow)) << x;
    EXPECT_FALSE(rig.pixel(100, c.secondRow));
    EXPECT_FALSE(rig.pixel(500, c.firstRow));
    // The change is a continuous stroke, over a column or two.
    for (int y = c.firstRow; y <= c.secondRow; ++y) {
      bool set = false;
      for (int x = 318; x < 324; ++x) set = set || rig.pixel(x, y);
      EXPECT_TRUE(set) << "row " << y;
    }
    const PeriodHistogram& h = rig.scope.histogram();
    EXPECT_GE(h[c.first], 319);
    EXPECT_GE(h[c.second % kHistogramBins], 318);
    if (c.second == 1700) {
      autoLevels(h, rig.configuration.settings);
      EXPECT_EQ(rig.configuration.settings.whitePeriod, 1171);
      EXPECT_EQ(rig.configuration.settings.blackPeriod, 1662);
    }
  }
}

// The trace runs on the row the new white line takes: columns drawn before the key are
// inverted with the line (holes), those after it lie on the line.
TEST(TuningScopeSweep, AKeyIsActedOnAtTheNextMultipleOf64AndOnlyTheFirstCounts) {
  struct Case {
    double pressedAt;  // column
    int actedAt;       // -1: not in this sweep
  };
  for (const Case c : {Case{10.5, 64}, Case{70.5, 128}, Case{600.5, -1}}) {
    ScopeRig rig;
    rig.source.periodAt = [](std::uint64_t) { return 1130u; };  // row 70, Up's white row
    const std::uint64_t start = rig.enter();
    const auto at = start + static_cast<std::uint64_t>(c.pressedAt * static_cast<double>(kColumnCounts));
    rig.keys.press(at, kUpKey);
    rig.keys.press(at, kUpKey);
    rig.keys.press(at, kPgDnKey);
    EXPECT_EQ(rig.scope.scopeSweep(), -1);
    const config::Settings& s = rig.configuration.settings;
    if (c.actedAt < 0) {
      EXPECT_EQ(s.whitePeriod, 1140);
      EXPECT_FALSE(rig.keys.allPressed());
      continue;
    }
    EXPECT_EQ(s.whitePeriod, 1134) << c.pressedAt;
    EXPECT_EQ(s.blackPeriod, 1619) << c.pressedAt;
    EXPECT_TRUE(rig.keys.allPressed());
    EXPECT_TRUE(rig.machine.keyboard().empty()) << "the keys typed ahead are thrown away";
    EXPECT_EQ(rig.scope.whiteRow(), 70);
    for (int x = 0; x < 640; ++x) EXPECT_EQ(rig.pixel(x, 70), x > c.actedAt) << "column " << x;
    EXPECT_FALSE(rig.rowSolid(71));
    EXPECT_TRUE(rig.rowSolid(101));
    EXPECT_EQ(rig.title(), "Tuning Oscilloscope: White Level=  2098  Black_level=  1470");
  }
}

TEST(TuningScopeSweep, ALevelBeyondTheLastRowIsNotDrawn) {
  struct Case {
    AdapterKind adapter;
    std::uint16_t blackPeriod;
    int blackRow;
  };
  for (const Case c : {Case{AdapterKind::Cga, 4000, 250}, Case{AdapterKind::Hercules, 3000, 375}}) {
    ScopeRig rig(c.adapter);
    rig.configuration.settings.blackPeriod = c.blackPeriod;
    rig.source.periodAt = [](std::uint64_t) { return 600u; };
    rig.enter();
    // Past the screen's memory: the CGA's 16 KB, the Hercules card's page 0.
    const std::uint16_t segment = rig.hercules() ? platform::kHerculesPage1Segment : platform::kCgaSegment;
    const std::uint32_t first = rig.hercules() ? 0 : 0x4000;
    std::vector<std::uint8_t> beyond;
    for (std::uint32_t offset = first; offset < 0x8000; ++offset) {
      beyond.push_back(rig.machine.memory().read8(segment, static_cast<std::uint16_t>(offset)));
    }
    rig.scope.scopeSweep();
    EXPECT_EQ(rig.scope.blackRow(), c.blackRow);
    const int traceRow = 600 >> (rig.hercules() ? 3 : 4);
    const int titleRows = rig.hercules() ? 21 : 8;
    const int rows = rig.hercules() ? 348 : 200;
    for (int y = titleRows; y < rows; ++y) {
      if (y == traceRow || y == rig.scope.whiteRow()) continue;
      for (int b = 0; b < 80; ++b) ASSERT_EQ(rig.byteAt(y, b), 0) << "row " << y;
    }
    EXPECT_TRUE(rig.rowSolid(rig.scope.whiteRow()));
    for (std::uint32_t offset = first; offset < 0x8000; ++offset) {
      ASSERT_EQ(rig.machine.memory().read8(segment, static_cast<std::uint16_t>(offset)), beyond[offset - first])
          << offset;
    }
  }
}

// A sets the levels from the sweep it ends and the scope goes on; another key ends it at the
// end of its sweep. The DOS clock moves on 1.5 s a sweep (whole seconds of the count of
// half sweeps), and the screen is text again.
TEST(TuningScope, TheCommandSweepsUntilAKeyOtherThanALevelKeyOrA) {
  struct Case {
    AdapterKind adapter;
    int sweeps;
    int seconds;
  };
  for (const Case c : {Case{AdapterKind::Cga, 2, 3}, Case{AdapterKind::Vga, 3, 4}, Case{AdapterKind::Hercules, 2, 3}}) {
    ScopeRig rig(c.adapter);
    const std::uint64_t start = rig.machine.clock().now();
    const std::uint64_t sweep = 640 * kColumnCounts;
    rig.source.periodAt = [start](std::uint64_t t) {
      return ((t - start) / (320 * kColumnCounts)) % 2 == 0 ? 1100u : 1700u;
    };
    rig.keys.press(start + 100 * kColumnCounts, kAKey);
    rig.keys.press(start + static_cast<std::uint64_t>(c.sweeps - 1) * sweep + 100 * kColumnCounts, kEscKey);
    rig.machine.dosClock().setTime(10, 0, 0, 50);
    std::string during;
    rig.keys.onService = [&during](platform::Machine& m) {
      if (during.empty()) during = platform::describeScreen(m);
    };
    rig.scope.run();
    const config::Settings& s = rig.configuration.settings;
    EXPECT_EQ(s.whitePeriod, 1171);
    EXPECT_EQ(s.blackPeriod, 1662);
    EXPECT_FALSE(rig.receiver.demodulator.link().installed);
    EXPECT_EQ(during, rig.hercules() ? "graphics Hercules 720x348x2" : "graphics mode 06h 640x200x2");
    EXPECT_EQ(platform::describeScreen(rig.machine), "text");
    if (!rig.hercules()) {
      EXPECT_EQ(rig.machine.video().mode(), platform::kModeColourText);
    }
    const platform::DosTime t = rig.machine.dosClock().getTime();
    EXPECT_EQ(t.hour * 3600 + t.minute * 60 + t.second, 10 * 3600 + c.seconds) << c.sweeps;
    EXPECT_NEAR(t.hundredths, 50, 11);  // as the clock's ticks hold it
    EXPECT_GE(rig.machine.clock().now(), start + static_cast<std::uint64_t>(c.sweeps) * sweep);
  }
}

}  // namespace
}  // namespace korva::capture
