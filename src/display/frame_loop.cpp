/*
 * Records the tagged pictures as raw copies of video memory in a scratch file and plays them back
 * in a cycle. run() asks two questions, creates the file and goes through record(),
 * reopenForReading(), play() and end() in that order, with handle_, recorded_ and failed_ carrying
 * the state between them. Frames have no header in the file: their order is list order, their size
 * follows from the adapter, and the mode and brightness of each are kept in its list entry.
 * saveFrame() and loadFrame() must therefore move the same blocks in the same order.
 */
#include "display/frame_loop.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "display/file_manager_screen.h"
#include "display/palettes.h"
#include "display/renderers.h"
#include "display/video_layer.h"
#include "display/zoom_viewer.h"
#include "files/fax_file.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "ui/program_state.h"
#include "ui/screen.h"

namespace korva::display {

using config::AdapterKind;
using platform::Machine;

namespace {

constexpr std::uint16_t kCgaBankBytes = 8000;
// The segments lie 0x200 paragraphs apart, which is 8,192 bytes; the 8,000 used are 100 rows of 80
// bytes.
constexpr std::array<std::uint16_t, 2> kCgaBankSegments = {0xB800, 0xBA00};
constexpr std::uint16_t kHerculesBankBytes = 7830;
// Also 8,192 bytes apart, with 87 rows of 90 bytes used in each: 87 x 90 = 7,830.
constexpr std::array<std::uint16_t, 4> kHerculesBankSegments = {0xB000, 0xB200, 0xB400, 0xB600};
constexpr std::uint16_t kEgaPlaneBytes = 28000;  // 350 lines of 80 bytes
constexpr std::uint16_t kVgaPlaneBytes = 38400;  // 480 lines of 80 bytes
// One past the last offset of a 64K segment, held in 32 bits because 65,536 does not fit in 16.
constexpr std::uint32_t kPlaneEnd = 0x10000;
constexpr std::uint16_t kPlaneLineBytes = 80;
constexpr std::uint32_t kFramePauseMs = 100;
// Joined to the drive letter it names no directory, so DOS puts the file in the current directory
// of that drive.
constexpr std::string_view kScratchName = ":xzygzg.&&&";

// Blocks of video memory, each one write to the file.
struct Block {
  std::uint16_t segment;
  std::uint16_t bytes;
};

// Anything but CGA is taken for Hercules, so callers test planar() first. The order here is the
// order of the banks inside a frame, for writing and reading alike.
std::vector<Block> bankBlocks(AdapterKind adapter) {
  std::vector<Block> blocks;
  if (adapter == AdapterKind::Cga) {
    for (std::uint16_t segment : kCgaBankSegments) blocks.push_back({segment, kCgaBankBytes});
  } else {
    for (std::uint16_t segment : kHerculesBankSegments) blocks.push_back({segment, kHerculesBankBytes});
  }
  return blocks;
}

bool planar(AdapterKind adapter) {
  return adapter == AdapterKind::Ega || adapter == AdapterKind::Vga;
}
std::uint16_t planeBytes(AdapterKind adapter) {
  return adapter == AdapterKind::Ega ? kEgaPlaneBytes : kVgaPlaneBytes;
}

// True when not every byte was stored.
bool writeShort(platform::DosFiles& dos, std::uint16_t handle, std::span<const std::uint8_t> bytes) {
  // DOS reports a full disk as a successful write of fewer bytes, so the count is compared as well
  // as the error.
  const auto written = dos.write(handle, bytes);
  return !written.ok() || written.value != bytes.size();
}

std::size_t readUpTo(platform::DosFiles& dos, std::uint16_t handle, std::span<std::uint8_t> into) {
  const auto got = dos.read(handle, into);
  return got.ok() ? got.value : 0;
}

// Which CGA screen the loop set last.
enum class CgaScreen : std::uint8_t { None, TwoColour, FourColour };

// Modes 0 and 1 use the two-colour screen and higher ones the four-colour screen; showFrame()
// relies on this split when it subtracts 2.
bool twoColourMode(config::DisplayMode mode) {
  return static_cast<int>(mode) <= 1;
}

// One object serves one loop. The adapter is copied at construction, so recorded and played frames
// have the same size.
class FrameLoop {
 public:
  FrameLoop(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state, files::Picture& picture,
            files::PictureFiles& pictureFiles, overlay::Overlay* overlay, platform::DosFiles& dos,
            files::FaxFileList& list, bool zoomViews, const std::function<void()>& redrawList)
      : screen_(screen),
        console_(screen.console),
        machine_(screen.machine),
        configuration_(configuration),
        state_(state),
        picture_(picture),
        pictureFiles_(pictureFiles),
        overlay_(overlay),
        dos_(dos),
        list_(list),
        zoomViews_(zoomViews),
        redrawList_(redrawList),
        adapter_(configuration.settings.adapterKind) {}

  // The early returns come before any graphics mode is set. Once createScratch() has succeeded,
  // each path runs through end(), which closes and deletes the file and goes back to text mode.
  void run() {
    if (list_.tagCount() == 0) {
      showNoFilesTagged(screen_);
      return;
    }
    const char drive = askDrive();
    // Comes before the Esc test, so the question box is gone whichever answer was given.
    redrawList_();
    if (drive == 0) return;
    const auto wait = askWait();
    redrawList_();
    if (!wait) return;
    waitForKey_ = *wait;
    // Cleared only after both questions, because record() is about to load other pictures over
    // this one; Esc at either question leaves the flag as it was.
    picture_.imageUnsaved = false;

    scratch_ = std::string(1, drive) + std::string(kScratchName);
    if (!createScratch()) return;
    record();
    // One failed save cancels the playing, even with complete frames before it. If a key stopped
    // the recording before the first tagged picture, there is no frame and nothing to cycle
    // through.
    if (!failed_ && std::find(recorded_.begin(), recorded_.end(), true) != recorded_.end() && reopenForReading()) {
      play();
    }
    end();
  }

 private:
  // The drive letter, or 0 for Esc.
  char askDrive() {
    useInverseColours(console_, configuration_.screenBackground);
    drawBox(console_, 22, 10,
            {boxTop(33), boxRow(" Fax Show Scratch Drive (A..Z)?", 33), boxRow("", 33), boxBottom(33)});
    console_.gotoXY(24, 12);
    // Three tagged pictures on an EGA give 3 x 112 = 336K.
    console_.write(std::to_string(list_.tagCount() * frameKilobytes(adapter_)) + "K bytes required.");
    // The cell after the question mark: the text starts in column 23 and is 31 characters long.
    console_.gotoXY(54, 11);
    for (;;) {
      const ui::KeyCode k = screen_.textEntry.getKey();
      if (k >= 'A' && k <= 'Z') {
        console_.writeChar(static_cast<char>(k));
        return static_cast<char>(k);
      }
      console_.write("\a");
      if (k == ui::key::kEsc) return 0;
    }
  }

  // Whether to wait for a key between frames, or nothing for Esc.
  std::optional<bool> askWait() {
    useInverseColours(console_, configuration_.screenBackground);
    drawBox(console_, 22, 10, {boxTop(35), boxRow(" Wait for key between images(Y/N)", 35), boxBottom(35)});
    console_.gotoXY(57, 11);
    for (;;) {
      const ui::KeyCode k = screen_.textEntry.getKey();
      if (k == ui::key::kEsc) return std::nullopt;
      if (k == 'Y' || k == 'N') {
        console_.writeChar(static_cast<char>(k));
        return k == 'Y';
      }
    }
  }

  // The scratch file, empty, open for reading and writing in place: a frame that does not
  // fit shows as a short write at once.
  bool createScratch() {
    const auto created = dos_.create(scratch_);
    if (!created.ok()) return false;
    if (dos_.close(created.value) != platform::DosError::None) return false;
    const auto opened = dos_.open(scratch_, platform::DosAccess::ReadWrite);
    if (!opened.ok()) {
      // The file already exists here and run() does not reach end() after a false, so it is
      // deleted on the spot.
      dos_.remove(scratch_);
      return false;
    }
    handle_ = opened.value;
    return true;
  }

  bool reopenForReading() {
    dos_.close(*handle_);
    // Emptied at once, so that end() does not close the same handle again if the second open
    // fails.
    handle_.reset();
    const auto opened = dos_.open(scratch_, platform::DosAccess::Read);
    if (!opened.ok()) return false;
    handle_ = opened.value;
    return true;
  }

  // Loads, draws and saves one tagged picture at a time. recorded_ runs parallel to the list and
  // starts all false, so play() passes over entries that an early stop left out.
  void record() {
    recorded_.assign(list_.size(), false);
    bool first = true;
    for (std::size_t position = 0; position < list_.size(); ++position) {
      files::FaxFileEntry& entry = list_.at(position);
      if (entry.tagged) {
        pictureFiles_.read(picture_, entry.name);
        if (zoomViews_) {
          zoomPicture(screen_, configuration_, state_, picture_, overlay_, first);
          failed_ = saveFrame(machine_, dos_, *handle_, adapter_, 0);
        } else {
          failed_ = recordPageFrame(first);
        }
        // Stored after the drawing, because recordPageFrame() takes the brightness from the
        // picture's header on the way. play() puts both values back before it shows the frame.
        entry.frameDisplayMode = configuration_.working.displayMode;
        entry.frameBrightness = state_.brightnessShift;
        recorded_[position] = !failed_;
        first = false;
      }
      // The key is looked at but not read. It is still pending when play() starts and, without a
      // wait between frames, ends the loop there too.
      if (failed_ || console_.keyPressed()) break;
    }
  }

  // The page view of the picture just loaded, from the top line its header keeps (limited so
  // that the page is full), saved as the next frame; true when the save came up short.
  bool recordPageFrame(bool first) {
    const files::FaxFileHeader& header = picture_.header;
    const int displayLines = configuration_.displayLines;
    state_.brightnessShift = header.brightnessShift;
    // With 800 lines and 350 displayed, a kept top line of 600 becomes 451. The limit of 0 is
    // applied last because a picture shorter than the screen makes the other limit negative.
    const int top = std::max(std::min<int>(header.topLine, header.lineCount - displayLines + 1), 0);
    const auto t = static_cast<std::uint16_t>(top);
    const config::DisplayMode mode = configuration_.working.displayMode;
    const RenderOptions options{state_.brightnessShift,
                                configuration_.settings.displayType == config::DisplayType::BacklitLcd};
    switch (adapter_) {
      case AdapterKind::Cga:
        setCgaScreen(mode, first);
        drawPictureArea(machine_, picture_.image, adapter_, mode, {0, t, 0, 0, 200, 320}, options);
        break;
      case AdapterKind::Hercules:
        if (first) setHerculesGraphics(machine_);
        drawPictureArea(machine_, picture_.image, adapter_, mode, {0, t, 0, 0, 348, 320}, options);
        break;
      case AdapterKind::Ega:
      case AdapterKind::Vga: {
        const PaletteChoice choice = paletteFor(configuration_.settings, mode);
        setEgaVgaMode(machine_, biosModeOf(choice.screen));
        loadPicturePalette(machine_, choice, state_.brightnessShift);
        // Picture lines go to the same line numbers in the planes, so the display starts at line
        // t, and saveFrame() is given t to read from there.
        setDisplayStart(machine_, 0, t);
        drawEgaVgaPicture(machine_, picture_.image, t, static_cast<std::uint16_t>(t + displayLines - 1),
                          static_cast<std::uint16_t>(displayLines));
        break;
      }
    }
    return saveFrame(machine_, dos_, *handle_, adapter_, t);
  }

  // The CGA screen for the display mode, set on the first frame and whenever it changes.
  void setCgaScreen(config::DisplayMode mode, bool always) {
    const CgaScreen wanted = twoColourMode(mode) ? CgaScreen::TwoColour : CgaScreen::FourColour;
    // After zoom views cgaScreen_ is still None, which equals neither wanted value, so the first
    // frame played sets the mode.
    if (!always && cgaScreen_ == wanted) return;
    if (wanted == CgaScreen::TwoColour) {
      setCgaTwoColourMode(machine_);
    } else {
      setCgaFourColourMode(machine_);
    }
    cgaScreen_ = wanted;
  }

  void play() {
    bool escape = false;
    do {
      // Each cycle starts at the front of the file. Every loadFrame() moves the position on by one
      // frame, so entries without a frame must be skipped without reading.
      dos_.seek(*handle_, 0, platform::DosSeek::Start);
      for (std::size_t position = 0; position < list_.size(); ++position) {
        const files::FaxFileEntry& entry = list_.at(position);
        if (recorded_[position]) {
          configuration_.working.displayMode = entry.frameDisplayMode;
          state_.brightnessShift = entry.frameBrightness;
          showFrame();
          console_.delay(kFramePauseMs);
          // Reading the key here uses it up, so a key other than Esc goes on to the next frame.
          // Without the wait a key is only detected below, and end() reads it.
          if (waitForKey_) escape = screen_.textEntry.getKey() == ui::key::kEsc;
        }
        if (escape || console_.keyPressed()) break;
      }
    } while (!escape && !console_.keyPressed());
  }

  void showFrame() {
    const config::DisplayMode mode = configuration_.working.displayMode;
    switch (adapter_) {
      case AdapterKind::Cga:
        setCgaScreen(mode, false);
        // Mode 2 selects palette 0 and mode 3 palette 1.
        if (!twoColourMode(mode)) selectCgaPalette(machine_, static_cast<int>(mode) - 2);
        break;
      case AdapterKind::Hercules: break;
      case AdapterKind::Ega:
      case AdapterKind::Vga:
        loadPicturePalette(machine_, paletteFor(configuration_.settings, mode), state_.brightnessShift);
        // Frames are loaded at offset 0 whatever line they were saved from, so the display start
        // must be 0 as well.
        setDisplayStart(machine_, 0, 0);
        break;
    }
    loadFrame(machine_, dos_, *handle_, adapter_);
  }

  void end() {
    if (handle_) dos_.close(*handle_);
    // Takes the key that ended the loop, so that it is not left for the file manager to read as a
    // command.
    if (console_.keyPressed()) screen_.textEntry.readKeyCode();
    dos_.remove(scratch_);
    leavePictureMode(machine_, adapter_);
    // The message is text, so it has to wait for leavePictureMode() and a redrawn list.
    if (failed_) {
      redrawList_();
      showFileMessage(screen_, "Insufficient space on working drive. Press any key to continue");
    }
  }

  ui::Screen& screen_;
  platform::Console& console_;
  Machine& machine_;
  config::Configuration& configuration_;
  ui::ProgramState& state_;
  files::Picture& picture_;
  files::PictureFiles& pictureFiles_;
  overlay::Overlay* overlay_;
  platform::DosFiles& dos_;
  files::FaxFileList& list_;
  bool zoomViews_;
  const std::function<void()>& redrawList_;
  AdapterKind adapter_;
  bool waitForKey_ = false;
  bool failed_ = false;
  std::string scratch_;
  std::optional<std::uint16_t> handle_;
  std::vector<bool> recorded_;  // list positions with a frame in the file
  CgaScreen cgaScreen_ = CgaScreen::None;
};

}  // namespace

std::size_t frameBytes(AdapterKind adapter) {
  switch (adapter) {
    case AdapterKind::Cga: return 2u * kCgaBankBytes;
    case AdapterKind::Hercules: return 4u * kHerculesBankBytes;
    case AdapterKind::Ega: return 4u * kEgaPlaneBytes;
    case AdapterKind::Vga: return 4u * kVgaPlaneBytes;
  }
  return 0;
}

// Each value covers the real frame size: 16K is 16,384 bytes for 16,000, and 150K is exactly
// 153,600.
unsigned frameKilobytes(AdapterKind adapter) {
  switch (adapter) {
    case AdapterKind::Cga: return 16;
    case AdapterKind::Hercules: return 32;
    case AdapterKind::Ega: return 112;
    case AdapterKind::Vga: return 150;
  }
  return 0;
}

bool saveFrame(Machine& machine, platform::DosFiles& dos, std::uint16_t handle, AdapterKind adapter,
               std::uint16_t startLine) {
  if (!planar(adapter)) {
    for (const Block& block : bankBlocks(adapter)) {
      std::vector<std::uint8_t> bytes(block.bytes);
      for (std::uint16_t i = 0; i < block.bytes; ++i) bytes[i] = machine.peek(block.segment, i);
      if (writeShort(dos, handle, bytes)) return true;
    }
    return false;
  }
  namespace gc = platform::ega_gc;
  setGraphicsRegister(machine, gc::kBitMask, 0xFF);
  // Read mode 0 returns the byte of the one plane that Read Map Select names, which the loop sets
  // to 0 to 3 in turn.
  setGraphicsRegister(machine, gc::kMode, 0x00);
  setMapMask(machine, 0x03);
  const std::uint16_t bytesPerPlane = planeBytes(adapter);
  const std::uint32_t first = std::uint32_t{kPlaneLineBytes} * startLine;
  std::vector<std::uint8_t> plane(bytesPerPlane);
  for (std::uint8_t p = 0; p < 4; ++p) {
    setGraphicsRegister(machine, gc::kReadMapSelect, p);
    // A 200-line EGA page from far down reaches past the plane's end: those bytes, never
    // shown, are kept as zeros rather than read from the plane's start.
    for (std::uint32_t i = 0; i < bytesPerPlane; ++i) {
      const std::uint32_t offset = first + i;
      plane[i] = offset < kPlaneEnd ? machine.peek(platform::kPlanarSegment, static_cast<std::uint16_t>(offset)) : 0;
    }
    if (writeShort(dos, handle, plane)) return true;
  }
  // Leaves write mode 2 with all four planes enabled, the state loadFrame() ends in too.
  setMapMask(machine, 0x0F);
  setGraphicsRegister(machine, gc::kMode, 0x02);
  return false;
}

void loadFrame(Machine& machine, platform::DosFiles& dos, std::uint16_t handle, AdapterKind adapter) {
  if (!planar(adapter)) {
    for (const Block& block : bankBlocks(adapter)) {
      std::vector<std::uint8_t> bytes(block.bytes);
      const std::size_t got = readUpTo(dos, handle, bytes);
      machine.pokeBlock(block.segment, 0, std::span(bytes).first(got));
    }
    return;
  }
  namespace gc = platform::ega_gc;
  setGraphicsRegister(machine, gc::kBitMask, 0xFF);
  // Write mode 0 stores the bytes as pixel patterns, where write mode 2 would take each one as a
  // colour.
  setGraphicsRegister(machine, gc::kMode, 0x00);
  std::vector<std::uint8_t> plane(planeBytes(adapter));
  for (std::uint8_t p = 0; p < 4; ++p) {
    setGraphicsRegister(machine, gc::kReadMapSelect, p);
    // The masks 1, 2, 4 and 8 let a write reach one plane only, in the order saveFrame() wrote
    // them.
    setMapMask(machine, static_cast<std::uint8_t>(1u << p));
    const std::size_t got = readUpTo(dos, handle, plane);
    machine.pokeBlock(platform::kPlanarSegment, 0, std::span(plane).first(got));
  }
  setMapMask(machine, 0x0F);
  setGraphicsRegister(machine, gc::kMode, 0x02);
}

void runFrameLoop(ui::Screen& screen, config::Configuration& configuration, ui::ProgramState& state,
                  files::Picture& picture, files::PictureFiles& pictureFiles, overlay::Overlay* overlay,
                  platform::DosFiles& dos, files::FaxFileList& list, bool zoomViews,
                  const std::function<void()>& redrawList) {
  FrameLoop(screen, configuration, state, picture, pictureFiles, overlay, dos, list, zoomViews, redrawList).run();
}

}  // namespace korva::display
