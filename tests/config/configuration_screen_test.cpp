// The hardware configuration screen driven by keys: what its rows show, what each key makes
// of the settings, the frequency and interrupt entries and what they refuse, the question at
// Q and the file it writes, and what leaving the screen puts back and recomputes.
#include "config/configuration_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/video/presenter.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace korva::config {
namespace {

using platform::HostKey;

// Labels start in column 24, counted from 0, which is also where the highlight bar begins.
const std::string kIndent(24, ' ');

// The rig is a base class and so is built before the members, which lets host attach to its
// machine. A test queues keys first and then runs the screen. Settings, file and bell count carry
// over from one run to the next within a test, so the loops below reset what they compare.
class ConfigurationScreenTest : public ::testing::Test, public test::ProgramRig {
 public:
  // The scratch directory holds no settings file yet, so loading writes the default record.
  // KORVA.DAT therefore exists before the first key, and a test can compare it before and after.
  ConfigurationScreenTest() { configuration.loadSettings(); }

  // Rows count from 1. The loop steps past r - 1 line ends, and a blank row comes back as an empty
  // string, so expected text has no trailing blanks. The row must lie within the snapshot: past
  // the last line end find gives npos, and adding 1 wraps start to 0, the first row.
  std::string row(int r) const {
    const std::string all = platform::textSnapshot(machine);
    std::size_t start = 0;
    for (int i = 1; i < r; ++i) start = all.find('\n', start) + 1;
    return all.substr(start, all.find('\n', start) - start);
  }
  std::filesystem::path settingsPath() const { return scratch.path() / "KORVA.DAT"; }

  // Runs the screen on the keys given so far and stops it where it asks for one more, so
  // that the screen can be read as the user sees it then.
  void runUntilOutOfKeys() { EXPECT_THROW(run(), test::OutOfKeys); }
  // The callback is what U runs. It counts its calls and sets the text mode itself, so the screen
  // has to show its rows again afterwards. A test that calls run() directly expects the screen to
  // be left: if it asks for one more key, OutOfKeys escapes and the test fails.
  void run() {
    configureHardware(screen, configuration, [this] {
      ++coloursSetUps;
      machine.video().setMode(platform::kModeColourText);
    });
  }
  // The keys of one number field: the old text deleted, the new one typed, Enter.
  void typeField(std::string_view text) {
    // Six Deletes cover the longest text edited here, four digits. The surplus ones must ring no
    // bell, since cases that use this expect a count of 0.
    for (int i = 0; i < 6; ++i) host.key(HostKey::Del);
    host.type(text);
    host.key(HostKey::Enter);
  }
  // Both keys are queued together, and the second is taken as the answer to the question that Q
  // puts up.
  void quitAnswering(char answer) {
    host.type("Q");
    host.type(std::string(1, answer));
  }

  test::ScriptedHost host{machine};
  int coloursSetUps = 0;
};

// The record holds periods, not frequencies: 2380000 / 1140 = 2087.7 shows as 2087 and 2380000 /
// 1630 = 1460.1 as 1460. Entry i of the list belongs on row 5 + i, and the empty entry is the
// blank row 17 above Quit.
TEST_F(ConfigurationScreenTest, TheDefaultsShowOnTheirRowsUnderTheTitle) {
  runUntilOutOfKeys();
  EXPECT_EQ(row(1), std::string(20, ' ') + "KORVALENTOGRAPH PROGRAM CONFIGURATION");
  const std::vector<std::string> expected = {"Clocks per Pixel       [1864]",
                                             "Timing Correction      [260]",
                                             "White Frequency        [2087]",
                                             "Black Frequency        [1460]",
                                             "Kind of Printer        [EPSON 120 DPI]",
                                             "Printer Port           [LPT2]",
                                             "Graphic Card Type      [CGA]",
                                             "Video Display Type     [CGA]",
                                             "Demodulator Port       [COM1]",
                                             "Interrupt Number       [4]",
                                             "Real Time Clock        [PRESENT]",
                                             "User programmed colors",
                                             "",
                                             "Quit"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int r = 5 + static_cast<int>(i);
    EXPECT_EQ(row(r), expected[i].empty() ? std::string() : kIndent + expected[i]) << "row " << r;
  }
  // The bar stands on the first row, from the label to its value's bracket.
  const auto attribute = [this](int column0, int row0) {
    // A text cell is a character byte followed by an attribute byte, and 80 cells make 160 bytes a
    // row, hence the + 1. Both coordinates count from 0 here, so row0 4 is the same line as
    // row(5).
    return machine.memory().read8(0xB800, static_cast<std::uint16_t>(160 * row0 + 2 * column0 + 1));
  };
  EXPECT_EQ(attribute(24, 4), 0x71);
  // Label and padding take 23 columns and [1864] takes 6, so the bar ends in column 24 + 29 - 1 =
  // 52 and column 53 has the normal colours again.
  EXPECT_EQ(attribute(52, 4), 0x71);
  EXPECT_EQ(attribute(53, 4), 0x1F);
  EXPECT_EQ(attribute(24, 5), 0x1F);
}

// Both conversions cut off the fraction, so a typed value can come back changed: 2380000 / 2300 =
// 1034.8 is stored as 1034, and 2380000 / 1034 = 2301.7 is shown as 2301. 291 Hz gives 8178, still
// accepted, while 290 Hz gives 8206, which is refused. The shown 2087 leads back to 2380000 / 2087
// = 1140.4, so cancelling ends at 1140 again.
TEST_F(ConfigurationScreenTest, FrequenciesGoThrough2380000BothWaysAndImpossibleOnesAreRefused) {
  const struct {
    const char* name;
    std::function<void(ConfigurationScreenTest&)> entry;
    std::uint16_t period;  // white period afterwards
    const char* shown;
    int bells;
  } cases[] = {
      {"2300 Hz", [](auto& t) { t.typeField("2300"); }, 1034, "2301", 0},
      {"291 Hz, the lowest with a gray level", [](auto& t) { t.typeField("291"); }, 8178, "291", 0},
      {"290 Hz, beyond the gray table", [](auto& t) { t.typeField("290"); }, 1140, "2087", 1},
      {"0 Hz", [](auto& t) { t.typeField("0"); }, 1140, "2087", 1},
      {"a negative frequency", [](auto& t) { t.typeField("-2300"); }, 1140, "2087", 1},
      {"cancelled: the period again from the shown frequency",
       [](auto& t) {
         t.host.type("5");
         t.host.key(HostKey::Esc);
       },
       1140, "2087", 0},
  };
  for (const auto& c : cases) {
    // Starting from 1140 makes a refusal recognisable: the old period and its 2087 Hz must remain,
    // not the result of the case before.
    configuration.settings.whitePeriod = 1140;
    host.bells = 0;
    host.type("W");
    c.entry(*this);
    runUntilOutOfKeys();
    EXPECT_EQ(configuration.settings.whitePeriod, c.period) << c.name;
    EXPECT_EQ(row(7), kIndent + "White Frequency        [" + c.shown + "]") << c.name;
    EXPECT_EQ(host.bells, c.bells) << c.name;
  }
}

TEST_F(ConfigurationScreenTest, AStoredPeriodOf0ShowsAs0HzAndStaysUntilAFrequencyIsTyped) {
  configuration.settings.blackPeriod = 0;
  host.type("B");
  host.key(HostKey::Enter);  // the shown 0 Hz has no period: refused
  runUntilOutOfKeys();
  EXPECT_EQ(row(8), kIndent + "Black Frequency        [0]");
  EXPECT_EQ(configuration.settings.blackPeriod, 0);
  EXPECT_EQ(host.bells, 1);

  host.type("B");
  // 2380000 / 1500 = 1586.7, cut to 1586. The stored 0 does not stand in the way of a new entry.
  typeField("1500");
  runUntilOutOfKeys();
  EXPECT_EQ(configuration.settings.blackPeriod, 1586);
}

// 2X starts with a digit but is refused as a whole. A reader that stopped at the X would store 2
// as the timing correction.
TEST_F(ConfigurationScreenTest, NumberRowsTakeTheTypedValueAndKeepTheOldOneForText) {
  host.type("C");
  typeField("1865");
  host.type("T");
  typeField("2X");
  runUntilOutOfKeys();
  EXPECT_EQ(configuration.settings.clocksPerPixel, 1865);
  EXPECT_EQ(configuration.settings.timingCorrection, 260);
  EXPECT_EQ(row(5), kIndent + "Clocks per Pixel       [1865]");
  EXPECT_EQ(configuration.working.pixelClocks, 1865);  // the 120 LPM value while on the screen
}

// The defaults start on CGA, so the first G leads to Hercules. The palettes are not refilled
// between steps, so a reset stays visible: the EGA flag is true from the EGA step on, and the VGA
// flag from the VGA step on.
TEST_F(ConfigurationScreenTest, GraphicCardGoesRoundWithItsDisplayAndResetsTheCustomPalettes) {
  Settings& s = configuration.settings;
  // A palette filled with 0x3F differs from both defaults, so a reset cannot pass for an untouched
  // palette. The copies keep the value to compare with where no reset is due.
  s.customEgaPalette.fill(0x3F);
  s.customVgaPalette.fill(0x3F);
  EgaPalette userEga = s.customEgaPalette;
  VgaPalette userVga = s.customVgaPalette;
  const struct {
    AdapterKind adapter;
    DisplayType display;
    const char* card;
    const char* monitor;
    bool egaReset;
    bool vgaReset;
  } steps[] = {
      {AdapterKind::Hercules, DisplayType::Monochrome, "Hercules", "Monochrome", false, false},
      {AdapterKind::Ega, DisplayType::Ega, "EGA", "EGA", true, false},
      {AdapterKind::Vga, DisplayType::Vga, "VGA", "VGA", true, true},
      {AdapterKind::Cga, DisplayType::Cga, "CGA", "CGA", true, true},
  };
  for (const auto& step : steps) {
    host.type("G");
    runUntilOutOfKeys();
    EXPECT_EQ(s.adapterKind, step.adapter) << step.card;
    EXPECT_EQ(s.displayType, step.display) << step.card;
    EXPECT_EQ(row(11), kIndent + "Graphic Card Type      [" + step.card + "]");
    EXPECT_EQ(row(12), kIndent + "Video Display Type     [" + step.monitor + "]");
    EXPECT_EQ(s.customEgaPalette, step.egaReset ? kEgaCustomDefault : userEga) << step.card;
    EXPECT_EQ(s.customVgaPalette, step.vgaReset ? kVgaCustomDefault : userVga) << step.card;
  }
}

// On an EGA card three of the six steps load a palette: Composite/BW and EGA take
// kEgaCustomDefault, and CGA takes kEgaComposite200.
TEST_F(ConfigurationScreenTest, DisplayTypeGoesRoundAndOnEgaSetsThePaletteForItsLines) {
  Settings& s = configuration.settings;
  s.adapterKind = AdapterKind::Ega;
  s.displayType = DisplayType::Monochrome;
  const EgaPalette user = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0};
  const struct {
    DisplayType next;
    const char* name;
    const EgaPalette* palette;  // nothing: the user's stays
  } steps[] = {
      {DisplayType::CompositeBw, "Composite/BW", &kEgaCustomDefault},
      {DisplayType::Cga, "CGA", &kEgaComposite200},
      {DisplayType::Ega, "EGA", &kEgaCustomDefault},
      {DisplayType::Vga, "VGA", nullptr},
      {DisplayType::BacklitLcd, "Backlit LCD", nullptr},
      {DisplayType::Monochrome, "Monochrome", nullptr},
  };
  for (const auto& step : steps) {
    // Put back before each step, because a palette loaded by the previous one would hide whether
    // this step loads its own or leaves the user's.
    s.customEgaPalette = user;
    host.type("V");
    runUntilOutOfKeys();
    EXPECT_EQ(s.displayType, step.next) << step.name;
    EXPECT_EQ(row(12), kIndent + "Video Display Type     [" + step.name + "]");
    EXPECT_EQ(s.customEgaPalette, step.palette != nullptr ? *step.palette : user) << step.name;
  }
  // Off EGA the palette is left alone; a type the program does not know stays.
  s.adapterKind = AdapterKind::Vga;
  // From Composite/BW the next type is CGA, the step that loads kEgaComposite200 on an EGA card.
  // An unchanged palette here shows that the card decides, not the display type alone.
  s.displayType = DisplayType::CompositeBw;
  s.customEgaPalette = user;
  host.type("V");
  runUntilOutOfKeys();
  EXPECT_EQ(s.customEgaPalette, user);
  s.displayType = static_cast<DisplayType>(9);
  host.type("V");
  runUntilOutOfKeys();
  EXPECT_EQ(static_cast<int>(s.displayType), 9);
  // With no name to show, the closing bracket is missing too, and the row ends at the opening one.
  EXPECT_EQ(row(12), kIndent + "Video Display Type     [");
}

// Ports 1 to 4 bring interrupts 4, 3, 5 and 2. Port 4 goes round to 1, and so do the stored
// numbers 0 and 9, so one key brings an odd value back into range.
TEST_F(ConfigurationScreenTest, DemodulatorPortGoesRoundWithTheInterruptOfEachPort) {
  const struct {
    std::uint16_t from;
    std::uint16_t port;
    std::uint16_t interrupt;
  } cases[] = {{4, 1, 4}, {2, 3, 5}, {1, 2, 3}, {3, 4, 2}, {0, 1, 4}, {9, 1, 4}};
  for (const auto& c : cases) {
    configuration.settings.comPort = c.from;
    // 7 belongs to none of the four ports, so the number expected afterwards can only have come
    // from D.
    configuration.settings.interruptNumber = 7;
    host.type("D");
    runUntilOutOfKeys();
    EXPECT_EQ(configuration.settings.comPort, c.port) << "from COM" << c.from;
    EXPECT_EQ(configuration.settings.interruptNumber, c.interrupt) << "from COM" << c.from;
    EXPECT_EQ(row(13), kIndent + "Demodulator Port       [COM" + std::to_string(c.port) + "]");
  }
}

// This entry starts empty, unlike the frequency fields: 7 typed while 4 is set gives 7 without any
// Delete. A blank line leaves the entry open. The first word of the next line is then read as a
// number, and outside 2 to 8 the bell rings and the old number stays.
TEST_F(ConfigurationScreenTest, InterruptNumberTakesLines2To8AndRefusesTheRest) {
  const struct {
    const char* typed;  // lines, each ended by Enter
    std::uint16_t result;
    int bells;
  } cases[] = {
      {"9", 4, 1},       {"7", 7, 0}, {"8", 8, 0},  {"2", 2, 0},
      {"1", 4, 1},       {"0", 4, 1}, {"-3", 4, 1}, {"X", 4, 1},  // a word that is no number reads as 0
      {"  5 IRQ", 5, 0},                                          // the first word counts
      {"\n \n6", 6, 0},                                           // blank lines are skipped
  };
  for (const auto& c : cases) {
    configuration.settings.interruptNumber = 4;
    host.bells = 0;
    host.type("I");
    // A line end in the text is sent as the Enter key, and the last line gets its Enter after the
    // loop. The final case thus sends Enter, a blank, Enter, 6, Enter.
    for (const char ch : std::string_view(c.typed)) {
      if (ch == '\n') {
        host.key(HostKey::Enter);
      } else {
        host.type(std::string(1, ch));
      }
    }
    host.key(HostKey::Enter);
    runUntilOutOfKeys();
    EXPECT_EQ(configuration.settings.interruptNumber, c.result) << c.typed;
    EXPECT_EQ(host.bells, c.bells) << c.typed;
    EXPECT_EQ(row(14), kIndent + "Interrupt Number       [" + std::to_string(c.result) + "]") << c.typed;
  }
}

// Printer ports count from 0, so 2 is LPT3 and the step goes round to 0, LPT1. The device name has
// to follow the port while the screen is still open. R turns the clock flag from the 1 found at
// loading to 0.
TEST_F(ConfigurationScreenTest, PrinterKindPortAndClockStepAsTheyShow) {
  Settings& s = configuration.settings;
  s.printerKind = PrinterKind::HpLaser300;
  s.printerPort = 2;
  host.type("K");
  host.type("P");
  host.type("R");
  runUntilOutOfKeys();
  EXPECT_EQ(s.printerKind, PrinterKind::Okidata);
  EXPECT_EQ(row(9), kIndent + "Kind of Printer        [OKIDATA]");
  EXPECT_EQ(s.printerPort, 0);
  EXPECT_EQ(configuration.printerDevice, "LPT1");
  EXPECT_EQ(row(10), kIndent + "Printer Port           [LPT1]");
  EXPECT_EQ(s.rtcPresent, 0);
  EXPECT_EQ(row(15), kIndent + "Real Time Clock        [NOT PRESENT]");

  // A printer the program does not know shows no name, stays, and moves no row.
  s.printerKind = static_cast<PrinterKind>(7);
  host.type("K");
  runUntilOutOfKeys();
  EXPECT_EQ(static_cast<int>(s.printerKind), 7);
  EXPECT_EQ(row(9), kIndent + "Kind of Printer        [");
  EXPECT_EQ(row(10), kIndent + "Printer Port           [LPT1]");
}

// K has already changed the settings in memory when the question comes, and N skips just the
// write, so memory and file differ from then on. A wrong letter leaves the question open, and a
// small n counts as an answer.
TEST_F(ConfigurationScreenTest, QAnsweredNKeepsTheFileButTheValuesStayInForce) {
  const auto before = test::readFileBytes(settingsPath());
  host.type("K");
  host.type("Q");
  host.type("X");  // neither Y nor N: the bell
  host.type("n");
  run();
  EXPECT_EQ(host.bells, 1);
  EXPECT_EQ(row(23), std::string(9, ' ') + "Do you wish to make these values permanent (Y/N) ?");
  EXPECT_EQ(test::readFileBytes(settingsPath()), before);
  EXPECT_EQ(configuration.settings.printerKind, PrinterKind::Epson240);
}

TEST_F(ConfigurationScreenTest, QAnsweredYWritesTheWholeRecord) {
  host.type("K");
  host.type("D");
  quitAnswering('Y');
  run();
  const auto bytes = test::readFileBytes(settingsPath());
  // This has to be an ASSERT: the span below takes kSettingsSize bytes from data() and would read
  // past the end of a shorter vector.
  ASSERT_EQ(bytes.size(), kSettingsSize);
  EXPECT_EQ(parseSettings(std::span<const std::uint8_t, kSettingsSize>(bytes.data(), kSettingsSize)),
            configuration.settings);
  // Single bytes are checked as well, because a mistake shared by writing and parsing would cancel
  // out in the comparison above.
  EXPECT_EQ(bytes[12], 2);  // EPSON 240 DPI
  EXPECT_EQ(bytes[14], 2);  // COM2
  // Interrupt 3, which D set together with COM2.
  EXPECT_EQ(bytes[83], 3);
}

// The three faults hit successive stages of a save: filling a new file, syncing it, and renaming
// it over the old one. Each case builds its own rig, so a fault set on one disk cannot reach the
// next case.
TEST(ConfigurationScreenWrite, AFailedWriteIsToldAndTheOldFileKept) {
  const struct {
    const char* name;
    std::function<void(test::LimitedHostFiles&)> fault;
  } cases[] = {
      {"the disk full halfway", [](auto& d) { d.setFreeBytes(40); }},
      {"the new file not stored", [](auto& d) { d.setSyncFails(true); }},
      {"the rename over the old file refused", [](auto& d) { d.setReplaceFails(true); }},
  };
  for (const auto& c : cases) {
    test::ProgramRig rig;
    test::ScriptedHost keys{rig.machine};
    // Loading comes before the fault, so that a complete old file exists for the failed save to
    // spare.
    rig.configuration.loadSettings();
    const auto path = rig.scratch.path() / "KORVA.DAT";
    const auto before = test::readFileBytes(path);
    c.fault(rig.disk);
    keys.type("KQY ");  // a change, Quit, Yes, and the key the message asks for
    // An empty callback will do, as U is not typed. The call returns even though the write failed.
    configureHardware(rig.screen, rig.configuration, {});
    std::istringstream screenText(platform::textSnapshot(rig.machine));
    std::string row24;
    for (int r = 1; r <= 24; ++r) std::getline(screenText, row24);
    EXPECT_EQ(row24, "    Cannot write KORVA.DAT: the settings file is unchanged. Press any key.") << c.name;
    EXPECT_EQ(keys.bells, 1) << c.name;
    // No key left over means the space was consumed, so the message did wait for a key before the
    // screen was left.
    EXPECT_EQ(keys.pending(), 0u) << c.name;
    EXPECT_EQ(test::readFileBytes(path), before) << c.name;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(rig.scratch.path())) {
      left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"KORVA.DAT"}) << c.name;  // no temporary left behind
  }
}

// While open, the screen works on the 120 LPM values, so leaving has to bring back the line rate
// and derive the timing anew. Cursor 20 and 90 LPM are set beforehand to make that visible. The
// answer N keeps the changes out of the file but not out of the derived values.
TEST_F(ConfigurationScreenTest, LeavingPutsTheMenuStateBackAndRecomputesWhatFollowsFromTheSettings) {
  screen.textEntry.menuCursor = 20;
  configuration.setLineRate(LineRate::Lpm90, 2);
  host.type("C");
  typeField("1865");
  host.type("G");  // Hercules
  host.type("D");  // COM2
  quitAnswering('N');
  run();
  EXPECT_EQ(screen.textEntry.menuCursor, 20);
  EXPECT_EQ(configuration.working.lineRate, LineRate::Lpm90);
  // The 90 LPM timing of the new clocks per pixel, not the 120 LPM values the screen edited.
  const LineTiming timing = deriveLineTiming(LineRate::Lpm90, 1865, 260, {});
  // Worked out: 4 x 1865 / 3 = 2486 with 2 left over, and those 2 over 640 pixels add 2 x 640 / 3
  // = 426 to the correction of 346.
  EXPECT_EQ(configuration.working.pixelClocks, timing.pixelClocks);
  EXPECT_EQ(configuration.working.lineCorrection, timing.lineCorrection);
  // Guards the test itself: if the two rates gave the same clocks, the comparison above would pass
  // without any recomputing.
  EXPECT_NE(timing.pixelClocks, 1865);
  EXPECT_EQ(configuration.demodulatorBase, 0x2F8);
  EXPECT_EQ(configuration.tuningScopeAdapter, AdapterKind::Hercules);
  EXPECT_EQ(configuration.screenBackground, 0);
  // 348 lines, background 0 and the monochrome segment follow from the Hercules card and the
  // Monochrome display that G chose with it.
  EXPECT_EQ(configuration.displayLines, 348);
  EXPECT_EQ(machine.displayAdapter(), platform::DisplayAdapter::Hercules);
  EXPECT_EQ(screen.style.textSegment, platform::kMonoTextSegment);
}

// G changes the setting, and U makes the machine's card follow it. Since the callback sets a text
// mode, the title and rows are checked afterwards to see that they were drawn again.
TEST_F(ConfigurationScreenTest, UFitsTheCardToTheSettingsRunsTheColoursAndRedrawsTheScreen) {
  host.type("G");
  host.type("G");
  host.type("G");  // VGA, still on the CGA card the screen started on
  EXPECT_EQ(machine.displayAdapter(), platform::DisplayAdapter::Cga);
  host.type("U");
  runUntilOutOfKeys();
  EXPECT_EQ(coloursSetUps, 1);
  EXPECT_EQ(machine.displayAdapter(), platform::DisplayAdapter::Vga);
  EXPECT_EQ(row(1), std::string(20, ' ') + "KORVALENTOGRAPH PROGRAM CONFIGURATION");
  EXPECT_EQ(row(11), kIndent + "Graphic Card Type      [VGA]");
  // The bar comes back on the U row.
  EXPECT_EQ(machine.memory().read8(0xB800, static_cast<std::uint16_t>(160 * 15 + 2 * 24 + 1)), 0x71);
}

// Fractions are cut: 2380000 / 32767 = 72.6 gives 72. A period of 1 gives a frequency too large
// for 16 bits, so the result needs a wider type. Zero and negative frequencies give no period at
// all, and neither does 290, whose 8206 is too long.
TEST(ConfigurationFrequencies, AreWholeHertzOfPeriodsWithoutDividingBy0) {
  EXPECT_EQ(frequencyOf(1140), 2087);
  EXPECT_EQ(frequencyOf(1630), 1460);
  EXPECT_EQ(frequencyOf(0), 0);
  EXPECT_EQ(frequencyOf(1), 2380000);
  EXPECT_EQ(periodOf(2300), 1034);
  EXPECT_EQ(periodOf(32767), 72);
  EXPECT_EQ(periodOf(291), 8178);
  EXPECT_EQ(periodOf(290), std::nullopt);
  EXPECT_EQ(periodOf(0), std::nullopt);
  EXPECT_EQ(periodOf(-1), std::nullopt);
}

}  // namespace
}  // namespace korva::config
