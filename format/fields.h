// Rendering of one data edit: each function appends exactly one field to
// `out`. Internal to the formatter.
#ifndef CVB_FORMAT_FIELDS_H
#define CVB_FORMAT_FIELDS_H

#include <string>
#include <string_view>

#include "format/types.h"

namespace cvb::fmt::detail {

// Iw of an integer.
void put_int(std::string& out, int w, Int v);
// Fw.d of a real.
void put_fixed(std::string& out, int w, int d, Real v);
// Dw.d / Ew.d under scale factor k; `letter` is 'D' or 'E'.
void put_exponent(std::string& out, int w, int d, int k, char letter, Real v);
// Gw.d under scale factor k.
void put_general(std::string& out, int w, int d, int k, Real v);
// Aw (w = 0: the item's own length) of text.
void put_text(std::string& out, int w, std::string_view s);
// w asterisks: the field is too narrow, or the value cannot be shown in it.
void put_stars(std::string& out, int w);

// The d significant digits of a > 0 (finite), correctly rounded with ties
// away from zero: a ~ 0.D1D2...Dd x 10^(exp10 + 1). Returns exp10, the
// exponent of D1. `digits` receives d characters.
int significant_digits(Real a, int d, char* digits);

}  // namespace cvb::fmt::detail

#endif  // CVB_FORMAT_FIELDS_H
