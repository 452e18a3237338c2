// What the phasing wait reads from the phasing lines: where phasing ends (a line that departs
// clearly from the phasing lines' own difference level, whatever the noise), and the sender's
// line period (the drift of the pulse's edges across the phasing lines).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korva::capture {

// Decides, line by line, whether a compared line is another phasing line or the picture.
// The lines are compared in stretches of 16 pixels, the sum of a stretch's level differences
// taken as a whole, so that noise averages out within a stretch while a change of picture
// does not. Phasing lines differ from the recorded one by noise alone, and by about the same
// amount from line to line: that level is learnt first from the recorded line itself (from
// how much neighbouring stretches of it differ) and then from every phasing line compared.
// A line ends phasing when it differs by more than 200 gray steps plus twice the largest
// level seen, and when that difference is the picture's: at least 2/5 of it lies in steady
// stretches (their shift larger than the pixel-to-pixel jumps within them) on pixels near the
// pulse's white. A fade is not like that: the demodulator then reads the noise, jumping from
// level to level or holding a middling gray. Such a line goes on as phasing, and its
// difference is not learnt; when the recorded line jumps more than twice as much as it does,
// the fade spoilt the recorded line, and the line takes its place (a clean phasing line's two
// full steps are the least a line with the pulse can jump). Clean, the level is a few steps and the
// first line that differs by more than 200, at least 2/5 of it in white, ends phasing; a
// picture that begins only gray or black where the phasing line is black ends it on its third
// line, as three departing lines in a row are more than a fade.
class PhasingEnd {
 public:
  static constexpr std::size_t kStretch = 16;

  explicit PhasingEnd(std::span<const std::uint8_t> reference);
  // The difference of a received line from the recorded one.
  static int difference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> line);
  // True when `line` (compared with `reference`, the recorded line) is the picture's;
  // otherwise a phasing line's difference is learnt, or `line` takes the place of a spoilt
  // `reference`. A line shorter than the recorded one (its first pixels) is judged as the
  // whole line would be, and nothing is learnt or replaced from it.
  bool departs(std::span<std::uint8_t> reference, std::span<const std::uint8_t> line);
  int threshold() const;

 private:
  // The part of the difference that is whiter the way a picture is (see above).
  int whiteDifference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> line) const;

  // Lines in a row that departed without being white; this many end phasing.
  static constexpr int kUnlikeLinesEndPhasing = 3;

  int level_ = 0;
  int unlikeLines_ = 0;
  std::size_t pixels_ = 0;
  double whiteFrom_ = 0;  // the level from which a pixel counts as white
};

// One edge of the phasing pulse, measured once a line in a window of fine samples: first as
// the window's end less the time the samples spent on the far side of the edge (each
// sample's share of white, or of black for the falling edge, between the recorded line's
// black and white levels). The sender's line is the slope of a straight line fitted to the
// edges' instants. Each edge is then measured again, more closely, from the instants of the
// tone's zero crossings in its window (see linePeriod), and the line fitted again.
class PulseEdgeMeter {
 public:
  enum class Edge { Rising, Falling };

  // `reference`: the recorded line; `firstEdge`: the instant, in timer counts from the start
  // of the first compared line, near which the first compared line's edge lies; `lineCounts`:
  // the receiver's line; `halfWindow`: half the window, in counts.
  PulseEdgeMeter(std::span<const std::uint8_t> reference, Edge edge, double firstEdge, double lineCounts,
                 double halfWindow);

  // False when the recorded line shows no clear white pulse on black: nothing is measured.
  bool usable() const { return usable_; }
  // Whether the time from the latest sample up to `until` (counts from the start of the
  // first compared line) reaches into the current window: fine samples are wanted there.
  bool reaches(double until) const { return usable_ && until > center_ - half_ && last_ < center_ + half_; }
  // A sample taken at `instant`; it stands for the time since the sample before it, and the
  // part of that time inside the window counts. `crossing`: the instant of the tone's latest
  // zero crossing (the demodulator's latest edge), kept when it lies in the window.
  void add(std::uint8_t level, double instant, double crossing);
  // Closes the window once the samples have passed its end (`instant` is the latest sample).
  void passed(double instant);

  // The sender's line in timer counts, from the edges that lie wholly before `end` (the start
  // of the line that ended phasing); nothing from fewer than 10 edges.
  struct Measure {
    double period;
    double scatter;  // of the edges about the fitted line (a normal spread, counts)
  };
  std::optional<Measure> linePeriod(double end) const;

 private:
  bool usable_ = false;
  bool rising_ = true;
  double black_ = 0;
  double span_ = 1;
  double lineCounts_;
  double half_;
  double center_;
  double white_ = 0;  // counts on the far side of the edge in the current window
  double last_ = 0;   // the latest sample's instant
  struct Window {
    double edge;                    // from the samples' shares
    std::vector<double> crossings;  // the tone's, within the window
  };
  std::vector<double> crossings_;  // of the current window
  std::vector<Window> windows_;
};

// Where the phasing pulse's rising (falling) edge lies in `profile` (the mean of phasing
// lines, one value a pixel, the line taken as a circle): the pixel at which the mean of the 16
// pixels from it on exceeds (falls below) that of the 16 before it the most.
std::size_t pulseEdge(std::span<const double> profile, PulseEdgeMeter::Edge edge);

// The line both edges show, each weighted by how little its edges scatter.
double combinedPeriod(const PulseEdgeMeter::Measure& rising, const PulseEdgeMeter::Measure& falling);

struct FittedLine {
  double slope = 0;
  double intercept = 0;
};

// The least-squares line through `values` against their index; points further off the fit
// than three times the spread its median distance shows are left out, and the fit made again
// (twice).
FittedLine fittedLine(std::span<const double> values);
inline double fittedSlope(std::span<const double> values) {
  return fittedLine(values).slope;
}

}  // namespace korva::capture
