// Receiving a broadcast with C through the real program: korva-encode turns a known picture
// into broadcast audio, COM1 hears it, the picture is written with W, and the stored lines are
// compared with the source: gray levels, horizontal offset, slant and the line where the stop
// tone ended reception, clean and at 10 dB SNR, at every line rate and both IOCs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "support/gray_levels.h"
#include "support/korva_run.h"

namespace korva::test::capture_scenario {
namespace {

constexpr int kWidth = 640;
constexpr int kRows = 100;
constexpr int kBandTop = 40;  // a black band across rows 40..43 marks the vertical place
constexpr int kBandRows = 4;

// Settings record offsets.
constexpr std::size_t kDisplayTypeAt = 0;
constexpr std::size_t kAdapterAt = 1;
constexpr std::size_t kClocksPerPixelAt = 8;
constexpr std::size_t kTimingCorrectionAt = 10;
constexpr std::size_t kIocFactorAt = 16;
constexpr std::size_t kLineRateAt = 86;

constexpr double kCountsPerSecond = 2386364.0;

// The source: sixteen gray steps across the line (reversed in the lower half), three black
// bars 8 pixels wide and the black band. Gray 0..255.
std::uint8_t sourceGray(int x, int y) {
  if (y >= kBandTop && y < kBandTop + kBandRows) return 0;
  for (const int bar : {100, 300, 500}) {
    if (x >= bar && x < bar + 8) return 0;
  }
  const int step = (x * 16) / kWidth;
  return static_cast<std::uint8_t>(17 * (y < kRows / 2 ? step : 15 - step));
}


void writeSourcePicture(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << kWidth << " " << kRows << "\n255\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(sourceGray(x, y)));
  }
}

// Mean absolute level difference of a received row shifted left by `shift` against the
// expected row, over the columns both have.
double rowError(const std::vector<int>& received, int y, int shift) {
  double sum = 0;
  int count = 0;
  for (int x = 12; x < kWidth - 12; ++x) {
    sum += std::abs(received[static_cast<std::size_t>(x + shift)] - expectedLevel(sourceGray(x, y)));
    ++count;
  }
  return sum / count;
}

// The shift (-10..10 pixels) that fits a band of rows best: how far right the receiver put
// the picture there.
int bestShift(const FaxPicture& picture, int firstRow, int rowCount) {
  int best = 0;
  double bestError = 1e9;
  for (int shift = -10; shift <= 10; ++shift) {
    double error = 0;
    for (int y = firstRow; y < firstRow + rowCount; ++y)
      error += rowError(picture.rows[static_cast<std::size_t>(y)], y, shift);
    if (error < bestError) {
      bestError = error;
      best = shift;
    }
  }
  return best;
}

struct Case {
  int lpm;
  int ioc;
  double snrDb;  // 0: clean
  // A transmitter line clock that matches the receiver's line; see receiverPpm.
  bool matchClock = true;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  const Case& c = info.param;
  std::string name = std::to_string(c.lpm) + "Lpm" + std::to_string(c.ioc) + "Ioc";
  name += c.snrDb > 0 ? "Noisy" : "Clean";
  if (!c.matchClock) name += "ExactClock";
  return name;
}

// The receiver's scan line in timer counts with the settings the case uses. The default
// 120 LPM line is 640 x 1864 + 260 = 1,193,220 counts against an exact 0.5 s of 1,193,182:
// 32 ppm long, and every other rate keeps that error (their lines are p/q of it to a count).
struct Timing {
  int clocksPerPixel;
  int timingCorrection;
  double lineCounts;
};
Timing timingFor(int lpm) {
  switch (lpm) {
    case 60: return {1864, 260, 640.0 * 3728 + 520};
    case 90: return {1864, 260, 640.0 * 2485 + 559};
    case 180: return {1864, 260, 640.0 * 1242 + 599};
    case 240: return {1864, 260, 640.0 * 932 + 130};
    default: return {1864, 260, 640.0 * 1864 + 260};
  }
}
double receiverPpm(int lpm) {
  return (timingFor(lpm).lineCounts / (kCountsPerSecond * 60.0 / lpm) - 1.0) * 1e6;
}

std::uint8_t lineRateCode(int lpm) {
  switch (lpm) {
    case 60: return 0;
    case 90: return 1;
    case 180: return 3;
    case 240: return 4;
    default: return 2;
  }
}

class CaptureScenario : public ::testing::TestWithParam<Case> {};

TEST_P(CaptureScenario, TheStoredPictureMatchesTheBroadcastSource) {
  const Case c = GetParam();
  KorvaFolder folder;
  ASSERT_EQ(folder.run("").exitCode, 3);  // writes the default settings
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  const Timing timing = timingFor(c.lpm);
  settings[kAdapterAt] = 3;  // VGA
  settings[kDisplayTypeAt] = 3;
  settings[kClocksPerPixelAt] = static_cast<std::uint8_t>(timing.clocksPerPixel & 0xFF);
  settings[kClocksPerPixelAt + 1] = static_cast<std::uint8_t>(timing.clocksPerPixel >> 8);
  settings[kTimingCorrectionAt] = static_cast<std::uint8_t>(timing.timingCorrection & 0xFF);
  settings[kTimingCorrectionAt + 1] = static_cast<std::uint8_t>(timing.timingCorrection >> 8);
  settings[kIocFactorAt] = static_cast<std::uint8_t>(c.ioc / 288);
  settings[kIocFactorAt + 1] = 0;
  settings[kLineRateAt] = lineRateCode(c.lpm);
  writeFileBytes(folder.path() / "KORVA.DAT", settings);

  // The picture starts at the first sample, as C starts receiving at once.
  writeSourcePicture(folder.path() / "source.pgm");
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lpm " << c.lpm << " --ioc " << c.ioc
         << " --start 0 --phasing-lines 0 --ppm " << (c.matchClock ? receiverPpm(c.lpm) : 0.0);
  if (c.snrDb > 0) encode << " --noise " << c.snrDb;
  encode << " '" << (folder.path() / "source.pgm").string() << "' '" << (folder.path() / "broadcast.wav").string()
         << "'";
  ASSERT_EQ(std::system(encode.str().c_str()), 0) << encode.str();

  // The key that follows the picture comes only after the whole broadcast, so that only the
  // stop tone can have ended reception.
  const double pictureSeconds = kRows * (c.ioc / 288) * 60.0 / c.lpm;
  const int waitMs = static_cast<int>((pictureSeconds + 30) * 1000);
  const KorvaRun run = folder.run(
      "KEY C\nWAIT " + std::to_string(waitMs) + "\nKEY Esc\nSNAP received\nKEY W\nTYPE PIC\nKEY Enter\nKEY Q\n",
      {"--com1", "file:broadcast.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");

  // The stop tone (5 s of 450 Hz) follows the last row and ends reception before it is over.
  const double storedLineSeconds = (c.ioc / 288) * 60.0 / c.lpm;
  EXPECT_GE(picture.lineCount, kRows);
  EXPECT_LE(picture.lineCount, kRows + static_cast<int>(5.0 / storedLineSeconds)) << caseName({c, 0});
  ASSERT_GE(picture.rows.size(), static_cast<std::size_t>(kRows));

  // Horizontal place: the demodulator's band-pass filter, the period measured over the last
  // tone cycle and the sample taken at the end of each pixel's interval put the picture 1.5
  // to 2 ms late, whatever the line rate: up to 2.5 ms, or 6 pixels at 240 LPM, 1 at 60 LPM.
  const int topShift = bestShift(picture, 2, 20);
  const int bottomShift = bestShift(picture, kRows - 22, 20);
  const double pixelMs = timing.lineCounts / 640.0 / kCountsPerSecond * 1000.0;
  EXPECT_GE(topShift, 0) << caseName({c, 0});
  EXPECT_LE(topShift * pixelMs, 2.5) << caseName({c, 0});
  // Slant over the 76 rows between the two bands: none with the clocks matched (1 pixel of
  // rounding and noise); with an exact transmitter clock the receiver's line error adds
  // ppm x line counts per scan line.
  const double scanLines = 76.0 * (c.ioc / 288);
  const double slantExpected =
      c.matchClock ? 0.0 : -receiverPpm(c.lpm) * 1e-6 * timing.lineCounts * scanLines / (timing.lineCounts / 640.0);
  EXPECT_NEAR(bottomShift - topShift, slantExpected, 1.0) << caseName({c, 0});

  // Vertical place: the band's rows are the darkest.
  for (int y = kBandTop; y < kBandTop + kBandRows; ++y) {
    const auto& row = picture.rows[static_cast<std::size_t>(y)];
    const double mean = std::accumulate(row.begin(), row.end(), 0.0) / kWidth;
    EXPECT_LT(mean, 4.0) << "row " << y << " " << caseName({c, 0});
  }

  // Gray levels: clean, the mean error (after the measured shift) stays below half a level;
  // what there is lies at the step edges. At 10 dB SNR single periods jitter by several
  // levels: the mean error is about 1.45 levels with one scan line a stored line and 1.1 with
  // the two of IOC 576 averaged; the limits leave a quarter of that for other noise seeds.
  double error = 0;
  for (int y = 0; y < kRows; ++y) {
    const int shift = y < kRows / 2 ? topShift : bottomShift;
    error += rowError(picture.rows[static_cast<std::size_t>(y)], y, shift);
  }
  error /= kRows;
  const double limit = c.snrDb <= 0 ? 0.5 : (c.ioc == 288 ? 1.8 : 1.4);
  EXPECT_LT(error, limit) << caseName({c, 0});
  RecordProperty("meanGrayError", std::to_string(error));
  RecordProperty("shift", std::to_string(topShift) + " " + std::to_string(bottomShift));
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const int lpm : {60, 90, 120, 180, 240}) {
    for (const int ioc : {288, 576}) {
      for (const double snr : {0.0, 10.0}) cases.push_back({lpm, ioc, snr});
    }
  }
  cases.push_back({120, 576, 0.0, false});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Broadcasts, CaptureScenario, ::testing::ValuesIn(allCases()), caseName);

// The file is decoded and demodulated ahead of the machine while it runs: however the two
// meet in time, the same noisy recording gives the same picture file, byte for byte.
TEST(CaptureCommand, TheSameRecordingGivesTheSamePictureFileOnEveryRun) {
  KorvaFolder folder;
  writeSourcePicture(folder.path() / "source.pgm");
  const std::string encode = "'" + std::string(KORVA_BIN_DIR) + "/korva-encode' --noise 10 '" +
                             (folder.path() / "source.pgm").string() + "' '" +
                             (folder.path() / "broadcast.wav").string() + "'";
  ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
  std::vector<std::vector<std::uint8_t>> files;
  for (const char* name : {"ONE", "TWO"}) {
    const KorvaRun run = folder.run("KEY C\nWAIT 300000\nKEY Esc\nKEY W\nTYPE " + std::string(name) +
                                        "\nKEY Enter\nKEY Q\n",
                                    {"--com1", "file:broadcast.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    files.push_back(readFileBytes(folder.path() / (std::string(name) + ".FAX")));
  }
  EXPECT_GT(readFaxPicture(folder.path() / "ONE.FAX").lineCount, kRows);
  EXPECT_GT(files[0].size(), 88u);
  EXPECT_TRUE(files[0] == files[1]);
}

// COM1 hears nothing: a picture of white lines until a key ends it.
TEST(CaptureCommand, AnUnsavedPictureAnsweredNKeepsThePictureAndBringsTheMenuBack) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(
      "KEY C\nWAIT 5000\nKEY Esc\nKEY C\nSNAP ask\nKEY N\nSNAP menu\nKEY W\nTYPE PIC\nKEY Enter\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("ask", 24), "    The current memory image is not saved. Do you wish to proceed (Y/N)?");
  EXPECT_NE(folder.row("menu", 5).find("Capture image"), std::string::npos);
  // 5 s are ten scan lines at 120 LPM and IOC 576: the key ended reception in line 5, and the
  // N took no new picture.
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");
  EXPECT_EQ(picture.lineCount, 5);
  ASSERT_EQ(picture.rows.size(), 6u);
  EXPECT_EQ(std::count(picture.rows[2].begin(), picture.rows[2].end(), 15), kWidth);
}

TEST(CaptureCommand, HerculesInAColourModeCapturesNothingButMarksThePictureUnsaved) {
  KorvaFolder folder;
  ASSERT_EQ(folder.run("").exitCode, 3);
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[kAdapterAt] = 2;   // Hercules
  settings[kDisplayTypeAt] = 4;
  settings[87] = 2;  // display mode Color, left from another adapter
  writeFileBytes(folder.path() / "KORVA.DAT", settings);
  const KorvaRun run = folder.run("KEY C\nSNAP back\nKEY Q\nSNAP quit\nKEY Y\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(folder.row("back", 5).find("Capture image"), std::string::npos);
  EXPECT_NE(folder.row("back", 6).find("AutoStart       [off]"), std::string::npos);
  EXPECT_EQ(folder.row("quit", 24), "    Memory image has not been saved. Do you still wish to quit (Y/N)?");
}

}  // namespace
}  // namespace korva::test::capture_scenario
