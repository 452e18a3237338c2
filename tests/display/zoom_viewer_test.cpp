// The zoom viewer on each adapter: its render parameters, every screen pixel against the
// sampling rule (overview, zoomed, turned), the frame's limits as a user reaches them by
// holding keys, the frame drawn and erased by inversion, and what it hands the overlay.
#include "display/zoom_viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/recording_overlay.h"
#include "display/video_layer.h"
#include "overlay/overlay.h"
#include "platform/pc/ega_vga.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"
#include "support/test_support.h"

namespace korva::display {
namespace {

using config::AdapterKind;
using config::DisplayMode;
using config::DisplayType;
using platform::HostKey;

// Every pixel a level of its own position, so that a sample from a neighbouring pixel or
// line shows another level.
std::uint8_t patternLevel(int x, int y) {
  // Both steps are odd, so moving 1 to 15 columns or 1 to 15 lines alone always changes the level:
  // (0, 0) is 0, (1, 0) is 7 and (0, 1) is 3. A combined shift can go unseen, as one column and
  // three lines add 7 + 9 = 16, which is 0 again.
  return static_cast<std::uint8_t>((x * 7 + y * 3) % 16);
}
void fillPattern(files::MemoryImage& image) {
  for (int y = 0; y < files::kImageLines; ++y) {
    for (int x = 0; x < files::kImageWidth; ++x) image.setPixel(x, y, patternLevel(x, y));
  }
}

// Builds a whole program for one adapter and lets a test script the keys before the zoom runs. The
// overlay is declared after the host and the recorder, so it is destroyed before both of them.
class ZoomBench : public test::ProgramRig {
 public:
  explicit ZoomBench(AdapterKind adapter, DisplayType type = DisplayType::Vga,
                     DisplayMode mode = DisplayMode::Monochrome) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.displayType = type;
    configuration.working.displayMode = mode;
    // The derivation reads the settings, so the three assignments above have to come first; a
    // setting it depends on that a test changes later would need it run again.
    configuration.deriveFromSettings();
    header.lineCount = 799;
    // As in the viewer's tests: after the first key at this instant, keys come only when the
    // zoom waits for them, so that no render gives way to one.
    host.key(HostKey::Space);
    screen.textEntry.getKey();
    // The pointer is static and shared by all benches: it names the recorder of the bench built
    // last. Set it before the overlay is opened, and build a second bench in a test only once the
    // first has finished its calls.
    RecordingModule::next = &services;
    overlay = overlay::Overlay::open(RecordingModule::kTable, {screen, dos, configuration, autoStart, picture});
  }

  // Runs the zoom over the keys, then Esc.
  void zoom(const std::vector<HostKey>& keys) {
    // The whole script is queued before the zoom starts, and the closing Esc ends it. Keys that a
    // test queued on the host itself come before these, which is how keys with Ctrl or Alt get in.
    for (HostKey k : keys) host.key(k);
    host.key(HostKey::Esc);
    zoomPicture(screen, configuration, state, picture, overlay.get(), true);
  }
  // `count` times the same key, then F2 so that the frame shows in the print request.
  static std::vector<HostKey> held(HostKey k, int count) {
    // A count of 81 gives 82 keys: 81 steps of the frame, then the F2 that reports where it ended.
    std::vector<HostKey> keys(static_cast<std::size_t>(count), k);
    keys.push_back(HostKey::F2);
    return keys;
  }

  bool cgaBit(int x, int y) const {
    const std::uint8_t b =
        machine.memory().read8(0xB800, static_cast<std::uint16_t>(platform::cgaRowOffset(y) + x / 8));
    // Eight pixels share a byte with the leftmost in the top bit: x = 10 is in byte 1, bit 7 - 2 =
    // 5.
    return ((b >> (7 - x % 8)) & 1) != 0;
  }
  int cgaColour(int x, int y) const {
    const std::uint8_t b =
        machine.memory().read8(0xB800, static_cast<std::uint16_t>(platform::cgaRowOffset(y) + x / 4));
    // Four pixels share a byte, two bits each from the top: x = 5 is in byte 1, shifted right by 6
    // - 2 = 4.
    return (b >> (6 - 2 * (x % 4))) & 3;
  }
  // The 640 columns sit in the middle of the 720 wide screen, so 5 bytes, or 40 pixels, are left
  // free on each side. Column 0 is in byte 5 of the row and column 639 in byte 84.
  bool herculesBit(int x, int y) const {
    const std::uint8_t b =
        machine.memory().read8(0xB000, static_cast<std::uint16_t>(platform::herculesRowOffset(y) + 5 + x / 8));
    return ((b >> (7 - x % 8)) & 1) != 0;
  }

  test::ScriptedHost host{machine};
  RecordingModule services;
  std::unique_ptr<overlay::Overlay> overlay;
};

TEST(ZoomViewer, RenderParametersOfEachViewAndScreen) {
  const struct {
    const char* what;
    ZoomView view;
    ZoomFrame frame;
    int displayLines;
    // The steps are in 256ths of a picture pixel and rounded down: 800 x 256 / 480 = 426.7 becomes
    // 426. Rounding up instead could carry the last lines of the screen past the end of the
    // picture.
    ZoomSampling expected;
  } cases[] = {
      {"VGA overview", ZoomView::Overview, {160, 50, 320, 240}, 480, {0, 0, 256, 426, false}},
      {"EGA 350 overview", ZoomView::Overview, {160, 50, 320, 174}, 350, {0, 0, 256, 585, false}},
      {"Hercules overview", ZoomView::Overview, {160, 50, 320, 174}, 348, {0, 0, 256, 588, false}},
      {"CGA overview", ZoomView::Overview, {160, 50, 320, 100}, 200, {0, 0, 256, 1024, false}},
      // Two screen pixels a picture pixel; 240 x 204800 / 480 / 480 = 213.3; 50 / 480 x 800.
      {"VGA zoomed", ZoomView::Zoomed, {160, 50, 320, 240}, 480, {160, 83, 128, 213, false}},
      {"CGA zoomed", ZoomView::Zoomed, {160, 50, 320, 100}, 200, {160, 200, 128, 512, false}},
      // 320 x 256 / 480 = 170.7 along the rows; 240 x 256 x 800 / 480 / 640 = 160 along a row.
      {"VGA turned", ZoomView::Turned, {160, 50, 320, 240}, 480, {160, 83, 170, 160, true}},
      {"Hercules turned", ZoomView::Turned, {4, 3, 636, 345}, 348, {4, 6, 467, 317, true}},
  };
  for (const auto& c : cases) {
    // The parameters are compared one at a time, so a failure names both the case and the value
    // that is off.
    const ZoomSampling s = zoomSampling(c.view, c.frame, c.displayLines);
    EXPECT_EQ(s.x0, c.expected.x0) << c.what;
    EXPECT_EQ(s.y0, c.expected.y0) << c.what;
    EXPECT_EQ(s.sx, c.expected.sx) << c.what;
    EXPECT_EQ(s.sy, c.expected.sy) << c.what;
    EXPECT_EQ(s.turned, c.expected.turned) << c.what;
  }
}

// The picture pixel of screen row r, column c under the sampling rule, worked out with the
// multiplication the renderers avoid. `rows` is the screen's height, `columnStep` 2 on the
// CGA four-colour screen.
std::pair<int, int> sampledPixel(const ZoomSampling& s, int rows, int columnStep, int r, int c) {
  // The product is taken before the division by 256, which keeps the fraction from adding up as an
  // error: with a step of 128, column 3 reads 384 / 256 = 1 pixel to the right of x0.
  if (!s.turned) return {s.x0 + c * columnStep * s.sx / 256, s.y0 + r * s.sy / 256};
  // Rows run backwards, so the bottom row shows the frame's left edge and the picture appears
  // turned a quarter counterclockwise. In the VGA case with x0 160 and a step of 170, row 479
  // reads x 160 and row 0 reads 160 + 479 x 170 / 256 = 478.
  return {s.x0 + (rows - 1 - r) * s.sx / 256, s.y0 + c * columnStep * s.sy / 256};
}

TEST(ZoomViewer, EveryScreenPixelShowsThePicturePixelOfTheSamplingRule) {
  struct Case {
    const char* what;
    AdapterKind adapter;
    DisplayType type;
    DisplayMode mode;
    int rows;
  };
  const Case cases[] = {
      {"VGA", AdapterKind::Vga, DisplayType::Vga, DisplayMode::Monochrome, 480},
      {"EGA 350", AdapterKind::Ega, DisplayType::Ega, DisplayMode::Color, 350},
      {"EGA 200", AdapterKind::Ega, DisplayType::Cga, DisplayMode::Monochrome, 200},
      {"CGA dither", AdapterKind::Cga, DisplayType::Cga, DisplayMode::Monochrome, 200},
      {"CGA threshold", AdapterKind::Cga, DisplayType::Cga, DisplayMode::Chart, 200},
      {"CGA four colours", AdapterKind::Cga, DisplayType::Cga, DisplayMode::BlueGrayScale, 200},
      {"CGA threshold on a Backlit LCD", AdapterKind::Cga, DisplayType::BacklitLcd, DisplayMode::Chart, 200},
      {"Hercules dither", AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Monochrome, 348},
      {"Hercules threshold", AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Chart, 348},
  };
  // Each view is reached as a user reaches it: Enter goes from the overview to the zoomed view and
  // F9 then turns it. Right first moves the frame off its starting place, so a view that ignored
  // the move would sample the wrong columns.
  const std::pair<ZoomView, std::vector<HostKey>> views[] = {
      {ZoomView::Overview, {}},
      {ZoomView::Zoomed, {HostKey::Right, HostKey::Enter}},
      {ZoomView::Turned, {HostKey::Right, HostKey::Enter, HostKey::F9}},
  };
  for (const Case& c : cases) {
    for (const auto& [view, keys] : views) {
      ZoomBench bench(c.adapter, c.type, c.mode);
      fillPattern(bench.image);
      // A shift of 1 separates the raw level from the shown one, so applying the brightness twice,
      // or not at all, changes pixels.
      bench.header.brightnessShift = 1;  // the zoom takes the brightness from the header
      bench.zoom(keys);
      ZoomFrame frame;
      // One press of Right moves the frame by 4. The overview samples the whole picture from 0, so
      // the move makes no difference there although no key was pressed.
      frame.x += 4;
      // The height follows the adapter, not the display: the EGA with 200 lines also gets 174.
      // There 50 + 174 passes the bottom, so the frame has to go through limitZoomFrame before its
      // parameters are worked out.
      frame.h = c.adapter == AdapterKind::Cga ? 100 : c.adapter == AdapterKind::Vga ? 240 : 174;
      const int lines = c.adapter == AdapterKind::Cga ? 200 : c.rows;
      const ZoomSampling s = zoomSampling(view, limitZoomFrame(frame, lines), lines);
      const bool fourColours = c.mode == DisplayMode::BlueGrayScale;
      // A four-colour pixel is two of the 640 columns wide, so column 100 of the 320 samples the
      // place of column 200; hence the column step of 2 below.
      const int columns = fourColours ? 320 : 640;
      int wrong = 0;
      for (int r = 0; r < c.rows; ++r) {
        for (int col = 0; col < columns; ++col) {
          const auto [x, y] = sampledPixel(s, c.rows, fourColours ? 2 : 1, r, col);
          const int level = patternLevel(x, y);
          // The brightened level is held at 15; without the cap, level 15 would become 16 and give
          // a fifth colour, 16 / 4 = 4.
          const int shown = std::min(level + 1, 15);
          int expected = 0;
          int actual = 0;
          if (c.adapter == AdapterKind::Vga || c.adapter == AdapterKind::Ega) {
            expected = level;  // the raw level: the palette carries the brightness
            actual = bench.machine.egaVga().screenPixel(col, r);
          } else if (fourColours) {
            expected = shown / 4;
            actual = bench.cgaColour(col, r);
          } else {
            // The dither thresholds are the even numbers 0 to 14, repeating every 8 columns and
            // every 8 rows: row 0 starts 0, 2, 4 and row 1 starts 10, 12, 14. A shown level of 8
            // passes four of the eight, so half the dots light, and 15 passes them all. Chart mode
            // has the one threshold 12, so only shown levels 13 to 15 light.
            const int threshold = c.mode == DisplayMode::Chart ? 12 : (10 * r + 2 * col) % 16;
            expected = shown > threshold ? 1 : 0;
            // The LCD case expects the opposite bit for the same threshold decision.
            if (c.type == DisplayType::BacklitLcd) expected = 1 - expected;
            actual = c.adapter == AdapterKind::Hercules ? bench.herculesBit(col, r) : bench.cgaBit(col, r);
          }
          // The count goes up for each mismatch, but only the first three are described; a wrong
          // scale would otherwise print a message for a large part of the 307200 VGA pixels. The
          // check after the loops reports the total.
          if (actual != expected && ++wrong <= 3) {
            ADD_FAILURE() << c.what << " view " << int(view) << " row " << r << " column " << col << " shows " << actual
                          << " for picture pixel (" << x << ", " << y << ")";
          }
        }
      }
      EXPECT_EQ(wrong, 0) << c.what << " view " << int(view);
    }
  }
}

TEST(ZoomViewer, VgaOverviewShowsPictureLine797OnTheLastScreenLine) {
  ZoomBench bench(AdapterKind::Vga);
  for (int y = 0; y < files::kImageLines; ++y) {
    for (int x = 0; x < files::kImageWidth; ++x) bench.image.setPixel(x, y, static_cast<std::uint8_t>(y % 16));
  }
  bench.zoom({});
  EXPECT_EQ(bench.machine.egaVga().screenPixel(0, 479), 797 % 16);
  EXPECT_EQ(bench.machine.egaVga().screenPixel(639, 478), (478 * 426 / 256) % 16);
  EXPECT_EQ(bench.machine.egaVga().displayStart(), 0);
}

// The print request carries the frame: "print kind density x topLine w heightInLines".
std::string printedFrame(int x, int top, int w, int lines) {
  // The fixed fields suit the tests that choose Epson120 outside chart mode; a test with another
  // printer or mode has to write its string out, as the one with HpLaser300 does.
  return "print 1 0 " + std::to_string(x) + " " + std::to_string(top) + " " + std::to_string(w) + " " +
         std::to_string(lines) + " '' 0";
}

TEST(ZoomViewer, HeldKeysStopTheFrameAtTheEdgesOfTheScreen) {
  struct Case {
    const char* what;
    AdapterKind adapter;
    DisplayType type;
    std::vector<HostKey> keys;
    std::string printed;
  };
  // The request gives the top and height in picture lines, 800 to a full screen, rounded down. VGA
  // Down held ends at y = 480 - 240 = 240, so the top is 240 x 800 / 480 = 400. On the EGA, 81
  // presses of "-" take h from 174 to 174 - 162 = 12, and 12 x 800 / 350 = 27.4 gives 27, while w
  // goes 320 - 324 = -4 and comes back as 8.
  const Case cases[] = {
      // w stops at 640 and x moves left; h stops at the screen's height.
      {"VGA + held", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::KpPlus, 120),
       printedFrame(0, 0, 640, 800)},
      {"Hercules + held", AdapterKind::Hercules, DisplayType::Monochrome, ZoomBench::held(HostKey::KpPlus, 120),
       printedFrame(0, 0, 640, 800)},
      // 80 presses bring w to 0, kept at 1; the next one below 0, which comes back as 8.
      {"VGA Home 81 times", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Home, 81),
       printedFrame(160, 83, 8, 400)},
      {"VGA Home to 0", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Home, 80),
       printedFrame(160, 83, 1, 400)},
      {"VGA End held", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::End, 100),
       printedFrame(0, 83, 640, 400)},
      {"VGA Right held", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Right, 100),
       printedFrame(320, 83, 320, 400)},
      {"VGA Left held", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Left, 100),
       printedFrame(0, 83, 320, 400)},
      {"VGA Down held (step 3)", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Down, 100),
       printedFrame(160, 400, 320, 400)},
      {"VGA Up held", AdapterKind::Vga, DisplayType::Vga, ZoomBench::held(HostKey::Up, 100),
       printedFrame(160, 0, 320, 400)},
      // Step 1 on CGA: h reaches 0 and stays at the one line it is held at.
      {"CGA PgUp held", AdapterKind::Cga, DisplayType::Cga, ZoomBench::held(HostKey::PgUp, 150),
       printedFrame(160, 200, 320, 4)},
      {"CGA PgDn held", AdapterKind::Cga, DisplayType::Cga, ZoomBench::held(HostKey::PgDn, 250),
       printedFrame(160, 0, 320, 800)},
      // Step 2 on an EGA display: "-" shrinks both; w passes below 0 first.
      {"EGA - held", AdapterKind::Ega, DisplayType::Ega, ZoomBench::held(HostKey::KpMinus, 81),
       printedFrame(160, 114, 8, 27)},
      {"a key without a meaning",
       AdapterKind::Vga,
       DisplayType::Vga,
       {HostKey::Ins, HostKey::F2},
       printedFrame(160, 83, 320, 400)},
  };
  for (const Case& c : cases) {
    ZoomBench bench(c.adapter, c.type);
    bench.configuration.settings.printerKind = config::PrinterKind::Epson120;
    bench.zoom(c.keys);
    // This has to stop the test before back() is called, which is undefined on an empty vector.
    ASSERT_FALSE(bench.services.calls.empty()) << c.what;
    EXPECT_EQ(bench.services.calls.back(), c.printed) << c.what;
  }
  ZoomBench bench(AdapterKind::Vga);
  bench.configuration.settings.printerKind = config::PrinterKind::Epson120;
  // These go to the host directly because zoom() queues its keys without modifiers.
  bench.host.key(HostKey::Right, {.ctrl = true});
  bench.host.key(HostKey::Right, {.ctrl = true});
  bench.host.key(HostKey::Left, {.ctrl = true});
  bench.host.key(HostKey::F2);
  bench.zoom({});
  // With Ctrl the step is 1 and the direction reversed: 160 - 1 - 1 + 1 = 159. Unreversed steps
  // would give 161.
  EXPECT_EQ(bench.services.calls.back(), printedFrame(159, 83, 320, 400));  // Ctrl-Right moves left
}

TEST(ZoomViewer, LimitedFramesFitTheScreenAndSampleOnlyThePicture) {
  const struct {
    const char* what;
    ZoomFrame frame;
    int displayLines;
    ZoomFrame limited;
  } cases[] = {
      {"h above the screen", {160, 50, 320, 500}, 480, {160, 0, 320, 480}},
      {"w 0 at x 640", {640, 10, 0, 20}, 480, {639, 10, 1, 20}},
      {"h 0 at the bottom", {0, 200, 8, 0}, 200, {0, 199, 8, 1}},
      {"w and h below 0", {-8, -8, -4, -1}, 348, {0, 0, 8, 8}},
      {"x + w past 640", {400, 0, 320, 8}, 350, {320, 0, 320, 8}},
  };
  // Size is settled before position: w = 0 at x = 640 first becomes 1, and x then moves back to
  // 640 - 1 = 639. A size below 0 becomes 8, while 0 becomes 1.
  for (const auto& c : cases) {
    const ZoomFrame f = limitZoomFrame(c.frame, c.displayLines);
    EXPECT_EQ(f, c.limited) << c.what;
    // The last screen column and row of every view read inside the picture.
    for (ZoomView view : {ZoomView::Overview, ZoomView::Zoomed, ZoomView::Turned}) {
      const ZoomSampling s = zoomSampling(view, f, c.displayLines);
      for (int columnStep : {1, 2}) {
        // Two opposite corners are enough, since each coordinate depends on the row alone or the
        // column alone. In the upright views this corner has the largest x and the next one the
        // largest y; in the turned view this one has both and the next one the smallest values.
        const auto [x, y] = sampledPixel(s, c.displayLines, columnStep, 0, 640 / columnStep - 1);
        const auto [x2, y2] = sampledPixel(s, c.displayLines, columnStep, c.displayLines - 1, 0);
        EXPECT_LT(std::max(x, x2), files::kImageWidth) << c.what << " view " << int(view);
        EXPECT_LT(std::max(y, y2), files::kImageLines) << c.what << " view " << int(view);
        EXPECT_GE(std::min({x, x2, y, y2}), 0) << c.what;
      }
    }
  }
}

// The bytes of every screen the adapter can show: the planes, or the CGA and Hercules memory.
std::vector<std::uint8_t> videoMemory(platform::Machine& machine, AdapterKind adapter) {
  std::vector<std::uint8_t> bytes;
  if (adapter == AdapterKind::Ega || adapter == AdapterKind::Vga) {
    // All four planes are read in full, not just the part on display, so a stray write outside the
    // visible page also shows up in a comparison.
    for (int plane = 0; plane < 4; ++plane) {
      for (std::uint32_t i = 0; i < platform::kPlaneBytes; ++i) bytes.push_back(machine.egaVga().planeByte(plane, i));
    }
    return bytes;
  }
  const std::uint16_t segment = adapter == AdapterKind::Cga ? 0xB800 : 0xB000;
  // The CGA has 16 KB of screen memory; for the Hercules this takes 32 KB, its first page.
  const std::uint32_t size = adapter == AdapterKind::Cga ? 0x4000 : 0x8000;
  for (std::uint32_t i = 0; i < size; ++i)
    bytes.push_back(machine.memory().read8(segment, static_cast<std::uint16_t>(i)));
  return bytes;
}

TEST(ZoomViewer, TheFrameDrawnTwiceLeavesTheScreenAsItWasOnEveryAdapter) {
  const struct {
    AdapterKind adapter;
    DisplayType type;
    DisplayMode mode;
  } adapters[] = {
      {AdapterKind::Vga, DisplayType::Vga, DisplayMode::Monochrome},
      {AdapterKind::Ega, DisplayType::Ega, DisplayMode::Monochrome},
      {AdapterKind::Ega, DisplayType::Cga, DisplayMode::Monochrome},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Monochrome},
      {AdapterKind::Cga, DisplayType::Cga, DisplayMode::Color},  // the frame in the two-colour layout
      {AdapterKind::Hercules, DisplayType::Monochrome, DisplayMode::Chart},
  };
  for (const auto& a : adapters) {
    ZoomBench bench(a.adapter, a.type, a.mode);
    fillPattern(bench.image);
    bench.zoom({});  // the overview of the pattern is on the screen
    // On the CGA the configured line count can't be used here: the zoom has ended and put it back,
    // to 400 for a CGA display, while the screen memory still holds 200 lines.
    const int lines = a.adapter == AdapterKind::Cga ? 200 : bench.configuration.displayLines;
    const std::vector<std::uint8_t> before = videoMemory(bench.machine, a.adapter);
    // The frames cover the starting place, the whole screen, a 3 x 3 frame in the bottom right
    // corner, one whose columns 3 to 11 cross a byte boundary, and one whose columns 5 to 7 stay
    // within a single byte.
    for (const ZoomFrame raw : {ZoomFrame{}, ZoomFrame{0, 0, 640, lines}, ZoomFrame{637, lines - 3, 3, 3},
                                ZoomFrame{3, 1, 9, 3}, ZoomFrame{5, 7, 3, 3}}) {
      const ZoomFrame f = limitZoomFrame(raw, lines);
      xorZoomFrame(bench.machine, a.adapter, f);
      // Without this check, a frame that drew nothing at all would pass the comparison after the
      // second call.
      EXPECT_NE(videoMemory(bench.machine, a.adapter), before) << int(a.adapter) << " frame at " << f.x;
      xorZoomFrame(bench.machine, a.adapter, f);
      EXPECT_EQ(videoMemory(bench.machine, a.adapter), before) << int(a.adapter) << " frame at " << f.x;
    }
  }
}

TEST(ZoomViewer, TheFrameOutlinesItsRectangleOnEachLayout) {
  {
    ZoomBench bench(AdapterKind::Vga);
    bench.zoom({});
    const ZoomFrame f{8, 10, 16, 5};
    xorZoomFrame(bench.machine, AdapterKind::Vga, f);
    const auto pixel = [&](int x, int y) { return bench.machine.egaVga().screenPixel(x, y); };
    // The picture is black: the outline is white, the corners inverted twice are black.
    EXPECT_EQ(pixel(8, 12), 15);
    EXPECT_EQ(pixel(23, 12), 15);
    EXPECT_EQ(pixel(12, 10), 15);
    EXPECT_EQ(pixel(12, 14), 15);
    EXPECT_EQ(pixel(8, 10), 0);
    EXPECT_EQ(pixel(12, 12), 0);
    EXPECT_EQ(pixel(24, 12), 0);
  }
  ZoomBench bench(AdapterKind::Hercules, DisplayType::Monochrome);
  bench.zoom({});
  xorZoomFrame(bench.machine, AdapterKind::Hercules, {632, 340, 8, 8});
  // Top edge on line 340, bottom on line 347, sides on lines 340..347, all inside byte 84.
  EXPECT_EQ(bench.machine.memory().read8(0xB000, platform::herculesRowOffset(341) + 84u), 0x81);
  EXPECT_EQ(bench.machine.memory().read8(0xB000, platform::herculesRowOffset(347) + 84), 0x7E);
  for (int y = 340; y < 348; ++y) {
    EXPECT_EQ(bench.machine.memory().read8(0xB000, platform::herculesRowOffset(y) + 85), 0) << "margin, line " << y;
  }
}

TEST(ZoomViewer, F9InTheOverviewChangesNothingUntilEnter) {
  ZoomBench bench(AdapterKind::Vga);
  fillPattern(bench.image);
  std::vector<std::vector<std::uint8_t>> screens;
  // The screen is copied during each Alt-F2 call, while the zoom is still running: before F9,
  // after F9, and after Enter.
  bench.services.atScreenExport = [&] { screens.push_back(videoMemory(bench.machine, AdapterKind::Vga)); };
  bench.host.key(HostKey::F2, {.alt = true});
  bench.host.key(HostKey::F9);
  bench.host.key(HostKey::F2, {.alt = true});
  bench.host.key(HostKey::Enter);
  bench.host.key(HostKey::F2, {.alt = true});
  bench.zoom({});
  // The reference is built only now because its constructor redirects the shared recorder pointer;
  // built earlier, it would have received the first bench's export calls.
  ZoomBench reference(AdapterKind::Vga);
  fillPattern(reference.image);
  reference.zoom({HostKey::Enter, HostKey::F9});
  // The indexing below needs all three copies, so a missing one has to end the test here.
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_EQ(screens[2], videoMemory(reference.machine, AdapterKind::Vga));  // turned at once
  EXPECT_NE(screens[2], screens[1]);
}

TEST(ZoomViewer, CgaShows200LinesInsideAndPutsDisplayLinesBack) {
  const struct {
    DisplayType type;
    int after;
  } cases[] = {{DisplayType::Cga, 400}, {DisplayType::BacklitLcd, 200}};
  for (const auto& c : cases) {
    ZoomBench bench(AdapterKind::Cga, c.type);
    bench.configuration.settings.printerKind = config::PrinterKind::Epson120;
    bench.zoom({HostKey::F2});
    // The overlay has to see 200 lines during the call, since the frame's numbers are scaled by
    // them: y 50 x 800 / 200 = 200 and h 100 x 800 / 200 = 400. The configured value returns only
    // once the zoom is left.
    EXPECT_EQ(bench.services.displayLines, std::vector<int>{200});
    EXPECT_EQ(bench.services.calls.back(), printedFrame(160, 200, 320, 400));
    EXPECT_EQ(bench.configuration.displayLines, c.after);
  }
}

TEST(ZoomViewer, EscAndSpaceLeaveAndOnlyEscSetsTheExitKey) {
  const struct {
    std::vector<HostKey> keys;
    std::uint8_t before;
    std::uint8_t after;
  } cases[] = {
      {{HostKey::Esc}, 32, 27},
      {{HostKey::Space}, 32, 32},  // a run through tagged pictures goes on
      {{HostKey::Space}, 27, 27},
      {{HostKey::A, HostKey::Ins, HostKey::Space}, 27, 27},  // keys without a meaning stay inside
  };
  for (const auto& c : cases) {
    ZoomBench bench(AdapterKind::Hercules, DisplayType::Monochrome);
    // The exit key is set beforehand, so the Space cases show that the old value survives, whether
    // it was 32 or 27.
    bench.state.viewerExitKey = c.before;
    for (HostKey k : c.keys) bench.host.key(k);
    // The zoom is called directly because the bench's zoom() would add an Esc, which would stay in
    // the queue after a Space had already ended the run.
    zoomPicture(bench.screen, bench.configuration, bench.state, bench.picture, bench.overlay.get(), true);
    EXPECT_EQ(bench.state.viewerExitKey, c.after);
    // An empty queue shows that the keys without a meaning were read and passed over, and that the
    // last key was the one that left the zoom.
    EXPECT_EQ(bench.host.pending(), 0u);
  }
}

TEST(ZoomViewer, PrintAndExportsHandTheFramedRegionToTheOverlay) {
  ZoomBench bench(AdapterKind::Vga, DisplayType::Vga, DisplayMode::Chart);
  bench.configuration.settings.printerKind = config::PrinterKind::HpLaser300;
  bench.picture.currentFileName = "C:\\WX.FAX";
  // The print fails, yet both exports that follow must still be called: a failed print rings the
  // bell once and leaves the zoom running.
  bench.services.printResult = 1;
  bench.host.key(HostKey::F2);
  bench.host.key(HostKey::F2, {.ctrl = true});
  bench.host.key(HostKey::F2, {.alt = true});
  bench.zoom({});
  EXPECT_EQ(bench.services.calls, (std::vector<std::string>{"print 5 1 160 83 320 400 '' 1", "region C:\\WX.FAX 128 63",
                                                            "vga C:\\WX.FAX 0 63 0"}));
  // Width in 256ths of 640 pixels, height in 256ths of 480 lines: 240 x 426.67 / 480.
  ASSERT_EQ(bench.services.regions.size(), 1u);
  EXPECT_EQ(bench.services.regions[0], (std::array<int, 5>{160, 83, 128, 213, 1}));
  EXPECT_EQ(bench.host.bells, 1);  // the printer was not ready
}

TEST(ZoomViewer, EditsKeepTheFrameOnTheSamePartOfThePicture) {
  ZoomBench bench(AdapterKind::Vga);
  bench.configuration.settings.printerKind = config::PrinterKind::Epson120;
  // This replaces the bench's 799 with a shorter picture, so that a change of the count by the
  // edits can be seen.
  bench.header.lineCount = 499;
  bench.header.topLine = 12;
  // One white pixel tracks the edits: F3 mirrors the columns, 639 - 200 = 439, and F4 the lines
  // over the full height, 799 - 100 = 699.
  bench.image.setPixel(200, 100, 15);
  // Frame at x 200, y 53: F3 puts it at 640 - 520 = 120, F4 at 480 - 293 = 187.
  bench.zoom({HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Right,
              HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Down, HostKey::F3, HostKey::F2,
              HostKey::F4, HostKey::F2});
  // Ten Rights make x 160 + 40 = 200 and one Down makes y 50 + 3 = 53. The mirror changes only x,
  // so the top is still 53 x 800 / 480 = 88; after F4, y = 187 gives 311.
  EXPECT_EQ(bench.services.calls[0], printedFrame(120, 88, 320, 400));
  EXPECT_EQ(bench.services.calls[1], printedFrame(120, 311, 320, 400));
  EXPECT_EQ(bench.image.pixel(439, 699), 15);
  EXPECT_EQ(bench.header.lineCount, 799);
  EXPECT_EQ(bench.header.topLine, 12);  // nothing written into the header
}

}  // namespace
}  // namespace korva::display
