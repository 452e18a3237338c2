#include "display/renderers.h"

#include <algorithm>
#include <array>
#include <span>

#include "display/video_layer.h"

namespace korva::display {

using platform::Machine;

namespace {

constexpr std::array<std::uint8_t, files::kLineBytes> kBlankLine{};

// A line past the end of the picture is shown black rather than read out of bounds.
std::span<const std::uint8_t> pictureLine(const files::MemoryImage& image, int line) {
  if (line < 0 || line >= files::kImageLines) return kBlankLine;
  return image.line(line);
}

bool isFullScreen(const DrawArea& area, int screenRows) {
  return area.rows == screenRows && area.bytes == 320;
}

// Full-screen draws give way to a key after the line in hand.
bool keyStops(Machine& machine, bool fullScreen) {
  return fullScreen && machine.keyWaiting();
}

std::uint16_t cgaByteOffset(int y, int column) {
  return static_cast<std::uint16_t>(platform::cgaRowOffset(y) + column / 4);
}

void storeCgaByte(Machine& machine, int y, int column, std::uint8_t value, bool invert) {
  machine.poke(platform::kCgaSegment, cgaByteOffset(y, column), invert ? static_cast<std::uint8_t>(~value) : value);
}

std::uint8_t readCgaByte(Machine& machine, int y, int column) {
  return machine.peek(platform::kCgaSegment, cgaByteOffset(y, column));
}

// One CGA screen line of one-bit pixels from one picture line. `bitOf` decides a pixel from
// its level; `combineAnd` ANDs the new byte into the one on the screen (through the
// inversion on a Backlit LCD, where it becomes an OR of the complement).
template <typename BitOf>
void drawCgaTwoColourLine(Machine& machine, std::span<const std::uint8_t> line, const DrawArea& area, int y,
                          bool invert, bool combineAnd, BitOf bitOf) {
  std::uint8_t accumulator = 0;
  for (int i = 0; i < area.bytes; ++i) {
    const std::uint8_t byte = line[static_cast<std::size_t>((area.firstByte + i) % 320)];
    accumulator = static_cast<std::uint8_t>((accumulator << 1) | bitOf(byte >> 4));
    accumulator = static_cast<std::uint8_t>((accumulator << 1) | bitOf(byte & 0x0F));
    if (i % 4 == 3) {
      const int column = area.destByte + i - 3;
      std::uint8_t value = accumulator;
      if (combineAnd) {
        const std::uint8_t old = readCgaByte(machine, y, column);
        value = static_cast<std::uint8_t>(value & (invert ? static_cast<std::uint8_t>(~old) : old));
      }
      storeCgaByte(machine, y, column, value, invert);
      accumulator = 0;
    }
  }
}

// The ordered dither: thresholds 0, 2, .., 14 along the line, each line starting 10 on.
class Dither {
 public:
  Dither(int phaseLine, int shift) : threshold_((10 * phaseLine) % 16), shift_(shift) {}
  int operator()(int level) {
    const int bit = level + shift_ > threshold_ ? 1 : 0;
    threshold_ = (threshold_ + 2) % 16;
    return bit;
  }

 private:
  int threshold_;
  int shift_;
};

int chartBit(int level, int shift) {
  return level > 13 - shift ? 1 : 0;
}

template <typename BitOf>
void drawHerculesLine(Machine& machine, std::span<const std::uint8_t> line, const DrawArea& area, int y, BitOf bitOf) {
  for (int i = 0; i < area.bytes; ++i) {
    const std::uint8_t byte = line[static_cast<std::size_t>((area.firstByte + i) % 320)];
    const int x = 2 * (area.destByte + i);
    plotHercules(machine, x, y, bitOf(byte >> 4));
    plotHercules(machine, x + 1, y, bitOf(byte & 0x0F));
  }
}

}  // namespace

bool drawCgaDither(Machine& machine, const files::MemoryImage& image, const DrawArea& area,
                   const RenderOptions& options) {
  const bool full = isFullScreen(area, 200);
  const int step = options.backlitLcd ? 1 : 2;
  for (int k = 0; k < area.rows; ++k) {
    const int lineNumber = area.firstLine + step * k;
    Dither dither(options.backlitLcd ? lineNumber : lineNumber / 2, options.brightnessShift);
    drawCgaTwoColourLine(machine, pictureLine(image, lineNumber), area, area.destRow + k, options.backlitLcd, false,
                         [&](int level) { return dither(level); });
    if (keyStops(machine, full)) return k + 1 == area.rows;
  }
  return true;
}

bool drawCgaChart(Machine& machine, const files::MemoryImage& image, const DrawArea& area,
                  const RenderOptions& options) {
  const bool full = isFullScreen(area, 200);
  const int shift = options.brightnessShift;
  auto bitOf = [shift](int level) { return chartBit(level, shift); };
  if (options.backlitLcd) {
    for (int k = 0; k < area.rows; ++k) {
      drawCgaTwoColourLine(machine, pictureLine(image, area.firstLine + k), area, area.destRow + k, true, false, bitOf);
      if (keyStops(machine, full)) return k + 1 == area.rows;
    }
    return true;
  }
  // Two picture lines a screen line: the even one stores, the odd one ANDs into it, so a
  // thin black line in either survives the halving.
  int lineNumber = area.firstLine;
  for (int k = 0; k < area.rows; ++lineNumber) {
    const bool odd = lineNumber % 2 != 0;
    drawCgaTwoColourLine(machine, pictureLine(image, lineNumber), area, area.destRow + k, false, odd, bitOf);
    if (!odd) continue;
    ++k;
    if (keyStops(machine, full)) return k == area.rows;
  }
  return true;
}

bool drawCgaColour(Machine& machine, const files::MemoryImage& image, const DrawArea& area,
                   const RenderOptions& options, int cgaPalette) {
  selectCgaPalette(machine, cgaPalette);
  const bool full = isFullScreen(area, 200);
  const int step = options.backlitLcd ? 1 : 2;
  for (int k = 0; k < area.rows; ++k) {
    const std::span<const std::uint8_t> line = pictureLine(image, area.firstLine + step * k);
    const int y = area.destRow + k;
    std::uint8_t accumulator = 0;
    for (int i = 0; i < area.bytes; ++i) {
      // Only the odd pixel of each pair is shown: 320 screen pixels for 640 picture pixels.
      const int level = line[static_cast<std::size_t>((area.firstByte + i) % 320)] & 0x0F;
      const int v = std::clamp(level + options.brightnessShift, 0, 15);
      accumulator = static_cast<std::uint8_t>((accumulator << 2) | (v / 4));
      if (i % 4 == 3) {
        storeCgaByte(machine, y, area.destByte + i - 3, accumulator, options.backlitLcd);
        accumulator = 0;
      }
    }
    if (keyStops(machine, full)) return k + 1 == area.rows;
  }
  return true;
}

bool drawHerculesDither(Machine& machine, const files::MemoryImage& image, const DrawArea& area,
                        const RenderOptions& options) {
  const bool full = isFullScreen(area, 348);
  for (int k = 0; k < area.rows; ++k) {
    const int lineNumber = area.firstLine + k;
    Dither dither(lineNumber, options.brightnessShift);
    drawHerculesLine(machine, pictureLine(image, lineNumber), area, area.destRow + k,
                     [&](int level) { return dither(level); });
    if (keyStops(machine, full)) return k + 1 == area.rows;
  }
  return true;
}

bool drawHerculesChart(Machine& machine, const files::MemoryImage& image, const DrawArea& area,
                       const RenderOptions& options) {
  const bool full = isFullScreen(area, 348);
  const int shift = options.brightnessShift;
  for (int k = 0; k < area.rows; ++k) {
    drawHerculesLine(machine, pictureLine(image, area.firstLine + k), area, area.destRow + k,
                     [shift](int level) { return chartBit(level, shift); });
    if (keyStops(machine, full)) return k + 1 == area.rows;
  }
  return true;
}

void drawEgaVgaPicture(Machine& machine, const files::MemoryImage& image, std::uint16_t firstLine,
                       std::uint16_t lastLine, std::uint16_t displayLines) {
  if (lastLine < displayLines) lastLine = static_cast<std::uint16_t>(displayLines - 1);
  const int firstRow = firstLine / 4;
  const int lastRow = std::min(lastLine / 4 + 1, 199);
  // The bit mask changes twice per byte column; each setting serves the whole column.
  for (int b = 0; b < 320; ++b) {
    for (int half = 0; half < 2; ++half) {
      const auto mask = static_cast<std::uint8_t>((half == 0 ? 0x80 : 0x40) >> (2 * (b % 4)));
      machine.out(platform::ega_port::kGraphicsIndex, 0x08);
      machine.out(platform::ega_port::kGraphicsData, mask);
      for (int r = firstRow; r <= lastRow; ++r) {
        for (int bank = 0; bank < files::kBankCount; ++bank) {
          const int line = 4 * r + bank;
          const std::uint8_t byte = image.line(line)[static_cast<std::size_t>(b)];
          const auto offset = static_cast<std::uint16_t>(80 * line + b / 4);
          static_cast<void>(machine.peek(platform::kPlanarSegment, offset));
          machine.poke(platform::kPlanarSegment, offset,
                       static_cast<std::uint8_t>(half == 0 ? byte >> 4 : byte & 0x0F));
        }
      }
    }
  }
}

void drawGrayBar(Machine& machine, std::uint16_t firstLine) {
  for (int y = firstLine; y < firstLine + 16; ++y) {
    for (int x = 36; x <= 547; ++x) plotEgaVga(machine, x, y, static_cast<std::uint8_t>((x - 36) / 32));
  }
  static_cast<void>(machine.readKey());
}

bool drawPictureArea(Machine& machine, const files::MemoryImage& image, config::AdapterKind adapter,
                     config::DisplayMode mode, const DrawArea& area, const RenderOptions& options) {
  const auto value = static_cast<int>(mode);
  if (adapter == config::AdapterKind::Hercules) {
    return value == 0 ? drawHerculesDither(machine, image, area, options)
                      : drawHerculesChart(machine, image, area, options);
  }
  if (value == 0) return drawCgaDither(machine, image, area, options);
  if (value == 1) return drawCgaChart(machine, image, area, options);
  return drawCgaColour(machine, image, area, options, std::clamp(value - 2, 0, 2));
}

}  // namespace korva::display
