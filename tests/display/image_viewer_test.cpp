// The image viewer on each adapter, driven by keys: its limits, the strips scrolling draws,
// panning, the edits, display modes and what it leaves in the header.
#include "display/image_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/recording_overlay.h"
#include "display/video_layer.h"
#include "display/viewer_keys.h"
#include "overlay/overlay.h"
#include "platform/bios/bios_data_area.h"
#include "platform/pc/ega_vga.h"
#include "support/picture_fill.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace korva::display {
namespace {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;
using platform::HostKey;

using test::fillLine;

// Every line's first two bytes carry its number, so moves and flips can be traced.
void numberLines(files::MemoryImage& image) {
  for (int line = 0; line < files::kImageLines; ++line) {
    image.line(line)[0] = static_cast<std::uint8_t>(line & 0xFF);
    image.line(line)[1] = static_cast<std::uint8_t>(line >> 8);
  }
}
int numberOf(const files::MemoryImage& image, int line) {
  return image.line(line)[0] | (image.line(line)[1] << 8);
}

// Takes whole banks, not just the lines up to header.lineCount, so a comparison also catches a
// change below the picture's end.
std::vector<std::uint8_t> bytesOf(const files::MemoryImage& image) {
  std::vector<std::uint8_t> all;
  for (int bank = 0; bank < files::kBankCount; ++bank)
    all.insert(all.end(), image.bank(bank).begin(), image.bank(bank).end());
  return all;
}

// Runs the viewer on a chosen adapter over the rig's own picture; a test sets up image and header
// first, then calls view(). Nothing is reset between calls, so a second view() goes on from the
// scroll position, pan and edits the first one left.
class ViewerBench : public test::ProgramRig {
 public:
  explicit ViewerBench(AdapterKind adapter, DisplayType type = DisplayType::Vga) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.displayType = type;
    // Both settings have to be in place first. Tests that want another display mode set
    // configuration.working after this, so the call cannot undo their choice.
    configuration.deriveFromSettings();
    // The number of the last line, not the count: 799 stands for 800 lines.
    header.lineCount = 799;
    // Machine time stands still while the viewer draws; once a key has been taken at this
    // instant, the next ones come only when the viewer waits for them, as from a person who
    // looks at the screen before pressing a key (a full-screen draw gives way to a key).
    host.key(HostKey::Space);
    screen.textEntry.getKey();
  }

  // Runs the viewer over the keys; Esc is added to leave when `leave` is true.
  void view(const std::vector<HostKey>& keys, bool leave = true) {
    // Keys are queued up front, because viewPicture does not return until one of them makes it
    // leave. With `leave` false the list itself has to hold such a key.
    for (HostKey k : keys) host.key(k);
    if (leave) host.key(HostKey::Esc);
    viewPicture(screen, configuration, state, picture, overlay.get(), true);
  }
  std::uint8_t cgaByte(int y, int column) const {
    return machine.memory().read8(y % 2 == 0 ? 0xB800 : 0xBA00, static_cast<std::uint16_t>(80 * (y / 2) + column));
  }
  std::uint8_t herculesByte(int y, int column) const {
    return machine.memory().read8(0xB000, static_cast<std::uint16_t>(0x2000 * (y % 4) + 90 * (y / 4) + column));
  }
  std::uint8_t biosMode() const { return machine.memory().read8(0x40, 0x49); }

  test::ScriptedHost host{machine};
  std::unique_ptr<overlay::Overlay> overlay;  // none: F2, Ctrl-F2 and Alt-F2 answer with the bell
};

// End stops at the last line's number less the lines the screen covers: 799 - 480 = 319 on VGA,
// 799 - 350 = 449 on EGA. A CGA screen line stands for two picture lines, so 200 of them cover 400
// and the limit is 399. PgDn may go one further, to 800 - 480 = 320 on VGA and 800 - 348 = 452 on
// Hercules.
TEST(ImageViewer, TopLineLimitsOnEveryAdapter) {
  struct Case {
    const char* what;
    AdapterKind adapter;
    DisplayType type;
    std::uint16_t lineCount;
    std::vector<HostKey> keys;
    int topLine;
    // Up and Down ring when they cannot move, while End and PgDn stop at the limit quietly.
    int bells;
  };
  const Case cases[] = {
      {"VGA End", AdapterKind::Vga, DisplayType::Vga, 799, {HostKey::End}, 319, 0},
      {"VGA Down at the end", AdapterKind::Vga, DisplayType::Vga, 799, {HostKey::End, HostKey::Down}, 319, 1},
      {"VGA PgDn to the limit", AdapterKind::Vga, DisplayType::Vga, 799, {HostKey::PgDn, HostKey::PgDn}, 320, 0},
      {"VGA Up at the top", AdapterKind::Vga, DisplayType::Vga, 799, {HostKey::Up}, 0, 1},
      {"VGA PgUp, Home", AdapterKind::Vga, DisplayType::Vga, 799, {HostKey::End, HostKey::PgUp, HostKey::Home}, 0, 0},
      {"EGA 350 End", AdapterKind::Ega, DisplayType::Ega, 799, {HostKey::End}, 449, 0},
      {"EGA 200 End", AdapterKind::Ega, DisplayType::Cga, 799, {HostKey::End}, 599, 0},
      {"CGA End, Down", AdapterKind::Cga, DisplayType::Cga, 799, {HostKey::End, HostKey::Down}, 399, 1},
      {"Hercules PgDn x3",
       AdapterKind::Hercules,
       DisplayType::Monochrome,
       799,
       {HostKey::PgDn, HostKey::PgDn, HostKey::PgDn},
       452,
       0},
      {"VGA short picture",
       AdapterKind::Vga,
       DisplayType::Vga,
       100,
       {HostKey::Down, HostKey::End, HostKey::PgDn},
       0,
       1},
      {"EGA short picture", AdapterKind::Ega, DisplayType::Ega, 100, {HostKey::Down}, 0, 1},
      {"CGA short picture", AdapterKind::Cga, DisplayType::Cga, 100, {HostKey::Down, HostKey::PgDn}, 0, 1},
      {"Hercules short picture", AdapterKind::Hercules, DisplayType::Monochrome, 100, {HostKey::Down}, 0, 1},
  };
  for (const Case& c : cases) {
    ViewerBench bench(c.adapter, c.type);
    bench.header.lineCount = c.lineCount;
    bench.view(c.keys);
    EXPECT_EQ(bench.header.topLine, c.topLine) << c.what;
    EXPECT_EQ(bench.host.bells, c.bells) << c.what;
    if (c.adapter == AdapterKind::Vga || c.adapter == AdapterKind::Ega) {
      EXPECT_EQ(bench.machine.egaVga().displayStart(), 80 * c.topLine) << c.what;
    }
  }
}

TEST(ImageViewer, CgaDownMovesTheScreenAndDrawsTheBottomStripFromLines400And402) {
  for (DisplayMode mode : {DisplayMode::Monochrome, DisplayMode::Chart}) {
    ViewerBench bench(AdapterKind::Cga, DisplayType::Cga);
    bench.configuration.working.displayMode = mode;
    fillLine(bench.image, 4, 15);  // on screen line 2 at first, on line 0 after the move
    fillLine(bench.image, 400, 15);
    fillLine(bench.image, 401, 15);
    fillLine(bench.image, 402, 15);  // 403 stays black: a chart pair 402/403 is black
    bench.view({HostKey::Down});
    EXPECT_EQ(bench.header.topLine, 4);
    EXPECT_EQ(bench.host.bells, 0);
    const bool chart = mode == DisplayMode::Chart;
    // Chart ANDs lines 4 and 5 into screen line 2, which is then black.
    EXPECT_EQ(bench.cgaByte(0, 10), chart ? 0x00 : 0xFF) << "moved up";
    EXPECT_EQ(bench.cgaByte(2, 10), 0x00);
    EXPECT_EQ(bench.cgaByte(197, 10), 0x00);
    EXPECT_EQ(bench.cgaByte(198, 0), 0xFF);
    EXPECT_EQ(bench.cgaByte(198, 79), 0xFF);
    EXPECT_EQ(bench.cgaByte(199, 40), chart ? 0x00 : 0xFF);
  }
}

TEST(ImageViewer, HerculesUpAtLine2BeepsAndRedrawsTheTopWithoutMovingTheScreen) {
  ViewerBench bench(AdapterKind::Hercules, DisplayType::Monochrome);
  for (int line = 0; line < 4; ++line) fillLine(bench.image, line, 15);
  bench.header.topLine = 2;
  bench.view({HostKey::Up});
  EXPECT_EQ(bench.header.topLine, 0);
  EXPECT_EQ(bench.host.bells, 1);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(bench.herculesByte(y, 5), 0xFF) << y;
  // Had the screen moved, line 4 would show what line 0 showed (picture line 2, white).
  EXPECT_EQ(bench.herculesByte(4, 5), 0x00);
  EXPECT_EQ(bench.herculesByte(0, 4), 0x00);  // the margin is never drawn
}

TEST(ImageViewer, EightyLeftPressesOnVgaComeBackToTheStart) {
  {
    ViewerBench bench(AdapterKind::Vga);
    numberLines(bench.image);
    bench.view({HostKey::Left});
    // One pan step is one screen byte, that is eight pixels or four picture bytes. The start
    // address goes up by one while the picture's own lines are rotated to match.
    EXPECT_EQ(bench.machine.egaVga().displayStart(), 1);
    EXPECT_EQ(bench.image.line(7)[316], 7);  // the first four bytes went to the end of the line
  }
  ViewerBench bench(AdapterKind::Vga);
  numberLines(bench.image);
  const auto before = bytesOf(bench.image);
  // 80 steps of four bytes make 320, a whole line, so each byte is back in its place. The start
  // address has to return to 0 as well; at 80 the view would begin a line too far down.
  bench.view(std::vector<HostKey>(80, HostKey::Left));
  EXPECT_EQ(bench.machine.egaVga().displayStart(), 0);
  EXPECT_EQ(bytesOf(bench.image), before);
}

TEST(ImageViewer, CgaAndHerculesPanShiftTheScreenAndDrawTheUncoveredStrip) {
  for (AdapterKind adapter : {AdapterKind::Cga, AdapterKind::Hercules}) {
    ViewerBench bench(adapter, adapter == AdapterKind::Cga ? DisplayType::Cga : DisplayType::Monochrome);
    // Pixels 0..7 white on every line: a screen byte at the left edge.
    for (int line = 0; line < files::kImageLines; ++line) {
      for (int b = 0; b < 4; ++b) bench.image.line(line)[static_cast<std::size_t>(b)] = 0xFF;
    }
    const int left = adapter == AdapterKind::Cga ? 0 : 5;
    const int right = adapter == AdapterKind::Cga ? 79 : 84;
    const auto byteAt = [&](int y, int column) {
      return adapter == AdapterKind::Cga ? bench.cgaByte(y, column) : bench.herculesByte(y, column);
    };
    bench.view({HostKey::Right});  // the white byte moves one to the right
    EXPECT_EQ(byteAt(0, left), 0x00);
    EXPECT_EQ(byteAt(0, left + 1), 0xFF);
    // The picture is still one byte to the right from the call before, so the first Left brings it
    // back to the start and the second takes it past the edge.
    bench.view({HostKey::Left, HostKey::Left});  // and round to the right edge
    EXPECT_EQ(byteAt(1, left), 0x00);
    EXPECT_EQ(byteAt(1, right), 0xFF);
    EXPECT_EQ(byteAt(1, right - 1), 0x00);
    if (adapter == AdapterKind::Hercules) {
      EXPECT_EQ(byteAt(1, 4), 0x00);
    }
    bench.view({HostKey::Right});
    EXPECT_EQ(byteAt(5, left), 0xFF);
    EXPECT_EQ(bench.image.line(0)[0], 0xFF);
    EXPECT_EQ(bench.host.bells, 0);
  }
}

// A picture with detail everywhere: a gray ramp, and rings and a grid below it.
void drawTestChart(files::MemoryImage& image) {
  for (int y = 0; y < files::kImageLines; ++y) {
    for (int x = 0; x < files::kImageWidth; ++x) {
      const int dx = x - 320;
      const int dy = y - 460;
      int level = ((dx * dx + dy * dy) / 1600) % 2 == 0 ? 15 : 3;
      if (y < 120) level = x * 16 / 640;
      if (x % 80 < 2 || y % 80 < 2) level = 0;
      image.setPixel(x, y, static_cast<std::uint8_t>(level));
    }
  }
}

TEST(ImageViewer, StripsAfterScrollingAndPanningMatchAFullRedraw) {
  const struct {
    AdapterKind adapter;
    DisplayType type;
    DisplayMode mode;
  } cases[] = {
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Monochrome},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Chart},
      {AdapterKind::Cga, DisplayType::BacklitLcd, DisplayMode::Monochrome},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Color},
      {AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Monochrome},
      {AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Chart},
  };
  for (const auto& c : cases) {
    ViewerBench moved(c.adapter, c.type);
    moved.configuration.working.displayMode = c.mode;
    drawTestChart(moved.image);
    // Far enough from both ends that no key is stopped by a limit. On CGA the net three steps down
    // end at 40 + 3 * 4 = 52.
    moved.header.topLine = 40;
    moved.view({HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Right, HostKey::Right, HostKey::Up, HostKey::Left,
                HostKey::Right, HostKey::Down});

    ViewerBench drawn(c.adapter, c.type);
    drawn.configuration.working.displayMode = c.mode;
    // Panning rotates the picture's own bytes, so the second bench needs the image as it is now,
    // not a newly drawn chart.
    drawn.image = moved.image;
    drawn.header.topLine = moved.header.topLine;
    // Just Esc is queued, and it arrives when the viewer waits for a key, so the full draw is
    // finished by then.
    drawn.view({});
    const bool cga = c.adapter == AdapterKind::Cga;
    const int lines = cga ? 200 : 348;
    const int columns = cga ? 80 : 90;
    int differing = 0;
    for (int y = 0; y < lines; ++y) {
      for (int column = 0; column < columns; ++column) {
        const bool same = cga ? moved.cgaByte(y, column) == drawn.cgaByte(y, column)
                              : moved.herculesByte(y, column) == drawn.herculesByte(y, column);
        if (!same) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << static_cast<int>(c.adapter) << " " << static_cast<int>(c.type) << " "
                            << static_cast<int>(c.mode);
    EXPECT_EQ(moved.host.bells, 0);
  }
}

TEST(ImageViewer, FlipOf500LinesPutsThemAtTheBottomInReverse) {
  ViewerBench bench(AdapterKind::Vga);
  numberLines(bench.image);
  bench.header.lineCount = 499;
  bench.view({HostKey::F4});
  EXPECT_EQ(bench.header.lineCount, 799);
  for (int line : {0, 300, 499}) EXPECT_EQ(numberOf(bench.image, 799 - line), line) << line;
  EXPECT_EQ(numberOf(bench.image, 0), 799);  // what lay below the picture comes to the top
  EXPECT_EQ(numberOf(bench.image, 299), 500);
}

TEST(ImageViewer, EditsKeepThePictureTheSamePicture) {
  ViewerBench bench(AdapterKind::Ega, DisplayType::Ega);
  numberLines(bench.image);
  bench.image.setPixel(1, 10, 9);
  const auto before = bytesOf(bench.image);
  bench.view({HostKey::F5});
  EXPECT_EQ(bench.image.pixel(1, 10), 6);
  bench.view({HostKey::F5});
  EXPECT_EQ(bytesOf(bench.image), before);
  bench.view({HostKey::F3});
  EXPECT_EQ(bench.image.pixel(638, 10), 9);
  mirrorPicture(bench.image);
  EXPECT_EQ(bytesOf(bench.image), before);
}

TEST(ImageViewer, F6OnCgaChangesTheScreenModeOnlyBetweenChartAndPalette1AndBack) {
  struct Case {
    DisplayMode from;
    DisplayMode to;
    std::uint8_t biosMode;
  };
  const Case cases[] = {
      {DisplayMode::CustomColors, DisplayMode::Monochrome, 6},
      {DisplayMode::Monochrome, DisplayMode::Chart, 6},
      {DisplayMode::Chart, DisplayMode::Color, 5},
      {DisplayMode::Color, DisplayMode::BlueGrayScale, 5},
  };
  // BIOS mode 6 is 640 x 200 in two colours, mode 5 is 320 x 200 in four. The mode is read after
  // the viewer has returned, so it must still be set then.
  for (const Case& c : cases) {
    ViewerBench bench(AdapterKind::Cga, DisplayType::Cga);
    bench.configuration.working.displayMode = c.from;
    bench.view({HostKey::F6});
    EXPECT_EQ(bench.configuration.working.displayMode, c.to);
    EXPECT_EQ(bench.header.displayMode, static_cast<std::uint8_t>(c.to));
    EXPECT_EQ(bench.biosMode(), c.biosMode) << static_cast<int>(c.from);
  }
  ViewerBench hercules(AdapterKind::Hercules, DisplayType::Monochrome);
  hercules.configuration.working.displayMode = DisplayMode::Chart;
  hercules.view({HostKey::F6});
  EXPECT_EQ(hercules.configuration.working.displayMode, DisplayMode::Monochrome);
}

TEST(ImageViewer, BrightnessComesFromTheHeaderAndGoesBackWithTheViewPosition) {
  ViewerBench bench(AdapterKind::Vga);
  bench.header.brightnessShift = 3;
  bench.header.topLine = 100;
  bench.header.reserved12 = 0x5555;
  bench.header.viewState = 1;
  // The header's 3 goes up twice with F8 and down once with F7, giving 4. Down is a single line on
  // VGA, from 100 to 101.
  bench.view({HostKey::F8, HostKey::F8, HostKey::F7, HostKey::Down});
  EXPECT_EQ(bench.state.brightnessShift, 4);
  EXPECT_EQ(bench.header.brightnessShift, 4);
  EXPECT_EQ(bench.header.topLine, 101);
  EXPECT_EQ(bench.header.reserved12, 0);
  EXPECT_EQ(bench.header.viewState, 1);
  // DAC register 0 shows level 4 of the gray table: 16 DAC units.
  EXPECT_EQ(bench.machine.egaVga().dacRegister(0).red, 0x10);
}

TEST(ImageViewer, EscAndOtherKeysLeaveWithTheirOwnExitKey) {
  const struct {
    HostKey key;
    std::uint8_t exitKey;
  } cases[] = {{HostKey::Esc, 27}, {HostKey::Enter, 32}, {HostKey::A, 32}, {HostKey::Ins, 32}};
  for (const auto& c : cases) {
    ViewerBench bench(AdapterKind::Hercules, DisplayType::Monochrome);
    bench.state.viewerExitKey = 0;
    // No Esc is added, so the key has to end the viewer by itself; if it did not, the viewer would
    // be left without a key to leave by.
    bench.view({c.key}, false);
    EXPECT_EQ(bench.state.viewerExitKey, c.exitKey);
    EXPECT_EQ(bench.host.pending(), 0u);
  }
}

TEST(ImageViewer, PrintAndExportsGoToTheServicesOrBeepWithoutThem) {
  {
    ViewerBench bench(AdapterKind::Vga);
    bench.view({HostKey::F2, HostKey::F9, HostKey::F10});
    EXPECT_EQ(bench.host.bells, 3);
  }
  ViewerBench bench(AdapterKind::Ega, DisplayType::Ega);
  RecordingModule services;
  // This result from the print call accounts for the single bell at the end; the two exports add
  // none.
  services.printResult = 1;
  RecordingModule::next = &services;
  bench.overlay = overlay::Overlay::open(
      RecordingModule::kTable, {bench.screen, bench.dos, bench.configuration, bench.autoStart, bench.picture});
  bench.configuration.settings.printerKind = config::PrinterKind::HpLaser300;
  bench.configuration.working.displayMode = DisplayMode::Chart;
  bench.picture.currentFileName = "C:\\WX.FAX";
  bench.header.topLine = 12;
  // view() takes plain keys only, so those with Ctrl and Alt are queued by hand, with Esc last.
  bench.host.key(HostKey::F2);
  bench.host.key(HostKey::F2, {.ctrl = true});
  bench.host.key(HostKey::F2, {.alt = true});
  bench.host.key(HostKey::Esc);
  viewPicture(bench.screen, bench.configuration, bench.state, bench.picture, bench.overlay.get(), true);
  // The calls come in key order: print for F2, region for Ctrl-F2, ega for Alt-F2. The 12 in the
  // last one is the header's top line.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"print 5 1 0 0 640 800 '' 1", "region C:\\WX.FAX 256 63",
                                                      "ega C:\\WX.FAX 12 63 0"}));
  EXPECT_EQ(bench.host.bells, 1);  // the printer was not ready
}

}  // namespace
}  // namespace korva::display
