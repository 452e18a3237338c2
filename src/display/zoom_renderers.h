// The zoom viewer's renderers: every screen pixel samples one picture pixel through an 8.8
// fixed-point stepper, so the same routines draw the whole picture on one screen, any
// magnification of a region, and the region turned a quarter counter-clockwise.
#pragma once
#include <cstdint>

#include "config/settings.h"
#include "display/renderers.h"
#include "files/memory_image.h"
#include "platform/machine.h"

namespace korva::display {

// Where the screen's first pixel samples the picture (x0, y0), and the steps in 256ths of a
// picture pixel (sx) and line (sy) per screen pixel. Upright, screen column c of row r shows
// pixel (x0 + floor(c sx / 256), y0 + floor(r sy / 256)). Turned, the row k counted from the
// bottom shows picture column x0 + floor(k sx / 256) and its column c picture line
// y0 + floor(c sy / 256): the picture's left edge along the bottom, its top along the left.
// Samples past the picture's edges are read at the edge.
struct ZoomSampling {
  int x0 = 0;
  int y0 = 0;
  int sx = 256;
  int sy = 256;
  bool turned = false;
};

// The whole screen of each adapter. The CGA and Hercules renderers return false when they
// stopped after a screen row because a key was waiting (the key stays in the buffer).
// Two-colour dither: the threshold follows the screen, (10 r) mod 16 at the start of row r
// and 2 more each pixel.
bool drawZoomCgaDither(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                       const RenderOptions& options);
// Two-colour threshold: white above level 12 after the shift.
bool drawZoomCgaChart(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                      const RenderOptions& options);
// 320 x 200 four colours, level div 4, with selectCgaPalette(cgaPalette) first; each screen
// pixel steps twice as far as on the 640-wide screens. Never inverted on a Backlit LCD.
bool drawZoomCgaColour(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                       const RenderOptions& options, int cgaPalette);
bool drawZoomHerculesDither(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                            const RenderOptions& options);
bool drawZoomHerculesChart(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                           const RenderOptions& options);
// `rows` lines of the planar screen from its first, column by column with one bit-mask
// setting per column; the raw level, the palette carrying the brightness.
void drawZoomEgaVga(platform::Machine& machine, const files::MemoryImage& image, const ZoomSampling& sampling,
                    int rows);

// The renderer of the adapter and display mode; `rows` is the planar screen's height.
bool drawZoomView(platform::Machine& machine, const files::MemoryImage& image, config::AdapterKind adapter,
                  config::DisplayMode mode, const ZoomSampling& sampling, const RenderOptions& options, int rows);

}  // namespace korva::display
