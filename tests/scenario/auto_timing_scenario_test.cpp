// Timing from the phasing signal through the real program: AutoStart receives a broadcast
// whose transmitter clock is off by a known amount; with --auto-timing the phasing wait
// measures the sender's line, reports the Timing Correction and the picture comes out
// straight; without it the picture slants as the timing settings predict.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/korva_run.h"

namespace korva::test::auto_timing_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 300;  // 600 scan lines at IOC 576
constexpr int kScanLinesPerRow = 2;
constexpr int kBarLeft = 316;
constexpr int kBarWidth = 8;
constexpr int kEdgeRows = 30;  // rows averaged at the top and at the bottom
constexpr double kCountsPerSecond = 2386364.0;
// The default settings: 1864 counts a pixel and 260 a line at 120 LPM.
constexpr double kClocksPerPixel120 = 1864;
constexpr double kTimingCorrection = 260;

struct Case {
  int lpm;
  double ppm;
  double snrDb;  // 0: clean
  bool autoTiming = true;
};

std::uint8_t rateCode(int lpm) {
  return lpm == 60 ? 0 : lpm == 90 ? 1 : lpm == 120 ? 2 : lpm == 180 ? 3 : 4;
}

// The receiver's pixel at a rate: the 120 LPM pixel scaled.
double pixelCounts(int lpm) {
  return kClocksPerPixel120 * 120.0 / lpm;
}
double senderLineCounts(const Case& c) {
  return kCountsPerSecond * 60.0 / c.lpm * (1 + c.ppm / 1e6);
}
double configuredLineCounts(int lpm) {
  return (640 * kClocksPerPixel120 + kTimingCorrection) * 120.0 / lpm;
}

std::string setUpKeys() {
  std::string keys = "KEY A\n";
  for (const char* value : {"1", "1", "-1", "-1"}) keys += std::string("KEY Enter\nTYPE ") + value + "\nKEY Enter\n";
  keys += "KEY Right\nKEY Enter\nTYPE 1\nKEY Enter\nKEY Enter\nTYPE AT\nKEY Enter\nKEY Down x6\nKEY Space\n";
  return keys + "KEY S\n";
}

// The bar's middle in a stored row: the centroid of darkness near where it was last.
double barMiddle(const std::vector<int>& row, double near) {
  double weight = 0;
  double sum = 0;
  for (int x = static_cast<int>(near) - 40; x <= static_cast<int>(near) + 40; ++x) {
    if (x < 0 || x >= kWidth) continue;
    const double dark = std::max(0, 10 - row[static_cast<std::size_t>(x)]);
    weight += dark;
    sum += dark * x;
  }
  return weight > 0 ? sum / weight : near;
}

std::string caseName(const Case& c) {
  std::ostringstream name;
  name << c.lpm << "Lpm" << (c.ppm < 0 ? "Minus" : "Plus") << std::abs(c.ppm) << "Ppm"
       << (c.snrDb > 0 ? "Noisy" : "Clean") << (c.autoTiming ? "" : "WithoutAutoTiming");
  return name.str();
}

class AutoTimingScenario : public ::testing::TestWithParam<Case> {};

TEST_P(AutoTimingScenario, ThePictureSlantsOnlyAsTheTimingInUsePredicts) {
  const Case c = GetParam();
  KorvaFolder folder;
  ASSERT_EQ(folder.run("").exitCode, 3);  // writes the default settings
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[1] = 3;   // VGA
  settings[0] = 3;   // its display
  settings[16] = 2;  // IOC 576
  settings[17] = 0;
  settings[86] = rateCode(c.lpm);
  writeFileBytes(folder.path() / "KORVA.DAT", settings);

  {
    std::ofstream out(folder.path() / "source.pgm", std::ios::binary);
    out << "P5\n" << kWidth << " " << kRows << "\n255\n";
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(x >= kBarLeft && x < kBarLeft + kBarWidth ? 0 : 255));
    }
  }
  // 30 s of phasing after the start tone and the 6 s pause that follows it.
  const int phasingLines = 37 * c.lpm / 60;
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lpm " << c.lpm << " --ioc 576 --lead 20 --phasing-lines "
         << phasingLines << " --ppm " << c.ppm;
  if (c.snrDb > 0) encode << " --noise " << c.snrDb << " --seed 2";
  encode << " '" << (folder.path() / "source.pgm").string() << "' '" << (folder.path() / "broadcast.wav").string()
         << "'";
  ASSERT_EQ(std::system(encode.str().c_str()), 0) << encode.str();

  std::vector<std::string> args = {"--com1", "file:broadcast.wav"};
  if (c.autoTiming) args.emplace_back("--auto-timing");
  const KorvaRun run = folder.run(setUpKeys(), args);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "AT01.FAX");
  ASSERT_GE(picture.rows.size(), static_cast<std::size_t>(kRows)) << caseName(c);

  // The line the capture used: the measured one, reported as the 120 LPM Timing Correction,
  // within 2 counts a line of the sender's; or the configured one.
  std::smatch reported;
  const bool found = std::regex_search(run.output, reported, std::regex("Timing Correction (-?[0-9]+)"));
  EXPECT_EQ(found, c.autoTiming) << run.output;
  double usedLine = configuredLineCounts(c.lpm);
  if (found) {
    usedLine = (640 * kClocksPerPixel120 + std::stod(reported[1])) * 120.0 / c.lpm;
    EXPECT_NEAR(usedLine, senderLineCounts(c), 2.0 + 0.5 * 120.0 / c.lpm) << caseName(c);
  }

  // The bar's drift over the picture's 600 scan lines, from the mean place of its first and
  // its last rows: what the line in use predicts, and below a pixel with the measured line.
  double near = kBarLeft + kBarWidth / 2.0;
  double top = 0;
  double bottom = 0;
  for (int y = 0; y < kRows; ++y) {
    near = barMiddle(picture.rows[static_cast<std::size_t>(y)], near);
    if (y < kEdgeRows) top += near / kEdgeRows;
    if (y >= kRows - kEdgeRows) bottom += near / kEdgeRows;
  }
  const double scanLines = (kRows - kEdgeRows) * kScanLinesPerRow;
  const double slant = (bottom - top) * 600.0 / scanLines;
  const double predicted = 600.0 * (senderLineCounts(c) - configuredLineCounts(c.lpm)) / pixelCounts(c.lpm);
  if (c.autoTiming) {
    EXPECT_LT(std::abs(slant), 1.0) << caseName(c) << " (without: " << predicted << ")";
  } else {
    EXPECT_NEAR(slant, predicted, 1.0 + 0.02 * std::abs(predicted)) << caseName(c);
  }
  RecordProperty("slant", std::to_string(slant));
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const int lpm : {120, 240}) {
    for (const double snr : {0.0, 10.0}) {
      for (const double ppm : {-200.0, -30.0, 0.0, 30.0, 200.0}) all.push_back({lpm, ppm, snr});
    }
  }
  // The slow rates have the fewest phasing lines in the 30 s.
  for (const double ppm : {-200.0, -30.0, 0.0, 30.0, 200.0}) all.push_back({60, ppm, 10.0});
  for (const double ppm : {-200.0, 200.0}) all.push_back({90, ppm, 10.0});
  all.push_back({120, 200, 0, false});
  all.push_back({240, -200, 10, false});
  return all;
}

INSTANTIATE_TEST_SUITE_P(ClockErrors, AutoTimingScenario, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) { return caseName(param.param); });

}  // namespace
}  // namespace korva::test::auto_timing_scenario
