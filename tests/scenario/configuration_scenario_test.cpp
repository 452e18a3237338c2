// The hardware configuration screen through the real program: every row changed by a user and
// made permanent comes back in the next run from KORVA.DAT; a new graphics card is the card
// the program shows pictures on at once; a new timing correction slants a received picture
// as it predicts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::configuration_scenario {
namespace {

const std::string kIndent(24, ' ');

// The keys of a number field on the configuration screen: the old text deleted, the new one
// typed, Enter.
std::string field(const std::string& key, const std::string& value) {
  return "KEY " + key + "\nKEY Del x6\nTYPE " + value + "\nKEY Enter\n";
}

TEST(ConfigurationScreen, EveryRowChangedAndMadePermanentIsWhatTheNextRunShows) {
  KorvaFolder folder;
  const KorvaRun first =
      folder.run("KEY H\n" + field("C", "1865") + field("T", "300") + field("W", "2300") + field("B", "1500") +
                 "KEY K\nKEY P\nKEY G x3\nKEY V\nKEY D\n"
                 "KEY I\nTYPE 7\nKEY Enter\nKEY R\n"
                 // On the VGA just chosen: swatch 1's red up by 8.
                 "KEY U\nKEY Right\nKEY 9\nSNAP colours\nKEY Enter\n"
                 "SNAP changed\nKEY Q\nKEY Y\nSNAP menu\nKEY Q\n");
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(folder.snapshot("colours"), "graphics mode 12h 640x480x16\n");
  const DecodedPng colours = readPngFile(folder.path() / "colours.png");
  ASSERT_TRUE(colours.ok()) << colours.error;
  // Swatch 1 of the default table is blue 1Ch; red 8 now, in DAC units widened to 8 bits.
  EXPECT_EQ(colours.frame.at(60, 8), 0x200071u);
  // The main menu comes back at once in the Backlit LCD's colours: black where it was blue.
  EXPECT_EQ(folder.row("menu", 1), std::string(25, ' ') + "KORVALENTOGRAPH PROGRAM [V5.0a]");
  const DecodedPng menu = readPngFile(folder.path() / "menu.png");
  ASSERT_TRUE(menu.ok()) << menu.error;
  EXPECT_EQ(menu.frame.at(4, 100), 0x000000u);

  const std::vector<std::string> expected = {
      "Clocks per Pixel       [1865]", "Timing Correction      [300]",           "White Frequency        [2301]",
      "Black Frequency        [1500]", "Kind of Printer        [EPSON 240 DPI]", "Printer Port           [LPT3]",
      "Graphic Card Type      [VGA]",  "Video Display Type     [Backlit LCD]",   "Demodulator Port       [COM2]",
      "Interrupt Number       [7]",    "Real Time Clock        [NOT PRESENT]",
  };
  const KorvaRun second = folder.run("KEY H\nSNAP again\nKEY Q\nKEY N\nKEY Q\n");
  ASSERT_EQ(second.exitCode, 0) << second.output;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    EXPECT_EQ(folder.row("changed", row), kIndent + expected[i]) << "row " << row;
    EXPECT_EQ(folder.row("again", row), kIndent + expected[i]) << "row " << row;
  }
  const auto bytes = readFileBytes(folder.path() / "KORVA.DAT");
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(bytes[35 + 32 + 1], 8);  // VGA red of swatch 1
  EXPECT_EQ(bytes[35 + 16 + 1], 0);  // its green and blue as they were
  EXPECT_EQ(bytes[35 + 1], 0x1C);
}

TEST(ConfigurationScreen, AHerculesCardChosenIsTheCardThePictureIsShownOn) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("KEY H\nKEY G\nKEY Q\nKEY N\nSNAP menu\nKEY V\nSNAP view\nKEY Esc\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("menu", 20), std::string(22, ' ') + "Hardware Configuration");
  EXPECT_EQ(folder.snapshot("view"), "graphics Hercules 720x348x2\n");
  const DecodedPng view = readPngFile(folder.path() / "view.png");
  ASSERT_TRUE(view.ok()) << view.error;
  EXPECT_EQ(view.frame.width, 720);
  EXPECT_EQ(view.frame.height, 348);
  // Not made permanent: the next run starts on the CGA card again.
  EXPECT_EQ(readFileBytes(folder.path() / "KORVA.DAT")[1], 0);
}

// A white picture with one black bar, 8 pixels wide from x = 300, sent with an exact line
// clock: 0.5 s a scan line at 120 LPM, 1,193,182 timer counts.
constexpr int kRows = 100;
constexpr int kBarX = 300;
constexpr double kExactLineCounts = 1193182.0;

void writeBarPicture(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n640 " << kRows << "\n255\n";
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < 640; ++x) out.put(static_cast<char>(x >= kBarX && x < kBarX + 8 ? 0 : 255));
  }
}

// Where the bar is on a received row: the mean column of its dark pixels.
double barAt(const std::vector<int>& row) {
  double sum = 0;
  int count = 0;
  for (int x = 0; x < 640; ++x) {
    if (row[static_cast<std::size_t>(x)] < 8) {
      sum += x;
      ++count;
    }
  }
  return count == 0 ? -1.0 : sum / count;
}

TEST(ConfigurationScreen, ATimingCorrectionTypedOnTheScreenSlantsTheNextPictureAsItPredicts) {
  KorvaFolder folder;
  writeBarPicture(folder.path() / "bar.pgm");
  std::ostringstream encode;
  encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lpm 120 --ioc 576 --start 0 --phasing-lines 0 --ppm 0 '"
         << (folder.path() / "bar.pgm").string() << "' '" << (folder.path() / "bar.wav").string() << "'";
  ASSERT_EQ(std::system(encode.str().c_str()), 0) << encode.str();

  // 640 x 1864 + 455 counts: 233 longer than the broadcast's line, an eighth of a pixel.
  constexpr int kCorrection = 455;
  const KorvaRun run = folder.run("KEY H\n" + field("T", std::to_string(kCorrection)) +
                                      "KEY Q\nKEY N\nKEY C\nWAIT 140000\nKEY Esc\nKEY W\nTYPE PIC\nKEY Enter\nKEY Q\n",
                                  {"--com1", "file:bar.wav"});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const FaxPicture picture = readFaxPicture(folder.path() / "PIC.FAX");
  ASSERT_GE(picture.rows.size(), static_cast<std::size_t>(kRows));

  // Each stored line is two scan lines at IOC 576; every scan line starts the longer line's
  // extra counts later in the broadcast, so the bar moves left by that many pixels a line.
  const double extraCounts = 640.0 * 1864 + kCorrection - kExactLineCounts;
  const double pixelsPerStoredLine = -2.0 * extraCounts / 1864.0;
  const double top = barAt(picture.rows[10]);
  const double bottom = barAt(picture.rows[90]);
  ASSERT_GT(top, 0);
  ASSERT_GT(bottom, 0);
  EXPECT_NEAR(bottom - top, 80 * pixelsPerStoredLine, 1.0);
  EXPECT_LT(bottom - top, -19.0);  // a slant nobody could miss: the default's is under 1
}

}  // namespace
}  // namespace korva::test::configuration_scenario
