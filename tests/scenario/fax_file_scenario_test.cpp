// Writing the picture from the main menu and viewing it, through the real program on each
// display adapter.
#include <gtest/gtest.h>

#include "support/korva_run.h"

namespace korva::test::fax_file_scenario {
namespace {

// Settings record offsets.
constexpr std::size_t kDisplayTypeAt = 0;
constexpr std::size_t kAdapterAt = 1;
constexpr std::size_t kEgaPaletteAt = 18;
constexpr std::size_t kVgaPaletteAt = 35;
// Picture file header offsets.
constexpr std::size_t kHeaderDisplayModeAt = 16;
constexpr std::size_t kHeaderEgaPaletteAt = 17;
constexpr std::size_t kHeaderVgaPaletteAt = 34;

void setAdapter(KorvaFolder& folder, std::uint8_t adapter, std::uint8_t displayType) {
  folder.run("");  // a default settings file
  std::vector<std::uint8_t> settings = readFileBytes(folder.path() / "KORVA.DAT");
  settings[kAdapterAt] = adapter;
  settings[kDisplayTypeAt] = displayType;
  writeFileBytes(folder.path() / "KORVA.DAT", settings);
}

TEST(FaxFileScenario, WriteStoresThePictureWithTheSettingsColoursAndViewShowsIt) {
  const struct {
    const char* name;
    std::uint8_t adapter;
    std::uint8_t displayType;
    const char* graphics;
  } adapters[] = {
      {"cga", 0, 1, "graphics mode 05h 320x200x4"},
      {"ega", 1, 2, "graphics mode 10h 640x350x16"},
      {"hercules", 2, 4, "graphics Hercules 720x348x2"},
      {"vga", 3, 3, "graphics mode 12h 640x480x16"},
  };
  for (const auto& a : adapters) {
    KorvaFolder folder;
    setAdapter(folder, a.adapter, a.displayType);
    // D twice: Color (Palette 1 on CGA; Hercules goes back to Monochrome).
    const KorvaRun run = folder.run(
        "KEY D\nKEY D\nKEY W\nTYPE wx\nSNAP typed\nKEY Enter\nSNAP written\n"
        "KEY V\nKEY F8\nSNAP view\nKEY Esc\nSNAP back\nKEY Q\n");
    ASSERT_EQ(run.exitCode, 0) << a.name << run.output;
    EXPECT_EQ(folder.row("typed", 23), "    Filename ----------> WX") << a.name;
    EXPECT_EQ(folder.row("written", 12), std::string(22, ' ') + "View Image:     [C:\\WX.FAX]") << a.name;
    EXPECT_EQ(folder.snapshot("view"), std::string(a.graphics) + "\n") << a.name;
    EXPECT_EQ(folder.row("back", 12), std::string(22, ' ') + "View Image:     [C:\\WX.FAX]") << a.name;

    // Nothing has been received: a picture of no lines is its header alone.
    const auto file = readFileBytes(folder.path() / "WX.FAX");
    const auto settings = readFileBytes(folder.path() / "KORVA.DAT");
    ASSERT_EQ(file.size(), 88u) << a.name;
    EXPECT_EQ(file[kHeaderDisplayModeAt], a.adapter == 2 ? 0 : 2) << a.name;
    EXPECT_TRUE(std::equal(file.begin() + kHeaderEgaPaletteAt, file.begin() + kHeaderEgaPaletteAt + 17,
                           settings.begin() + kEgaPaletteAt))
        << a.name;
    EXPECT_TRUE(std::equal(file.begin() + kHeaderVgaPaletteAt, file.begin() + kHeaderVgaPaletteAt + 48,
                           settings.begin() + kVgaPaletteAt))
        << a.name;
    EXPECT_TRUE(std::all_of(file.begin(), file.begin() + 16, [](std::uint8_t b) { return b == 0; })) << a.name;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "view.png")) << a.name;
  }
}

TEST(FaxFileScenario, ViewingChangesWhatTheNextWriteStores) {
  KorvaFolder folder;
  setAdapter(folder, 3, 3);
  // F8 twice and F6 in the viewer, then the picture is written again in place.
  const KorvaRun run = folder.run(
      "KEY W\nTYPE wx\nKEY Enter\nKEY V\nKEY F8\nKEY F8\nKEY F6\nKEY Esc\n"
      "KEY W\nKEY Enter\nSNAP ask\nKEY Y\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("ask", 23), "    File: C:\\WX.FAX already exists. Do you wish it overwritten(Y/N)?");
  const auto file = readFileBytes(folder.path() / "WX.FAX");
  ASSERT_EQ(file.size(), 88u);
  EXPECT_EQ(file[16], 1);  // Chart
  EXPECT_EQ(file[82], 2);  // brightness shift
  EXPECT_EQ(file[83], 0);
}

TEST(FaxFileScenario, EscInTheNameFieldAndAMissingFolderLeaveNothingBehind) {
  KorvaFolder folder;
  const KorvaRun run = folder.run(
      "KEY W\nTYPE wx\nKEY Esc\nSNAP escaped\n"
      "KEY S\nTYPE nope\nKEY Enter\nKEY W\nTYPE wx\nKEY Enter\nSNAP failed\nKEY Space\nSNAP menu\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("escaped", 12), std::string(22, ' ') + "View Image:     []");
  EXPECT_EQ(folder.row("failed", 23), "    Cannot open file: NOPE\\WX.FAX Press any key to continue.");
  EXPECT_EQ(folder.row("menu", 12), std::string(22, ' ') + "View Image:     []");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "WX.FAX"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "NOPE"));
}

TEST(FaxFileScenario, APictureIsNeverWrittenOverTheProgramsOwnFiles) {
  KorvaFolder folder;
  folder.run("");  // a default settings file
  const auto settings = readFileBytes(folder.path() / "KORVA.DAT");
  const auto overlay = readFileBytes(folder.path() / "KORVA.OVR");
  const KorvaRun run = folder.run(
      "KEY W\nTYPE korva.dat\nKEY Enter\nSNAP settings\nKEY Space\n"
      "KEY W\nTYPE \\KORVA.OVR\nKEY Enter\nSNAP overlay\nKEY Space\nKEY Q\n");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(folder.row("settings", 23), "    Reserved name: KORVA.DAT Press any key to continue.");
  EXPECT_EQ(folder.row("overlay", 23), "    Reserved name: \\KORVA.OVR Press any key to continue.");
  EXPECT_EQ(readFileBytes(folder.path() / "KORVA.DAT"), settings);
  EXPECT_EQ(readFileBytes(folder.path() / "KORVA.OVR"), overlay);
}

}  // namespace
}  // namespace korva::test::fax_file_scenario
