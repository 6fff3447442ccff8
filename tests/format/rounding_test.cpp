// The digits of F, D, E and G against an independent reference: the exact
// decimal expansion of the double (printf at full precision) rounded by
// hand, half away from zero, over many values and magnitudes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "format/format.h"

namespace {

using cvb::fmt::Format;
using cvb::fmt::List;

// The exact expansion of |v| > 0 as digits with the exponent of the first:
// |v| = 0.D1D2... x 10^(point).
struct Exact {
  std::string digits;
  int point = 0;
};

Exact exact_uncached(double v) {
  std::vector<char> buf(1200);
  std::snprintf(buf.data(), buf.size(), "%.800e", std::fabs(v));  // exact: a double has < 770 digits
  std::string s(buf.data());
  const auto e = s.find('e');
  Exact x;
  for (std::size_t k = 0; k < e; ++k) {
    if (s[k] != '.') x.digits += s[k];
  }
  x.point = std::stoi(s.substr(e + 1)) + 1;
  return x;
}

// The expansions of the sample values, computed once.
std::unordered_map<std::uint64_t, Exact>& expansions() {
  static std::unordered_map<std::uint64_t, Exact> m;
  return m;
}

Exact exact(double v) {
  auto& m = expansions();
  const auto key = std::bit_cast<std::uint64_t>(std::fabs(v));
  auto it = m.find(key);
  if (it == m.end()) it = m.emplace(key, exact_uncached(v)).first;
  return it->second;
}

// The first n digits rounded half away from zero (n >= 0); the point moves
// when the rounding carries out.
Exact round_to(Exact x, int n) {
  if (n < 0) return {"", x.point};
  const bool up = static_cast<std::size_t>(n) < x.digits.size() && x.digits[static_cast<std::size_t>(n)] >= '5';
  x.digits.resize(static_cast<std::size_t>(n), '0');
  if (up) {
    int k = n - 1;
    while (k >= 0 && x.digits[static_cast<std::size_t>(k)] == '9') x.digits[static_cast<std::size_t>(k--)] = '0';
    if (k >= 0) {
      ++x.digits[static_cast<std::size_t>(k)];
    } else {
      x.digits.assign(static_cast<std::size_t>(n > 0 ? n : 1), '0');  // all nines: 10...0
      x.digits[0] = '1';
      ++x.point;
    }
  }
  return x;
}

std::string exponent(int e, char letter) {
  char b[16];
  if (std::abs(e) <= 99) {
    std::snprintf(b, sizeof b, "%c%c%02d", letter, e < 0 ? '-' : '+', std::abs(e));
  } else {
    std::snprintf(b, sizeof b, "%c%03d", e < 0 ? '-' : '+', std::abs(e));
  }
  return b;
}

// Dw.d / Ew.d text (no padding) under scale factor 0 or 1.
std::string expected_exponent(double v, int d, int k, char letter) {
  if (v == 0) return "0." + std::string(static_cast<std::size_t>(d), '0') + exponent(0, letter);
  const Exact r = round_to(exact(v), k == 1 ? d + 1 : d);
  const std::string sign = v < 0 ? "-" : "";
  if (k == 1) return sign + r.digits.substr(0, 1) + "." + r.digits.substr(1) + exponent(r.point - 1, letter);
  return sign + "0." + r.digits + exponent(r.point, letter);
}

// Fw.d text (no padding).
std::string expected_fixed(double v, int d) {
  std::string ip, fp;
  if (v != 0) {
    const Exact x = exact(v);
    const Exact r = round_to(x, x.point + d);
    std::string all = r.digits;
    const int p = r.point;
    if (p > 0) {
      all.resize(static_cast<std::size_t>(std::max<int>(p + d, static_cast<int>(all.size()))), '0');
      ip = all.substr(0, static_cast<std::size_t>(p));
      fp = all.substr(static_cast<std::size_t>(p), static_cast<std::size_t>(d));
    } else {
      fp = std::string(static_cast<std::size_t>(std::min(-p, d)), '0') + all;
      fp.resize(static_cast<std::size_t>(d), '0');
    }
  } else {
    fp = std::string(static_cast<std::size_t>(d), '0');
  }
  if (ip.empty()) ip.assign(1, '0');
  // A negative value keeps its minus even where it rounds to zero; -0.0
  // (not below 0) has none.
  const std::string sign = v < 0 ? "-" : "";
  return sign + ip + "." + fp;
}

// Gw.d text (no padding, the four blanks included) under scale 0 or 1.
std::string expected_general(double v, int d, int k) {
  if (v == 0) return expected_fixed(0.0, d - 1) + "    ";
  const Exact r = round_to(exact(v), d);
  const int s = r.point;  // 10^(s-1) <= m < 10^s
  if (s >= 0 && s <= d) return expected_fixed(v, d - s) + "    ";
  return expected_exponent(v, d, k, 'E');
}

std::string strip_left(std::string s) { return s.substr(s.find_first_not_of(' ')); }

std::vector<double> sample_values() {
  std::vector<double> v = {0.0,
                           -0.0,
                           1e-300,
                           -1e-300,
                           1e300,
                           -1e300,
                           0.5,
                           0.125,
                           2.5,
                           -2.5,
                           1234.5,
                           0.05,
                           0.15,
                           0.25,
                           0.35,
                           9.5,
                           99.5,
                           999.5,
                           9.9999995,
                           0.99999999,
                           999999.5,
                           1e22,
                           1e23,
                           9.999999999999999e22,
                           std::bit_cast<double>(std::uint64_t{0x0000000000000001}),  // least subnormal
                           std::bit_cast<double>(std::uint64_t{0x000fffffffffffff}),  // greatest subnormal
                           std::bit_cast<double>(std::uint64_t{0x0010000000000000}),  // least normal
                           std::bit_cast<double>(std::uint64_t{0x7fefffffffffffff}),  // greatest double
                           std::nextafter(1.0, 0.0),
                           std::nextafter(10.0, 0.0),
                           std::nextafter(0.1, 1.0)};
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> expo(-300, 300), small_expo(-12, 15), digits(1, 17), odd(1, 999);
  for (int k = 0; k < 3000; ++k) {
    // Spread over all magnitudes, over the magnitudes of report values,
    // and halves, quarters, eighths that are exact ties somewhere.
    v.push_back(unit(rng) * std::pow(10.0, expo(rng)));
    v.push_back(-unit(rng) * std::pow(10.0, small_expo(rng)));
    v.push_back(std::ldexp(static_cast<double>(odd(rng)), -digits(rng) % 6));
    // Just below a power of ten: rounds up a decade at most digit counts.
    v.push_back(std::nextafter(std::pow(10.0, small_expo(rng)), 0.0));
  }
  return v;
}

TEST(Rounding, ExponentFormsMatchTheExactExpansion) {
  for (double x : sample_values()) {
    for (int d : {1, 2, 5, 6, 10, 15, 17}) {
      for (int k : {0, 1}) {
        const std::string f = std::string(k == 1 ? "(1P," : "(") + "E40." + std::to_string(d) + ")";
        const auto got = cvb::fmt::render(Format{f}, List{x});
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(strip_left(got[0]), expected_exponent(x, d, k, 'E'))
            << f << " of " << std::bit_cast<std::uint64_t>(x);
      }
    }
  }
}

TEST(Rounding, FixedFormMatchesTheExactExpansion) {
  for (double x : sample_values()) {
    if (std::fabs(x) > 1e30) continue;
    for (int d : {0, 1, 3, 6, 12, 20}) {
      const std::string f = "(F80." + std::to_string(d) + ")";
      const auto got = cvb::fmt::render(Format{f}, List{x});
      ASSERT_EQ(got.size(), 1u);
      ASSERT_EQ(strip_left(got[0]), expected_fixed(x, d)) << f << " of " << std::bit_cast<std::uint64_t>(x);
    }
  }
}

TEST(Rounding, GeneralFormMatchesTheExactExpansion) {
  for (double x : sample_values()) {
    for (int d : {1, 4, 6, 12}) {
      for (int k : {0, 1}) {
        const std::string f = std::string(k == 1 ? "(1P," : "(") + "G40." + std::to_string(d) + ")";
        const auto got = cvb::fmt::render(Format{f}, List{x});
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(strip_left(got[0]), expected_general(x, d, k)) << f << " of " << std::bit_cast<std::uint64_t>(x);
      }
    }
  }
}

}  // namespace
