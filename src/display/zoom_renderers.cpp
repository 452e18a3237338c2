#include "display/zoom_renderers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "display/video_layer.h"

namespace korva::display {

using platform::Machine;

namespace {

constexpr int kMaxAxis = 640;  // the longest screen axis, rows or columns
constexpr int kCgaRows = 200;
constexpr int kHerculesRows = 348;
constexpr int kScreenBytes = 80;  // bytes of one 640-pixel (or 320 four-colour) screen line

// The picture coordinates one stepper visits: start, then floor(i step / 256) further on at
// step i, with an 8-bit fraction carried from pixel to pixel; a coordinate past the picture
// is held at its edge.
void stepCoordinates(std::span<int> out, int start, int step, int limit) {
  int coordinate = start;
  int fraction = 0;
  for (int& c : out) {
    c = std::clamp(coordinate, 0, limit - 1);
    fraction += step;
    coordinate += fraction >> 8;
    fraction &= 0xFF;
  }
}

// The picture pixels under a screen of `rows` x `columns`: the steppers run once per render
// into tables, so that a pixel costs two table reads and no arithmetic on its position.
// `columnStep` is 2 on the 320-pixel four-colour screen, whose pixels stand for two.
class Sampler {
 public:
  Sampler(const files::MemoryImage& image, const ZoomSampling& s, int rows, int columns, int columnStep)
      : turned_(s.turned), rows_(rows), columns_(columns) {
    std::array<int, kMaxAxis> xs{};
    std::array<int, kMaxAxis> ys{};
    // Upright, the columns walk along a picture line and the rows down the lines; turned,
    // the rows (from the bottom) walk along a line and the columns down the lines.
    const int pixelsAlong = turned_ ? rows : columns;
    const int linesAlong = turned_ ? columns : rows;
    stepCoordinates(std::span(xs).first(static_cast<std::size_t>(pixelsAlong)), s.x0,
                    turned_ ? s.sx : s.sx * columnStep, files::kImageWidth);
    stepCoordinates(std::span(ys).first(static_cast<std::size_t>(linesAlong)), s.y0, turned_ ? s.sy * columnStep : s.sy,
                    files::kImageLines);
    for (int i = 0; i < linesAlong; ++i)
      lines_[static_cast<std::size_t>(i)] = image.line(ys[static_cast<std::size_t>(i)]).data();
    for (int i = 0; i < pixelsAlong; ++i) {
      const int x = xs[static_cast<std::size_t>(i)];
      bytes_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(x >> 1);
      shifts_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((x & 1) != 0 ? 0 : 4);
    }
  }

  // The stored levels of screen row r, one per column.
  void row(int r, std::span<std::uint8_t> levels) const {
    if (!turned_) {
      const std::uint8_t* line = lines_[static_cast<std::size_t>(r)];
      for (int c = 0; c < columns_; ++c) levels[static_cast<std::size_t>(c)] = level(line, c);
      return;
    }
    const std::size_t k = static_cast<std::size_t>(rows_ - 1 - r);
    for (int c = 0; c < columns_; ++c) {
      levels[static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>((lines_[static_cast<std::size_t>(c)][bytes_[k]] >> shifts_[k]) & 0x0F);
    }
  }

  // True when screen row r samples the same picture pixels as the row above it.
  bool repeatsRowAbove(int r) const {
    if (r == 0) return false;
    if (!turned_) return lines_[static_cast<std::size_t>(r)] == lines_[static_cast<std::size_t>(r - 1)];
    const auto k = static_cast<std::size_t>(rows_ - 1 - r);
    return bytes_[k] == bytes_[k + 1] && shifts_[k] == shifts_[k + 1];
  }

 private:
  std::uint8_t level(const std::uint8_t* line, int i) const {
    const auto at = static_cast<std::size_t>(i);
    return static_cast<std::uint8_t>((line[bytes_[at]] >> shifts_[at]) & 0x0F);
  }

  bool turned_;
  int rows_;
  int columns_;
  std::array<const std::uint8_t*, kMaxAxis> lines_{};  // by row upright, by column turned
  std::array<std::uint16_t, kMaxAxis> bytes_{};        // by column upright, by row from the bottom turned
  std::array<std::uint8_t, kMaxAxis> shifts_{};
};

// The level as shown: the brightness shift added and limited to 0..15, looked up.
std::array<std::uint8_t, 16> shownLevels(int brightnessShift) {
  std::array<std::uint8_t, 16> shown{};
  for (int level = 0; level < 16; ++level) {
    shown[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(std::clamp(level + brightnessShift, 0, 15));
  }
  return shown;
}

constexpr int kChartThreshold = 12;

// Bit k of a level moved to bit 8k: the level's bit in each plane's byte of one word.
constexpr std::array<std::uint32_t, 16> kPlaneBits = [] {
  std::array<std::uint32_t, 16> bits{};
  for (std::uint32_t level = 0; level < 16; ++level) {
    bits[level] = (level & 1u) | ((level >> 1) & 1u) << 8 | ((level >> 2) & 1u) << 16 | ((level >> 3) & 1u) << 24;
  }
  return bits;
}();

// One bit a pixel into 80 bytes a row, on the CGA layout (`hercules` false) or the
// Hercules one behind its margin.
bool drawTwoColour(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                   const RenderOptions& options, bool dither, bool hercules) {
  const int rows = hercules ? kHerculesRows : kCgaRows;
  const Sampler sampler(image, sampling, rows, files::kImageWidth, 1);
  const std::array<std::uint8_t, 16> shown = shownLevels(options.brightnessShift);
  const bool invert = !hercules && options.backlitLcd;
  const std::uint16_t segment = hercules ? platform::kHerculesPage0Segment : platform::kCgaSegment;
  std::array<std::uint8_t, kMaxAxis> levels{};
  for (int r = 0; r < rows; ++r) {
    sampler.row(r, levels);
    auto offset = static_cast<std::uint16_t>(hercules ? platform::herculesRowOffset(r) + kHerculesMarginBytes
                                                      : platform::cgaRowOffset(r));
    int threshold = dither ? (10 * r) % 16 : kChartThreshold;
    const std::uint8_t* level = levels.data();
    for (int b = 0; b < kScreenBytes; ++b, ++offset) {
      unsigned accumulator = 0;
      for (int bit = 0; bit < 8; ++bit, ++level) {
        accumulator = (accumulator << 1) | (shown[*level] > threshold ? 1u : 0u);
        if (dither) threshold = (threshold + 2) & 0x0F;
      }
      machine.poke(segment, offset, static_cast<std::uint8_t>(invert ? ~accumulator : accumulator));
    }
    if (machine.keyWaiting()) return r + 1 == rows;
  }
  return true;
}

}  // namespace

bool drawZoomCgaDither(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                       const RenderOptions& options) {
  return drawTwoColour(machine, image, sampling, options, true, false);
}

bool drawZoomCgaChart(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                      const RenderOptions& options) {
  return drawTwoColour(machine, image, sampling, options, false, false);
}

bool drawZoomHerculesDither(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                            const RenderOptions& options) {
  return drawTwoColour(machine, image, sampling, options, true, true);
}

bool drawZoomHerculesChart(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                           const RenderOptions& options) {
  return drawTwoColour(machine, image, sampling, options, false, true);
}

bool drawZoomCgaColour(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                       const RenderOptions& options, int cgaPalette) {
  selectCgaPalette(machine, cgaPalette);
  constexpr int kColumns = files::kImageWidth / 2;
  const Sampler sampler(image, sampling, kCgaRows, kColumns, 2);
  const std::array<std::uint8_t, 16> shown = shownLevels(options.brightnessShift);
  std::array<std::uint8_t, kMaxAxis> levels{};
  for (int r = 0; r < kCgaRows; ++r) {
    sampler.row(r, levels);
    auto offset = platform::cgaRowOffset(r);
    const std::uint8_t* level = levels.data();
    for (int b = 0; b < kScreenBytes; ++b, ++offset) {
      unsigned accumulator = 0;
      for (int pixel = 0; pixel < 4; ++pixel, ++level) accumulator = (accumulator << 2) | (shown[*level] >> 2);
      machine.poke(platform::kCgaSegment, offset, static_cast<std::uint8_t>(accumulator));
    }
    if (machine.keyWaiting()) return r + 1 == kCgaRows;
  }
  return true;
}

void drawZoomEgaVga(Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling, int rows) {
  rows = std::clamp(rows, 1, kMaxAxis);
  const Sampler sampler(image, sampling, rows, files::kImageWidth, 1);
  // The screen is gathered as four plane images first and then written a plane at a time,
  // eight pixels a write: on the card (and its emulation) a pixel-by-pixel walk costs a
  // latch read and a masked write for every one of the 307200 pixels.
  const auto planeBytes = static_cast<std::size_t>(rows * kScreenBytes);
  std::vector<std::uint8_t> planes(4 * planeBytes);
  std::array<std::uint8_t, kMaxAxis> levels{};
  std::size_t at = 0;
  for (int r = 0; r < rows; ++r) {
    if (sampler.repeatsRowAbove(r)) {
      // An enlarged picture line: the row above once more.
      for (std::size_t plane = 0; plane < 4; ++plane) {
        std::uint8_t* row = planes.data() + plane * planeBytes + at;
        std::copy(row - kScreenBytes, row, row);
      }
      at += kScreenBytes;
      continue;
    }
    sampler.row(r, levels);
    const std::uint8_t* level = levels.data();
    for (int b = 0; b < kScreenBytes; ++b, ++at) {
      // The four planes' bits side by side in one word, one byte each.
      std::uint32_t gathered = 0;
      for (int bit = 0; bit < 8; ++bit, ++level) gathered = (gathered << 1) | kPlaneBits[*level];
      planes[at] = static_cast<std::uint8_t>(gathered);
      planes[planeBytes + at] = static_cast<std::uint8_t>(gathered >> 8);
      planes[2 * planeBytes + at] = static_cast<std::uint8_t>(gathered >> 16);
      planes[3 * planeBytes + at] = static_cast<std::uint8_t>(gathered >> 24);
    }
  }
  // Write mode 0 with every bit of the byte taken and the data unchanged, one plane enabled
  // at a time; then write mode 2 and all planes again, as the other drawing expects.
  setGraphicsRegister(machine, platform::ega_gc::kMode, 0x00);
  setGraphicsRegister(machine, platform::ega_gc::kBitMask, 0xFF);
  for (std::size_t plane = 0; plane < 4; ++plane) {
    setMapMask(machine, static_cast<std::uint8_t>(1u << plane));
    machine.pokeBlock(platform::kPlanarSegment, 0, std::span(planes).subspan(plane * planeBytes, planeBytes));
  }
  setMapMask(machine, 0x0F);
  setGraphicsRegister(machine, platform::ega_gc::kMode, 0x02);
}

bool drawZoomView(Machine& machine, const files::MemoryImage& image, config::AdapterKind adapter,
                  config::DisplayMode mode, const ZoomSampling& sampling, const RenderOptions& options, int rows) {
  const auto value = static_cast<int>(mode);
  switch (adapter) {
    case config::AdapterKind::Cga:
      if (value == 0) return drawZoomCgaDither(machine, image, sampling, options);
      if (value == 1) return drawZoomCgaChart(machine, image, sampling, options);
      return drawZoomCgaColour(machine, image, sampling, options, std::clamp(value - 2, 0, 2));
    case config::AdapterKind::Hercules:
      return value == 0 ? drawZoomHerculesDither(machine, image, sampling, options)
                        : drawZoomHerculesChart(machine, image, sampling, options);
    case config::AdapterKind::Ega:
    case config::AdapterKind::Vga: drawZoomEgaVga(machine, image, sampling, rows); return true;
  }
  return true;
}

}  // namespace korva::display
