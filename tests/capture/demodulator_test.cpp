// The program's demodulator interface on the emulated PC: the link, installing and removing,
// the gray table, and tones received through a file source, the UART, the interrupt
// controller and the edge handler.
#include "capture/demodulator.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "host/files/posix_host_files.h"
#include "host/signal/demodulated_source.h"
#include "host/signal/file_input.h"
#include "platform/dos/dos_vectors.h"
#include "platform/pc/tick_wait.h"
#include "support/program_rig.h"
#include "support/test_support.h"

namespace korva::capture {
namespace {

using platform::FarPointer;
using platform::Machine;

TEST(SetDemodulatorPort, Com2Line3) {
  Machine machine;
  Demodulator demodulator(machine);
  demodulator.setDemodulatorPort(0x2F8, 3);
  const DemodulatorLink& link = demodulator.link();
  EXPECT_EQ(8 + link.irqLine, 11);
  EXPECT_EQ(link.irqMask, 0x08);
  EXPECT_EQ(link.modemStatusPort, 0x2FE);
  EXPECT_EQ(link.modemControlPort, 0x2FC);
  EXPECT_EQ(link.lineControlPort, 0x2FB);
  EXPECT_EQ(link.interruptEnablePort, 0x2F9);
  EXPECT_FALSE(link.installed);
  EXPECT_EQ(demodulator.periodSum(), 0);
  // It touches no hardware.
  EXPECT_EQ(machine.in(platform::kPicMaskPort), 0xB8);
  EXPECT_EQ(machine.uart(1).interruptEnable(), 0);
}

TEST(SetDemodulatorPort, FromTheSettingsOnlyForCom1To4) {
  test::ProgramRig rig;
  config::Configuration& configuration = rig.configuration;
  Demodulator demodulator(rig.machine);
  struct Case {
    std::uint16_t comPort;
    std::uint16_t modemStatusPort;  // 0x2EE: kept from COM4 before
  };
  for (const Case c : {Case{4, 0x2EE}, Case{0, 0x2EE}, Case{5, 0x2EE}, Case{1, 0x3FE}, Case{3, 0x3EE}}) {
    configuration.settings.comPort = c.comPort;
    configuration.settings.interruptNumber = 2;
    demodulator.setDemodulatorPort(configuration);
    EXPECT_EQ(demodulator.link().modemStatusPort, c.modemStatusPort) << c.comPort;
    EXPECT_EQ(demodulator.link().irqMask, 0x04) << c.comPort;
  }
}

struct InstallFixture : ::testing::Test {
  Machine machine;
  Demodulator demodulator{machine};
  FarPointer original;
  void SetUp() override {
    demodulator.setDemodulatorPort(0x2F8, 3);
    original = platform::getInterruptVector(machine, 11);
  }
};

TEST_F(InstallFixture, InstallProgramsEverythingAndRemoveUndoesWhatItMust) {
  demodulator.installDemodulator();
  EXPECT_TRUE(demodulator.link().installed);
  EXPECT_EQ(machine.in(platform::kPicMaskPort), (0xB8 | 0x01) & ~0x08);  // tick masked, line 3 open
  EXPECT_NE(platform::getInterruptVector(machine, 11), original);
  EXPECT_EQ(demodulator.link().savedVector, original);
  const platform::Uart8250& uart = machine.uart(1);
  EXPECT_EQ(uart.lineControl(), 0x00);
  EXPECT_EQ(uart.modemControl(), 0x0E);
  EXPECT_EQ(uart.interruptEnable(), 0x08);
  EXPECT_EQ(demodulator.pixelDeadline, platform::Pit8253::countAt(machine.clock().now()));
  EXPECT_EQ(demodulator.scopeDeadline, demodulator.pixelDeadline);

  demodulator.removeDemodulator();
  EXPECT_FALSE(demodulator.link().installed);
  EXPECT_EQ(machine.in(platform::kPicMaskPort), 0xB8);  // tick open, line 3 masked again
  EXPECT_EQ(platform::getInterruptVector(machine, 11), original);
  EXPECT_EQ(uart.interruptEnable(), 0x00);
  EXPECT_EQ(uart.modemControl(), 0x0E);  // left as it is
}

TEST_F(InstallFixture, TimeOfDayStandsStillWhileInstalled) {
  ASSERT_TRUE(machine.dosClock().setTime(8, 0, 0, 0));
  const platform::DosTime before = machine.dosClock().getTime();
  demodulator.installDemodulator();
  machine.delay(30'000);
  EXPECT_EQ(machine.dosClock().getTime(), before);
  demodulator.removeDemodulator();  // one tick that waited comes through, then it runs again
  machine.delay(10'000);
  const platform::DosTime after = machine.dosClock().getTime();
  EXPECT_EQ(after.second, 10);
}

// Stands in front of a device on the port bus and writes down every access.
class PortSpy final : public platform::PortDevice {
 public:
  PortSpy(platform::PortDevice& device, std::vector<std::string>& log) : device_(device), log_(log) {}
  std::uint8_t readPort(std::uint16_t port) override {
    const std::uint8_t value = device_.readPort(port);
    log_.push_back(describe("in", port, value));
    return value;
  }
  void writePort(std::uint16_t port, std::uint8_t value) override {
    log_.push_back(describe("out", port, value));
    device_.writePort(port, value);
  }

 private:
  static std::string describe(const char* what, std::uint16_t port, std::uint8_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%s %03X %02X", what, port, value);
    return text;
  }
  platform::PortDevice& device_;
  std::vector<std::string>& log_;
};

TEST_F(InstallFixture, EveryPortAccessInItsOrder) {
  std::vector<std::string> log;
  PortSpy pic(machine.pic(), log);
  PortSpy pit(machine.pit(), log);
  PortSpy uart(machine.uart(1), log);
  machine.mapPorts(0x20, 0x21, pic);
  machine.mapPorts(0x40, 0x43, pit);
  machine.mapPorts(0x2F8, 0x2FF, uart);
  machine.advanceTo(0x1000);

  demodulator.installDemodulator();
  const std::vector<std::string> install = {
      "in 021 B8",  "out 021 B9",                // mask the timer tick
      "out 043 00", "in 040 00",  "in 040 F0",   // read the timer: both deadlines
      "in 021 B9",  "out 021 B1",                // unmask line 3
      "out 2FB 00", "out 2FC 0E", "out 2F9 08",  // line control, modem control, interrupts
  };
  EXPECT_EQ(log, install);

  log.clear();
  demodulator.removeDemodulator();
  const std::vector<std::string> remove = {
      "in 021 B1",  "out 021 B0",  // unmask the timer tick
      "in 021 B0",  "out 021 B8",  // mask line 3
      "out 2F9 00",                // the UART's interrupts off
  };
  EXPECT_EQ(log, remove);

  log.clear();
  demodulator.removeDemodulator();
  EXPECT_EQ(log, (std::vector<std::string>{"in 021 B8", "out 021 B8"}));
}

// An edge runs the handler: end of interrupt first, then the timer, then the modem status
// twice.
TEST_F(InstallFixture, TheHandlersAccesses) {
  demodulator.installDemodulator();
  std::vector<std::string> log;
  PortSpy pic(machine.pic(), log);
  PortSpy pit(machine.pit(), log);
  PortSpy uart(machine.uart(1), log);
  machine.mapPorts(0x20, 0x21, pic);
  machine.mapPorts(0x40, 0x43, pit);
  machine.mapPorts(0x2F8, 0x2FF, uart);
  machine.uart(1).toggleInput(platform::ModemInput::Dsr);  // any modem-status input counts
  machine.advanceTo(0x2000);                               // the request is taken as soon as time moves
  const std::vector<std::string> handler = {"out 020 20", "out 043 00", "in 040 00",
                                            "in 040 00",  "in 2FE 22",  "in 2FE 20"};
  EXPECT_EQ(log, handler);
}

TEST_F(InstallFixture, InstallTwiceInstallsOnce) {
  demodulator.installDemodulator();
  machine.advanceTo(5000);
  demodulator.installDemodulator();
  EXPECT_EQ(demodulator.link().savedVector, original);  // not our own handler
  EXPECT_EQ(demodulator.pixelDeadline, platform::Pit8253::countAt(0));
  demodulator.removeDemodulator();
  EXPECT_EQ(platform::getInterruptVector(machine, 11), original);
}

TEST_F(InstallFixture, RemoveWithNothingInstalledOnlyUnmasksTheTick) {
  machine.out(platform::kPicMaskPort, 0xF1);
  machine.out(0x2F9, 0x0F);
  const FarPointer someone{0x1111, 0x2222};
  platform::setInterruptVector(machine, 11, someone);
  demodulator.removeDemodulator();
  EXPECT_EQ(machine.in(platform::kPicMaskPort), 0xF0);
  EXPECT_EQ(machine.uart(1).interruptEnable(), 0x0F);
  EXPECT_EQ(platform::getInterruptVector(machine, 11), someone);
}

TEST(InstallDemodulator, ALineAbove7HooksNothing) {
  Machine machine;
  Demodulator demodulator(machine);
  demodulator.setDemodulatorPort(0x3F8, 8);
  EXPECT_EQ(demodulator.link().irqMask, 0);
  const FarPointer videoBios = platform::getInterruptVector(machine, 16);
  demodulator.installDemodulator();
  EXPECT_EQ(platform::getInterruptVector(machine, 16), videoBios);
  EXPECT_EQ(machine.in(platform::kPicMaskPort), 0xB9);
  demodulator.removeDemodulator();
  EXPECT_EQ(machine.in(platform::kPicMaskPort), 0xB8);
}

TEST(GrayTable, CornersAndTheLineBetween) {
  GrayTable table{};
  buildGrayTable(table, 1140, 1630);
  EXPECT_EQ(table[0], 15);
  EXPECT_EQ(table[1140], 15);
  EXPECT_EQ(table[1141], 14);  // (489 x 14) div 490 + 1
  EXPECT_EQ(table[1193], 13);  // a 2000 Hz cycle
  EXPECT_EQ(table[1629], 1);
  EXPECT_EQ(table[1630], 0);
  EXPECT_EQ(table[8191], 0);
  EXPECT_EQ(grayLevelOf(table, 8192), 0);
  EXPECT_EQ(grayLevelOf(table, 0xFFFF), 0);
  EXPECT_TRUE(std::is_sorted(table.rbegin(), table.rend()));
}

TEST(GrayTable, DegenerateCorners) {
  struct Case {
    const char* what;
    std::uint16_t white;
    std::uint16_t black;
    int lastWhite;  // entries 0..lastWhite are 15, the rest 0
  };
  const Case cases[] = {
      {"white above black: two levels", 1630, 1140, 1139},
      {"equal corners", 1300, 1300, 1299},
      {"both beyond the table", 9000, 9500, 8191},
      {"black at 0", 0, 0, -1},
  };
  for (const Case& c : cases) {
    GrayTable table;
    table.fill(7);
    buildGrayTable(table, c.white, c.black);
    for (int i = 0; i < static_cast<int>(kGrayTableSize); ++i) {
      ASSERT_EQ(table[static_cast<std::size_t>(i)], i <= c.lastWhite ? 15 : 0) << c.what << " at " << i;
    }
  }
  // Black beyond the table: the slope is cut off at its end.
  GrayTable table{};
  buildGrayTable(table, 8000, 9000);
  EXPECT_EQ(table[8000], 15);
  EXPECT_EQ(table[8191], (9000 - 8191) * 14 / 1000 + 1);
}

// A tone written to a WAV file, optionally with white noise at a signal-to-noise ratio over
// the whole band up to half the sample rate.
void writeTone(const std::filesystem::path& path, double hertz, int rate, double snrDb, double seconds) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  const double amplitude = 0.5;
  const double noiseSigma = std::isinf(snrDb) ? 0.0 : std::sqrt(amplitude * amplitude / 2 / std::pow(10.0, snrDb / 10));
  std::mt19937 random(1234);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t n = 0; n < samples.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    samples[n] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hertz * t) + noiseSigma * noise(random));
  }
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

struct ToneCase {
  double hertz;
  int rate;
  double snrDb;
};

class ToneReception : public ::testing::TestWithParam<ToneCase> {};

// The gray level the defaults give a steady tone: the table's value at its exact period.
std::uint8_t predictedLevel(double hertz) {
  GrayTable table{};
  buildGrayTable(table, 1140, 1630);
  return table[static_cast<std::size_t>(std::lround(platform::kTimerCountsPerSecond / hertz))];
}

TEST_P(ToneReception, PeriodSumIsOneCycleInTimerCounts) {
  const ToneCase c = GetParam();
  test::ScratchDir dir;
  const auto path = dir.path() / "tone.wav";
  writeTone(path, c.hertz, c.rate, c.snrDb, 0.6);

  Machine machine;
  std::string error;
  auto input = host::FileInput::open(path.string(), error);
  ASSERT_NE(input, nullptr) << error;
  host::DemodulatedSource source(std::move(input), machine.clock().now());
  machine.attachSignal(0, source);

  Demodulator demodulator(machine);
  demodulator.setDemodulatorPort(0x3F8, 4);
  config::Settings settings;
  demodulator.buildGrayTable(settings);
  demodulator.installDemodulator();
  // Let the filter settle for 0.1 s, then take 640 samples a pixel apart, as a 120 LPM line.
  for (int i = 0; i < 128; ++i) platform::waitTick(machine, demodulator.pixelDeadline, 1864);
  std::vector<double> periods;
  for (int i = 0; i < 640; ++i) {
    platform::waitTick(machine, demodulator.pixelDeadline, 1864);
    periods.push_back(demodulator.periodSum());
  }
  demodulator.removeDemodulator();

  const double expected = platform::kTimerCountsPerSecond / c.hertz;
  std::vector<double> sorted = periods;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const bool clean = std::isinf(c.snrDb);
  // The median within 0.5 % of 2,386,364 / f at every rate and noise level. Clean, every
  // sample within 2 % (the edge instants are interpolated between samples, at 8000 Hz only
  // 3.5 samples a cycle of 2300 Hz; the timer reads in steps of two counts). At 10 dB SNR
  // over the whole band, nine samples in ten within 10 %.
  EXPECT_NEAR(median, expected, 0.005 * expected);
  const double spread = clean ? 0.02 : 0.10;
  const auto within = std::count_if(periods.begin(), periods.end(),
                                    [&](double p) { return std::abs(p - expected) <= spread * expected; });
  EXPECT_GE(static_cast<double>(within), (clean ? 1.0 : 0.9) * static_cast<double>(periods.size()));
  EXPECT_EQ(demodulator.grayLevel(static_cast<std::uint16_t>(median)), predictedLevel(c.hertz))
      << "median period " << median;
}

std::vector<ToneCase> toneCases() {
  std::vector<ToneCase> cases;
  for (double hertz : {1500.0, 1900.0, 2000.0, 2300.0}) {
    for (int rate : {8000, 11025, 44100, 48000}) {
      for (double snr : {std::numeric_limits<double>::infinity(), 10.0}) cases.push_back({hertz, rate, snr});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Tones, ToneReception, ::testing::ValuesIn(toneCases()),
                         [](const ::testing::TestParamInfo<ToneCase>& param) {
                           const ToneCase& c = param.param;
                           return std::to_string(static_cast<int>(c.hertz)) + "Hz_" + std::to_string(c.rate) + "_" +
                                  (std::isinf(c.snrDb) ? std::string("clean") : std::string("10dB"));
                         });

TEST(ToneReception, TwoThousandHertzIsGrayThirteen) {
  EXPECT_EQ(predictedLevel(2000.0), 13);
}

}  // namespace
}  // namespace korva::capture
