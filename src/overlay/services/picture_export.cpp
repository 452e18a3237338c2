#include "overlay/services/picture_export.h"

#include <algorithm>
#include <span>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/video_bios.h"
#include "platform/console.h"
#include "platform/dos/dos_files.h"
#include "platform/machine.h"
#include "platform/pc/ega_vga.h"
#include "platform/pc/video_segments.h"
#include "platform/video/png_encoder.h"

namespace korva::overlay {
namespace {

constexpr std::string_view kDefaultStem = "KORVA";
constexpr int kMaxExportNumber = 99;
using platform::ega_port::kCrtcData;
using platform::ega_port::kCrtcIndex;
using platform::ega_port::kGraphicsData;
using platform::ega_port::kGraphicsIndex;
constexpr std::uint8_t kReadMapSelect = 0x04;

// The sixteen colours of the CGA, as RGB.
constexpr std::array<std::uint32_t, 16> kCgaColours = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::uint32_t fromDac(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return platform::rgbOfDac({static_cast<std::uint8_t>(red & 0x3F), static_cast<std::uint8_t>(green & 0x3F),
                             static_cast<std::uint8_t>(blue & 0x3F)});
}

int shifted(int index, std::int16_t shift) {
  return std::clamp(index + shift, 0, 15);
}

// A two-colour screen, white where a bit is set; screen line y starts at rowOffset(y).
platform::Frame oneBitFrame(platform::Machine& machine, std::uint16_t segment, int width, int height,
                            std::uint16_t (*rowOffset)(int)) {
  platform::Frame frame(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint16_t row = rowOffset(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t b = machine.peek(segment, static_cast<std::uint16_t>(row + x / 8));
      frame.at(x, y) = ((b >> (7 - x % 8)) & 1) != 0 ? 0xFFFFFF : 0x000000;
    }
  }
  return frame;
}

}  // namespace

std::optional<std::string> exportFileName(platform::DosFiles& dos, std::string_view pictureName) {
  const std::size_t cut = pictureName.find_last_of("\\:/");
  const std::string folder(cut == std::string_view::npos ? std::string_view{} : pictureName.substr(0, cut + 1));
  std::string stem(cut == std::string_view::npos ? pictureName : pictureName.substr(cut + 1));
  stem = stem.substr(0, std::min(stem.find('.'), std::size_t{8}));
  if (stem.empty()) stem = kDefaultStem;
  const auto taken = [&](const std::string& name) {
    const auto opened = dos.open(name, platform::DosAccess::Read);
    if (opened.ok()) {
      dos.close(opened.value);
      return true;
    }
    // A folder of that name is taken too; a missing folder or drive shows when writing.
    return opened.error == platform::DosError::AccessDenied;
  };
  std::string name = folder + stem + ".PNG";
  if (!taken(name)) return name;
  for (int n = 1; n <= kMaxExportNumber; ++n) {
    const char digits[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
    name = folder + stem.substr(0, 6) + digits + ".PNG";
    if (!taken(name)) return name;
  }
  return std::nullopt;
}

PrintArea regionArea(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height,
                     std::uint8_t framed, std::uint16_t lineCount) {
  if (framed == 0) return resolvePrintArea(0, 0, files::kImageWidth, files::kImageLines, lineCount);
  const int pixels = static_cast<int>(width) * files::kImageWidth / 256;
  const int lines = static_cast<int>(height) * 480 / 256;
  return resolvePrintArea(left, top, static_cast<std::uint16_t>(std::clamp(pixels, 1, files::kImageWidth)),
                          static_cast<std::uint16_t>(std::clamp(lines, 1, files::kImageLines)), lineCount);
}

platform::Frame regionFrame(const files::MemoryImage& image, PrintArea area, const config::VgaPalette& palette) {
  const std::array<std::uint32_t, 16> colours = vgaScreenColours(palette, 0);
  platform::Frame frame(area.width, area.height);
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) frame.at(x, y) = colours[image.pixel(area.left + x, area.top + y)];
  }
  return frame;
}

std::array<std::uint32_t, 16> egaScreenColours(const config::EgaPalette& palette, std::int16_t shift) {
  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    // Read as a 350-line monitor reads it, whatever the line mode: the callers pass the
    // 350-line tables.
    const std::uint8_t c = palette[static_cast<std::size_t>(shifted(i, shift))];
    colours[static_cast<std::size_t>(i)] = platform::rgbOfDac(platform::egaColourAsDac(c, false));
  }
  return colours;
}

std::array<std::uint32_t, 16> vgaScreenColours(const config::VgaPalette& palette, std::int16_t shift) {
  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) {
    const auto j = static_cast<std::size_t>(shifted(i, shift));
    colours[static_cast<std::size_t>(i)] = fromDac(palette[32 + j], palette[16 + j], palette[j]);
  }
  return colours;
}

platform::Frame cgaTwoColourFrame(platform::Machine& machine) {
  return oneBitFrame(machine, platform::kCgaSegment, 640, 200, platform::cgaRowOffset);
}

platform::Frame cgaFourColourFrame(platform::Machine& machine) {
  const std::uint8_t select = machine.memory().read8(platform::bda::kSegment, platform::bda::kCgaPalette);
  const int bright = (select & 0x10) != 0 ? 8 : 0;
  const int first = (select & 0x20) != 0 ? 3 : 2;  // palette 1: cyan, magenta, white
  const std::array<std::uint32_t, 4> colours = {kCgaColours[static_cast<std::size_t>(select & 0x0F)],
                                                kCgaColours[static_cast<std::size_t>(first + bright)],
                                                kCgaColours[static_cast<std::size_t>(first + 2 + bright)],
                                                kCgaColours[static_cast<std::size_t>(first + 4 + bright)]};
  platform::Frame frame(320, 200);
  for (int y = 0; y < 200; ++y) {
    const std::uint16_t row = platform::cgaRowOffset(y);
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t b = machine.peek(platform::kCgaSegment, static_cast<std::uint16_t>(row + x / 4));
      frame.at(x, y) = colours[static_cast<std::size_t>((b >> (6 - 2 * (x % 4))) & 3)];
    }
  }
  return frame;
}

platform::Frame herculesFrame(platform::Machine& machine) {
  return oneBitFrame(machine, platform::kHerculesPage0Segment, platform::kHerculesWidth, platform::kHerculesHeight,
                     platform::herculesRowOffset);
}

platform::Frame planarFrame(platform::Machine& machine, std::uint16_t topLine, int lines,
                            const std::array<std::uint32_t, 16>& colours) {
  // Each plane is read through the graphics controller's read map select, as a program on
  // the real card must.
  std::array<std::vector<std::uint8_t>, 4> planes;
  const std::uint32_t start = 80u * topLine;
  for (int p = 0; p < 4; ++p) {
    machine.out(kGraphicsIndex, kReadMapSelect);
    machine.out(kGraphicsData, static_cast<std::uint8_t>(p));
    auto& plane = planes[static_cast<std::size_t>(p)];
    plane.resize(static_cast<std::size_t>(lines) * 80);
    for (std::size_t i = 0; i < plane.size(); ++i) {
      const std::uint32_t offset = start + static_cast<std::uint32_t>(i);
      plane[i] = offset < 0x10000 ? machine.peek(platform::kPlanarSegment, static_cast<std::uint16_t>(offset)) : 0;
    }
  }
  machine.out(kGraphicsIndex, kReadMapSelect);
  machine.out(kGraphicsData, 0);
  platform::Frame frame(640, lines);
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * 80 + static_cast<std::size_t>(x / 8);
      const int bit = 7 - x % 8;
      int index = 0;
      for (int p = 0; p < 4; ++p) index |= ((planes[static_cast<std::size_t>(p)][i] >> bit) & 1) << p;
      frame.at(x, y) = colours[static_cast<std::size_t>(index)];
    }
  }
  return frame;
}

namespace {

// The screen a failure message must be drawn on while a picture is shown.
enum class Screen : std::uint8_t { Text, Cga640, Cga320, Hercules, Planar };

Screen screenOf(platform::Machine& machine) {
  if (machine.displayAdapter() == platform::DisplayAdapter::Hercules && machine.hercules().graphicsShown()) {
    return Screen::Hercules;
  }
  switch (machine.video().mode()) {
    case platform::kModeCga320:
    case platform::kModeCga320Mono: return Screen::Cga320;
    case platform::kModeCga640: return Screen::Cga640;
    case platform::kModeEga200:
    case platform::kModeEga350:
    case platform::kModeVga480: return Screen::Planar;
    default: return Screen::Text;
  }
}

// Draws a line of text in the 8 x 8 ROM font into a graphics screen at the place of text row
// 24, column 5, and puts back the pixels under it afterwards, so that a picture on the screen
// survives a message (the viewers do not redraw after an export).
class GraphicsMessage {
 public:
  GraphicsMessage(platform::Machine& machine, Screen screen) : machine_(machine), screen_(screen) {
    if (screen_ == Screen::Planar) {
      for (std::size_t i = 0; i < kSavedGraphics.size(); ++i) savedGraphics_[i] = graphicsRegister(kSavedGraphics[i]);
      machine_.out(kCrtcIndex, 0x0C);
      start_ = static_cast<std::uint16_t>(machine_.in(kCrtcData) << 8);
      machine_.out(kCrtcIndex, 0x0D);
      start_ = static_cast<std::uint16_t>(start_ | machine_.in(kCrtcData));
    }
    switch (screen_) {
      case Screen::Cga320:
        width_ = 320;
        height_ = 200;
        break;
      case Screen::Hercules:
        width_ = 720;
        height_ = 348;
        break;
      case Screen::Planar: {
        const std::uint8_t mode = machine_.video().mode();
        height_ = mode == platform::kModeVga480 ? 480 : mode == platform::kModeEga350 ? 350 : 200;
        break;
      }
      default: break;
    }
  }

  void show(std::string_view text) {
    const int top = 24 * (height_ / 25);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<std::uint8_t>(text[i] & 0x7F);
      for (int row = 0; row < 8; ++row) {
        const std::uint8_t bits = machine_.memory().read8(
            platform::bda::kRomSegment, static_cast<std::uint16_t>(platform::bda::kFont8x8Offset + c * 8 + row));
        for (int bit = 0; bit < 8; ++bit) {
          const int x = 32 + 8 * static_cast<int>(i) + bit;
          if (x >= width_) continue;
          saved_.push_back({x, top + row, pixel(x, top + row)});
          setPixel(x, top + row, ((bits >> (7 - bit)) & 1) != 0 ? white() : 0);
        }
      }
    }
  }

  ~GraphicsMessage() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) setPixel(it->x, it->y, it->value);
    if (screen_ == Screen::Planar) {
      for (std::size_t i = 0; i < kSavedGraphics.size(); ++i) {
        machine_.out(kGraphicsIndex, kSavedGraphics[i]);
        machine_.out(kGraphicsData, savedGraphics_[i]);
      }
    }
  }
  GraphicsMessage(const GraphicsMessage&) = delete;
  GraphicsMessage& operator=(const GraphicsMessage&) = delete;

 private:
  // Function select, read map select, mode and bit mask: what drawing here changes.
  static constexpr std::array<std::uint8_t, 4> kSavedGraphics = {platform::ega_gc::kDataRotate,
                                                                 platform::ega_gc::kReadMapSelect,
                                                                 platform::ega_gc::kMode, platform::ega_gc::kBitMask};

  struct Saved {
    int x;
    int y;
    std::uint8_t value;
  };

  std::uint8_t graphicsRegister(std::uint8_t index) {
    machine_.out(kGraphicsIndex, index);
    return machine_.in(kGraphicsData);
  }
  void setGraphicsRegister(std::uint8_t index, std::uint8_t value) {
    machine_.out(kGraphicsIndex, index);
    machine_.out(kGraphicsData, value);
  }
  std::uint8_t white() const { return screen_ == Screen::Cga320 ? 3 : screen_ == Screen::Planar ? 15 : 1; }

  // Segment, offset and bit of a pixel on the CGA and Hercules screens.
  struct Place {
    std::uint16_t segment;
    std::uint16_t offset;
    int shift;
    std::uint8_t mask;
  };
  Place placeOf(int x, int y) const {
    if (screen_ == Screen::Hercules) {
      return {platform::kHerculesPage0Segment, static_cast<std::uint16_t>(platform::herculesRowOffset(y) + x / 8),
              7 - x % 8, 1};
    }
    const std::uint16_t row = platform::cgaRowOffset(y);
    if (screen_ == Screen::Cga320)
      return {platform::kCgaSegment, static_cast<std::uint16_t>(row + x / 4), 6 - 2 * (x % 4), 3};
    return {platform::kCgaSegment, static_cast<std::uint16_t>(row + x / 8), 7 - x % 8, 1};
  }
  std::uint16_t planarOffset(int x, int y) const { return static_cast<std::uint16_t>(start_ + 80 * y + x / 8); }

  std::uint8_t pixel(int x, int y) {
    if (screen_ == Screen::Planar) {
      std::uint8_t value = 0;
      for (std::uint8_t p = 0; p < 4; ++p) {
        setGraphicsRegister(kReadMapSelect, p);
        const std::uint8_t b = machine_.peek(platform::kPlanarSegment, planarOffset(x, y));
        value = static_cast<std::uint8_t>(value | (((b >> (7 - x % 8)) & 1) << p));
      }
      return value;
    }
    const Place at = placeOf(x, y);
    return static_cast<std::uint8_t>((machine_.peek(at.segment, at.offset) >> at.shift) & at.mask);
  }
  void setPixel(int x, int y, std::uint8_t value) {
    if (screen_ == Screen::Planar) {
      // Write mode 2 through the bit mask, as the picture itself is drawn.
      setGraphicsRegister(0x03, 0x00);
      setGraphicsRegister(0x05, 0x02);
      setGraphicsRegister(0x08, static_cast<std::uint8_t>(0x80 >> (x % 8)));
      machine_.peek(platform::kPlanarSegment, planarOffset(x, y));
      machine_.poke(platform::kPlanarSegment, planarOffset(x, y), value);
      return;
    }
    const Place at = placeOf(x, y);
    const std::uint8_t old = machine_.peek(at.segment, at.offset);
    const auto cleared = static_cast<std::uint8_t>(old & ~(at.mask << at.shift));
    machine_.poke(at.segment, at.offset, static_cast<std::uint8_t>(cleared | ((value & at.mask) << at.shift)));
  }

  platform::Machine& machine_;
  Screen screen_;
  int width_ = 640;
  int height_ = 200;
  std::uint16_t start_ = 0;
  std::array<std::uint8_t, 4> savedGraphics_{};
  std::vector<Saved> saved_;
};

// Creates `name` holding `bytes`, in writes of at most FFFFh bytes as DOS takes them.
bool writeWholeFile(platform::DosFiles& dos, const std::string& name, std::span<const std::uint8_t> bytes) {
  const auto created = dos.create(name);
  if (!created.ok()) return false;
  bool written = true;
  std::size_t done = 0;
  while (written && done < bytes.size()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 0xFFFF);
    const auto wrote = dos.write(created.value, bytes.subspan(done, chunk));
    written = wrote.ok() && wrote.value == chunk;
    done += chunk;
  }
  return dos.close(created.value) == platform::DosError::None && written;
}

// A failure: the bell, the message at column 5 of row 24, and a key.
void reportFailure(platform::Console& console, const std::string& message) {
  platform::Machine& machine = console.machine();
  const Screen screen = screenOf(machine);
  console.write("\a");
  if (screen == Screen::Text) {
    console.gotoXY(5, 24);
    console.clearToEndOfLine();
    console.write(message);
    if (console.readKey() == 0) console.readKey();
    return;
  }
  GraphicsMessage shown(machine, screen);
  shown.show(message);
  if (console.readKey() == 0) console.readKey();
}

}  // namespace

std::optional<std::string> writeExport(platform::Console& console, platform::DosFiles& dos,
                                       std::string_view pictureName, const platform::Frame& frame) {
  const std::optional<std::string> name = exportFileName(dos, pictureName);
  if (!name) {
    reportFailure(console, "No free file name for the picture export. Press any key to continue.");
    return std::nullopt;
  }
  // A frame libpng cannot encode fails like a file that cannot be written, and leaves none.
  const platform::EncodedPng png = platform::encodePng(frame);
  if (!png.ok() || !writeWholeFile(dos, *name, png.bytes)) {
    reportFailure(console, "Cannot write " + *name + ". Press any key to continue.");
    return std::nullopt;
  }
  const auto qualified = dos.fullPath(*name);
  console.machine().status().reportOutput(qualified.ok() ? qualified.value : *name, png.bytes.size());
  return name;
}

}  // namespace korva::overlay
