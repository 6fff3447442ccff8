// 1-based views over the host's vectors and column-major matrices, so that
// kernels read like their descriptions: v(k) is slot k, m(i, j) row i of
// column j. A length of -1 means "not known"; where it is known, debug
// builds check every access against it.
#ifndef CVB_FRAME_SLOTS_H
#define CVB_FRAME_SLOTS_H

#include <iterator>
#include <limits>
#include <span>
#include <type_traits>

#include "format/types.h"

namespace cvb {

inline constexpr Int kUnknownLength = -1;

// View lengths computed from a host's counts, "not known" where the sum or
// the square does not fit an Int: a huge N must not overflow the binding
// (the routine itself refuses it).
constexpr Int length_plus(Int a, Int n) {
  return n < 0 ? a : (n <= std::numeric_limits<Int>::max() - a ? a + n : kUnknownLength);
}
constexpr Int length_squared(Int n) {
  return n <= 0 ? 0 : (n <= 3037000499 ? n * n : kUnknownLength);  // 3037000499^2 < 2^63
}

template <class T>
class Slots {
 public:
  constexpr Slots() = default;
  constexpr Slots(T* first, Int length = kUnknownLength) : p_(first), n_(length) {}

  // Slot k, counted from 1.
  constexpr T& operator()(Int k) const {
    CVB_DCHECK(p_ != nullptr && k >= 1 && (n_ < 0 || k <= n_));
    return p_[k - 1];
  }

  // The view that starts at slot k (slot k becomes slot 1).
  constexpr Slots from(Int k, Int length = kUnknownLength) const {
    CVB_DCHECK(k >= 1 && (n_ < 0 || k - 1 + (length < 0 ? 0 : length) <= n_));
    Int rest = length;
    if (rest < 0 && n_ >= 0) rest = n_ - (k - 1);
    return Slots(p_ + (k - 1), rest);
  }

  // Slots k .. k+count-1 as a span (for output lists and std algorithms).
  constexpr std::span<T> span(Int k, Int count) const {
    CVB_DCHECK(count >= 0 && (count == 0 || (k >= 1 && (n_ < 0 || k - 1 + count <= n_))));
    return count <= 0 ? std::span<T>() : std::span<T>(p_ + (k - 1), static_cast<std::size_t>(count));
  }

  constexpr T* data() const { return p_; }
  constexpr Int size() const { return n_; }
  constexpr explicit operator bool() const { return p_ != nullptr; }
  constexpr operator Slots<const T>() const { return Slots<const T>(p_, n_); }

 private:
  T* p_ = nullptr;
  Int n_ = kUnknownLength;
};

// A 1-based view over a whole contiguous container (a host's std::vector
// or array), its length known.
template <class C>
constexpr auto slots_of(C& c) {
  return Slots<std::remove_pointer_t<decltype(std::data(c))>>(std::data(c), static_cast<Int>(std::size(c)));
}

// Column-major matrix with a leading dimension: m(i, j) is row i, column j.
template <class T>
class Matrix {
 public:
  constexpr Matrix() = default;
  constexpr Matrix(T* first, Int ld, Int rows = kUnknownLength, Int cols = kUnknownLength)
      : p_(first), ld_(ld), rows_(rows), cols_(cols) {}

  constexpr T& operator()(Int i, Int j) const {
    CVB_DCHECK(p_ != nullptr && i >= 1 && j >= 1 && (rows_ < 0 || i <= rows_) && (cols_ < 0 || j <= cols_) && i <= ld_);
    return p_[(j - 1) * ld_ + (i - 1)];
  }

  // Column j as a 1-based view.
  constexpr Slots<T> column(Int j) const { return Slots<T>(&(*this)(1, j), rows_ < 0 ? ld_ : rows_); }

  constexpr T* data() const { return p_; }
  constexpr Int ld() const { return ld_; }
  constexpr Int rows() const { return rows_; }
  constexpr Int cols() const { return cols_; }

 private:
  T* p_ = nullptr;
  Int ld_ = 1;
  Int rows_ = kUnknownLength;
  Int cols_ = kUnknownLength;
};

}  // namespace cvb

#endif  // CVB_FRAME_SLOTS_H
