// Printing from the main menu through the real program: the comment prompt, the job on the
// LPT port's target, and the message when the printer is not ready.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "support/korva_run.h"
#include "support/png_reader.h"

namespace korva::test {
namespace {

bool contains(const std::vector<std::uint8_t>& bytes, std::string_view part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }) != bytes.end();
}

const std::string kPrintTwice = "KEY P\nTYPE wx chart\nKEY Enter\nKEY P\nKEY Enter\nKEY P\nKEY Esc\n";

TEST(PrintScenario, EachJobGoesToANewNumberedFileInTheStartFolder) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(kPrintTwice);
  EXPECT_EQ(run.exitCode, 3) << run.output;
  // The default printer: EPSON 120 DPI on LPT2.
  const auto first = readFileBytes(folder.path() / "LPT2-0001.PRN");
  ASSERT_GT(first.size(), 960u);
  EXPECT_EQ(first[0], 0x1B);
  EXPECT_EQ(first[1], '@');
  EXPECT_TRUE(contains(first, "WX CHART\r\n\x1B*\x01\xC0\x03"));  // comment, then 960 columns
  EXPECT_EQ(first[first.size() - 3], 0x0C);                       // form feed, then reset
  const auto second = readFileBytes(folder.path() / "LPT2-0002.PRN");
  EXPECT_FALSE(contains(second, "WX CHART"));  // the comment is empty for every print
  EXPECT_EQ(second.size(), first.size() - 8);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "LPT2-0003.PRN"));  // Esc printed nothing
}

TEST(PrintScenario, ACommandTakesTheJobOnItsInput) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(kPrintTwice, {"--lpt2", "|cat >> jobs.out"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  const auto jobs = readFileBytes(folder.path() / "jobs.out");
  KorvaFolder reference;
  reference.run(kPrintTwice);
  EXPECT_EQ(jobs.size(), readFileBytes(reference.path() / "LPT2-0001.PRN").size() +
                             readFileBytes(reference.path() / "LPT2-0002.PRN").size());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "LPT2-0001.PRN"));
}

TEST(PrintScenario, ATargetThatCannotBeOpenedIsNotReady) {
  KorvaFolder folder;
  const KorvaRun run =
      folder.run("KEY P\nTYPE x\nKEY Enter\nSNAP message\nKEY Space\nSNAP menu\n", {"--lpt2", "no/such/folder/x.prn"});
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(folder.row("message", 23), "    Printer is not ready. Press any key to continue.");
  EXPECT_EQ(folder.row("menu", 23), "");
}

// Every way a job can fail to reach its target shows as "not ready" when the driver ends the
// job, and none holds the program: a command that never reads costs the 3 s stall limit.
TEST(PrintScenario, AJobThatDoesNotReachItsTargetWholeIsNotReady) {
  KorvaFolder fifoFolder;
  const std::string fifo = (fifoFolder.path() / "printer.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string target;
  } cases[] = {
      {"a command that exits with an error", "|false"},
      {"a command that reads part of the job", "|head -c 10 >/dev/null"},
      {"a full disk", "/dev/full"},
      {"a command that never reads", "|exec sleep 5 >/dev/null 2>&1"},
      {"a FIFO nobody reads", fifo},
  };
  for (const auto& c : cases) {
    KorvaFolder folder;
    const auto start = std::chrono::steady_clock::now();
    const KorvaRun run = folder.run("KEY P\nTYPE x\nKEY Enter\nSNAP message\nKEY Space\n", {"--lpt2", c.target});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << c.what;
    EXPECT_EQ(run.exitCode, 3) << c.what << ": " << run.output;
    EXPECT_EQ(folder.row("message", 23), "    Printer is not ready. Press any key to continue.") << c.what;
  }
}

// A command still running when its job has ended is not waited for past the 2 s the end of a
// job allows; when the program ends before it does, it says so.
TEST(PrintScenario, ACommandThatOutlivesItsJobDoesNotHoldTheProgram) {
  KorvaFolder folder;
  const auto start = std::chrono::steady_clock::now();
  const KorvaRun run = folder.run("KEY P\nTYPE x\nKEY Enter\nSNAP menu\n",
                                  {"--lpt2", "|cat >/dev/null; exec sleep 4 >/dev/null 2>&1"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(folder.row("menu", 23), "");  // printed, as far as anyone can tell
  EXPECT_NE(run.output.find("LPT2 print job 1 ('|cat >/dev/null; exec sleep 4 >/dev/null 2>&1'): the command still "
                            "runs; its outcome is not known"),
            std::string::npos)
      << run.output;
}

TEST(PrintScenario, AnLptOptionNeedsATarget) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("", {"--lpt1", "|"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("--lpt1"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korva::test

namespace korva::test {
namespace {

// Width and height of a PNG file as libpng decodes it; 0 x 0 when it does not decode.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& path) {
  const DecodedPng png = readPngFile(path);
  EXPECT_TRUE(png.ok()) << path << ": " << png.error;
  return {static_cast<std::uint32_t>(png.frame.width), static_cast<std::uint32_t>(png.frame.height)};
}

TEST(ViewerExports, AltF2WritesTheScreenOfEachAdapterAndCtrlF2ThePicture) {
  const struct {
    std::uint8_t adapter;
    std::uint8_t display;
    std::pair<std::uint32_t, std::uint32_t> screen;
  } cases[] = {
      {0, 1, {640, 200}},  // CGA
      {2, 4, {720, 348}},  // Hercules
      {1, 2, {640, 350}},  // EGA on an EGA display
      {1, 1, {640, 200}},  // EGA on a CGA display
      {3, 3, {640, 480}},  // VGA
  };
  for (const auto& c : cases) {
    KorvaFolder folder;
    folder.run("");
    auto settings = readFileBytes(folder.path() / "KORVA.DAT");
    ASSERT_EQ(settings.size(), 88u);
    settings[0] = c.display;
    settings[1] = c.adapter;
    writeFileBytes(folder.path() / "KORVA.DAT", settings);
    // F4 flips the picture and makes it a full 800 lines; F5 inverts it to white.
    const KorvaRun run = folder.run("KEY V\nKEY F4\nKEY F5\nKEY Alt+F2\nKEY Ctrl+F2\nKEY Alt+F2\nKEY F2\nKEY Esc\n");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    // No picture name yet: the exports are called after the program, never replacing a file.
    EXPECT_EQ(pngSize(folder.path() / "KORVA.PNG"), c.screen) << int{c.adapter};
    EXPECT_EQ(pngSize(folder.path() / "KORVA01.PNG"), std::make_pair(640u, 800u));
    EXPECT_EQ(pngSize(folder.path() / "KORVA02.PNG"), c.screen);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "LPT2-0001.PRN"));
  }
}

}  // namespace
}  // namespace korva::test
