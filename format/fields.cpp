// Field rendering: integers, fixed, exponent and general forms, text.
//
// Digits come from std::to_chars, which rounds the exact binary value
// correctly. Its ties go to even; ours go away from zero (0.125 in F5.2 is
// 0.13, 2.5 in F3.0 is 3.), so exact ties are found from the value's bits
// and rounded up by hand.
#include "format/fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "format/program.h"

namespace cvb::fmt::detail {

namespace {

// Room for F of the largest double (309 integer digits) with the widest d.
constexpr int kBuf = 400 + kMaxWidth + 8;

// a = odd * 2^low with `odd` odd: the lowest set bit of a finite a > 0.
struct LowBit {
  std::uint64_t odd;
  int low;
};

LowBit low_bit(Real a) {
  int ex = 0;
  const Real f = std::frexp(a, &ex);                                // a = f * 2^ex, 0.5 <= f < 1
  std::uint64_t m = static_cast<std::uint64_t>(std::ldexp(f, 53));  // exact, also for subnormals
  const int t = std::countr_zero(m);
  m >>= t;
  return {m, ex - 53 + t};
}

// Whether 5^n divides m.
bool divisible_by_pow5(std::uint64_t m, int n) {
  if (n > 27) return false;  // 5^28 > 2^64 > m
  std::uint64_t p = 1;
  for (int k = 0; k < n; ++k) p *= 5;
  return m % p == 0;
}

// Adds one unit in the last digit of s[0..n) (a '.' is stepped over).
// Returns true when the carry runs out of the front (all nines).
bool increment(char* s, int n) {
  for (int k = n - 1; k >= 0; --k) {
    if (s[k] == '.') continue;
    if (s[k] != '9') {
      ++s[k];
      return false;
    }
    s[k] = '0';
  }
  return true;
}

void pad(std::string& out, int n) { out.append(static_cast<std::size_t>(n), ' '); }

void put_right(std::string& out, int w, const char* s, int n) {
  if (n > w) return put_stars(out, w);
  pad(out, w - n);
  out.append(s, static_cast<std::size_t>(n));
}

// NaN and infinities, right-justified.
void put_special(std::string& out, int w, Real v) {
  const char* s = std::isnan(v) ? "NaN" : v < 0 ? "-Inf" : "Inf";
  put_right(out, w, s, static_cast<int>(std::strlen(s)));
}

bool all_zero(const char* s, int n) {
  for (int k = 0; k < n; ++k) {
    if (s[k] != '0' && s[k] != '.') return false;
  }
  return true;
}

// a rendered with d decimals, ties away from zero; returns the length.
int fixed_digits(Real a, int d, char* buf) {
  int n = static_cast<int>(std::to_chars(buf, buf + kBuf, a, std::chars_format::fixed, d).ptr - buf);
  // a is halfway between two d-decimal values exactly when its lowest set
  // bit is 2^-(d+1): its expansion then ends in a 5 at decimal d+1.
  if (a > 0 && low_bit(a).low == -1 - d) {
    n = static_cast<int>(std::to_chars(buf, buf + kBuf, a, std::chars_format::fixed, d + 1).ptr - buf);
    n -= d == 0 ? 2 : 1;  // drop the 5 (and, for d = 0, the point)
    if (increment(buf, n)) {
      std::memmove(buf + 1, buf, static_cast<std::size_t>(n));
      buf[0] = '1';
      ++n;
    }
  }
  return n;
}

}  // namespace

void put_stars(std::string& out, int w) { out.append(static_cast<std::size_t>(w), '*'); }

int significant_digits(Real a, int d, char* digits) {
  char buf[64 + kMaxWidth];
  auto parse = [&](int nd, int* expo) {
    const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, nd - 1).ptr;
    const char* p = buf;
    int k = 0;
    for (; p < end && *p != 'e'; ++p) {
      if (*p != '.') digits[k++] = *p;
    }
    int e = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, e);
    *expo = e;
  };
  int e = 0;
  parse(d, &e);
  // An exact tie has exactly d + 1 significant digits, the last a 5 at the
  // position of the lowest set bit; look closer only when that can be so.
  const LowBit lb = low_bit(a);
  const int q = -1 - lb.low;  // decimals at which a's expansion ends in 5
  const bool may_tie = (e + q + 2 == d + 1 || e + q + 1 == d + 1) && (q >= 0 || divisible_by_pow5(lb.odd, -q));
  if (!may_tie) return e;
  char keep[64 + kMaxWidth];
  std::memcpy(keep, digits, static_cast<std::size_t>(d));
  int e2 = 0;
  parse(d + 1, &e2);  // exact when it is a tie
  if (e2 + q + 2 == d + 1 && digits[d] == '5') {
    if (increment(digits, d)) {
      digits[0] = '1';
      ++e2;
    }
    return e2;
  }
  std::memcpy(digits, keep, static_cast<std::size_t>(d));
  return e;
}

void put_int(std::string& out, int w, Int v) {
  char buf[24];
  const int n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
  put_right(out, w, buf, n);
}

void put_fixed(std::string& out, int w, int d, Real v) {
  if (!std::isfinite(v)) return put_special(out, w, v);
  char buf[kBuf + 1];
  const bool neg = std::signbit(v);
  char* s = buf + 1;
  int n = fixed_digits(std::fabs(v), d, s);
  if (d == 0) s[n++] = '.';
  // A negative value keeps its minus when it rounds to zero (-0.0004 in
  // F6.3 is -0.000, as Fortran prints it); only a zero itself, -0.0
  // included, shows no sign.
  if (neg && (v != 0.0 || !all_zero(s, n))) {
    *--s = '-';
    ++n;
  }
  // The zero before the point goes first when the field is short.
  if (n > w) {
    char* z = s[0] == '-' ? s + 1 : s;
    if (z[0] == '0' && z[1] == '.') {
      std::memmove(z, z + 1, static_cast<std::size_t>(n - (z - s) - 1));
      --n;
    }
  }
  put_right(out, w, s, n);
}

void put_exponent(std::string& out, int w, int d, int k, char letter, Real v) {
  if (!std::isfinite(v)) return put_special(out, w, v);
  if (k <= -d || k > d + 1) return put_stars(out, w);  // no digit left to show
  const int nsig = k > 0 ? d + 1 : d + k;
  const Real a = std::fabs(v);
  char dig[kMaxWidth + 2];
  int expo = 0;  // exponent as printed
  if (a == 0) {
    std::memset(dig, '0', static_cast<std::size_t>(nsig));
  } else {
    expo = significant_digits(a, nsig, dig) + 1 - k;
  }
  char buf[2 * kMaxWidth + 16];
  int n = 0;
  if (std::signbit(v) && a != 0) buf[n++] = '-';
  const int lead_at = n;
  if (k > 0) {
    std::memcpy(buf + n, dig, static_cast<std::size_t>(k));
    n += k;
    buf[n++] = '.';
    std::memcpy(buf + n, dig + k, static_cast<std::size_t>(nsig - k));
    n += nsig - k;
  } else {
    buf[n++] = '.';
    for (int z = 0; z < -k; ++z) buf[n++] = '0';
    std::memcpy(buf + n, dig, static_cast<std::size_t>(nsig));
    n += nsig;
  }
  // Two exponent digits after the letter; three take the letter's place.
  const int m = expo < 0 ? -expo : expo;
  if (m > 999) return put_stars(out, w);
  if (m <= 99) buf[n++] = letter;
  buf[n++] = expo < 0 ? '-' : '+';
  if (m > 99) buf[n++] = static_cast<char>('0' + m / 100);
  buf[n++] = static_cast<char>('0' + m / 10 % 10);
  buf[n++] = static_cast<char>('0' + m % 10);
  if (k <= 0 && n < w) {  // the zero before the point, when there is room
    std::memmove(buf + lead_at + 1, buf + lead_at, static_cast<std::size_t>(n - lead_at));
    buf[lead_at] = '0';
    ++n;
  }
  put_right(out, w, buf, n);
}

void put_general(std::string& out, int w, int d, int k, Real v) {
  if (!std::isfinite(v)) return put_special(out, w, v);
  // The fixed form leaves four blanks where the exponent would be.
  // A value too wide for the fixed part fills all w columns with asterisks.
  const auto fixed_then_blanks = [&](int decimals) {
    const std::size_t at = out.size();
    if (w > 4) put_fixed(out, w - 4, decimals, v);
    if (w <= 4 || out[at] == '*') {
      out.resize(at);
      return put_stars(out, w);
    }
    pad(out, 4);
  };
  const Real a = std::fabs(v);
  if (a == 0) return fixed_then_blanks(d - 1);
  char dig[kMaxWidth + 2];
  // e is the exponent of the leading digit of a rounded to d digits, so
  // 0.1 <= m < 10^d is -1 <= e <= d - 1, and s = e + 1.
  const int e = significant_digits(a, d, dig);
  if (e >= -1 && e <= d - 1) return fixed_then_blanks(d - (e + 1));
  put_exponent(out, w, d, k, 'E', v);
}

void put_text(std::string& out, int w, std::string_view s) {
  const int n = static_cast<int>(s.size());
  if (w == 0) {
    out.append(s);
  } else if (w <= n) {
    out.append(s.substr(0, static_cast<std::size_t>(w)));
  } else {
    pad(out, w - n);
    out.append(s);
  }
}

}  // namespace cvb::fmt::detail
