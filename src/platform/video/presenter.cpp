#include "platform/video/presenter.h"

#include <algorithm>
#include <cstdio>

#include "platform/bios/bios_data_area.h"
#include "platform/pc/video_segments.h"
#include "platform/video/cp437.h"
#include "platform/video/rom_fonts.h"

namespace korva::platform {

const std::array<std::uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The monochrome adapter knows only black, normal, bright and underline; colours become
// those intensities.
struct CellColours {
  std::uint32_t foreground;
  std::uint32_t background;
  bool underline;
};

CellColours colourCell(std::uint8_t attribute, bool mono) {
  if (!mono) return {kTextColours[attribute & 0x0F], kTextColours[(attribute >> 4) & 0x07], false};
  const bool reverse = (attribute & 0x77) == 0x70;
  const std::uint32_t normal = 0xAAAAAA;
  const std::uint32_t bright = 0xFFFFFF;
  if (reverse) return {0x000000, normal, false};
  if ((attribute & 0x07) == 0) return {0x000000, 0x000000, false};
  return {(attribute & 0x08) != 0 ? bright : normal, 0x000000, (attribute & 0x07) == 0x01};
}

Frame presentText(const Machine& machine, bool blinkOn) {
  Frame frame(kTextColumns * kCellWidth, kTextRows * kCellHeight);
  const VideoBios& video = machine.video();
  const bool mono = video.mode() == kModeMonoText;
  const std::uint16_t segment = video.textSegment();
  const PhysicalMemory& memory = machine.memory();
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const auto offset = static_cast<std::uint16_t>((row * kTextColumns + column) * 2);
      const std::uint8_t character = memory.read8(segment, offset);
      const std::uint8_t attribute = memory.read8(segment, static_cast<std::uint16_t>(offset + 1));
      const CellColours colours = colourCell(attribute, mono);
      const bool hidden = (attribute & 0x80) != 0 && !blinkOn;
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t bits = hidden ? 0 : kRomFont8x16[character * kCellHeight + y];
        if (colours.underline && y == kCellHeight - 2) bits = 0xFF;
        for (int x = 0; x < kCellWidth; ++x) {
          const bool on = (bits & (0x80 >> x)) != 0;
          frame.at(column * kCellWidth + x, row * kCellHeight + y) = on ? colours.foreground : colours.background;
        }
      }
    }
  }
  // The hardware cursor: two scan lines near the bottom of its cell, in the cell's colour.
  const int cursorColumn = video.cursorColumn();
  const int cursorRow = video.cursorRow();
  if (blinkOn && cursorColumn < kTextColumns && cursorRow < kTextRows) {
    const auto offset = static_cast<std::uint16_t>((cursorRow * kTextColumns + cursorColumn) * 2 + 1);
    const CellColours colours = colourCell(memory.read8(segment, offset), mono);
    for (int y = kCellHeight - 3; y < kCellHeight - 1; ++y) {
      for (int x = 0; x < kCellWidth; ++x) {
        frame.at(cursorColumn * kCellWidth + x, cursorRow * kCellHeight + y) = colours.foreground;
      }
    }
  }
  return frame;
}

// What the fitted card is scanning out, decided from its registers as the monitor would
// see it.
enum class Screen : std::uint8_t { Text, Blank, Cga320, Cga640, Hercules, Planar };

Screen screenOf(const Machine& machine) {
  switch (machine.displayAdapter()) {
    case DisplayAdapter::Hercules:
      if (!machine.hercules().displayOn()) return Screen::Blank;
      return machine.hercules().graphicsShown() ? Screen::Hercules : Screen::Text;
    case DisplayAdapter::Cga: break;
    case DisplayAdapter::Ega:
    case DisplayAdapter::Vga:
      if (machine.egaVga().graphics()) return Screen::Planar;
      break;
  }
  // The CGA modes (an EGA or VGA runs them through its CGA-compatible side).
  const Cga& cga = machine.cga();
  if (!cga.videoOn()) return Screen::Blank;
  if (!cga.graphics()) return Screen::Text;
  return cga.highResolution() ? Screen::Cga640 : Screen::Cga320;
}

// CGA graphics: 200 lines, even ones at B800:0000h, odd ones at B800:2000h, each shown twice
// so the frame is 640 x 400 like the monitor's picture.
Frame presentCga(const Machine& machine, bool highResolution) {
  Frame frame(640, 400);
  const std::array<std::uint8_t, 4> colours = machine.cga().pixelColours();
  const PhysicalMemory& memory = machine.memory();
  for (int y = 0; y < 200; ++y) {
    const std::uint16_t base = cgaRowOffset(y);
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t byte = memory.read8(kCgaSegment, static_cast<std::uint16_t>(base + x / 8));
      const int value = highResolution ? (byte >> (7 - x % 8)) & 1 : (byte >> (6 - 2 * ((x / 2) % 4))) & 3;
      const std::uint32_t rgb = kTextColours[colours[static_cast<std::size_t>(value)]];
      frame.at(x, 2 * y) = rgb;
      frame.at(x, 2 * y + 1) = rgb;
    }
  }
  return frame;
}

// Hercules graphics: 720 x 348, line y in bank y mod 4 at 90 x (y div 4). The frame keeps the
// card's own pixels; the window stretches it to its 4:3 screen.
Frame presentHercules(const Machine& machine) {
  Frame frame(kHerculesWidth, kHerculesHeight);
  const std::uint16_t segment = machine.hercules().graphicsSegment();
  const PhysicalMemory& memory = machine.memory();
  for (int y = 0; y < kHerculesHeight; ++y) {
    const std::uint16_t base = herculesRowOffset(y);
    for (int x = 0; x < kHerculesWidth; ++x) {
      const std::uint8_t byte = memory.read8(segment, static_cast<std::uint16_t>(base + x / 8));
      frame.at(x, y) = ((byte >> (7 - x % 8)) & 1) != 0 ? 0xFFFFFF : 0x000000;
    }
  }
  return frame;
}

// The planar modes from the display start on: each colour index goes through the attribute
// palette, then the DAC on a VGA or the monitor's reading of the colour byte on an EGA. A
// 200-line mode is shown with every line twice.
Frame presentPlanar(const Machine& machine) {
  const EgaVga& card = machine.egaVga();
  const int width = std::min(card.displayWidth(), 800);
  const int lines = std::min(card.displayLines(), 600);
  const bool lines200 = lines <= 200;
  const int repeat = lines200 ? 2 : 1;
  std::array<std::uint32_t, 16> rgb{};
  for (std::uint8_t i = 0; i < rgb.size(); ++i) {
    const std::uint8_t colour = card.attributeRegister(i);
    rgb[i] = rgbOfDac(card.vga() ? card.dacRegister(colour) : egaColourAsDac(colour, lines200));
  }
  Frame frame(width, lines * repeat);
  // Eight pixels at a time from one byte of each plane, as the card scans them out (the
  // offset wraps within the planes like the CRT controller's address).
  const std::uint16_t start = card.displayStart();
  const int lineBytes = card.lineBytes();
  for (int y = 0; y < lines; ++y) {
    std::uint32_t* row = &frame.at(0, y * repeat);
    const auto rowStart = static_cast<std::uint16_t>(start + y * lineBytes);
    for (int x = 0; x < width; x += 8) {
      const auto offset = static_cast<std::uint16_t>(rowStart + x / 8);
      std::array<std::uint8_t, 4> bytes{};
      for (int plane = 0; plane < 4; ++plane) bytes[static_cast<std::size_t>(plane)] = card.planeByte(plane, offset);
      for (int bit = 0; bit < 8 && x + bit < width; ++bit) {
        const int shift = 7 - bit;
        const auto index = static_cast<std::size_t>(((bytes[0] >> shift) & 1) | (((bytes[1] >> shift) & 1) << 1) |
                                                    (((bytes[2] >> shift) & 1) << 2) | (((bytes[3] >> shift) & 1) << 3));
        row[x + bit] = rgb[index];
      }
    }
    if (repeat == 2) std::copy(row, row + width, row + width);
  }
  return frame;
}

}  // namespace

Frame presentScreen(const Machine& machine, bool blinkOn) {
  switch (screenOf(machine)) {
    case Screen::Text: return presentText(machine, blinkOn);
    case Screen::Blank: return Frame(640, 400);
    case Screen::Cga320: return presentCga(machine, false);
    case Screen::Cga640: return presentCga(machine, true);
    case Screen::Hercules: return presentHercules(machine);
    case Screen::Planar: return presentPlanar(machine);
  }
  return Frame(640, 400);
}

std::string describeScreen(const Machine& machine) {
  char text[64] = {};
  const unsigned mode = machine.video().mode();
  switch (screenOf(machine)) {
    case Screen::Text: return "text";
    case Screen::Blank: return "display off";
    case Screen::Cga320: std::snprintf(text, sizeof text, "graphics mode %02Xh 320x200x4", mode); break;
    case Screen::Cga640: std::snprintf(text, sizeof text, "graphics mode %02Xh 640x200x2", mode); break;
    case Screen::Hercules: return "graphics Hercules 720x348x2";
    case Screen::Planar:
      std::snprintf(text, sizeof text, "graphics mode %02Xh %dx%dx16", mode, machine.egaVga().displayWidth(),
                    machine.egaVga().displayLines());
      break;
  }
  return text;
}

std::string textSnapshot(const Machine& machine) {
  const Screen screen = screenOf(machine);
  if (screen != Screen::Text) return describeScreen(machine) + "\n";
  std::string out;
  const std::uint16_t segment = machine.video().textSegment();
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    std::size_t keep = 0;
    for (int column = 0; column < kTextColumns; ++column) {
      const std::uint8_t c =
          machine.memory().read8(segment, static_cast<std::uint16_t>((row * kTextColumns + column) * 2));
      appendUtf8(line, c);
      if (c != ' ' && c != 0 && c != 0xFF) keep = line.size();
    }
    line.resize(keep);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace korva::platform
