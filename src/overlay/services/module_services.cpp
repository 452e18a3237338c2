#include "overlay/services/module_services.h"

#include <algorithm>
#include <string_view>

#include "config/configuration.h"
#include "files/picture.h"
#include "overlay/services/auto_start_setup.h"
#include "overlay/services/picture_export.h"
#include "overlay/services/printer_drivers.h"
#include "overlay/services/schedule_file.h"
#include "ui/auto_start_state.h"
#include "ui/screen.h"

namespace korva::overlay {
namespace {

std::string_view textOf(OverlayText text) {
  return {text.data, text.size};
}

// The driver a printer kind chooses; nothing for a kind outside the six printers.
std::optional<PrinterModel> modelOf(std::uint8_t printerKind) {
  using config::PrinterKind;
  switch (static_cast<PrinterKind>(printerKind)) {
    case PrinterKind::Okidata: return PrinterModel::Okidata;
    case PrinterKind::Epson120: return PrinterModel::Epson120;
    case PrinterKind::Epson240: return PrinterModel::Epson240;
    case PrinterKind::Epson24Pin: return PrinterModel::Epson24Pin;
    case PrinterKind::HpLaser150: return PrinterModel::HpLaser150;
    case PrinterKind::HpLaser300: return PrinterModel::HpLaser300;
  }
  return std::nullopt;
}

template <typename Table>
Table tableFrom(const std::uint8_t* bytes) {
  Table table{};
  std::copy_n(bytes, table.size(), table.begin());
  return table;
}

}  // namespace

void ModuleServices::startUp() {
  // AutoStart starts off; the schedule and its numbering come back from the last run.
  program_.autoStart = ui::AutoStartState{};
  const StoredSchedule stored = loadSchedule(program_.dos);
  program_.autoStart.schedule = stored.schedule;
  program_.autoStart.quitWhenDone = stored.quitWhenDone;
}

void ModuleServices::shutDown() {
  // Keeps what the run changed: one-time entries used up, the entries' file numbers.
  saveSchedule(program_.dos, {program_.autoStart.schedule, program_.autoStart.quitWhenDone});
}

void ModuleServices::setUpAutoStart(std::uint16_t screenBackground) {
  runAutoStartSetup(program_.screen, program_.dos, program_.autoStart, screenBackground);
}

std::uint16_t ModuleServices::print(std::uint8_t printerKind, const PrintRequest& r) {
  const std::optional<PrinterModel> model = modelOf(printerKind);
  if (!model) return kNoDriver;
  const PrintJob job{program_.screen.console,
                     program_.picture.image,
                     program_.configuration.printerDevice,
                     resolvePrintArea(r.left, r.top, r.extent1, r.extent2, program_.picture.lineCount()),
                     textOf(r.comment),
                     r.chart != 0};
  return printPicture(*model, job);
}

void ModuleServices::exportScreen(const ScreenExport& r) {
  platform::Machine& machine = program_.screen.machine;
  platform::Frame frame;
  switch (r.screen) {
    case kCgaTwoColourScreen: frame = cgaTwoColourFrame(machine); break;
    case kCgaFourColourScreen: frame = cgaFourColourFrame(machine); break;
    case kHerculesScreen: frame = herculesFrame(machine); break;
    case kEgaScreen: {
      if (r.palette == nullptr || r.paletteSize != config::EgaPalette{}.size()) return;
      const int lines = program_.configuration.displayLines == 200 ? 200 : 350;
      frame = planarFrame(machine, r.topLine, lines,
                          egaScreenColours(tableFrom<config::EgaPalette>(r.palette), r.brightnessShift));
      break;
    }
    case kVgaScreen:
      if (r.palette == nullptr || r.paletteSize != config::VgaPalette{}.size()) return;
      frame = planarFrame(machine, r.topLine, 480,
                          vgaScreenColours(tableFrom<config::VgaPalette>(r.palette), r.brightnessShift));
      break;
    default: return;
  }
  writeExport(program_.screen.console, program_.dos, textOf(r.fileName), frame);
}

void ModuleServices::exportRegion(const RegionExport& r) {
  if (r.palette == nullptr) return;
  const PrintArea area = regionArea(r.left, r.top, r.width, r.height, r.framed, program_.picture.lineCount());
  writeExport(program_.screen.console, program_.dos, textOf(r.fileName),
              regionFrame(program_.picture.image, area, tableFrom<config::VgaPalette>(r.palette)));
}

}  // namespace korva::overlay
