// Frame loops over real picture files: the two questions, the frames each adapter records
// and from which line, playback with each frame's colours, the keys that end it, and the
// scratch file, gone after every loop, a full disk included.
#include "display/frame_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "display/palettes.h"
#include "display/picture_file_fixture.h"
#include "files/fax_file.h"
#include "files/fax_file_list.h"
#include "support/program_rig.h"
#include "support/scripted_host.h"

namespace korva::display {
namespace {

namespace fs = std::filesystem;
using config::AdapterKind;
using config::DisplayType;
using platform::HostKey;

// Runs the frame loop on one adapter and keeps a copy of what goes into the scratch file. Each
// instance has its own folder, disk and machine, so the case loops build a new one for each case.
class FrameLoopBench : public test::ProgramRig {
 public:
  explicit FrameLoopBench(AdapterKind adapter, DisplayType type = DisplayType::Vga) {
    configuration.settings.adapterKind = adapter;
    configuration.settings.displayType = type;
    configuration.deriveFromSettings();
    // The scratch file is gone when the loop returns, so its contents can be had only by watching
    // the writes.
    disk.watchWrites([this](const std::string& path, std::uint64_t offset, std::span<const std::uint8_t> stored) {
      if (path.find("XZYGZG") == std::string::npos) return;
      // Each write must start where the last one ended; with a gap or an overwrite the collected
      // bytes would no longer match the file. The second VGA frame, for example, starts at
      // 153,600.
      EXPECT_EQ(offset, scratchBytes.size());
      scratchBytes.insert(scratchBytes.end(), stored.begin(), stored.end());
    });
  }

  fs::path host(const std::string& name) const { return scratch.path() / name; }
  // Pictures WX01.. numbered from seed 0; all tagged.
  void pictures(int count, const std::function<void(int, files::FaxFileHeader&)>& adjust = {}) {
    // The name has a single digit, so count must not go past 9 if the WX01 pattern is to hold.
    for (int i = 0; i < count; ++i) {
      writePictureFile(host("WX0" + std::to_string(i + 1) + ".FAX"), i, [&](files::FaxFileHeader& h) {
        if (adjust) adjust(i, h);
      });
    }
    // Scan first: tagAll marks the entries already in the list.
    list.scan(dos, "", false);
    list.tagAll(true);
  }
  void run(bool zoomViews = false) {
    // The last argument is called when the loop wants the caller's screen drawn again. The count
    // tells how often, and atRedraw lets a test act at a chosen one.
    runFrameLoop(screen, configuration, state, picture, pictureFiles, nullptr, dos, list, zoomViews, [this] {
      ++redraws;
      if (atRedraw) atRedraw(redraws);
    });
  }
  // Takes the segment from the current video mode, because Hercules text is at B000h and not at
  // B800h.
  std::string row(int r) const {
    std::string text;
    for (int c = 0; c < 80; ++c) {
      text += static_cast<char>(
          machine.memory().read8(machine.video().textSegment(), static_cast<std::uint16_t>(((r - 1) * 80 + c) * 2)));
    }
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  std::vector<std::string> folder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Plane p's byte of picture line `line` as the planar renderer stores it (whole bytes).
  static std::uint8_t planeByteOf(int seed, int line, int p) { return (levelOfLine(seed, line) >> p & 1) ? 0xFF : 0; }

  test::ScriptedHost host_{machine};
  files::FaxFileList list;
  files::PictureFiles pictureFiles{screen, dos, configuration, state, autoStart};
  std::vector<std::uint8_t> scratchBytes;
  int redraws = 0;
  std::function<void(int)> atRedraw;
};

TEST(FrameLoop, TheDriveBoxAnnouncesTheSpaceEveryTaggedPictureNeeds) {
  struct Case {
    AdapterKind adapter;
    int tagged;
    std::string announced;
  };
  // The announced size is a fixed amount per picture, 16K, 32K, 112K or 150K by adapter, times the
  // number tagged. The last case gives 250 * 150 = 37500, more than a signed 16-bit number can
  // hold.
  const std::vector<Case> cases = {
      {AdapterKind::Cga, 3, "48K bytes required."},      {AdapterKind::Hercules, 3, "96K bytes required."},
      {AdapterKind::Ega, 3, "336K bytes required."},     {AdapterKind::Vga, 3, "450K bytes required."},
      {AdapterKind::Vga, 250, "37500K bytes required."},
  };
  for (const Case& c : cases) {
    FrameLoopBench bench(c.adapter);
    // Empty files are enough, since the number of tags decides the size before any picture is
    // opened.
    for (int i = 0; i < c.tagged; ++i) test::writeFileBytes(bench.host("P" + std::to_string(i) + ".FAX"), {});
    bench.list.scan(bench.dos, "", false);
    bench.list.tagAll(true);
    std::string box;
    bench.host_.look([&] { box = bench.row(11) + "|" + bench.row(12); });
    bench.host_.key(HostKey::Esc);
    bench.run();
    // The box starts after 21 blanks and is 32 characters wide inside, so the announced size is
    // padded to that width.
    EXPECT_EQ(box, std::string(21, ' ') + "\xB3 Fax Show Scratch Drive (A..Z)?  \xB3|" + std::string(21, ' ') +
                       "\xB3 " + c.announced + std::string(32 - c.announced.size(), ' ') + "\xB3");
    EXPECT_EQ(bench.redraws, 1);
    EXPECT_EQ(bench.host_.bells, 1);  // Esc too answers with the bell
    EXPECT_TRUE(bench.scratchBytes.empty());
  }
}

TEST(FrameLoop, EscAtEitherQuestionOrAnUnknownDriveEndsWithoutAScratchFile) {
  struct Case {
    std::vector<HostKey> keys;
    int redraws;
  };
  // A digit is no drive and A is no answer to the second question; both leave the question open
  // for the Esc that follows. Each box is taken away by one redraw, hence 1 when the first
  // question ends the loop and 2 when the second is reached.
  const std::vector<Case> cases = {
      {{HostKey::Digit1, HostKey::Esc}, 1},
      {{HostKey::C, HostKey::A, HostKey::Esc}, 2},
      {{HostKey::Q, HostKey::N}, 2},  // no drive Q: nothing to record on
  };
  for (const Case& c : cases) {
    FrameLoopBench bench(AdapterKind::Vga);
    bench.pictures(2);
    for (HostKey k : c.keys) bench.host_.key(k);
    bench.run();
    EXPECT_EQ(bench.redraws, c.redraws);
    EXPECT_TRUE(bench.scratchBytes.empty());
    EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
    EXPECT_EQ(bench.host_.pending(), 0u);
  }
}

TEST(FrameLoop, NothingTaggedIsToldAndAsksNothing) {
  FrameLoopBench bench(AdapterKind::Vga);
  bench.pictures(1);
  bench.list.tagAll(false);
  std::string message;
  bench.host_.look([&] { message = bench.row(24); });
  bench.host_.key(HostKey::Space);
  bench.run();
  EXPECT_EQ(message, "         No files tagged. Press any key to continue.");
  // The loop clears its message itself, which is why no redraw is needed.
  EXPECT_EQ(bench.row(24), "");
  EXPECT_EQ(bench.redraws, 0);
}

// Each adapter's frame: its size, and on playback video memory holding the frame, not the
// screen last drawn.
TEST(FrameLoop, EachAdapterRecordsItsFramesAndPlaysThemBack) {
  for (AdapterKind adapter : {AdapterKind::Cga, AdapterKind::Hercules, AdapterKind::Ega, AdapterKind::Vga}) {
    FrameLoopBench bench(adapter, adapter == AdapterKind::Ega ? DisplayType::Ega : DisplayType::Vga);
    bench.pictures(2);
    // Frame size is fixed by the adapter: two banks of 8,000 bytes on CGA, four of 7,830 on
    // Hercules, and four planes on EGA and VGA.
    const std::size_t frame = frameBytes(adapter);
    std::vector<std::uint8_t> shown;
    // Reads video memory in the order in which a frame is stored, bank after bank or plane after
    // plane, leaving out the unused bytes at the end of each bank. Only then can it be compared
    // with the scratch bytes directly.
    const auto videoMemory = [&] {
      std::vector<std::uint8_t> bytes;
      if (adapter == AdapterKind::Cga) {
        for (std::uint16_t seg : {std::uint16_t{0xB800}, std::uint16_t{0xBA00}})
          for (std::uint16_t i = 0; i < 8000; ++i) bytes.push_back(bench.machine.memory().read8(seg, i));
      } else if (adapter == AdapterKind::Hercules) {
        for (std::uint16_t seg :
             {std::uint16_t{0xB000}, std::uint16_t{0xB200}, std::uint16_t{0xB400}, std::uint16_t{0xB600}})
          for (std::uint16_t i = 0; i < 7830; ++i) bytes.push_back(bench.machine.memory().read8(seg, i));
      } else {
        const auto plane = static_cast<std::uint32_t>(frame / 4);
        for (int p = 0; p < 4; ++p)
          for (std::uint32_t i = 0; i < plane; ++i) bytes.push_back(bench.machine.egaVga().planeByte(p, i));
      }
      return bytes;
    };
    // C is the scratch drive, and Y makes playback wait for a key after each frame, which gives
    // look() its moment.
    for (HostKey k : {HostKey::C, HostKey::Y}) bench.host_.key(k);
    bench.host_.look([&] { shown = videoMemory(); });  // the first frame, after the second was drawn
    bench.host_.key(HostKey::Esc);
    bench.run();
    // Stops here on a wrong size, because the slices below would run past the end.
    ASSERT_EQ(bench.scratchBytes.size(), 2 * frame) << static_cast<int>(adapter);
    const std::vector<std::uint8_t> first(bench.scratchBytes.begin(),
                                          bench.scratchBytes.begin() + static_cast<long>(frame));
    const std::vector<std::uint8_t> second(bench.scratchBytes.begin() + static_cast<long>(frame),
                                           bench.scratchBytes.end());
    // Were the two frames alike, the next check could not tell a replayed first frame from the
    // second one left on the screen.
    EXPECT_NE(first, second) << static_cast<int>(adapter);
    EXPECT_EQ(shown, first) << static_cast<int>(adapter);
    EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
    EXPECT_EQ(bench.machine.memory().read8(0x40, 0x49), adapter == AdapterKind::Hercules ? 7 : 3);
  }
}

TEST(FrameLoop, VgaPagesComeFromTheirTopLinesAndPlayWithTheirOwnColours) {
  FrameLoopBench bench(AdapterKind::Vga);
  // WX01 left far down: recorded from the last full page (line 320 of 800 on 480 lines).
  // WX02 in Chart mode, WX03 two steps brighter.
  bench.pictures(3, [](int i, files::FaxFileHeader& h) {
    if (i == 0) h.topLine = 700;
    if (i == 1) h.displayMode = 1;
    if (i == 2) {
      h.topLine = 40;
      h.brightnessShift = 2;
    }
  });
  struct Shown {
    std::uint8_t plane0Line0;
    platform::DacColour level5;
    platform::DacColour level0;
  };
  std::vector<Shown> shown;
  const auto look = [&] {
    const auto& vga = bench.machine.egaVga();
    shown.push_back({vga.planeByte(0, 0), vga.dacRegister(5), vga.dacRegister(0)});
  };
  for (HostKey k : {HostKey::C, HostKey::Y}) bench.host_.key(k);
  // Four Spaces over three frames wrap round: the views are WX01, WX02, WX03, WX01 and, before
  // Esc, WX02.
  for (int frame = 0; frame < 4; ++frame) {
    bench.host_.look(look);
    bench.host_.key(HostKey::Space);
  }
  bench.host_.look(look);
  bench.host_.key(HostKey::Esc);
  bench.run();

  // Three frames of 4 * 38,400 = 153,600 bytes; a plane is 480 lines of 80 bytes.
  ASSERT_EQ(bench.scratchBytes.size(), 460'800u);
  constexpr std::size_t kPlane = 38'400;
  for (int p = 0; p < 4; ++p) {
    const std::size_t at = p * kPlane;
    EXPECT_EQ(bench.scratchBytes[at], FrameLoopBench::planeByteOf(0, 320, p)) << p;
    EXPECT_EQ(bench.scratchBytes[at + kPlane - 1], FrameLoopBench::planeByteOf(0, 799, p)) << p;
    EXPECT_EQ(bench.scratchBytes[4 * kPlane + at], FrameLoopBench::planeByteOf(1, 0, p)) << p;
    EXPECT_EQ(bench.scratchBytes[8 * kPlane + at + 80 * 10], FrameLoopBench::planeByteOf(2, 50, p)) << p;
  }
  ASSERT_EQ(shown.size(), 5u);  // the three frames, then the first and second again
  const auto mono = [](int level) { return kVgaMono[static_cast<std::size_t>(level)]; };
  EXPECT_EQ(shown[0].plane0Line0, FrameLoopBench::planeByteOf(0, 320, 0));
  EXPECT_EQ(shown[0].level5.red, mono(5));
  EXPECT_EQ(shown[1].plane0Line0, FrameLoopBench::planeByteOf(1, 0, 0));
  EXPECT_EQ(shown[1].level5.red, 0);  // Chart: level 5 is black
  // Two steps brighter means that level 0 takes the gray of level 2.
  EXPECT_EQ(shown[2].level0.red, mono(2));
  EXPECT_EQ(shown[3].plane0Line0, shown[0].plane0Line0);
  // Level 5 has its gray again after the Chart frame made it black, so the colours are set for
  // each frame shown and not once for the whole playback.
  EXPECT_EQ(shown[3].level5.red, mono(5));
  EXPECT_EQ(shown[4].level5.red, 0);
  EXPECT_EQ(bench.configuration.working.displayMode, config::DisplayMode::Chart);  // the last frame shown
  // WX02 has no brightness of its own, so the 2 steps of WX03 must not remain after it.
  EXPECT_EQ(bench.state.brightnessShift, 0);
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX", "WX03.FAX"}));
}

TEST(FrameLoop, CgaPlaybackSetsTheScreenModeOfEachFrame) {
  FrameLoopBench bench(AdapterKind::Cga);
  // Monochrome, Color (palette 0), Chart (two colours again).
  static constexpr std::array<std::uint8_t, 3> kModes = {0, 2, 1};
  bench.pictures(3, [](int i, files::FaxFileHeader& h) { h.displayMode = kModes[static_cast<std::size_t>(i)]; });
  std::vector<int> modes;
  for (HostKey k : {HostKey::C, HostKey::Y}) bench.host_.key(k);
  // Three Spaces lead to a fourth view, which is the first picture again, and Esc ends there.
  for (int frame = 0; frame < 4; ++frame) {
    bench.host_.look([&] { modes.push_back(bench.machine.memory().read8(0x40, 0x49)); });
    bench.host_.key(frame < 3 ? HostKey::Space : HostKey::Esc);
  }
  bench.run();
  // Monochrome and Chart use the two-colour mode 6, Color the four-colour mode 5. The fourth value
  // shows the mode being set back when playback wraps round.
  EXPECT_EQ(modes, (std::vector<int>{6, 5, 6, 6}));
  EXPECT_EQ(bench.scratchBytes.size(), 3 * 16'000u);
}

TEST(FrameLoop, The200LineEgaPageFromFarDownStaysInsideThePlane) {
  FrameLoopBench bench(AdapterKind::Ega, DisplayType::Cga);
  // Makes sure that this adapter and display really give 200 lines; on 350 lines the limits worked
  // out below would not hold.
  ASSERT_EQ(bench.configuration.displayLines, 200);
  bench.pictures(1, [](int, files::FaxFileHeader& h) { h.topLine = 650; });  // limited to 600
  for (HostKey k : {HostKey::C, HostKey::N, HostKey::Space}) bench.host_.key(k);
  bench.run();
  // The frame keeps the size of a 350-line page, 4 * 28,000 bytes, although 200 lines fill just
  // 16,000 bytes of each plane.
  ASSERT_EQ(bench.scratchBytes.size(), 112'000u);
  constexpr std::size_t kPlane = 28'000;
  constexpr std::size_t kInside = 65'536 - 80 * 600;  // 17,536 bytes of lines 600..799
  for (int p = 0; p < 4; ++p) {
    const auto plane = std::span(bench.scratchBytes).subspan(p * kPlane, kPlane);
    EXPECT_EQ(plane[0], FrameLoopBench::planeByteOf(0, 600, p)) << p;
    EXPECT_EQ(plane[80 * 199], FrameLoopBench::planeByteOf(0, 799, p)) << p;
    EXPECT_TRUE(std::all_of(plane.begin() + kInside, plane.end(), [](std::uint8_t b) { return b == 0; })) << p;
  }
}

TEST(FrameLoop, WithoutWaitingTheFramesCycleUntilAKeyWhichTheLoopTakes) {
  FrameLoopBench bench(AdapterKind::Vga);
  bench.pictures(2);
  // Taken before the recording, so the time measured below includes it and can serve only as a
  // lower bound.
  const std::uint64_t start = bench.machine.clock().now();
  for (HostKey k : {HostKey::C, HostKey::N}) bench.host_.key(k);
  // The key comes only when the program waits for one, here after the loop: it tests, shows
  // the next frame, tests again, and the scripted key arrives at the first test after time moved.
  bench.host_.key(HostKey::X);
  bench.run();
  // The ending key must not stay in the buffer, where the caller would take it for a command.
  EXPECT_TRUE(bench.machine.keyboard().empty());
  EXPECT_EQ(bench.host_.pending(), 0u);
  EXPECT_GE(bench.machine.clock().now() - start, 100u * 2386364 / 1000);  // at least one frame shown for 100 ms
  EXPECT_EQ(bench.scratchBytes.size(), 2 * 153'600u);
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
}

TEST(FrameLoop, AKeyDuringRecordingEndsItAndThenThePlayback) {
  FrameLoopBench bench(AdapterKind::Vga);
  bench.pictures(3);
  bench.atRedraw = [&](int redraw) {
    // The first two redraws remove the two question boxes and recording follows the second, so
    // this key is already waiting when the first picture is done.
    if (redraw == 2) bench.machine.keyboard().pushKeystroke({'x', 0x2D});  // while the pictures are drawn
  };
  for (HostKey k : {HostKey::C, HostKey::N}) bench.host_.key(k);
  bench.run();
  // One key ends both parts: it stays in the buffer when recording stops, and playback then finds
  // it and takes it.
  EXPECT_EQ(bench.scratchBytes.size(), 153'600u);  // the first picture only
  EXPECT_EQ(bench.picture.currentFileName, "WX01.FAX");
  EXPECT_TRUE(bench.machine.keyboard().empty());  // taken by the loop
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX", "WX03.FAX"}));
}

TEST(FrameLoop, AFullDiskStopsTheRecordingTellsSoAndLeavesNoScratchFile) {
  FrameLoopBench bench(AdapterKind::Vga);
  bench.pictures(3);
  // The first frame takes 153,600 bytes and leaves 46,400, so it is the second write that fails.
  bench.disk.setFreeBytes(200'000);  // room for one frame and a part
  std::string message;
  for (HostKey k : {HostKey::C, HostKey::N}) bench.host_.key(k);
  // The message is on the text screen and waits for a key, so the program has already left
  // graphics when this reads row 24.
  bench.host_.look([&] { message = bench.row(24); });
  bench.host_.key(HostKey::Space);
  bench.run();
  EXPECT_EQ(message, "         Insufficient space on working drive. Press any key to continue");
  EXPECT_EQ(bench.row(24), "");
  // Two redraws for the question boxes and a third after the recording, whose pictures have taken
  // the place of the caller's screen.
  EXPECT_EQ(bench.redraws, 3);
  // A picture is loaded and drawn before its frame is written, so the one that no longer fits is
  // still the current picture.
  EXPECT_EQ(bench.picture.currentFileName, "WX02.FAX");  // the third was never loaded
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX", "WX03.FAX"}));
  EXPECT_EQ(bench.machine.memory().read8(0x40, 0x49), 3);
}

TEST(FrameLoop, ZoomViewsAreRecordedAsTheUserLeavesEachZoom) {
  FrameLoopBench bench(AdapterKind::Vga);
  bench.pictures(2);
  // Each zoom: Enter zooms the frame, Space leaves; then the loop waits for keys.
  for (HostKey k :
       {HostKey::C, HostKey::Y, HostKey::Enter, HostKey::Space, HostKey::Space, HostKey::Space, HostKey::Esc})
    bench.host_.key(k);
  bench.run(true);
  // With no key left over, each picture took exactly the keys meant for it and playback ended on
  // Esc.
  EXPECT_EQ(bench.host_.pending(), 0u);
  ASSERT_EQ(bench.scratchBytes.size(), 2 * 153'600u);
  // The first was zoomed, the second shows the whole picture: they differ.
  EXPECT_FALSE(std::equal(bench.scratchBytes.begin(), bench.scratchBytes.begin() + 153'600,
                          bench.scratchBytes.begin() + 153'600));
  EXPECT_EQ(bench.folder(), (std::vector<std::string>{"WX01.FAX", "WX02.FAX"}));
}

}  // namespace
}  // namespace korva::display
