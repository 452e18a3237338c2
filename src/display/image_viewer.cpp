/*
 * Shows one picture full screen in a key loop: each pass limits the top line, carries out the
 * drawing the last key asked for and waits for the next key. Keys go to actOnSharedKey() first and
 * reach the viewer's own switch only if they are not shared. CGA and Hercules hold just the
 * visible page, so scrolling and panning move screen bytes and draw the uncovered strip. EGA and
 * VGA hold the picture in the planes and mostly just move the display start. On leaving, position,
 * mode and brightness go back into the picture's header.
 */
#include "display/image_viewer.h"

#include <algorithm>
#include <vector>

#include "config/configuration.h"
#include "display/palettes.h"
#include "display/renderers.h"
#include "display/video_layer.h"
#include "display/viewer_keys.h"
#include "platform/machine.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::display {

using config::AdapterKind;
using platform::Machine;
namespace key = ui::key;

namespace {

constexpr std::uint16_t kCgaBankUsedBytes = 8000;  // 100 rows of 80 bytes in each of two banks
constexpr std::uint16_t kCgaRowBytes = platform::kCgaLineBytes;
constexpr int kCgaRowsPerBank = 100;
constexpr std::uint16_t kHerculesBankUsedBytes = 7830;  // 87 rows of 90 bytes in each of four banks
constexpr std::uint16_t kHerculesRowBytes = platform::kHerculesLineBytes;
constexpr int kHerculesRowsPerBank = 87;
constexpr int kPageLines = 200;
constexpr int kPanPixels = 8;
constexpr int kFinePanPixels = 2;  // EGA and VGA: one byte of the picture
constexpr int kPictureWidth = files::kImageWidth;
// A picture byte holds two pixels, so 4 bytes are the 8 pixels of one panning step; 316 is where
// the last 4 of a line's 320 bytes begin.
constexpr std::uint16_t kStripBytes = 4;
constexpr std::uint16_t kLastStripByte = 316;

// memmove on video memory: `count` bytes from `from` to `to` in one segment.
void moveScreenBytes(Machine& machine, std::uint16_t segment, std::uint16_t from, std::uint16_t to,
                     std::uint16_t count) {
  // Everything is read before anything is written, so the ranges may overlap in either direction,
  // as they do when a bank moves by one row or one byte.
  std::vector<std::uint8_t> held(count);
  for (std::uint16_t i = 0; i < count; ++i) held[i] = machine.peek(segment, static_cast<std::uint16_t>(from + i));
  for (std::uint16_t i = 0; i < count; ++i) machine.poke(segment, static_cast<std::uint16_t>(to + i), held[i]);
}

void clearScreenBytes(Machine& machine, std::uint16_t segment, std::uint16_t offset, std::uint16_t count) {
  for (std::uint16_t i = 0; i < count; ++i) machine.poke(segment, static_cast<std::uint16_t>(offset + i), 0);
}

// The two CGA banks (even and odd screen lines) and the four Hercules banks, as segment and
// offset of their first byte: the offset of the first screen line each holds.
struct ScreenBank {
  std::uint16_t segment;
  std::uint16_t base;
};
constexpr std::array<ScreenBank, 2> kCgaBanks = {
    {{platform::kCgaSegment, platform::cgaRowOffset(0)}, {platform::kCgaSegment, platform::cgaRowOffset(1)}}};
constexpr std::array<ScreenBank, 4> kHerculesBanks = {
    {{platform::kHerculesPage0Segment, platform::herculesRowOffset(0)},
     {platform::kHerculesPage0Segment, platform::herculesRowOffset(1)},
     {platform::kHerculesPage0Segment, platform::herculesRowOffset(2)},
     {platform::kHerculesPage0Segment, platform::herculesRowOffset(3)}}};

std::uint16_t at(const ScreenBank& bank, int offset) {
  return static_cast<std::uint16_t>(bank.base + offset);
}

// Three flags carry work from act() to the next show(). setMode_ sets the screen mode; redraw_
// repaints the page on CGA and Hercules but only reloads the palette on EGA and VGA; fullRedraw_
// matters to EGA and VGA alone and draws the whole picture into the planes.
class Viewer {
 public:
  Viewer(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state, files::Picture& picture,
         overlay::Overlay* overlay, bool setMode)
      : screen_(screen),
        configuration_(configuration),
        state_(state),
        picture_(picture),
        overlay_(overlay),
        machine_(screen.machine),
        settings_(configuration.settings),
        adapter_(configuration.settings.adapterKind),
        setMode_(setMode) {}

  void run() {
    files::FaxFileHeader& header = picture_.header;
    topLine_ = header.topLine;
    state_.brightnessShift = header.brightnessShift;
    // The planes are about to be drawn from the picture as it stands in memory, so the display
    // starts at column 0.
    panX_ = 0;
    for (;;) {
      limitTopLine();
      show();
      // Cleared between show() and act(), so that a key which needs no repainting leaves it false.
      redraw_ = false;
      const ui::KeyCode k = screen_.textEntry.getKey();
      state_.lastKey = k;
      // Cleared before act(), which may set it again for the next pass.
      setMode_ = false;
      if (!act(k)) break;
    }
    header.reserved12 = 0;
    // The keys that leave do not move topLine_, so this is the value limitTopLine() let through
    // for the last screen.
    header.topLine = static_cast<std::int16_t>(topLine_);
    header.displayMode = static_cast<std::uint8_t>(mode());
    header.brightnessShift = state_.brightnessShift;
  }

 private:
  config::DisplayMode mode() const { return configuration_.working.displayMode; }
  int modeValue() const { return static_cast<int>(mode()); }
  int lineCount() const { return picture_.header.lineCount; }
  int displayLines() const { return configuration_.displayLines; }
  bool planar() const { return adapter_ == AdapterKind::Ega || adapter_ == AdapterKind::Vga; }
  bool backlit() const { return settings_.displayType == config::DisplayType::BacklitLcd; }
  // The lowest top line at which the picture's last line is still on the screen.
  int lastTopLine() const { return std::max(lineCount() - displayLines(), 0); }
  RenderOptions options() const { return {state_.brightnessShift, backlit()}; }
  void beep() { screen_.console.write("\a"); }

  void limitTopLine() {
    // The limit is one more than lastTopLine(): with 800 lines and 350 displayed, PgDn can reach
    // 451 while End goes to 450. The limit of 0 comes last, so a picture shorter than the screen
    // starts at its first line.
    topLine_ = std::min(topLine_, lineCount() - displayLines() + 1);
    topLine_ = std::max(topLine_, 0);
  }

  // Serves CGA and Hercules only; the planar adapters use drawEgaVgaPicture(). firstLine is cast
  // to an unsigned type and must not be negative, so callers limit topLine_ first.
  void draw(std::uint16_t firstByte, int firstLine, std::uint16_t destByte, std::uint16_t destRow, std::uint16_t rows,
            std::uint16_t bytes) {
    const DrawArea area{firstByte, static_cast<std::uint16_t>(firstLine), destByte, destRow, rows, bytes};
    drawPictureArea(machine_, picture_.image, adapter_, mode(), area, options());
  }
  std::uint16_t screenRows() const { return adapter_ == AdapterKind::Hercules ? 348 : 200; }
  void drawScreen() { draw(0, topLine_, 0, 0, screenRows(), static_cast<std::uint16_t>(files::kLineBytes)); }

  void show() {
    switch (adapter_) {
      case AdapterKind::Cga:
        if (setMode_) {
          if (modeValue() <= 1) {
            setCgaTwoColourMode(machine_);
          } else {
            setCgaFourColourMode(machine_);
          }
        }
        if (redraw_) drawScreen();
        break;
      case AdapterKind::Hercules:
        if (setMode_) setHerculesGraphics(machine_);
        if (redraw_) drawScreen();
        break;
      case AdapterKind::Ega:
      case AdapterKind::Vga: {
        const PaletteChoice choice = paletteFor(settings_, mode());
        if (setMode_) setEgaVgaMode(machine_, biosModeOf(choice.screen));
        if (redraw_) loadPicturePalette(machine_, choice, state_.brightnessShift);
        // Done on every pass, because Home, End and the page keys only change topLine_ and leave
        // the move to show().
        moveDisplayStart();
        if (fullRedraw_) {
          drawEgaVgaPicture(machine_, picture_.image, 0, static_cast<std::uint16_t>(lineCount()),
                            static_cast<std::uint16_t>(displayLines()));
          fullRedraw_ = false;
        }
        break;
      }
    }
  }

  void moveDisplayStart() {
    setDisplayStart(machine_, static_cast<std::uint16_t>(panX_), static_cast<std::uint16_t>(topLine_));
  }

  // False when the key leaves the viewer.
  bool act(ui::KeyCode k) {
    // NotShared goes on to the switch below; every other result is dealt with here and stays in
    // the viewer.
    switch (actOnSharedKey(k, screen_, configuration_, state_, picture_, static_cast<std::uint16_t>(topLine_))) {
      case SharedKeyEffect::NotShared: break;
      case SharedKeyEffect::Nothing: return true;
      case SharedKeyEffect::Redraw: redraw_ = true; return true;
      case SharedKeyEffect::ScreenMode:
        redraw_ = true;
        setMode_ = true;
        return true;
      case SharedKeyEffect::PictureEdited:
        // The turn made by panning is already in the picture's own bytes. Drawing it anew with the
        // old panX_ would apply the turn twice.
        panX_ = 0;
        redraw_ = true;
        fullRedraw_ = true;
        return true;
      case SharedKeyEffect::GrayBarShown:
        // Paint back the lines the bar covered.
        drawEgaVgaPicture(machine_, picture_.image, static_cast<std::uint16_t>(topLine_),
                          static_cast<std::uint16_t>(topLine_ + 16), static_cast<std::uint16_t>(displayLines()));
        return true;
    }
    switch (k) {
      case key::kEsc: state_.viewerExitKey = key::kEsc; return false;
      case key::kF2:
        printRegion(screen_, overlay_, configuration_, 0, 0, files::kImageWidth, files::kImageLines);
        break;
      case key::kF9:
      case key::kF10: beep(); break;
      case key::kHome:
        topLine_ = 0;
        redraw_ = true;
        break;
      case key::kUp: scroll(-1); break;
      case key::kPgUp:
        topLine_ = std::max(topLine_ - kPageLines, 0);
        redraw_ = true;
        break;
      case key::kLeft: pan(true, false); break;
      case key::kRight: pan(false, false); break;
      case key::kEnd:
        topLine_ = lastTopLine();
        redraw_ = true;
        break;
      case key::kDown: scroll(+1); break;
      case key::kPgDn:
        topLine_ += kPageLines;
        redraw_ = true;
        break;  // limited at the next pass
      case key::kCtrlF2: exportPictureRegion(screen_, overlay_, configuration_, picture_, 0, 0, 256, 256, 0); break;
      case key::kAltF2:
        exportShownScreen(screen_, overlay_, configuration_, state_, picture_, static_cast<std::uint16_t>(topLine_));
        break;
      case key::kCtrlLeft: pan(true, true); break;
      case key::kCtrlRight: pan(false, true); break;
      // Any other key leaves and is passed on as a space; state_.lastKey still holds the key
      // itself.
      default: state_.viewerExitKey = key::kSpace; return false;
    }
    return true;
  }

  // Up (-1) or Down (+1) by one step; on CGA and Hercules the screen moves and only the
  // uncovered strip is drawn.
  void scroll(int direction) {
    if (planar()) {
      // The lines above and below are already in the planes, so a step is one line and needs no
      // drawing.
      topLine_ += direction;
      if (topLine_ > lastTopLine()) {
        beep();
        topLine_ = lastTopLine();
      } else if (topLine_ < 0) {
        beep();
        topLine_ = 0;
      }
      moveDisplayStart();
      return;
    }
    const bool cga = adapter_ == AdapterKind::Cga;
    // The screen moves by one row in each bank: two rows on CGA, four on Hercules. In the picture
    // that is 4 lines, or 2 on a CGA with a backlit LCD.
    const int step = cga ? (backlit() ? 2 : 4) : 4;
    const auto rows = static_cast<std::uint16_t>(cga ? 2 : 4);
    topLine_ += direction * step;
    bool moveScreen = true;
    if (direction < 0 && topLine_ < 0) {
      beep();
      topLine_ = 0;
      moveScreen = false;
    } else if (direction > 0 && topLine_ > lineCount() - displayLines()) {
      beep();
      topLine_ = lastTopLine();
      moveScreen = false;
    }
    if (moveScreen) moveScreenRows(direction);
    const auto allBytes = static_cast<std::uint16_t>(files::kLineBytes);
    if (direction < 0) {
      draw(0, topLine_, 0, 0, rows, allBytes);
    } else if (cga) {
      draw(0, topLine_ + displayLines() - step, 0, 198, rows, allBytes);
    } else {
      // The last four of the 348 rows, 344 to 347, one in each bank.
      draw(0, topLine_ + 344, 0, 344, rows, allBytes);
    }
  }

  // One row of every screen bank: down (direction -1, the picture goes down) or up.
  void moveScreenRows(int direction) {
    const bool cga = adapter_ == AdapterKind::Cga;
    const std::uint16_t row = cga ? kCgaRowBytes : kHerculesRowBytes;
    const std::uint16_t bankBytes = cga ? kCgaBankUsedBytes : kHerculesBankUsedBytes;
    // 8,000 - 80 = 7,920 bytes on CGA and 7,830 - 90 = 7,740 on Hercules; a longer move would run
    // past the used part of the bank.
    const auto keep = static_cast<std::uint16_t>(bankBytes - row);
    const std::span<const ScreenBank> banks = cga ? std::span<const ScreenBank>(kCgaBanks) : kHerculesBanks;
    for (const ScreenBank& bank : banks) {
      if (direction < 0) {
        moveScreenBytes(machine_, bank.segment, at(bank, 0), at(bank, row), keep);
        clearScreenBytes(machine_, bank.segment, at(bank, 0), row);
      } else {
        moveScreenBytes(machine_, bank.segment, at(bank, row), at(bank, 0), keep);
        clearScreenBytes(machine_, bank.segment, at(bank, keep), row);
      }
    }
  }

  // The picture in memory turns with the screen, so what is printed and saved is what is seen.
  void pan(bool left, bool fine) {
    if (planar()) {
      if (fine) {
        // One byte is two pixels, too fine for the coarse move of the display start below. The
        // planes are drawn again from the turned picture, so panX_ has to return to 0.
        rotateLines(picture_.image, kFinePanPixels / 2, left);
        panX_ = 0;
        fullRedraw_ = true;
        return;
      }
      rotateLines(picture_.image, kPanPixels / 2, left);
      // The planes keep their old contents, and panX_ makes up for the turn just made in memory.
      // It wraps at the picture width: a step left from 632 gives 0, a step right from 0 gives
      // 632.
      panX_ += left ? kPanPixels : -kPanPixels;
      while (panX_ > kPictureWidth - 1) panX_ -= kPictureWidth;
      while (panX_ < 0) panX_ += kPictureWidth;
      moveDisplayStart();
      return;
    }
    // CGA and Hercules: fine panning is as coarse as a screen byte, eight pixels.
    rotateLines(picture_.image, kPanPixels / 2, left);
    shiftScreen(left);
    const bool cga = adapter_ == AdapterKind::Cga;
    const std::uint16_t rows = cga ? 200 : 348;
    const std::uint16_t column = left ? kLastStripByte : 0;
    // Only the 8 pixels that came round from the other side are missing after shiftScreen(): the
    // right edge when panning left, the left edge when panning right.
    draw(column, topLine_, column, 0, rows, kStripBytes);
  }

  // The screen one byte sideways; the byte the picture leaves on the far side is cleared.
  void shiftScreen(bool left) {
    const bool cga = adapter_ == AdapterKind::Cga;
    const std::uint16_t bankBytes = cga ? kCgaBankUsedBytes : kHerculesBankUsedBytes;
    const std::uint16_t row = cga ? kCgaRowBytes : kHerculesRowBytes;
    const int rows = cga ? kCgaRowsPerBank : kHerculesRowsPerBank;
    // CGA lines have no margin; Hercules lines carry the picture in bytes 5..84 of 90.
    const int clearedLeft = cga ? kCgaRowBytes - 1 : kHerculesMarginBytes - 1;
    // Panning right moves the last Hercules picture byte from 84 to 85, so byte 85 is cleared.
    const int clearedRight = cga ? 0 : kHerculesMarginBytes + 80;
    const std::span<const ScreenBank> banks = cga ? std::span<const ScreenBank>(kCgaBanks) : kHerculesBanks;
    // One byte less than the bank, since source and target are one byte apart and neither may pass
    // its end.
    const auto count = static_cast<std::uint16_t>(bankBytes - 1);
    for (const ScreenBank& bank : banks) {
      if (left) {
        moveScreenBytes(machine_, bank.segment, at(bank, 1), at(bank, 0), count);
      } else {
        moveScreenBytes(machine_, bank.segment, at(bank, 0), at(bank, 1), count);
      }
      const int cleared = left ? clearedLeft : clearedRight;
      for (int k = 0; k < rows; ++k) machine_.poke(bank.segment, at(bank, row * k + cleared), 0);
    }
  }

  ui::Screen& screen_;
  config::Configuration& configuration_;
  ui::ProgramState& state_;
  files::Picture& picture_;
  overlay::Overlay* overlay_;
  Machine& machine_;
  const config::Settings& settings_;
  AdapterKind adapter_;
  int topLine_ = 0;
  int panX_ = 0;  // EGA and VGA: pixels, a multiple of 8 in 0..632
  // Both start true, so the first pass draws the picture even when the caller asks for no mode
  // change.
  bool redraw_ = true;
  bool fullRedraw_ = true;
  bool setMode_;
};

}  // namespace

void viewPicture(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                 files::Picture& picture, overlay::Overlay* overlay, bool setMode) {
  Viewer(screen, configuration, state, picture, overlay, setMode).run();
}

}  // namespace korva::display
