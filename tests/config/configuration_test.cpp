/*
 * Follows the settings from the bytes of KORVA.DAT to the values the program works with. Loading
 * reads the record, or writes a default one if the file is absent or too short, and then derives
 * port addresses, display values and line timing from it. Tests that change a setting by hand call
 * deriveFromSettings afterwards to bring those values up to date. The free functions for bytes,
 * UART bases, line timing and the stop tone table are also tested alone, without a rig.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <numeric>

#include "support/program_rig.h"
#include "support/test_support.h"

namespace korva::config {
namespace {

// Nothing is loaded on construction, so a test can first put its own KORVA.DAT in place or start
// without one.
class ConfigurationTest : public ::testing::Test, public test::ProgramRig {
 protected:
  std::filesystem::path settingsPath() const { return scratch.path() / "KORVA.DAT"; }
};

// Fixes the file layout, so a moved field fails here even if writing and parsing still agree.
// Words are stored low byte first: 1140 is 0x0474, so b[2] is 0x74 and b[3] is 0x04.
TEST(Settings, DefaultRecordHasEveryFieldAtItsOffset) {
  const SettingsBytes b = serializeSettings(Settings{});
  EXPECT_EQ(b[0], 1);                    // display type CGA
  EXPECT_EQ(b[1], 0);                    // adapter CGA
  EXPECT_EQ(b[2] | (b[3] << 8), 1140);   // white period
  EXPECT_EQ(b[4] | (b[5] << 8), 1630);   // black period
  EXPECT_EQ(b[8] | (b[9] << 8), 1864);   // clocks per pixel
  EXPECT_EQ(b[10] | (b[11] << 8), 260);  // timing correction
  EXPECT_EQ(b[12], 1);                   // EPSON 120 DPI
  EXPECT_EQ(b[13], 1);                   // LPT2
  EXPECT_EQ(b[14] | (b[15] << 8), 1);    // COM1
  EXPECT_EQ(b[16] | (b[17] << 8), 2);    // IOC factor
  EXPECT_EQ(b[18], 0x00);                // custom EGA palette
  EXPECT_EQ(b[19], 0x08);
  EXPECT_EQ(b[34], 0x00);              // overscan
  // The VGA palette is stored by colour, not by entry: 16 blue bytes from 35, 16 green from 51 and
  // 16 red from 67, ending just before the interrupt line at 83.
  EXPECT_EQ(b[35 + 1], 0x1C);          // VGA blue 1
  EXPECT_EQ(b[35 + 16 + 2], 0x1C);     // VGA green 2
  EXPECT_EQ(b[35 + 32 + 15], 0x3F);    // VGA red 15
  EXPECT_EQ(b[83] | (b[84] << 8), 4);  // interrupt line
  EXPECT_EQ(b[86], 2);                 // 120 LPM
  EXPECT_EQ(b[87], 0);                 // Monochrome
}

// The pattern passes 255 and goes on from 0 at i = 56, so the bytes are all different and many
// enum fields get values without a name. Parsing must neither correct nor drop them.
TEST(Settings, RoundTripKeepsOutOfRangeValues) {
  SettingsBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(200 + i);
  EXPECT_EQ(serializeSettings(parseSettings(bytes)), bytes);
}

TEST_F(ConfigurationTest, FirstStartWritesTheDefaults) {
  configuration.loadSettings();
  const auto bytes = test::readFileBytes(settingsPath());
  ASSERT_EQ(bytes.size(), kSettingsSize);
  Settings expected;
  expected.rtcPresent = 1;  // the machine's model byte is FCh
  EXPECT_EQ(parseSettings(std::span<const std::uint8_t, kSettingsSize>(bytes.data(), kSettingsSize)), expected);
  EXPECT_EQ(configuration.working.lineRate, LineRate::Lpm120);
  EXPECT_EQ(configuration.working.iocFactor, 2);
  EXPECT_EQ(configuration.printerDevice, "LPT2");
  EXPECT_EQ(configuration.screenBackground, 1);
  EXPECT_EQ(configuration.displayLines, 400);
  EXPECT_EQ(configuration.demodulatorBase, 0x3F8);
}

// A file of 10 bytes cannot hold a record and is replaced by one of full size. In a longer file
// the leading record counts, and loading leaves the extra bytes on disk; the save at exit cuts the
// file to the record's size.
TEST_F(ConfigurationTest, ShortFileIsReplacedAndLongFileIsReadUntouched) {
  test::writeFileBytes(settingsPath(), std::vector<std::uint8_t>(10, 0xEE));
  configuration.loadSettings();
  EXPECT_EQ(test::readFileBytes(settingsPath()).size(), kSettingsSize);

  std::vector<std::uint8_t> longFile(100, 0);
  const SettingsBytes record = serializeSettings(Settings{});
  std::copy(record.begin(), record.end(), longFile.begin());
  // A rate other than the default 120 LPM, to show that the value really came from the file.
  longFile[86] = 4;  // 240 LPM
  test::writeFileBytes(settingsPath(), longFile);
  // A second object on the same screen and disk starts without the values loaded by the first.
  Configuration again{screen, dos};
  again.loadSettings();
  EXPECT_EQ(again.working.lineRate, LineRate::Lpm240);
  EXPECT_EQ(test::readFileBytes(settingsPath()), longFile);
  again.saveSettingsAtExit();
  EXPECT_EQ(test::readFileBytes(settingsPath()).size(), kSettingsSize);
}

// The exit save combines two sources: line rate, IOC factor and display mode come from the working
// values, while the printer keeps the kind last stored. Writing settings as they stand would make
// the refused printer change permanent.
TEST_F(ConfigurationTest, ExitStoresTheMenuValuesButDropsUnsavedHardwareChanges) {
  configuration.loadSettings();
  configuration.settings.printerKind = PrinterKind::HpLaser300;  // changed, not made permanent
  configuration.working.lineRate = LineRate::Lpm60;
  configuration.working.iocFactor = 1;
  configuration.working.displayMode = DisplayMode::Chart;
  configuration.saveSettingsAtExit();
  const auto bytes = test::readFileBytes(settingsPath());
  ASSERT_EQ(bytes.size(), kSettingsSize);
  EXPECT_EQ(bytes[12], 1);
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(bytes[86], 0);
  EXPECT_EQ(bytes[87], 1);
}

// Loading neither corrects the record nor stops at it. Port 0 gives no UART base, printer port 2
// still makes a device name, and the IOC factor 0 is passed on as it is.
TEST_F(ConfigurationTest, OutOfRangeValuesAreKeptAndHarmless) {
  Settings odd;
  odd.printerKind = static_cast<PrinterKind>(200);
  odd.comPort = 0;
  odd.whitePeriod = 9000;
  odd.savedLineRate = static_cast<LineRate>(9);
  odd.savedIocFactor = 0;
  odd.printerPort = 2;
  odd.adapterKind = static_cast<AdapterKind>(77);
  const SettingsBytes bytes = serializeSettings(odd);
  test::writeFileBytes(settingsPath(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  configuration.loadSettings();
  EXPECT_EQ(configuration.settings, odd);
  EXPECT_FALSE(configuration.demodulatorBase);
  EXPECT_EQ(configuration.printerDevice, "LPT3");
  EXPECT_EQ(configuration.working.iocFactor, 0);
}

// 0 and 5 lie just outside the valid range, and 0xFFFF is the largest number the field can hold.
TEST(UartBaseOf, ComOneToFourAreTheCardsAddressesAndOtherNumbersNone) {
  const std::pair<std::uint16_t, std::optional<std::uint16_t>> cases[] = {
      {0, std::nullopt}, {1, 0x3F8}, {2, 0x2F8}, {3, 0x3E8}, {4, 0x2E8}, {5, std::nullopt}, {0xFFFF, std::nullopt}};
  for (const auto& [port, base] : cases) EXPECT_EQ(uartBaseOf(port), base) << port;
}

// In these rows the bar attribute is 0x70 plus the background colour, so both change together. The
// line count depends on card and display: an EGA card has 350 lines on an EGA display but 200 on a
// CGA one.
TEST_F(ConfigurationTest, DerivedValuesFollowAdapterAndDisplay) {
  const struct {
    AdapterKind adapter;
    DisplayType display;
    std::uint16_t lines;
    std::uint8_t background;
    std::uint8_t bar;
    std::uint16_t segment;
  } cases[] = {
      {AdapterKind::Vga, DisplayType::Vga, 480, 1, 0x71, 0xB800},
      {AdapterKind::Ega, DisplayType::CompositeBw, 200, 0, 0x70, 0xB800},
      {AdapterKind::Ega, DisplayType::Cga, 200, 1, 0x71, 0xB800},
      {AdapterKind::Ega, DisplayType::Ega, 350, 1, 0x71, 0xB800},
      {AdapterKind::Hercules, DisplayType::Monochrome, 348, 0, 0x70, 0xB000},
      {AdapterKind::Cga, DisplayType::Cga, 400, 1, 0x71, 0xB800},
      {AdapterKind::Cga, DisplayType::BacklitLcd, 200, 0, 0x70, 0xB800},
  };
  // One configuration goes through the cases in turn, so the CGA row after Hercules also shows
  // that the text segment returns from 0xB000 to 0xB800.
  for (const auto& c : cases) {
    configuration.settings.adapterKind = c.adapter;
    configuration.settings.displayType = c.display;
    configuration.deriveFromSettings();
    EXPECT_EQ(configuration.displayLines, c.lines);
    EXPECT_EQ(configuration.screenBackground, c.background);
    EXPECT_EQ(screen.style.barAttribute, c.bar);
    EXPECT_EQ(screen.style.textSegment, c.segment);
    EXPECT_EQ(machine.video().textSegment(), c.segment);
  }
}

// Clocks and correction are scaled by 120 / rate, and whatever the division leaves per pixel is
// returned once a line over 640 pixels. For 240 LPM, 1865 / 2 = 932 with 1 left over, so 1 x 640 /
// 2 = 320 is added to 130.
TEST(LineTiming, EveryRateKeepsTheLineLength) {
  const struct {
    LineRate rate;
    std::int16_t c;
    std::int16_t t;
    std::int16_t pixel;
    std::int16_t line;
  } cases[] = {
      {LineRate::Lpm60, 1864, 260, 3728, 520},
      // 90 LPM is 4/3 of the 120 LPM line: 2485 x 640 + 346 + 213 = 1,590,959 = 4/3 x 1,193,220 - 1.
      {LineRate::Lpm90, 1864, 260, 2485, 346 + 213},
      {LineRate::Lpm120, 1864, 260, 1864, 260},
      // 180 LPM drops 2/3 of a count a pixel in the division and gets 426 counts back a line.
      {LineRate::Lpm180, 1864, 260, 1242, 173 + 426},
      {LineRate::Lpm240, 1864, 260, 932, 130},
      {LineRate::Lpm90, 1865, 260, 2486, 346 + 426},
      {LineRate::Lpm240, 1865, 260, 932, 130 + 320},
      // 4 x 20000 wraps to 14464 before the division.
      {LineRate::Lpm90, 20000, 0, 4821, 213},
  };
  for (const auto& c : cases) {
    const LineTiming timing = deriveLineTiming(c.rate, c.c, c.t, {0, 0});
    EXPECT_EQ(timing.pixelClocks, c.pixel) << static_cast<int>(c.rate) << " " << c.c;
    EXPECT_EQ(timing.lineCorrection, c.line) << static_cast<int>(c.rate) << " " << c.c;
  }
  // For an unknown rate the last argument comes back unchanged, so the previous timing stays in
  // force.
  const LineTiming kept = deriveLineTiming(static_cast<LineRate>(9), 1864, 260, {11, 22});
  EXPECT_EQ(kept.pixelClocks, 11);
  EXPECT_EQ(kept.lineCorrection, 22);
}

// Over 640 pixels the tone makes 450, 300, 225 and 150 whole cycles at the four slower rates, so
// exactly half the entries are ones. At 240 LPM it makes 112.5, and the odd half cycle lets the
// count vary slightly.
TEST(StopToneReference, ASquareWaveOf450HertzAtThePixelRate) {
  struct Case {
    LineRate rate;
    int minOnes;
    int maxOnes;
  };
  for (const Case c :
       {Case{LineRate::Lpm60, 320, 320}, Case{LineRate::Lpm90, 320, 320}, Case{LineRate::Lpm120, 320, 320},
        Case{LineRate::Lpm180, 320, 320}, Case{LineRate::Lpm240, 318, 321}}) {
    StopToneReference reference{};
    buildStopToneReference(reference, c.rate);
    // Eight starting points show that the count does not depend on where the window begins. The
    // table must therefore hold at least 647 entries.
    for (std::size_t phase = 0; phase < 8; ++phase) {
      const int ones = std::accumulate(reference.begin() + static_cast<std::ptrdiff_t>(phase),
                                       reference.begin() + static_cast<std::ptrdiff_t>(phase + 640), 0);
      EXPECT_GE(ones, c.minOnes) << static_cast<int>(c.rate) << " phase " << phase;
      EXPECT_LE(ones, c.maxOnes) << static_cast<int>(c.rate) << " phase " << phase;
    }
  }
  StopToneReference reference{};
  buildStopToneReference(reference, LineRate::Lpm120);
  // Entry i is the sign of sin((i + 1) x step): 2.21, 4.42, 6.63 radians.
  EXPECT_EQ(reference[0], 1);
  // 4.42 lies between pi and 2 pi, where the sine is negative; 6.63 is past 2 pi, so the next
  // entry is 1 again.
  EXPECT_EQ(reference[1], 0);
  EXPECT_EQ(reference[2], 1);
}

TEST(StopToneReference, PiIsTakenAs314159WhereTheSinePassesZero) {
  // At 60 LPM, (i + 1) x step is 3.14159 x 45 (i + 1) / 32: a whole multiple m of 3.14159 for
  // every 32nd entry, just short of m x pi, so its sign alternates with m.
  StopToneReference reference{};
  buildStopToneReference(reference, LineRate::Lpm60);
  // Just short of an odd multiple of pi the sine is still positive, and just short of an even one
  // still negative. With a more exact pi, rounding would decide these signs.
  EXPECT_EQ(reference[31], 1);   // m = 45
  EXPECT_EQ(reference[63], 0);   // m = 90
  EXPECT_EQ(reference[95], 1);   // m = 135
  EXPECT_EQ(reference[127], 0);  // m = 180
}

TEST(StopToneReference, ARateOutsideTheFiveLeavesItAlone) {
  StopToneReference reference{};
  // 7 is neither of the two values the table takes, so an overwritten first entry would show.
  reference.fill(7);
  buildStopToneReference(reference, static_cast<LineRate>(9));
  EXPECT_EQ(reference[0], 7);
}

// Setting the rate must renew timing and tone table together, since both depend on the pixel rate.
TEST_F(ConfigurationTest, TheLineRateBringsItsTimingAndStopToneReferenceAlong) {
  configuration.loadSettings();
  configuration.setLineRate(LineRate::Lpm90, 2);
  StopToneReference expected{};
  buildStopToneReference(expected, LineRate::Lpm90);
  EXPECT_EQ(configuration.working.pixelClocks, 2485);
  EXPECT_EQ(configuration.working.lineCorrection, 346 + 213);
  EXPECT_EQ(configuration.stopToneReference, expected);
  // New 120 LPM values in the record are followed at once.
  configuration.settings.clocksPerPixel = 1865;
  // Deriving again keeps the 90 LPM in force and applies it to the new clocks: 7460 / 3 = 2486
  // with 2 left over, hence the 426.
  configuration.deriveFromSettings();
  EXPECT_EQ(configuration.working.pixelClocks, 2486);
  EXPECT_EQ(configuration.working.lineCorrection, 346 + 426);
}

}  // namespace
}  // namespace korva::config
