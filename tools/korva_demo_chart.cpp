// korva-demo-chart: draws the weather chart of the demonstration broadcast (a surface
// analysis with isobars, pressure centres, fronts, a coastline, a grid, text and a gray wedge)
// as a PNG, for korva-encode to turn into audio. The same chart comes out on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/frame.h"
#include "platform/video/png_encoder.h"
#include "platform/video/rom_fonts.h"

namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;

constexpr const char* kUsage = R"(Usage: korva-demo-chart [--width N] [--height N] OUTPUT.png
Draws the demonstration weather chart (640 x 400 unless told): isobars every 4 hPa around two
lows and two highs, a cold, a warm and an occluded front, a coastline, a latitude/longitude
grid, the chart's title block and a 16-step gray wedge.
)";

class Canvas {
 public:
  Canvas(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), kWhite) {}
  int width() const { return width_; }
  int height() const { return height_; }

  void set(int x, int y, std::uint8_t level) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[index(x, y)] = level;
  }
  std::uint8_t get(int x, int y) const { return pixels_[index(x, y)]; }

  void fillRect(int x0, int y0, int x1, int y1, std::uint8_t level) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) set(x, y, level);
    }
  }
  void frameRect(int x0, int y0, int x1, int y1, int thickness, std::uint8_t level) {
    fillRect(x0, y0, x1, y0 + thickness - 1, level);
    fillRect(x0, y1 - thickness + 1, x1, y1, level);
    fillRect(x0, y0, x0 + thickness - 1, y1, level);
    fillRect(x1 - thickness + 1, y0, x1, y1, level);
  }
  void disc(double cx, double cy, double radius, std::uint8_t level) {
    for (int y = static_cast<int>(cy - radius) - 1; y <= static_cast<int>(cy + radius) + 1; ++y) {
      for (int x = static_cast<int>(cx - radius) - 1; x <= static_cast<int>(cx + radius) + 1; ++x) {
        if (std::hypot(x - cx, y - cy) <= radius) set(x, y, level);
      }
    }
  }
  // A line of the given width, drawn as discs along it.
  void line(double x0, double y0, double x1, double y1, double width, std::uint8_t level) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int steps = std::max(1, static_cast<int>(length * 2));
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      disc(x0 + t * (x1 - x0), y0 + t * (y1 - y0), width / 2, level);
    }
  }
  // Text in the 8 x 16 ROM font, each font pixel `scale` pixels wide and high.
  void text(int x, int y, std::string_view s, int scale, std::uint8_t level) {
    for (const char c : s) {
      const auto glyph = static_cast<std::size_t>(static_cast<unsigned char>(c));
      for (int row = 0; row < 16; ++row) {
        const std::uint8_t bits = korva::platform::kRomFont8x16[glyph * 16 + static_cast<std::size_t>(row)];
        for (int col = 0; col < 8; ++col) {
          if ((bits & (0x80 >> col)) != 0)
            fillRect(x + col * scale, y + row * scale, x + (col + 1) * scale - 1, y + (row + 1) * scale - 1, level);
        }
      }
      x += 8 * scale;
    }
  }
  // Text on a white patch, so that it reads over lines.
  void label(int x, int y, std::string_view s, int scale) {
    fillRect(x - 2, y, x + static_cast<int>(s.size()) * 8 * scale + 1, y + 16 * scale - 1, kWhite);
    text(x, y, s, scale, kBlack);
  }

  korva::platform::Frame frame() const {
    korva::platform::Frame f(width_, height_);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const std::uint32_t v = get(x, y);
        f.at(x, y) = v << 16 | v << 8 | v;
      }
    }
    return f;
  }

 private:
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

// The chart is drawn on a 640 x 400 plan and scaled to the canvas.
struct Plan {
  double sx;
  double sy;
  double x(double planX) const { return planX * sx; }
  double y(double planY) const { return planY * sy; }
};

struct Centre {
  double x;
  double y;
  double depth;   // hPa, negative for a low
  double radius;  // plan pixels
};

constexpr std::array<Centre, 5> kCentres = {{
    {230, 175, -30, 95},
    {520, 305, -14, 60},
    {430, 95, 16, 130},
    {90, 330, 13, 110},
    {600, 60, 6, 90},
}};

double pressureAt(double x, double y) {
  double p = 1012 + 0.004 * (y - 200);
  for (const Centre& c : kCentres) {
    const double d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
    p += c.depth * std::exp(-d2 / (2 * c.radius * c.radius));
  }
  return p;
}

int isobarBand(double pressure) {
  return static_cast<int>(std::floor(pressure / 4));
}

// The coast: land east of this line (plan coordinates).
double coastX(double y) {
  return 560 + 28 * std::sin(y / 41) + 12 * std::sin(y / 13 + 1) - 0.12 * (y - 200);
}

void drawCoast(Canvas& canvas, const Plan& plan) {
  for (int y = 0; y < canvas.height(); ++y) {
    const double edge = plan.x(coastX(y / plan.sy));
    for (int x = 0; x < canvas.width(); ++x) {
      if (x >= edge && (x + 2 * y) % 7 == 0 && y % 2 == 0) canvas.set(x, y, 160);  // land: a light stipple
    }
  }
  for (double py = 0; py < 400; py += 0.5) {
    const double a = coastX(py);
    const double b = coastX(py + 0.5);
    canvas.line(plan.x(a), plan.y(py), plan.x(b), plan.y(py + 0.5), 2, kBlack);
  }
}

void drawGrid(Canvas& canvas, const Plan& plan) {
  // Dashed meridians and parallels every 80 plan pixels (10 degrees).
  for (int gx = 80; gx < 640; gx += 80) {
    for (int y = 0; y < canvas.height(); ++y) {
      if ((y / 4) % 2 == 0) canvas.set(static_cast<int>(plan.x(gx)), y, 96);
    }
  }
  for (int gy = 40; gy < 400; gy += 80) {
    for (int x = 0; x < canvas.width(); ++x) {
      if ((x / 4) % 2 == 0) canvas.set(x, static_cast<int>(plan.y(gy)), 96);
    }
  }
}

void drawIsobars(Canvas& canvas, const Plan& plan) {
  std::vector<int> band(static_cast<std::size_t>(canvas.width() * canvas.height()));
  const auto at = [&](int x, int y) -> int& {
    return band[static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width()) + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) at(x, y) = isobarBand(pressureAt(x / plan.sx, y / plan.sy));
  }
  for (int y = 0; y + 1 < canvas.height(); ++y) {
    for (int x = 0; x + 1 < canvas.width(); ++x) {
      if (at(x, y) != at(x + 1, y) || at(x, y) != at(x, y + 1)) {
        canvas.set(x, y, kBlack);
        canvas.set(x + 1, y, kBlack);
      }
    }
  }
  // Values on the isobars where they cross two rows, each value once a row.
  for (const double row : {250.0, 356.0}) {
    const int y = static_cast<int>(plan.y(row));
    int last = at(0, y);
    int lastX = -100;
    for (int x = 1; x < canvas.width() - 40; ++x) {
      if (at(x, y) == last) continue;
      const int level = std::max(at(x, y), last) * 4;
      last = at(x, y);
      if (x - lastX < 44) continue;
      lastX = x;
      canvas.label(x - 16, y - 8, std::to_string(level), 1);
    }
  }
}

void drawCentres(Canvas& canvas, const Plan& plan) {
  for (const Centre& c : kCentres) {
    const int x = static_cast<int>(plan.x(c.x));
    const int y = static_cast<int>(plan.y(c.y));
    const int scale = std::max(1, static_cast<int>(std::lround(2 * plan.sy)));
    const std::string letter = c.depth < 0 ? "L" : "H";
    canvas.label(x - 4 * scale, y - 8 * scale, letter, scale);
    canvas.disc(x, y + 10 * scale, 2.5, kBlack);
    canvas.label(x - 12, y + 12 * scale, std::to_string(static_cast<int>(std::lround(pressureAt(c.x, c.y)))), 1);
  }
}

enum class FrontKind : std::uint8_t { Cold, Warm, Occluded };

// A front along a polyline of plan points, with its symbols on the side towards which it moves
// (the left of the direction of drawing): triangles for cold, half discs for warm, both in
// turn for an occlusion.
void drawFront(Canvas& canvas, const Plan& plan, std::vector<std::array<double, 2>> points, FrontKind kind) {
  for (auto& p : points) p = {plan.x(p[0]), plan.y(p[1])};
  double travelled = 0;
  double nextSymbol = 14;
  int symbol = 0;
  const double size = 7 * plan.sy;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto [x0, y0] = points[i];
    const auto [x1, y1] = points[i + 1];
    canvas.line(x0, y0, x1, y1, 3, kBlack);
    const double length = std::hypot(x1 - x0, y1 - y0);
    const double ux = (x1 - x0) / length;
    const double uy = (y1 - y0) / length;
    const double nx = uy;  // the left side, with y pointing down
    const double ny = -ux;
    while (nextSymbol <= travelled + length) {
      const double t = nextSymbol - travelled;
      const double cx = x0 + ux * t;
      const double cy = y0 + uy * t;
      const bool triangle = kind == FrontKind::Cold || (kind == FrontKind::Occluded && symbol % 2 == 0);
      if (triangle) {
        // Filled triangle: base along the front, apex out to the side.
        for (double a = -size; a <= size; a += 0.5) {
          const double h = (size - std::abs(a)) * 1.3;
          canvas.line(cx + ux * a, cy + uy * a, cx + ux * a + nx * h, cy + uy * a + ny * h, 1.2, kBlack);
        }
      } else {
        for (double a = 0; a <= std::numbers::pi; a += 0.05) {
          const double ox = std::cos(a) * ux + std::sin(a) * nx;
          const double oy = std::cos(a) * uy + std::sin(a) * ny;
          canvas.line(cx, cy, cx + ox * size, cy + oy * size, 1.2, kBlack);
        }
      }
      ++symbol;
      nextSymbol += 34 * plan.sx;
    }
    travelled += length;
  }
}

void drawFronts(Canvas& canvas, const Plan& plan) {
  // From the deep low: an occlusion to the triple point, then the warm front east and the
  // cold front curving south-west.
  drawFront(canvas, plan, {{230, 175}, {262, 200}, {292, 214}}, FrontKind::Occluded);
  drawFront(canvas, plan, {{292, 214}, {340, 216}, {392, 226}, {440, 246}, {480, 272}}, FrontKind::Warm);
  drawFront(canvas, plan, {{292, 214}, {284, 252}, {262, 290}, {232, 324}, {196, 352}, {152, 376}}, FrontKind::Cold);
}

void drawTitle(Canvas& canvas, const Plan& plan) {
  const int x0 = static_cast<int>(plan.x(8));
  const int y0 = static_cast<int>(plan.y(8));
  const int x1 = static_cast<int>(plan.x(208));
  const int y1 = static_cast<int>(plan.y(74));
  canvas.fillRect(x0, y0, x1, y1, kWhite);
  canvas.frameRect(x0, y0, x1, y1, 2, kBlack);
  canvas.text(x0 + 8, y0 + 4, "KORVA RADIO  DEMO", 1, kBlack);
  canvas.text(x0 + 8, y0 + 22, "SURFACE ANALYSIS", 1, kBlack);
  canvas.text(x0 + 8, y0 + 40, "VALID 1200 UTC", 1, kBlack);
  // Latitudes and longitudes along the edges.
  for (int gy = 40, lat = 60; gy < 400; gy += 80, lat -= 10) {
    const double x = gy < 80 ? 214 : 4;  // clear of the title block
    canvas.label(static_cast<int>(plan.x(x)), static_cast<int>(plan.y(gy)) + 2, std::to_string(lat) + "N", 1);
  }
  for (int gx = 80, lon = 60; gx < 640; gx += 80, lon -= 10) {
    const std::string name = lon > 0 ? std::to_string(lon) + "W" : lon < 0 ? std::to_string(-lon) + "E" : "0";
    canvas.label(static_cast<int>(plan.x(gx)) + 3, canvas.height() - 18, name, 1);
  }
}

// Sixteen steps from black to white, the levels the receiver tells apart.
void drawGrayWedge(Canvas& canvas, const Plan& plan) {
  const int x0 = static_cast<int>(plan.x(392));
  const int step = static_cast<int>(plan.x(14));
  const int y0 = static_cast<int>(plan.y(8));
  const int y1 = static_cast<int>(plan.y(28));
  for (int k = 0; k < 16; ++k) {
    canvas.fillRect(x0 + k * step, y0, x0 + (k + 1) * step - 1, y1, static_cast<std::uint8_t>(k * 17));
  }
  canvas.frameRect(x0 - 1, y0 - 1, x0 + 16 * step, y1 + 1, 1, kBlack);
}

}  // namespace

int main(int argc, char** argv) {
  int width = 640;
  int height = 400;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((arg == "--width" || arg == "--height") && i + 1 < argc) {
      const int value = std::atoi(argv[++i]);
      if (value < 64 || value > 4096) {
        std::fprintf(stderr, "korva-demo-chart: %s must lie within 64 .. 4096\n", arg.c_str());
        return 2;
      }
      (arg == "--width" ? width : height) = value;
    } else if (output.empty() && !arg.empty() && arg[0] != '-') {
      output = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (output.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  Canvas canvas(width, height);
  const Plan plan{width / 640.0, height / 400.0};
  drawCoast(canvas, plan);
  drawGrid(canvas, plan);
  drawIsobars(canvas, plan);
  drawFronts(canvas, plan);
  drawCentres(canvas, plan);
  drawTitle(canvas, plan);
  drawGrayWedge(canvas, plan);
  canvas.frameRect(0, 0, width - 1, height - 1, 2, kBlack);

  const korva::platform::EncodedPng png = korva::platform::encodePng(canvas.frame());
  if (!png.ok()) {
    std::fprintf(stderr, "korva-demo-chart: cannot encode the chart: %s\n", png.error.c_str());
    return 1;
  }
  std::ofstream file(output, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.bytes.data()), static_cast<std::streamsize>(png.bytes.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "korva-demo-chart: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
