// The file manager through the real program: three received charts written as WX01..WX03,
// listed with their sizes and times, two tagged and printed, played as a frame loop whose
// frames are the pages the viewer shows, one renamed and one deleted; and a disk that fills
// up while a loop records.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test::file_manager_scenario {
namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kRows = 120;
constexpr std::size_t kDisplayTypeAt = 0;
constexpr std::size_t kAdapterAt = 1;

// Chart n: a gray ramp with a black bar whose place tells the charts apart.
std::uint8_t sourceGray(int n, int x, int y) {
  if (x >= 100 + 180 * n && x < 140 + 180 * n) return 0;
  return static_cast<std::uint8_t>(((x + 4 * y) * 255 / (kWidth + 4 * kRows)) & 0xFF);
}

// VGA settings, and WX01..WX03 received from three broadcasts and written from the main menu.
void receiveThreeCharts(KorvaFolder& folder) {
  ASSERT_EQ(folder.run("").exitCode, 3);
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[kDisplayTypeAt] = 3;
  settings[kAdapterAt] = 3;
  writeFileBytes(folder.path() / "KORVA.DAT", settings);
  for (int n = 0; n < 3; ++n) {
    const fs::path pgm = folder.path() / "chart.pgm";
    {
      std::ofstream out(pgm, std::ios::binary);
      out << "P5\n" << kWidth << " " << kRows << "\n255\n";
      for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kWidth; ++x) out.put(static_cast<char>(sourceGray(n, x, y)));
      }
    }
    std::ostringstream encode;
    encode << "'" << KORVA_BIN_DIR << "/korva-encode' --lpm 120 --ioc 576 --rate 8000 --start 0 --phasing-lines 0 '"
           << pgm.string() << "' '" << (folder.path() / "broadcast.wav").string() << "'";
    ASSERT_EQ(std::system(encode.str().c_str()), 0) << encode.str();
    const KorvaRun run =
        folder.run("KEY C\nWAIT 1000000\nKEY Esc\nKEY W\nTYPE WX0" + std::to_string(n + 1) + "\nKEY Enter\nKEY Q\n",
                   {"--com1", "file:broadcast.wav"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  fs::remove(folder.path() / "chart.pgm");
  fs::remove(folder.path() / "broadcast.wav");
}

// The list line the file manager shows for a host file, from column 15 on.
std::string listLine(const fs::path& file, bool tagged) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  std::tm local{};
  localtime_r(&info.st_mtime, &local);
  char when[32];
  std::strftime(when, sizeof when, "%m/%d/%Y    %H:%M", &local);
  std::string name = file.filename().string();
  std::string size = std::to_string(fs::file_size(file));
  return std::string(tagged ? " \u2666 " : "   ") + std::string(12 - name.size(), ' ') + name +
         std::string(15 - size.size(), ' ') + size + "     " + when;
}

std::vector<std::string> folderNames(const fs::path& folder, std::string_view extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > extension.size() && name.ends_with(extension)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint32_t> pixelsOf(const fs::path& png) {
  const DecodedPng shot = readPngFile(png);
  EXPECT_TRUE(shot.ok()) << png << ": " << shot.error;
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < shot.frame.height; ++y) {
    for (int x = 0; x < shot.frame.width; ++x) pixels.push_back(shot.frame.at(x, y));
  }
  return pixels;
}

TEST(FileManagerScenario, ReceivedChartsListedPrintedLoopedRenamedAndDeleted) {
  KorvaFolder folder;
  receiveThreeCharts(folder);
  ASSERT_EQ(folderNames(folder.path(), ".FAX"), (std::vector<std::string>{"WX01.FAX", "WX02.FAX", "WX03.FAX"}));
  const std::string lines[] = {listLine(folder.path() / "WX01.FAX", false), listLine(folder.path() / "WX02.FAX", false),
                               listLine(folder.path() / "WX03.FAX", false)};

  const KorvaRun run = folder.run(
      "KEY F\nSNAP list\n"
      "KEY Enter\nSNAP view1\nKEY Esc\nKEY Down\nKEY Enter\nSNAP view2\nKEY Esc\nKEY Up\n"
      "KEY Space\nKEY Space\nSNAP tagged\nKEY F2\n"
      "KEY F4\nKEY C\nKEY Y\nSNAP frame1\nKEY Space\nSNAP frame2\nKEY Space\nSNAP frame3\nKEY Esc\n"
      "KEY F6\nKEY Esc\n"  // the zoom loop's drive question, left again
      "KEY F4\nKEY C\nKEY N\nWAIT 2000\nKEY Esc\nSNAP looped\n"
      "KEY F10\nKEY Up\nKEY Up\nKEY R\nTYPE AB\nKEY Del\nKEY Del\nKEY Enter\nSNAP renamed\n"
      "KEY Down\nKEY Del\nSNAP question\nKEY Y\nSNAP deleted\nKEY Esc\nSNAP menu\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  EXPECT_EQ(folder.row("list", 4), std::string(14, ' ') + lines[0]);
  EXPECT_EQ(folder.row("list", 5), std::string(14, ' ') + lines[1]);
  EXPECT_EQ(folder.row("list", 6), std::string(14, ' ') + lines[2]);
  EXPECT_EQ(folder.row("list", 7), "");
  EXPECT_EQ(folder.snapshot("view1"), "graphics mode 12h 640x480x16\n");

  // F2: one job for each tagged chart.
  EXPECT_EQ(folderNames(folder.path(), ".PRN"), (std::vector<std::string>{"LPT2-0001.PRN", "LPT2-0002.PRN"}));

  // The loop waits for a key between frames and goes round: each frame is the page the viewer
  // showed, and the two differ as the charts do.
  const auto view1 = pixelsOf(folder.path() / "view1.png");
  const auto view2 = pixelsOf(folder.path() / "view2.png");
  EXPECT_NE(view1, view2);
  EXPECT_EQ(pixelsOf(folder.path() / "frame1.png"), view1);
  EXPECT_EQ(pixelsOf(folder.path() / "frame2.png"), view2);
  EXPECT_EQ(pixelsOf(folder.path() / "frame3.png"), view1);
  // Without waiting it ran until the key, which it took: the file manager is still there.
  EXPECT_EQ(folder.row("looped", 4).substr(0, 31), std::string(14, ' ') + " \u2666     WX01.FAX");
  EXPECT_TRUE(folderNames(folder.path(), "&&&").empty());

  // R: AB.FAX in the old place; DEL asks, then deletes the cursor's file.
  EXPECT_EQ(folder.row("renamed", 4).substr(14, 15), "         AB.FAX");
  EXPECT_NE(folder.row("question", 11).find("\u2502 Delete file: WX02.FAX     (Y/N)?  \u2502"), std::string::npos);
  EXPECT_EQ(folder.row("deleted", 4).substr(14, 15), "         AB.FAX");
  EXPECT_EQ(folder.row("deleted", 5).substr(14, 15), "       WX03.FAX");
  EXPECT_NE(folder.row("menu", 1).find("KORVA"), std::string::npos);
  EXPECT_EQ(folderNames(folder.path(), ".FAX"), (std::vector<std::string>{"AB.FAX", "WX03.FAX"}));
}

TEST(FileManagerScenario, ADiskThatFillsUpDuringRecordingIsToldAndKeepsNoScratchFile) {
  KorvaFolder folder;
  receiveThreeCharts(folder);
  folder.fillDiskAt(200'000);  // one VGA frame of 153,600 bytes fits, two do not
  const KorvaRun run =
      folder.run("KEY F\nKEY F9\nKEY F4\nKEY C\nKEY N\nSNAP full\nKEY Space\nSNAP after\nKEY Esc\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("full", 24), "         Insufficient space on working drive. Press any key to continue");
  EXPECT_EQ(folder.row("after", 24), "");
  EXPECT_EQ(folder.row("after", 4).substr(0, 31), std::string(14, ' ') + " \u2666     WX01.FAX");
  std::vector<std::string> everything;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    everything.push_back(entry.path().filename().string());
  EXPECT_TRUE(std::none_of(everything.begin(), everything.end(), [](const std::string& name) {
    return name.find("XZYGZG") != std::string::npos || name.find("xzygzg") != std::string::npos;
  }));
}

// F asks about an unsaved picture first; Y enters, and the picture then counts as saved.
TEST(FileManagerScenario, FAsksAboutAnUnsavedPictureFirst) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(
      "KEY C\nWAIT 500\nKEY Esc\nKEY F\nSNAP ask\nKEY N\nSNAP menu\nKEY F\nKEY Y\nSNAP list\nKEY Esc\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;  // Quit asked nothing more
  EXPECT_EQ(folder.row("ask", 24), "    The current memory image is not saved. Do you wish to proceed (Y/N)?");
  EXPECT_NE(folder.row("menu", 5).find("Capture image"), std::string::npos);
  EXPECT_NE(folder.row("list", 1).find(" FAX FILES "), std::string::npos);
}

}  // namespace
}  // namespace korva::test::file_manager_scenario
