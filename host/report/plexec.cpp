// Character plots of the report file, one to a page: up to five curves
// against x in a frame of 41 lines by 101 columns, a vertical scale chosen
// from the data with its labels every fifth line, the vertical title
// written down the left edge, tick labels and the horizontal title below,
// and a legend line per curve. Missing values (at or above RMISS in
// magnitude, or not finite) are skipped. Where two curves meet in one
// cell the cell shows the coincidence symbol.
//
// The three plot flags (the run's plot options): F1 draws the last point
// of every curve with the mark symbol, F2 draws a line of dots at y = 0
// when zero lies inside the scale, F3 draws a column of dots at every
// horizontal tick.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "host/data/text.h"

namespace cvbhost {
namespace {

constexpr int kRows = 41;      // frame lines, top = high end of the scale
constexpr int kCols = 101;     // frame columns
constexpr int kRowTicks = 8;   // scale labels every 5 lines
constexpr int kColTicks = 10;  // ticks every 10 columns
constexpr int kLabelWidth = 12;

struct Scale {
  double low = 0.0, high = 1.0;
};

// 1, 2, 2.5 or 5 times a power of ten, at least v.
double nice_step(double v) {
  if (!(v > 0.0)) return 1.0;
  const double p = std::pow(10.0, std::floor(std::log10(v)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m * p >= v * (1.0 - 1e-12)) return m * p;
  }
  return 10.0 * p;
}

// A scale of `ticks` equal steps that holds lo..hi.
Scale choose(double lo, double hi, int ticks) {
  if (hi < lo) std::swap(lo, hi);
  if (hi == lo) {
    const double d = lo == 0.0 ? 1.0 : std::fabs(lo) * 0.1;
    lo -= d;
    hi += d;
  }
  double step = nice_step((hi - lo) / ticks);
  for (int k = 0; k < 8; ++k) {
    const double low = std::floor(lo / step) * step;
    if (low + ticks * step >= hi * (1.0 - 1e-12) - 1e-300) return {low, low + ticks * step};
    step = nice_step(step * 1.0001);
  }
  return {lo, hi};
}

std::string number(double v, int width) {
  char b[64];
  if (v != 0.0 && (std::fabs(v) >= 1e5 || std::fabs(v) < 1e-3)) {
    std::snprintf(b, sizeof b, "%*.3E", width, v);
  } else {
    std::snprintf(b, sizeof b, "%*.6G", width, v);
  }
  std::string s = b;
  if (static_cast<int>(s.size()) > width) s = std::string(static_cast<std::size_t>(width), '*');
  return s;
}

void line(std::int64_t unit, const std::string& s) {
  const std::string t = rtrim(s);
  const std::int64_t len = static_cast<std::int64_t>(t.size());
  const std::int64_t advance = 1;
  HPF_WRITE(&unit, t.data(), &len, &advance);
}

char first_char(const std::int64_t* w) { return unpack_words(w, 1)[0]; }

}  // namespace
}  // namespace cvbhost

extern "C" void HRP_PLEXEC(const double* X,
                           const double* Y1,
                           const double* Y2,
                           const double* Y3,
                           const double* Y4,
                           const double* Y5,
                           const int64_t* NPT,
                           const int64_t* NCURV,
                           const int64_t* S1,
                           const int64_t* S2,
                           const int64_t* S3,
                           const int64_t* S4,
                           const int64_t* S5,
                           const int64_t* SCOIN,
                           const int64_t* SMARK,
                           const int64_t* VTITLE,
                           const int64_t* NVT,
                           const int64_t* HTITLE,
                           const int64_t* NHT,
                           const int64_t* L1,
                           const int64_t* L2,
                           const int64_t* L3,
                           const int64_t* L4,
                           const int64_t* L5,
                           const int64_t* NL1,
                           const int64_t* NL2,
                           const int64_t* NL3,
                           const int64_t* NL4,
                           const int64_t* NL5,
                           const int64_t* TITLE,
                           const int64_t* NTITLE,
                           const int64_t* F1,
                           const int64_t* F2,
                           const int64_t* F3,
                           const int64_t* IUNIT,
                           const double* RMISS) {
  using namespace cvbhost;
  const std::int64_t npt = std::max<std::int64_t>(*NPT, 0);
  const int ncurv = static_cast<int>(std::clamp<std::int64_t>(*NCURV, 0, 5));
  const std::array<const double*, 5> Y{Y1, Y2, Y3, Y4, Y5};
  const std::array<const int64_t*, 5> S{S1, S2, S3, S4, S5};
  const std::array<const int64_t*, 5> L{L1, L2, L3, L4, L5};
  const std::array<const int64_t*, 5> NL{NL1, NL2, NL3, NL4, NL5};
  const double big = *RMISS;
  const auto ok = [big](double v) { return std::isfinite(v) && std::fabs(v) < big; };
  const std::int64_t unit = *IUNIT;

  // Ranges of the points that can be drawn.
  double xlo = 0, xhi = 0, ylo = 0, yhi = 0;
  bool any = false;
  for (int c = 0; c < ncurv; ++c) {
    for (std::int64_t p = 0; p < npt; ++p) {
      const double x = X[p], y = Y[static_cast<std::size_t>(c)][p];
      if (!ok(x) || !ok(y)) continue;
      if (!any) {
        xlo = xhi = x;
        ylo = yhi = y;
        any = true;
      }
      xlo = std::min(xlo, x);
      xhi = std::max(xhi, x);
      ylo = std::min(ylo, y);
      yhi = std::max(yhi, y);
    }
  }
  const Scale ys = choose(ylo, yhi, kRowTicks);
  const Scale xs = choose(xlo, xhi, kColTicks);
  const auto row_of = [&](double y) {
    return static_cast<int>(std::lround((ys.high - y) / (ys.high - ys.low) * (kRows - 1)));
  };
  const auto col_of = [&](double x) {
    return static_cast<int>(std::lround((x - xs.low) / (xs.high - xs.low) * (kCols - 1)));
  };

  std::vector<std::string> grid(kRows, std::string(kCols, ' '));
  if (*F3 == 1) {
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; c += kColTicks) grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '.';
    }
  }
  if (*F2 == 1 && ys.low < 0.0 && ys.high > 0.0) {
    const int r = row_of(0.0);
    for (int c = 0; c < kCols; ++c) grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = '.';
  }
  const char coin = first_char(SCOIN), mark = first_char(SMARK);
  std::string symbols;
  for (int c = 0; c < ncurv; ++c) symbols += first_char(S[static_cast<std::size_t>(c)]);
  for (int c = 0; c < ncurv; ++c) {
    std::int64_t last = -1;
    for (std::int64_t p = 0; p < npt; ++p) {
      if (ok(X[p]) && ok(Y[static_cast<std::size_t>(c)][p])) last = p;
    }
    for (std::int64_t p = 0; p < npt; ++p) {
      const double x = X[p], y = Y[static_cast<std::size_t>(c)][p];
      if (!ok(x) || !ok(y)) continue;
      char& cell = grid[static_cast<std::size_t>(row_of(y))][static_cast<std::size_t>(col_of(x))];
      const char sym = (*F1 == 1 && p == last) ? mark : symbols[static_cast<std::size_t>(c)];
      const bool taken = cell != ' ' && cell != '.';
      cell = taken && cell != sym ? coin : sym;
    }
  }

  // The page.
  const std::int64_t nt = std::max<std::int64_t>(*NTITLE, 0);
  const std::string title = fit(unpack_words(TITLE, (nt + 3) / 4), static_cast<std::size_t>(nt));
  const std::int64_t nvt = std::max<std::int64_t>(*NVT, 0);
  std::string vt;
  for (std::int64_t k = 0; k < nvt; ++k) vt += first_char(VTITLE + k);
  const std::int64_t nht = std::max<std::int64_t>(*NHT, 0);
  const std::string ht = fit(unpack_words(HTITLE, (nht + 3) / 4), static_cast<std::size_t>(nht));
  const std::string margin(1 + kLabelWidth, ' ');  // title column and scale labels

  line(unit, std::string(margin.size() + 1, ' ') + title);
  line(unit, "");
  const int vt_first = std::max(0, (kRows - static_cast<int>(vt.size())) / 2);
  for (int r = 0; r < kRows; ++r) {
    const int k = r - vt_first;
    std::string s(1, k >= 0 && k < static_cast<int>(vt.size()) ? vt[static_cast<std::size_t>(k)] : ' ');
    const bool tick = r % ((kRows - 1) / kRowTicks) == 0;
    const double v = ys.high - (ys.high - ys.low) * r / (kRows - 1);
    s +=
        tick ? number(std::fabs(v) < 1e-12 * (ys.high - ys.low) ? 0.0 : v, kLabelWidth) : std::string(kLabelWidth, ' ');
    s += tick ? '+' : 'I';
    s += grid[static_cast<std::size_t>(r)];
    line(unit, s);
  }
  std::string axis = margin + '+';
  for (int c = 0; c < kCols; ++c) axis += c % kColTicks == 0 ? '+' : '-';
  line(unit, axis);
  // Tick labels, each centred under its tick.
  std::string labels(margin.size() + 1 + kCols + 8, ' ');
  for (int t = 0; t <= kColTicks; ++t) {
    const double v = xs.low + (xs.high - xs.low) * t / kColTicks;
    std::string n = rtrim(number(std::fabs(v) < 1e-12 * (xs.high - xs.low) ? 0.0 : v, 9));
    n = n.substr(n.find_first_not_of(' '));
    const int at = static_cast<int>(margin.size()) + 1 + t * kColTicks - static_cast<int>(n.size()) / 2;
    for (std::size_t k = 0; k < n.size(); ++k) {
      const int pos = at + static_cast<int>(k);
      if (pos >= 0 && pos < static_cast<int>(labels.size())) labels[static_cast<std::size_t>(pos)] = n[k];
    }
  }
  line(unit, labels);
  line(unit, std::string(margin.size() + 1 + std::max<int>(0, (kCols - static_cast<int>(ht.size())) / 2), ' ') + ht);
  line(unit, "");
  for (int c = 0; c < ncurv; ++c) {
    const std::int64_t n = std::max<std::int64_t>(*NL[static_cast<std::size_t>(c)], 0);
    const std::string lab = fit(unpack_words(L[static_cast<std::size_t>(c)], (n + 3) / 4), static_cast<std::size_t>(n));
    // A label that already opens with its curve's symbol and a colon is
    // shown as it is.
    const std::string prefix = std::string(1, symbols[static_cast<std::size_t>(c)]) + ":";
    const bool own = lab.compare(0, prefix.size(), prefix) == 0;
    line(unit, std::string(margin.size() + 1, ' ') + (own ? lab : prefix + " " + lab));
  }
  if (!any) line(unit, std::string(margin.size() + 1, ' ') + "NO POINTS TO PLOT");
}
