#include "capture/live_display.h"

#include "display/video_layer.h"

namespace korva::capture {
namespace {

using platform::Machine;

constexpr std::uint8_t kBitMaskIndex = 0x08;
constexpr std::uint8_t kChartWhiteAbove = 13;
constexpr int kCgaLinesPerRow = 4;

// EGA and VGA: the gray level goes straight into the planes as the colour index, one pixel
// per sample through the latches in write mode 2. Line j is video line j (800 lines fit in
// a 64000-byte plane); once the screen is full the display start follows the newest line.
class EgaVgaDisplay final : public LiveDisplay {
 public:
  EgaVgaDisplay(Machine& machine, int displayLines) : machine_(machine), displayLines_(displayLines) {}

  void restart() override {
    // The bit mask stays selected in the graphics controller, so a sample needs one port
    // write only.
    machine_.out(platform::ega_port::kGraphicsIndex, kBitMaskIndex);
    display::setDisplayStart(machine_, 0, 0);
  }
  void showSample(PassKind, int j, int k, std::uint8_t level) override {
    machine_.out(platform::ega_port::kGraphicsData, static_cast<std::uint8_t>(0x80 >> (k % 8)));
    const auto offset = static_cast<std::uint16_t>(80 * j + k / 8);
    static_cast<void>(machine_.peek(platform::kPlanarSegment, offset));  // loads the latches
    machine_.poke(platform::kPlanarSegment, offset, level);
  }
  void endLine(int j) override {
    if (j >= displayLines_) display::setDisplayStart(machine_, 0, static_cast<std::uint16_t>(j - displayLines_ + 1));
  }
  void rewind() override { display::setDisplayStart(machine_, 0, 0); }

 private:
  Machine& machine_;
  int displayLines_;
};

// How an assembled screen byte meets the one already there.
enum class ByteWrite : std::uint8_t { Store, And };

// CGA and Hercules: samples become one or two bits each, assembled into a screen byte that
// is written once per eight samples. The whole picture fits on one screen without scrolling.
class BitDisplay : public LiveDisplay {
 public:
  BitDisplay(Machine& machine, std::uint16_t segment, bool inverted)
      : machine_(machine), segment_(segment), inverted_(inverted) {}

  void showSample(PassKind pass, int j, int k, std::uint8_t level) override {
    takeSample(pass, j, k, level);
    if (k % 8 != 7) return;
    const auto offset = static_cast<std::uint16_t>(lineOffset(j) + k / 8);
    const std::uint8_t old = machine_.peek(segment_, offset);
    std::uint8_t value = screenByte_;
    // A backlit LCD shows lit pixels dark: every write is the inverted form of the same rule.
    if (writeRule(pass, j) == ByteWrite::Store) {
      value = inverted_ ? static_cast<std::uint8_t>(~value) : value;
    } else {
      value = inverted_ ? static_cast<std::uint8_t>(old | ~value) : static_cast<std::uint8_t>(old & value);
    }
    machine_.poke(segment_, offset, value);
  }

 protected:
  // Shifts the sample into screenByte_ (pixels enter at the low end, so the first ends in
  // the most significant bit).
  virtual void takeSample(PassKind pass, int j, int k, std::uint8_t level) = 0;
  virtual ByteWrite writeRule(PassKind pass, int j) const = 0;
  // Offset of line j's screen row, the left margin included.
  virtual std::uint16_t lineOffset(int j) const = 0;

  void shiftBit(bool lit) { screenByte_ = static_cast<std::uint8_t>((screenByte_ << 1) | (lit ? 1 : 0)); }
  void shiftPair(std::uint8_t pair) { screenByte_ = static_cast<std::uint8_t>((screenByte_ << 2) | (pair & 3)); }

  // The ordered dither: pixel k of line j is lit above the threshold 2 (j + k) mod 16, so the
  // thresholds 0, 2, .., 14 repeat every eight pixels and each line starts one step on.
  static bool ditherLit(int j, int k, std::uint8_t level) { return level > (2 * (j + k)) % 16; }

 private:
  Machine& machine_;
  std::uint16_t segment_;
  bool inverted_;
  std::uint8_t screenByte_ = 0;
};

class CgaDisplay : public BitDisplay {
 public:
  CgaDisplay(Machine& machine, bool backlit) : BitDisplay(machine, platform::kCgaSegment, backlit) {}
  void restart() override {}
  void endLine(int) override {}

 protected:
  // Four picture lines per screen row: 800 lines on 200 rows.
  std::uint16_t lineOffset(int j) const override { return platform::cgaRowOffset(j / kCgaLinesPerRow); }
  static bool firstOfRow(int j) { return j % kCgaLinesPerRow == 0; }
};

class CgaMonochromeDisplay final : public CgaDisplay {
 public:
  using CgaDisplay::CgaDisplay;

 protected:
  void takeSample(PassKind, int j, int k, std::uint8_t level) override { shiftBit(ditherLit(j, k, level)); }
  ByteWrite writeRule(PassKind, int) const override { return ByteWrite::Store; }
};

// A chart pixel goes dark as soon as one of the four lines of its row is dark there.
class CgaChartDisplay final : public CgaDisplay {
 public:
  using CgaDisplay::CgaDisplay;

 protected:
  void takeSample(PassKind, int, int, std::uint8_t level) override { shiftBit(level > kChartWhiteAbove); }
  ByteWrite writeRule(PassKind pass, int j) const override {
    return pass == PassKind::First && firstOfRow(j) ? ByteWrite::Store : ByteWrite::And;
  }
};

// 320 pixels of two bits: every second sample, the even ones in the first and final passes
// and the odd ones in the extra passes.
class CgaColorDisplay final : public CgaDisplay {
 public:
  using CgaDisplay::CgaDisplay;

 protected:
  void takeSample(PassKind pass, int, int k, std::uint8_t level) override {
    const bool odd = (k % 2) != 0;
    if (odd == (pass == PassKind::Extra)) shiftPair(static_cast<std::uint8_t>(level / 4));
  }
  ByteWrite writeRule(PassKind pass, int j) const override {
    return pass != PassKind::First || firstOfRow(j) ? ByteWrite::Store : ByteWrite::And;
  }
};

class HerculesDisplay : public BitDisplay {
 public:
  explicit HerculesDisplay(Machine& machine) : BitDisplay(machine, platform::kHerculesPage0Segment, false) {}
  void restart() override {}
  void endLine(int) override {}

 protected:
  // The 640-pixel line is centred on the 720-pixel screen.
  std::uint16_t lineOffset(int j) const override {
    return static_cast<std::uint16_t>(platform::herculesRowOffset(herculesRowOfLine(j)) +
                                      display::kHerculesMarginBytes);
  }
};

class HerculesMonochromeDisplay final : public HerculesDisplay {
 public:
  using HerculesDisplay::HerculesDisplay;

 protected:
  void takeSample(PassKind, int j, int k, std::uint8_t level) override { shiftBit(ditherLit(j, k, level)); }
  ByteWrite writeRule(PassKind, int) const override { return ByteWrite::Store; }
};

class HerculesChartDisplay final : public HerculesDisplay {
 public:
  using HerculesDisplay::HerculesDisplay;

 protected:
  void takeSample(PassKind, int, int, std::uint8_t level) override { shiftBit(level > kChartWhiteAbove); }
  // The first line of a row stores; the lines that share it combine with it.
  ByteWrite writeRule(PassKind pass, int j) const override {
    const bool sharesRow = j > 0 && herculesRowOfLine(j) == herculesRowOfLine(j - 1);
    return pass == PassKind::First && !sharesRow ? ByteWrite::Store : ByteWrite::And;
  }
};

}  // namespace

std::unique_ptr<LiveDisplay> makeLiveDisplay(CaptureMember member, Machine& machine,
                                             const config::Configuration& configuration) {
  const bool backlit = configuration.settings.displayType == config::DisplayType::BacklitLcd;
  switch (member) {
    case CaptureMember::EgaVga: return std::make_unique<EgaVgaDisplay>(machine, configuration.displayLines);
    case CaptureMember::CgaMonochrome: return std::make_unique<CgaMonochromeDisplay>(machine, backlit);
    case CaptureMember::CgaChart: return std::make_unique<CgaChartDisplay>(machine, backlit);
    case CaptureMember::CgaColor: return std::make_unique<CgaColorDisplay>(machine, backlit);
    case CaptureMember::HerculesMonochrome: return std::make_unique<HerculesMonochromeDisplay>(machine);
    case CaptureMember::HerculesChart: return std::make_unique<HerculesChartDisplay>(machine);
  }
  return std::make_unique<EgaVgaDisplay>(machine, configuration.displayLines);
}

}  // namespace korva::capture
