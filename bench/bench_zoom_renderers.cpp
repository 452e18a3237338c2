// Speed of the zoom viewer's renderers on the emulated adapters: one whole screen of the
// overview, of a region enlarged and of it turned, on VGA, CGA and Hercules. The baseline
// writes every pixel of the VGA screen through a bit-mask write, as a pixel-by-pixel planar
// renderer would, with no sampling; the floor moves the screen's 4 x 38400 plane bytes alone,
// a plane at a time as one string move, the least any renderer through the card can cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "display/video_layer.h"
#include "display/zoom_renderers.h"
#include "display/zoom_viewer.h"
#include "files/memory_image.h"
#include "platform/machine.h"

namespace {

using namespace korva;
using display::ZoomView;

// Diagonal bands of every level, so that no two neighbouring samples are alike.
files::MemoryImage makePicture() {
  files::MemoryImage image;
  for (int y = 0; y < files::kImageLines; ++y) {
    // The sum of the coordinates picks the band: x = 100, y = 53 gives 153 / 9 = 17, which wraps
    // to level 1.
    for (int x = 0; x < files::kImageWidth; ++x) image.setPixel(x, y, static_cast<std::uint8_t>(((x + y) / 9) % 16));
  }
  return image;
}

constexpr display::ZoomFrame kFrame{160, 50, 320, 240};

// Fits the common frame to the adapter's line count and turns it into the sampling for one view.
// The benchmarks call it before their loops, so this work is not timed. The line count must be
// that of the mode being drawn: 480 for VGA, 200 for CGA, 348 for Hercules.
display::ZoomSampling samplingOf(ZoomView view, int displayLines) {
  return display::zoomSampling(view, display::limitZoomFrame(kFrame, displayLines), displayLines);
}

// Goes down the screen column by column, so that the bit mask is set once for 480 pixels and the
// inner loop is left with just a read and a write.
void planarBaseline(benchmark::State& state) {
  platform::Machine machine;
  display::setEgaVgaMode(machine, platform::kModeVga480);
  for (auto _ : state) {
    for (int x = 0; x < files::kImageWidth; ++x) {
      machine.out(platform::ega_port::kGraphicsIndex, 0x08);
      // The highest bit is the leftmost pixel of a byte: x = 10 lies in byte 1 with mask 0x80 >> 2
      // = 0x20.
      machine.out(platform::ega_port::kGraphicsData, static_cast<std::uint8_t>(0x80 >> (x & 7)));
      auto offset = static_cast<std::uint16_t>(x >> 3);
      // A row is 640 / 8 = 80 bytes. The offset ends at 38479 at most, well within 16 bits.
      for (int y = 0; y < 480; ++y, offset = static_cast<std::uint16_t>(offset + 80)) {
        // The read fills the card's latches, from which the write takes the seven pixels outside
        // the mask. Without it they would be overwritten with whatever was latched before.
        benchmark::DoNotOptimize(machine.peek(platform::kPlanarSegment, offset));
        machine.poke(platform::kPlanarSegment, offset, static_cast<std::uint8_t>(y & 15));
      }
    }
  }
}

void planeBytesFloor(benchmark::State& state) {
  platform::Machine machine;
  display::setEgaVgaMode(machine, platform::kModeVga480);
  // Write mode 0 with a full bit mask stores the bytes as they are sent, with nothing taken from
  // the latches, so no read is needed before the writes.
  machine.out(platform::ega_port::kGraphicsIndex, platform::ega_gc::kMode);
  machine.out(platform::ega_port::kGraphicsData, 0x00);
  machine.out(platform::ega_port::kGraphicsIndex, platform::ega_gc::kBitMask);
  machine.out(platform::ega_port::kGraphicsData, 0xFF);
  // One plane holds one bit per pixel: 640 x 480 / 8 = 38400 bytes.
  std::vector<std::uint8_t> plane(38400);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i);
  for (auto _ : state) {
    for (std::uint8_t p = 0; p < 4; ++p) {
      machine.out(platform::ega_port::kSequencerIndex, platform::kSequencerMapMask);
      // One map mask bit enables one plane, so plane 2 is selected by 4. The same bytes go to each
      // of the four planes in turn.
      machine.out(platform::ega_port::kSequencerData, static_cast<std::uint8_t>(1u << p));
      machine.pokeBlock(platform::kPlanarSegment, 0, plane);
    }
  }
}

// The picture, the machine and its mode are set up once; only the drawing is timed.
void vga(benchmark::State& state, ZoomView view) {
  const files::MemoryImage image = makePicture();
  platform::Machine machine;
  display::setEgaVgaMode(machine, platform::kModeVga480);
  const display::ZoomSampling sampling = samplingOf(view, 480);
  for (auto _ : state) display::drawZoomEgaVga(machine, image, sampling, 480);
}

void cga(benchmark::State& state, ZoomView view, config::DisplayMode mode) {
  const files::MemoryImage image = makePicture();
  platform::Machine machine;
  machine.fitDisplayAdapter(platform::DisplayAdapter::Cga);
  // The card's mode has to agree with the mode passed to drawZoomView below, so both follow from
  // the same argument.
  if (mode == config::DisplayMode::Monochrome) {
    display::setCgaTwoColourMode(machine);
  } else {
    display::setCgaFourColourMode(machine);
  }
  const display::ZoomSampling sampling = samplingOf(view, 200);
  for (auto _ : state) {
    // Handing the result to DoNotOptimize keeps the compiler from treating it as unused. The 200
    // lines are the same count the sampling was made for.
    benchmark::DoNotOptimize(display::drawZoomView(machine, image, config::AdapterKind::Cga, mode, sampling, {}, 200));
  }
}

void hercules(benchmark::State& state, ZoomView view) {
  const files::MemoryImage image = makePicture();
  platform::Machine machine;
  // The card is fitted before its graphics mode is set, in place of the machine's default adapter,
  // which the VGA benchmarks draw on.
  machine.fitDisplayAdapter(platform::DisplayAdapter::Hercules);
  display::setHerculesGraphics(machine);
  const display::ZoomSampling sampling = samplingOf(view, 348);
  for (auto _ : state) benchmark::DoNotOptimize(display::drawZoomHerculesDither(machine, image, sampling, {}));
}

// Each benchmark's mean time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Wall time per iteration, in the unit the benchmark was registered with. The map holds
      // milliseconds only because each registration in main asks for them. Aggregates are passed
      // over, and the last repetition stays.
      if (run.run_type == Run::RT_Iteration) milliseconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  // Gives 0 for a benchmark that was not run, which main checks before dividing by the baseline.
  double milliseconds(const std::string& name) const {
    const auto it = milliseconds_.find(name);
    return it == milliseconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> milliseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  // The first part of each pair becomes the end of a benchmark name, as in vga_ and zoomed. The
  // summary's list spells these names out, so a new view needs an entry there as well.
  const std::pair<const char*, ZoomView> views[] = {
      {"overview", ZoomView::Overview}, {"zoomed", ZoomView::Zoomed}, {"turned", ZoomView::Turned}};
  benchmark::RegisterBenchmark("vga_pixel_writes_baseline", planarBaseline)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("vga_plane_bytes_floor", planeBytesFloor)->Unit(benchmark::kMillisecond);
  for (const auto& [name, view] : views) {
    benchmark::RegisterBenchmark((std::string("vga_") + name).c_str(), vga, view)->Unit(benchmark::kMillisecond);
  }
  for (const auto& [name, view] : views) {
    benchmark::RegisterBenchmark((std::string("cga_dither_") + name).c_str(), cga, view,
                                 config::DisplayMode::Monochrome)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("cga_colour_zoomed", cga, ZoomView::Zoomed, config::DisplayMode::Color)
      ->Unit(benchmark::kMillisecond);
  for (const auto& [name, view] : views) {
    benchmark::RegisterBenchmark((std::string("hercules_dither_") + name).c_str(), hercules, view)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const double baseline = reporter.milliseconds("vga_pixel_writes_baseline");
  std::printf("\nOne whole screen (ms, and against writing the 640 x 480 VGA pixels alone):\n");
  for (const char* name :
       {"vga_overview", "vga_zoomed", "vga_turned", "cga_dither_overview", "cga_dither_zoomed", "cga_dither_turned",
        "cga_colour_zoomed", "hercules_dither_overview", "hercules_dither_zoomed", "hercules_dither_turned"}) {
    // These are ratios of times, so below 1 is faster than the baseline: 2 ms against 8 ms prints
    // 0.25.
    const double ms = reporter.milliseconds(name);
    std::printf("  %-26s %7.3f ms  %5.2f x baseline\n", name, ms, baseline > 0.0 ? ms / baseline : 0.0);
  }
  std::printf("  %-26s %7.3f ms  (baseline)\n", "vga_pixel_writes_baseline", baseline);
  std::printf("  %-26s %7.3f ms  %5.2f x baseline (the card's plane bytes alone)\n", "vga_plane_bytes_floor",
              reporter.milliseconds("vga_plane_bytes_floor"),
              baseline > 0.0 ? reporter.milliseconds("vga_plane_bytes_floor") / baseline : 0.0);
  benchmark::Shutdown();
  return 0;
}
