#include "display/zoom_viewer.h"

#include <algorithm>
#include <cmath>

#include "config/configuration.h"
#include "display/palettes.h"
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

constexpr int kWidth = files::kImageWidth;
constexpr int kLines = files::kImageLines;
constexpr int kWidthStep = 4;  // the frame keys move and size the frame by 4 pixels across
constexpr int kSmallestAfterUnderflow = 8;
constexpr int kCgaZoomLines = 200;
constexpr std::uint8_t kPlus = '+';
constexpr std::uint8_t kMinus = '-';

int truncated(double value) {
  return static_cast<int>(std::trunc(value));
}

// One line of a one-bit screen (CGA or Hercules) inverted from pixel `first` to `last`.
struct OneBitScreen {
  std::uint16_t segment;
  std::uint16_t (*rowOffset)(int);
  int marginBytes;
  int linesPerGroup;  // the lines of one row of every bank: 2 on CGA, 4 on Hercules
};
constexpr OneBitScreen kCgaScreen{platform::kCgaSegment, platform::cgaRowOffset, 0, 2};
constexpr OneBitScreen kHerculesScreen{platform::kHerculesPage0Segment, platform::herculesRowOffset,
                                       kHerculesMarginBytes, 4};

void invertSpan(Machine& machine, const OneBitScreen& screen, int line, int first, int last) {
  const int base = screen.rowOffset(line) + screen.marginBytes;
  for (int b = first >> 3; b <= last >> 3; ++b) {
    unsigned mask = 0xFF;
    if (b == first >> 3) mask &= 0xFFu >> (first & 7);
    if (b == last >> 3) mask &= 0xFFu << (7 - (last & 7));
    const auto offset = static_cast<std::uint16_t>(base + b);
    machine.poke(screen.segment, offset, static_cast<std::uint8_t>(machine.peek(screen.segment, offset) ^ mask));
  }
}

// Top and bottom edges on the first and last line of their row groups, the sides on every
// line of h div group groups from the top: the frame moves in steps of whole groups.
void xorOneBitFrame(Machine& machine, const OneBitScreen& screen, const ZoomFrame& f) {
  const int g = screen.linesPerGroup;
  const int right = f.x + f.w - 1;
  invertSpan(machine, screen, (f.y / g) * g, f.x, right);
  invertSpan(machine, screen, ((f.y + f.h - 1) / g) * g + g - 1, f.x, right);
  const int firstLine = (f.y / g) * g;
  for (int line = firstLine; line < firstLine + (f.h / g) * g; ++line) {
    invertSpan(machine, screen, line, f.x, f.x);
    invertSpan(machine, screen, line, right, right);
  }
}

void xorPlanarFrame(Machine& machine, const ZoomFrame& f) {
  const int right = f.x + f.w - 1;
  const int bottom = f.y + f.h - 1;
  for (int y = f.y; y <= bottom; ++y) {
    xorEgaVgaPixel(machine, f.x, y);
    xorEgaVgaPixel(machine, right, y);
  }
  for (int x = f.x; x <= right; ++x) {
    xorEgaVgaPixel(machine, x, f.y);
    xorEgaVgaPixel(machine, x, bottom);
  }
}

// Leaves displayLines as it found it however the viewer is left, a closed window included.
class DisplayLinesKept {
 public:
  explicit DisplayLinesKept(std::uint16_t& displayLines) : displayLines_(displayLines), saved_(displayLines) {}
  ~DisplayLinesKept() { displayLines_ = saved_; }
  DisplayLinesKept(const DisplayLinesKept&) = delete;
  DisplayLinesKept& operator=(const DisplayLinesKept&) = delete;

 private:
  std::uint16_t& displayLines_;
  std::uint16_t saved_;
};

class Zoom {
 public:
  Zoom(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state, files::Picture& picture,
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
    const DisplayLinesKept kept(configuration_.displayLines);
    if (adapter_ == AdapterKind::Cga) configuration_.displayLines = kCgaZoomLines;
    state_.brightnessShift = picture_.header.brightnessShift;
    frame_.h = startHeight();
    for (;;) {
      // Limited before the parameters are derived, so that a frame key in the zoomed view
      // never samples beyond the picture.
      frame_ = limitZoomFrame(frame_, displayLines());
      show(zoomSampling(view(), frame_, displayLines()));
      setMode_ = false;
      redraw_ = false;
      ui::KeyCode k = 0;
      if (zoomOn_) {
        k = screen_.textEntry.getKey();
      } else {
        xorZoomFrame(machine_, adapter_, frame_);
        k = screen_.textEntry.getKey();
        xorZoomFrame(machine_, adapter_, frame_);
      }
      state_.lastKey = k;
      if (!act(k)) break;
    }
  }

 private:
  int displayLines() const { return configuration_.displayLines; }
  config::DisplayMode mode() const { return configuration_.working.displayMode; }
  ZoomView view() const {
    if (!zoomOn_) return ZoomView::Overview;
    return turned_ ? ZoomView::Turned : ZoomView::Zoomed;
  }
  bool planar() const { return adapter_ == AdapterKind::Ega || adapter_ == AdapterKind::Vga; }
  bool egaDisplay() const { return settings_.displayType == config::DisplayType::Ega; }

  int startHeight() const {
    switch (adapter_) {
      case AdapterKind::Cga: return 100;
      case AdapterKind::Hercules:
      case AdapterKind::Ega: return 174;
      case AdapterKind::Vga: break;
    }
    return 240;
  }
  // The vertical step of the frame keys.
  int step() const {
    switch (adapter_) {
      case AdapterKind::Cga: return 1;
      case AdapterKind::Hercules: return 2;
      case AdapterKind::Ega: return egaDisplay() ? 2 : 1;
      case AdapterKind::Vga: break;
    }
    return 3;
  }

  void show(const ZoomSampling& sampling) {
    const RenderOptions options{state_.brightnessShift, settings_.displayType == config::DisplayType::BacklitLcd};
    if (!planar()) {
      if (setMode_) {
        if (adapter_ == AdapterKind::Hercules) {
          setHerculesGraphics(machine_);
        } else if (static_cast<int>(mode()) <= 1) {
          setCgaTwoColourMode(machine_);
        } else {
          setCgaFourColourMode(machine_);
        }
      }
      if (redraw_) drawZoomView(machine_, picture_.image, adapter_, mode(), sampling, options, displayLines());
      return;
    }
    const PaletteChoice choice = paletteFor(settings_, mode());
    if (setMode_) {
      setEgaVgaMode(machine_, biosModeOf(choice.screen));
      setDisplayStart(machine_, 0, 0);
    }
    if (redraw_) loadPicturePalette(machine_, choice, state_.brightnessShift);
    if (fullRedraw_) {
      drawZoomEgaVga(machine_, picture_.image, sampling, displayLines());
      fullRedraw_ = false;
    }
  }

  void redrawAll() {
    redraw_ = true;
    fullRedraw_ = true;
  }

  // The frame keys; in the zoomed view the view follows the frame.
  void moveFrame(int dx, int dy, int dw, int dh) {
    frame_.x += dx;
    frame_.y += dy;
    frame_.w += dw;
    frame_.h += dh;
    if (zoomOn_) redrawAll();
  }

  // The frame's top and height in picture lines.
  std::uint16_t topLine() const {
    return static_cast<std::uint16_t>(truncated(kLines / double(displayLines()) * frame_.y));
  }

  // False when the key leaves the viewer.
  bool act(ui::KeyCode k) {
    // The edits keep the frame on the same part of the picture.
    if (k == key::kF3) frame_.x = kWidth - (frame_.x + frame_.w);
    if (k == key::kF4) frame_.y = displayLines() - (frame_.y + frame_.h);
    switch (actOnSharedKey(k, screen_, configuration_, state_, picture_, 0)) {
      case SharedKeyEffect::NotShared: break;
      case SharedKeyEffect::Nothing: return true;
      case SharedKeyEffect::Redraw: redraw_ = true; return true;
      case SharedKeyEffect::ScreenMode:
        redraw_ = true;
        setMode_ = true;
        return true;
      case SharedKeyEffect::PictureEdited: redrawAll(); return true;
      case SharedKeyEffect::GrayBarShown: fullRedraw_ = true; return true;
    }
    const int s = step();
    switch (k) {
      case key::kEsc: state_.viewerExitKey = key::kEsc; return false;
      case key::kSpace: return false;
      case key::kEnter:
        zoomOn_ = !zoomOn_;
        redrawAll();
        break;
      case kPlus: moveFrame(0, 0, kWidthStep, s); break;
      case kMinus: moveFrame(0, 0, -kWidthStep, -s); break;
      case key::kHome: moveFrame(0, 0, -kWidthStep, 0); break;
      case key::kEnd: moveFrame(0, 0, kWidthStep, 0); break;
      case key::kPgUp: moveFrame(0, 0, 0, -s); break;
      case key::kPgDn: moveFrame(0, 0, 0, s); break;
      case key::kLeft: moveFrame(-kWidthStep, 0, 0, 0); break;
      case key::kRight: moveFrame(kWidthStep, 0, 0, 0); break;
      case key::kUp: moveFrame(0, -s, 0, 0); break;
      case key::kDown: moveFrame(0, s, 0, 0); break;
      case key::kCtrlLeft: moveFrame(1, 0, 0, 0); break;
      case key::kCtrlRight: moveFrame(-1, 0, 0, 0); break;
      case key::kF2:
        printRegion(screen_, overlay_, configuration_, static_cast<std::uint16_t>(frame_.x), topLine(),
                    static_cast<std::uint16_t>(frame_.w),
                    static_cast<std::uint16_t>(truncated(frame_.h / double(displayLines()) * kLines)));
        break;
      case key::kF9:
        if (!turned_) {
          turned_ = true;
          if (zoomOn_) redrawAll();
        }
        break;
      case key::kF10:
        if (turned_) {
          turned_ = false;
          if (zoomOn_) redrawAll();
        }
        break;
      case key::kCtrlF2:
        // The width in 256ths of 640 pixels and the height in 256ths of 480 lines (426.67 is
        // 800 x 256 / 480), as the region export reads a framed region.
        exportPictureRegion(screen_, overlay_, configuration_, picture_, static_cast<std::uint16_t>(frame_.x),
                            topLine(), static_cast<std::uint16_t>(truncated(frame_.w * 256.0 / kWidth)),
                            static_cast<std::uint16_t>(truncated(frame_.h * 426.6666666665 / displayLines())), 1);
        break;
      case key::kAltF2: exportShownScreen(screen_, overlay_, configuration_, state_, picture_, 0); break;
      default: break;
    }
    return true;
  }

  ui::Screen& screen_;
  config::Configuration& configuration_;
  ui::ProgramState& state_;
  files::Picture& picture_;
  overlay::Overlay* overlay_;
  Machine& machine_;
  const config::Settings& settings_;
  AdapterKind adapter_;
  ZoomFrame frame_;
  bool zoomOn_ = false;
  bool turned_ = false;
  bool redraw_ = true;
  bool fullRedraw_ = true;
  bool setMode_;
};

}  // namespace

ZoomSampling zoomSampling(ZoomView view, const ZoomFrame& frame, int displayLines) {
  const double lines = displayLines;
  ZoomSampling s;
  switch (view) {
    case ZoomView::Overview:
      s.sx = 256;
      s.sy = truncated(kLines / lines * 256);
      return s;
    case ZoomView::Zoomed:
      s.sx = truncated(frame.w * 256.0 / kWidth);
      s.sy = truncated(frame.h * 204800.0 / lines / lines);
      break;
    case ZoomView::Turned:
      s.sx = truncated(frame.w * 256.0 / lines);
      s.sy = truncated(frame.h * 256.0 * kLines / lines / kWidth);
      s.turned = true;
      break;
  }
  s.x0 = frame.x;
  s.y0 = truncated(frame.y / lines * kLines);
  return s;
}

ZoomFrame limitZoomFrame(ZoomFrame f, int displayLines) {
  f.h = std::min(f.h, displayLines);
  f.w = std::min(f.w, kWidth);
  if (f.h < 0) f.h = kSmallestAfterUnderflow;
  if (f.w < 0) f.w = kSmallestAfterUnderflow;
  // An empty frame would sample the column or line just past the picture.
  f.h = std::max(f.h, 1);
  f.w = std::max(f.w, 1);
  if (f.x + f.w > kWidth) f.x = kWidth - f.w;
  f.x = std::max(f.x, 0);
  f.y = std::max(f.y, 0);
  if (f.y + f.h > displayLines) f.y = displayLines - f.h;
  return f;
}

void xorZoomFrame(Machine& machine, AdapterKind adapter, const ZoomFrame& frame) {
  switch (adapter) {
    case AdapterKind::Cga: xorOneBitFrame(machine, kCgaScreen, frame); break;
    case AdapterKind::Hercules: xorOneBitFrame(machine, kHerculesScreen, frame); break;
    case AdapterKind::Ega:
    case AdapterKind::Vga: xorPlanarFrame(machine, frame); break;
  }
}

void zoomPicture(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                 files::Picture& picture, overlay::Overlay* overlay, bool setMode) {
  Zoom(screen, configuration, state, picture, overlay, setMode).run();
}

}  // namespace korva::display
