#include "capture/phasing_signal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

namespace korva::capture {
namespace {

constexpr int kLineDifference = 200;  // what a clean phasing line may differ by
constexpr int kLevelFactor = 2;
// A departure is the picture's when this share of it is steady and white; white is this far
// from the recorded line's black towards its pulse.
constexpr int kWhiteShareNumerator = 2;
constexpr int kWhiteShareDenominator = 5;
constexpr double kWhiteFraction = 0.8;
constexpr double kMedianToMean = 1.18;
constexpr std::size_t kMinimumEdges = 10;
constexpr double kOutlierSpread = 3.0;  // normal spreads
constexpr double kMadToSigma = 1.4826;  // the spread from the median distance
constexpr int kFitRounds = 2;
// Crossings closer to an edge than this (counts) show the band filter's passage from one
// tone to the other, not either tone.
constexpr double kCrossingGuard = 1000;
constexpr int kCrossingRounds = 3;
// The recorded line starts a dozen pixels into the pulse: its first pixels are white, and
// its middle is the black of the phasing line.
constexpr std::size_t kWhiteFrom = 2;
constexpr std::size_t kWhiteTo = 10;
constexpr std::size_t kBlackFrom = 200;
constexpr std::size_t kBlackTo = 500;
constexpr double kMinimumContrast = 4.0;  // gray levels between the pulse and the black

double meanOf(std::span<const std::uint8_t> levels, std::size_t from, std::size_t to) {
  to = std::min(to, levels.size());
  if (from >= to) return 0;
  return std::accumulate(levels.begin() + static_cast<std::ptrdiff_t>(from),
                         levels.begin() + static_cast<std::ptrdiff_t>(to), 0.0) /
         static_cast<double>(to - from);
}

double medianOf(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The sum of the level steps from pixel to pixel: noise, and a fade most of all, adds to it.
int jumps(std::span<const std::uint8_t> line) {
  int sum = 0;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) sum += std::abs(line[k + 1] - line[k]);
  return sum;
}

FittedLine fit(std::span<const double> values, const std::vector<bool>& use) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!use[i]) continue;
    const auto x = static_cast<double>(i);
    n += 1;
    sx += x;
    sy += values[i];
    sxx += x * x;
    sxy += x * values[i];
  }
  const double d = n * sxx - sx * sx;
  if (n < 2 || d == 0) return {};
  const double slope = (n * sxy - sx * sy) / d;
  return {slope, (sy - slope * sx) / n};
}

}  // namespace

PhasingEnd::PhasingEnd(std::span<const std::uint8_t> reference) {
  // Neighbouring stretches of a flat line differ by noise as much as two phasing lines do in
  // one stretch. The median leaves out the stretches at the pulse's edges; for a normal spread
  // the mean lies 1.18 times above it.
  std::vector<int> sums;
  for (std::size_t at = 0; at + kStretch <= reference.size(); at += kStretch) {
    sums.push_back(std::accumulate(reference.begin() + static_cast<std::ptrdiff_t>(at),
                                   reference.begin() + static_cast<std::ptrdiff_t>(at + kStretch), 0));
  }
  pixels_ = reference.size();
  if (sums.size() < 2) return;
  // Black: the median stretch; white: the whitest 16 pixels, the line taken as a circle (the
  // pulse lies across the line start).
  std::vector<int> sorted = sums;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double black = sorted[sorted.size() / 2] / static_cast<double>(kStretch);
  int window = std::accumulate(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(kStretch), 0);
  int whitest = window;
  for (std::size_t at = 0; at < pixels_; ++at) {
    window += reference[(at + kStretch) % pixels_] - reference[at];
    whitest = std::max(whitest, window);
  }
  whiteFrom_ = black + kWhiteFraction * (whitest / static_cast<double>(kStretch) - black);
  std::vector<int> steps;
  for (std::size_t i = 0; i + 1 < sums.size(); ++i) steps.push_back(std::abs(sums[i] - sums[i + 1]));
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  level_ = static_cast<int>(std::lround(kMedianToMean * steps[steps.size() / 2] * static_cast<double>(sums.size())));
}

int PhasingEnd::difference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> line) {
  int total = 0;
  for (std::size_t at = 0; at < reference.size() && at < line.size(); at += kStretch) {
    int stretch = 0;
    for (std::size_t k = at; k < at + kStretch && k < reference.size() && k < line.size(); ++k) {
      stretch += reference[k] - line[k];
    }
    total += std::abs(stretch);
  }
  return total;
}

int PhasingEnd::whiteDifference(std::span<const std::uint8_t> reference, std::span<const std::uint8_t> line) const {
  const std::size_t n = std::min(reference.size(), line.size());
  int total = 0;
  for (std::size_t at = 0; at < n; at += kStretch) {
    const std::size_t to = std::min(at + kStretch, n);
    int shift = 0;
    int jumps = 0;
    int white = 0;
    for (std::size_t k = at; k < to; ++k) {
      shift += line[k] - reference[k];
      if (k + 1 < to) jumps += std::abs(line[k + 1] - line[k]) + std::abs(reference[k + 1] - reference[k]);
      if (line[k] >= whiteFrom_ && line[k] > reference[k]) white += line[k] - reference[k];
    }
    if (std::abs(shift) > jumps) total += white;
  }
  return total;
}

int PhasingEnd::threshold() const {
  return kLineDifference + kLevelFactor * level_;
}

bool PhasingEnd::departs(std::span<std::uint8_t> reference, std::span<const std::uint8_t> line) {
  const std::size_t n = std::min(reference.size(), line.size());
  if (n == 0) return false;
  const bool whole = n == pixels_;
  const auto scaled = [&](int part) { return static_cast<int>(static_cast<std::size_t>(part) * pixels_ / n); };
  const int total = scaled(difference(reference.first(n), line.first(n)));
  if (total <= threshold()) {
    if (whole) {
      level_ = std::max(level_, total);
      unlikeLines_ = 0;
    }
    return false;
  }
  if (scaled(whiteDifference(reference.first(n), line.first(n))) * kWhiteShareDenominator >=
      total * kWhiteShareNumerator) {
    return true;
  }
  if (!whole) return false;
  if (2 * jumps(line) < jumps(reference)) {
    std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(n), reference.begin());
    *this = PhasingEnd(reference);
    return false;
  }
  // Departing lines that are not white, one after another for longer than a fade lasts, are
  // the picture all the same: one that begins dark.
  return ++unlikeLines_ >= kUnlikeLinesEndPhasing;
}

PulseEdgeMeter::PulseEdgeMeter(std::span<const std::uint8_t> reference, Edge edge, double firstEdge, double lineCounts,
                               double halfWindow)
    : rising_(edge == Edge::Rising), lineCounts_(lineCounts), half_(halfWindow), center_(firstEdge) {
  black_ = meanOf(reference, kBlackFrom, kBlackTo);
  span_ = meanOf(reference, kWhiteFrom, kWhiteTo) - black_;
  usable_ = span_ >= kMinimumContrast;
}

void PulseEdgeMeter::add(std::uint8_t level, double instant, double crossing) {
  const double from = std::max(last_, center_ - half_);
  const double to = std::min(instant, center_ + half_);
  const double white = std::clamp((level - black_) / span_, 0.0, 1.0);
  if (to > from) white_ += (rising_ ? white : 1 - white) * (to - from);
  if (std::abs(crossing - center_) <= half_ && (crossings_.empty() || crossing > crossings_.back())) {
    crossings_.push_back(crossing);
  }
  last_ = instant;
}

void PulseEdgeMeter::passed(double instant) {
  if (!usable_ || instant < center_ + half_) return;
  const double edge = center_ + half_ - white_;
  windows_.push_back({edge, std::move(crossings_)});
  crossings_.clear();
  white_ = 0;
  // The next window around this edge; an edge far off (noise, or no pulse in the window)
  // moves it only half way, so that it cannot run away.
  center_ += std::clamp(edge - center_, -half_ / 2, half_ / 2) + lineCounts_;
}

std::optional<PulseEdgeMeter::Measure> PulseEdgeMeter::linePeriod(double end) const {
  std::vector<double> edges;
  for (const Window& window : windows_) {
    if (window.edge + half_ < end) edges.push_back(window.edge);
  }
  if (edges.size() < kMinimumEdges) return std::nullopt;
  FittedLine line = fittedLine(edges);

  // The tone's half period before the edge and after it, from every window.
  std::vector<double> before;
  std::vector<double> after;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const std::vector<double>& c = windows_[i].crossings;
    for (std::size_t k = 1; k < c.size(); ++k) {
      if (c[k] < edges[i] - kCrossingGuard) before.push_back(c[k] - c[k - 1]);
      if (c[k - 1] > edges[i] + kCrossingGuard) after.push_back(c[k] - c[k - 1]);
    }
  }
  if (before.size() >= kMinimumEdges && after.size() >= kMinimumEdges) {
    const double halfBefore = medianOf(before);
    const double halfAfter = medianOf(after);
    // Each edge again where the tone's phase before it and after it meet: the crossings
    // either side, clear of the edge, lie on two straight lines of known slope (crossings
    // against time), and the edge is where those lines cross. An edge with fewer than two
    // crossings on a side keeps its first measure.
    for (int round = 0; round < kCrossingRounds; ++round) {
      for (std::size_t i = 0; i < edges.size(); ++i) {
        const std::vector<double>& c = windows_[i].crossings;
        const double at = line.intercept + line.slope * static_cast<double>(i);
        double sumBefore = 0, nBefore = 0, sumAfter = 0, nAfter = 0;
        for (std::size_t k = 0; k < c.size(); ++k) {
          if (c[k] < at - kCrossingGuard) {
            sumBefore += static_cast<double>(k) - c[k] / halfBefore;
            nBefore += 1;
          } else if (c[k] > at + kCrossingGuard) {
            sumAfter += static_cast<double>(k) - c[k] / halfAfter;
            nAfter += 1;
          }
        }
        if (nBefore < 2 || nAfter < 2) continue;
        edges[i] = (sumAfter / nAfter - sumBefore / nBefore) / (1 / halfBefore - 1 / halfAfter);
      }
      line = fittedLine(edges);
    }
  }

  std::vector<double> distances;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    distances.push_back(std::abs(edges[i] - (line.intercept + line.slope * static_cast<double>(i))));
  }
  return Measure{line.slope, kMadToSigma * medianOf(distances)};
}

double combinedPeriod(const PulseEdgeMeter::Measure& rising, const PulseEdgeMeter::Measure& falling) {
  // A count of scatter at least, so that edges without noise do not divide by 0.
  const double r = 1 / (rising.scatter * rising.scatter + 1);
  const double f = 1 / (falling.scatter * falling.scatter + 1);
  return (rising.period * r + falling.period * f) / (r + f);
}

std::size_t pulseEdge(std::span<const double> profile, PulseEdgeMeter::Edge edge) {
  const double sign = edge == PulseEdgeMeter::Edge::Rising ? 1 : -1;
  constexpr std::size_t kSide = 16;
  const std::size_t n = profile.size();
  std::size_t best = 0;
  double bestStep = -1e300;
  for (std::size_t c = 0; c < n; ++c) {
    double step = 0;
    for (std::size_t j = 0; j < kSide; ++j) step += sign * (profile[(c + j) % n] - profile[(c + n - 1 - j) % n]);
    if (step > bestStep) {
      bestStep = step;
      best = c;
    }
  }
  return best;
}

FittedLine fittedLine(std::span<const double> values) {
  // Noise in the window now and then throws an edge far off: such points are left out by
  // their distance from the fit against the median distance, which they do not move.
  std::vector<bool> use(values.size(), true);
  FittedLine line = fit(values, use);
  for (int round = 0; round < kFitRounds; ++round) {
    std::vector<double> distances;
    for (std::size_t i = 0; i < values.size(); ++i) {
      distances.push_back(std::abs(values[i] - (line.intercept + line.slope * static_cast<double>(i))));
    }
    std::vector<double> sorted = distances;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double limit = kOutlierSpread * kMadToSigma * sorted[sorted.size() / 2];
    if (limit == 0) break;
    for (std::size_t i = 0; i < values.size(); ++i) use[i] = distances[i] <= limit;
    line = fit(values, use);
  }
  return line;
}

}  // namespace korva::capture
