#include "overlay/services/printer_drivers.h"

#include <string>
#include <vector>

#include "overlay/overlay_interface.h"
#include "overlay/services/printer_port.h"

namespace korva::overlay {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kFf = 0x0C;

// The comment as the printer's text: printable ASCII, anything else a blank.
std::string commentText(std::string_view comment) {
  std::string text(comment.substr(0, 80));
  for (char& c : text) {
    if (c < 0x20 || c > 0x7E) c = ' ';
  }
  return text;
}

// What every driver does around its bands: the port, the key that aborts, the ending.
class Job {
 public:
  explicit Job(const PrintJob& job) : job_(job), port_(job.console.machine(), job.device) {}

  PrinterPort& port() { return port_; }
  bool keyPressed() {
    if (!job_.console.keyPressed()) return false;
    if (job_.console.readKey() == 0) job_.console.readKey();  // an extended key comes in two parts
    return true;
  }
  // Ends the job; the result says whether all of it reached the printer.
  std::uint8_t finish(bool aborted) {
    port_.close();
    if (port_.failed()) return kPrinterNotReady;
    return aborted ? kPrintAborted : kPrinted;
  }

 private:
  const PrintJob& job_;
  PrinterPort port_;
};

void appendCount(std::vector<std::uint8_t>& out, std::size_t n) {
  out.push_back(static_cast<std::uint8_t>(n & 0xFF));
  out.push_back(static_cast<std::uint8_t>(n >> 8));
}

// One byte of a column: `pins` dots from row `firstRow` every `rowStep` rows, the top dot in
// bit 7 (EPSON) or bit 0 (OKIDATA).
std::uint8_t columnByte(const DotRaster& raster, int x, int firstRow, int rowStep, int pins, bool topInLowBit) {
  std::uint8_t value = 0;
  for (int pin = 0; pin < pins; ++pin) {
    if (!raster.black(x, firstRow + pin * rowStep)) continue;
    value = static_cast<std::uint8_t>(value | (topInLowBit ? (1 << pin) : (0x80 >> pin)));
  }
  return value;
}

// OKIDATA Microline standard mode: ETX enters 7-bit graphics (72 x 72 dots per inch), each
// byte one column of 7 dots (bit 0 on top), ETX ETX stands for a data byte 03h, ETX SO
// is the graphics line feed (7/72 inch) with carriage return, ETX STX leaves graphics.
std::uint8_t printOkidataJob(const PrintJob& job, const DotRaster& raster) {
  Job j(job);
  if (!j.port().open()) return kPrinterNotReady;
  PrinterPort& port = j.port();
  port.send(commentText(job.comment));
  port.send(std::string_view("\r\n"));
  port.sendByte(kEtx);
  bool aborted = false;
  std::vector<std::uint8_t> band;
  for (int top = 0; top < raster.height() && !port.failed(); top += 7) {
    if (j.keyPressed()) {
      aborted = true;
      break;
    }
    band.clear();
    for (int x = 0; x < raster.width(); ++x) {
      const std::uint8_t b = columnByte(raster, x, top, 1, 7, true);
      band.push_back(b);
      if (b == kEtx) band.push_back(kEtx);
    }
    band.push_back(kEtx);
    band.push_back(kSo);
    port.send(band);
  }
  port.sendByte(kEtx);
  port.sendByte(kStx);
  port.sendByte(kFf);
  return j.finish(aborted);
}

// EPSON ESC/P: ESC @ resets; ESC * m n1 n2 prints one line of bit image, a byte a column with
// the top dot in bit 7; ESC J n feeds n/216 inch (9-pin) or n/180 inch (24-pin) without a
// carriage return. 120 DPI: mode 1 (double density), 8 dots at 1/72 inch. 240 DPI: mode 3
// (quadruple density) in three passes 1/216 inch apart, so the rows are 1/216 inch apart.
// 24-pin: mode 39 (180 DPI), three bytes a column, 24 dots at 1/180 inch.
std::uint8_t printEpsonJob(PrinterModel model, const PrintJob& job, const DotRaster& raster) {
  Job j(job);
  if (!j.port().open()) return kPrinterNotReady;
  PrinterPort& port = j.port();
  port.send(std::vector<std::uint8_t>{kEsc, '@'});
  port.send(commentText(job.comment));
  port.send(std::string_view("\r\n"));

  struct Pass {
    std::uint8_t mode;
    int bytesPerColumn;
    int rowStep;  // dot rows between two pins
  };
  Pass pass{1, 1, 1};
  int bandRows = 8;
  int passes = 1;
  if (model == PrinterModel::Epson240) {
    pass = {3, 1, 3};
    bandRows = 24;
    passes = 3;
  } else if (model == PrinterModel::Epson24Pin) {
    pass = {39, 3, 1};
    bandRows = 24;
  }
  bool aborted = false;
  std::vector<std::uint8_t> line;
  for (int top = 0; top < raster.height() && !port.failed(); top += bandRows) {
    if (j.keyPressed()) {
      aborted = true;
      break;
    }
    for (int p = 0; p < passes; ++p) {
      line = {kEsc, '*', pass.mode};
      appendCount(line, static_cast<std::size_t>(raster.width()));
      for (int x = 0; x < raster.width(); ++x) {
        for (int b = 0; b < pass.bytesPerColumn; ++b) {
          line.push_back(columnByte(raster, x, top + p + b * 8 * pass.rowStep, pass.rowStep, 8, false));
        }
      }
      line.push_back(kCr);
      // The feed: a whole band, or between passes the 1/216 inch that interleaves them.
      const int feed = passes == 1 ? 24 : (p + 1 < passes ? 1 : 22);
      line.insert(line.end(), {kEsc, 'J', static_cast<std::uint8_t>(feed)});
      port.send(line);
    }
  }
  port.sendByte(kFf);
  port.send(std::vector<std::uint8_t>{kEsc, '@'});
  return j.finish(aborted);
}

// HP PCL: ESC E resets; the comment prints in the default font; ESC * t n R sets the raster
// resolution, ESC * r n S the width in dots, ESC * r 1 A starts graphics at the cursor,
// ESC * b n W sends one row of n bytes (trailing white bytes left out, the printer fills
// them in), ESC * r B ends graphics; a form feed ejects the page.
std::uint8_t printHpJob(PrinterModel model, const PrintJob& job, const DotRaster& raster) {
  Job j(job);
  if (!j.port().open()) return kPrinterNotReady;
  PrinterPort& port = j.port();
  const int dpi = model == PrinterModel::HpLaser300 ? 300 : 150;
  port.send(
      "\x1B"
      "E");
  port.send(commentText(job.comment));
  port.send(std::string_view("\r\n"));
  port.send("\x1B*t" + std::to_string(dpi) + "R\x1B*r" + std::to_string(raster.width()) + "S\x1B*r1A");
  bool aborted = false;
  const auto rowBytes = static_cast<std::size_t>((raster.width() + 7) / 8);
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < raster.height() && !port.failed(); ++y) {
    if (y % 16 == 0 && j.keyPressed()) {
      aborted = true;
      break;
    }
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < raster.width(); ++x) {
      if (raster.black(x, y)) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    std::size_t used = rowBytes;
    while (used > 0 && row[used - 1] == 0) --used;
    port.send("\x1B*b" + std::to_string(used) + "W");
    port.send(std::span<const std::uint8_t>(row.data(), used));
  }
  port.send("\x1B*rB");
  port.sendByte(kFf);
  port.send(
      "\x1B"
      "E");
  return j.finish(aborted);
}

}  // namespace

PrinterResolution resolutionOf(PrinterModel model) {
  switch (model) {
    case PrinterModel::Okidata: return {72, 72};
    case PrinterModel::Epson120: return {120, 72};
    case PrinterModel::Epson240: return {240, 216};
    case PrinterModel::Epson24Pin: return {180, 180};
    case PrinterModel::HpLaser150: return {150, 150};
    case PrinterModel::HpLaser300: return {300, 300};
  }
  return {72, 72};
}

std::uint8_t printPicture(PrinterModel model, const PrintJob& job) {
  const PrinterResolution dpi = resolutionOf(model);
  const DotRaster raster(job.image, job.area, dpi.across, dpi.down, job.chart);
  switch (model) {
    case PrinterModel::Okidata: return printOkidataJob(job, raster);
    case PrinterModel::Epson120:
    case PrinterModel::Epson240:
    case PrinterModel::Epson24Pin: return printEpsonJob(model, job, raster);
    case PrinterModel::HpLaser150:
    case PrinterModel::HpLaser300: return printHpJob(model, job, raster);
  }
  return kPrinterNotReady;
}

}  // namespace korva::overlay
