// The program as a user meets it: started headless in a folder of its own, driven by keys.
#include <gtest/gtest.h>

#include "support/korva_run.h"

namespace korva::test {
namespace {

TEST(MainMenu, FirstStartCreatesTheSettingsAndShowsTheDefaults) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("SNAP menu\n");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(readFileBytes(folder.path() / "KORVA.DAT").size(), 88u);
  EXPECT_EQ(folder.row("menu", 1), std::string(25, ' ') + "KORVALENTOGRAPH PROGRAM [V5.0a]");
  EXPECT_EQ(folder.row("menu", 4), std::string(22, ' ') + "------- Capture Options -------");
  EXPECT_EQ(folder.row("menu", 6), std::string(22, ' ') + "AutoStart       [off]");
  EXPECT_EQ(folder.row("menu", 8), std::string(22, ' ') + "Line Rate       [120 LPM]");
  EXPECT_EQ(folder.row("menu", 9), std::string(22, ' ') + "IOC             [576]");
  EXPECT_EQ(folder.row("menu", 11), std::string(22, ' ') + "Display mode    [Monochrome]");
  EXPECT_EQ(folder.row("menu", 12), std::string(22, ' ') + "View Image:     []");
  EXPECT_EQ(folder.row("menu", 21), std::string(22, ' ') + "Quit");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "menu.png"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "final.txt"));
}

TEST(MainMenu, LineRateAndIocGoRoundAndQuitStoresThem) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(
      "KEY L\nSNAP l1\nKEY L\nKEY L\nSNAP l3\nKEY L\nKEY L\nSNAP l5\n"
      "KEY I\nSNAP i1\nKEY I\nKEY I\nKEY I\nSNAP i4\n"
      "KEY l\nKEY l\nKEY i\nKEY D\nKEY q\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string lineRate = std::string(22, ' ') + "Line Rate       [";
  const std::string ioc = std::string(22, ' ') + "IOC             [";
  EXPECT_EQ(folder.row("l1", 8), lineRate + "90 LPM]");
  EXPECT_EQ(folder.row("l1", 9), ioc + "576]");
  EXPECT_EQ(folder.row("l3", 8), lineRate + "240 LPM]");
  EXPECT_EQ(folder.row("l3", 9), ioc + "288]");
  EXPECT_EQ(folder.row("l5", 8), lineRate + "120 LPM]");
  EXPECT_EQ(folder.row("l5", 9), ioc + "576]");
  EXPECT_EQ(folder.row("i1", 9), ioc + "288]");
  EXPECT_EQ(folder.row("i4", 9), ioc + "576]");
  // Two L from 120 LPM: 60 LPM with factor 1; then I wraps the factor to 4; D steps to Chart.
  const auto bytes = readFileBytes(folder.path() / "KORVA.DAT");
  ASSERT_EQ(bytes.size(), 88u);
  EXPECT_EQ(bytes[86], 0);
  EXPECT_EQ(bytes[16], 4);
  EXPECT_EQ(bytes[87], 1);
  EXPECT_EQ(run.output, "");  // the screen was cleared at the end: nothing left to show
}

TEST(MainMenu, SetPrefixAppendsABackslashOnlyWhenNeeded) {
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"pics", "PICS\\"}, {"c:\\wx\\", "C:\\WX\\"}, {"", ""}};
  for (const auto& c : cases) {
    KorvaFolder folder;
    folder.run(std::string("KEY S\nTYPE ") + c.typed + "\nKEY Enter\nSNAP after\n");
    EXPECT_EQ(folder.row("after", 16), std::string(22, ' ') + "Set Prefix      [" + c.shown + "]") << c.typed;
  }
}

TEST(MainMenu, MissingOverlayGivesTheFatalLine) {
  KorvaFolder folder(false);
  const KorvaRun run = folder.run("SNAP never\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "FATAL ERROR:Cannot find overlay file: KORVA.OVR in this directory.\n");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "KORVA.DAT"));
}

TEST(MainMenu, AnOverlayBuiltForAnotherInterfaceIsRefusedWithTheFatalLine) {
  KorvaFolder folder(false);
  std::filesystem::copy_file(std::filesystem::path(KORVA_FOREIGN_OVERLAY), folder.path() / "KORVA.OVR");
  const KorvaRun run = folder.run("SNAP never\n");
  EXPECT_EQ(run.exitCode, 0);
  // The reason on standard error, then the program's own line.
  const std::string reason = "KORVA.OVR cannot be used: it was built for another version of KORVA\n";
  const std::string fatal = "FATAL ERROR:Cannot find overlay file: KORVA.OVR in this directory.\n";
  EXPECT_EQ(run.output.substr(0, 7), "korva: ");
  EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.ends_with(fatal)) << run.output;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "KORVA.DAT"));
}

TEST(MainMenu, OverlayIsFoundRegardlessOfCase) {
  KorvaFolder folder(false);
  std::filesystem::copy_file(std::filesystem::path(KORVA_BIN_DIR) / "KORVA.OVR", folder.path() / "korva.ovr");
  EXPECT_EQ(folder.run("").exitCode, 3);
}

TEST(MainMenu, ShortAndLongSettingsFiles) {
  {
    KorvaFolder folder;
    writeFileBytes(folder.path() / "KORVA.DAT", std::vector<std::uint8_t>(10, 0xEE));
    folder.run("SNAP menu\n");
    EXPECT_EQ(readFileBytes(folder.path() / "KORVA.DAT").size(), 88u);
    EXPECT_EQ(folder.row("menu", 8), std::string(22, ' ') + "Line Rate       [120 LPM]");
  }
  {
    KorvaFolder folder;
    folder.run("");  // makes a default file
    std::vector<std::uint8_t> bytes = readFileBytes(folder.path() / "KORVA.DAT");
    bytes[86] = 3;  // 180 LPM
    bytes.resize(100, 0xAB);
    writeFileBytes(folder.path() / "korva.dat", bytes);
    std::filesystem::remove(folder.path() / "KORVA.DAT");
    folder.run("SNAP menu\n");
    EXPECT_EQ(folder.row("menu", 8), std::string(22, ' ') + "Line Rate       [180 LPM]");
    EXPECT_EQ(readFileBytes(folder.path() / "korva.dat"), bytes);  // read, not touched
    EXPECT_EQ(folder.run("KEY Q\n").exitCode, 0);
    EXPECT_EQ(readFileBytes(folder.path() / "korva.dat").size(), 88u);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "KORVA.DAT"));  // one file, under the name it had
  }
}

TEST(MainMenu, DamagedSettingsDoNotCrash) {
  KorvaFolder folder;
  folder.run("");
  std::vector<std::uint8_t> bytes = readFileBytes(folder.path() / "KORVA.DAT");
  bytes[12] = 200;  // printer kind
  bytes[14] = 0;    // COM port 0
  bytes[2] = 0xFF;  // white period 65535
  bytes[3] = 0xFF;
  bytes[86] = 9;  // line rate
  bytes[16] = 0;  // IOC factor 0
  bytes[87] = 9;  // display mode
  bytes[0] = 99;  // display type
  bytes[1] = 99;  // adapter
  writeFileBytes(folder.path() / "KORVA.DAT", bytes);
  const KorvaRun run = folder.run("SNAP menu\nKEY L\nKEY I\nKEY D\nSNAP after\nKEY Q\n");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("menu", 8), std::string(22, ' ') + "Line Rate       [");
  EXPECT_EQ(folder.row("menu", 9), std::string(22, ' ') + "IOC             [0]");
  EXPECT_EQ(folder.row("menu", 11), std::string(22, ' ') + "Display mode    [");
  EXPECT_EQ(folder.row("after", 9), std::string(22, ' ') + "IOC             [1152]");
  EXPECT_EQ(folder.row("after", 11), std::string(22, ' ') + "Display mode    [Monochrome]");
}

TEST(MainMenu, NumericKeypadMovesTheBarOnlyWithNumLockOff) {
  KorvaFolder folder;
  // NumLock starts on: KP2 types "2", no command. Off, KP2 is Down: three of them reach Line Rate.
  const KorvaRun run = folder.run("KEY KP2\nKEY NumLock\nKEY KP2 x3\nKEY Enter\nSNAP after\n");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(folder.row("after", 8), std::string(22, ' ') + "Line Rate       [90 LPM]");
}

TEST(KeyScript, UnknownLineStopsWithItsNumber) {
  KorvaFolder folder;
  const KorvaRun run = folder.run("KEY L\n\n# fine\nPRESS X\n");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("line 4"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("PRESS X"), std::string::npos) << run.output;
}

TEST(KeyScript, AHugeRepeatIsPressedAsItComesAndOneTooLargeForTheHostIsAnError) {
  KorvaFolder folder;
  // Spelled out at once, the repeat would not fit in memory: the run would die at the start.
  // Pressed as they come, the run lives to reach its time limit during the WAIT before them.
  EXPECT_EQ(folder.run("WAIT 10000\nKEY A x999999999\n", {"--time-limit", "1"}).exitCode, 4);
  const KorvaRun tooLarge = folder.run("KEY L\nKEY A x4294967296\n");
  EXPECT_EQ(tooLarge.exitCode, 2);
  EXPECT_NE(tooLarge.output.find("line 2: \"KEY A x4294967296\": the repeat count is more than the host can count"),
            std::string::npos)
      << tooLarge.output;
}

TEST(KeyScript, AnErrorShowsTheLineEscapedAndNamesWhatCannotBeTyped) {
  KorvaFolder folder;
  const KorvaRun typed = folder.run("\xEF\xBB\xBFKEY\tL\nTYPE caf\xC3\xA9\n");
  EXPECT_EQ(typed.exitCode, 2);
  EXPECT_NE(typed.output.find("line 2: \"TYPE caf\xC3\xA9\": no key on the PC keyboard types the character "
                              "'\xC3\xA9' (U+00E9)"),
            std::string::npos)
      << typed.output;
  const KorvaRun control = folder.run("PRESS \x1B]0;title\x07" + std::string(300, 'x') + "\n");
  EXPECT_EQ(control.exitCode, 2);
  EXPECT_EQ(control.output.find('\x1B'), std::string::npos) << control.output;  // nothing reaches the terminal raw
  EXPECT_NE(control.output.find("\"PRESS \\x1B]0;title\\x07xxx"), std::string::npos) << control.output;
  EXPECT_LT(control.output.size(), 200u) << control.output;
}

TEST(KeyScript, TimeLimitEndsARunThatNeverAsks) {
  KorvaFolder folder;
  // Waiting 10 s of machine time with a 1 s limit: the host ends the run.
  const KorvaRun run = folder.run("WAIT 10000\nKEY L\n", {"--time-limit", "1"});
  EXPECT_EQ(run.exitCode, 4) << run.output;
}

}  // namespace
}  // namespace korva::test
