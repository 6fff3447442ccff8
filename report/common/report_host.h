// What the report writers read of the host: the pool, the block record, the
// report options and page control. The only place in report/ that knows
// host slots; the writers use the names below.
#ifndef CVB_REPORT_COMMON_REPORT_HOST_H
#define CVB_REPORT_COMMON_REPORT_HOST_H

#include <array>
#include <limits>
#include <string>
#include <string_view>

#include "cvb/block_layout.h"
#include "cvb/host.h"
#include "frame/slots.h"
#include "frame/text.h"
#include "frame/values.h"

namespace cvb::rpt {

// Pool word p (1-based pool position), as an integer or a real.
inline Int& pool_i(Int p) { return HDM_POOL[p - 1].i; }
inline Real& pool_r(Int p) { return HDM_POOL[p - 1].r; }
inline Int* pool_ptr(Int p) { return &HDM_POOL[p - 1].i; }

// Whether the `words` words from pool position p all lie in the pool. The
// locations come from the host: a position outside the pool is refused,
// never followed.
inline bool in_pool(Int p, Int words) {
  return p >= 1 && words >= 0 && p <= HDM_POOL_SIZE && words <= HDM_POOL_SIZE - p + 1;
}

// Whether the `words` words at p, a table the host passes, can be read: a
// table in the pool must hold them within it (one outside the pool is the
// host's own memory, taken as given).
inline bool readable(const Int* p, Int words) {
  const Int* first = &HDM_POOL[0].i;
  const Int* end = first + HDM_POOL_SIZE;
  if (p < first || p >= end) return true;
  return words >= 0 && words <= end - p;
}

// |v| of a code or entry the host passes; the most negative integer, which
// has no magnitude, takes the largest (which names no row).
inline Int magnitude(Int v) {
  return v == std::numeric_limits<Int>::min() ? std::numeric_limits<Int>::max() : (v < 0 ? -v : v);
}

// Whether `row` can be a row of a table `width` words wide: rows count
// from 1, and every table lies in the pool, so a row past its length is none.
inline bool table_row_ok(Int row, Int width) { return row >= 1 && width >= 1 && row <= HDM_POOL_SIZE / width; }

// Report options and summary counters.
inline bool full_style() { return HDM_RPTGLB[0] != 0; }        // slot 1
inline bool summary_written() { return HDM_RPTGLB[11] == 2; }  // slot 12
// Slot 12 1 or 2: the results library is called.
inline bool results_library_called() { return HDM_RPTGLB[11] == 1 || summary_written(); }
inline Int& sum_current_list() { return HDM_SUMGLB[1]; }                    // slot 2
inline Int& sum_next_id() { return HDM_SUMGLB[2]; }                         // slot 3
inline Int& sum_next_list() { return HDM_SUMGLB[3]; }                       // slot 4
inline bool echo_names_to_terminal() { return (HDM_APPGLB[13] & 1) != 0; }  // slot 14 bit 0
inline Int name_work_area() { return HDM_WORK[1]; }                         // slot 2
// HDM_INITV: slot 1 a real 0 work word, slot 2 an integer 0 work word.
inline const Real* initv_real() { return &HDM_INITV[0].r; }
inline const Int* initv_int() { return &HDM_INITV[1].i; }
inline Int pertb_pass() { return HDM_PERTB[1]; }              // slot 2
inline Int report_room() { return HRP_RPT[3] - HRP_RPT[0]; }  // slot 4 - slot 1

// The three words of the plot record the run's option record names (0
// each when there is none).
inline std::array<Int, 3> plot_flag_words() {
  std::array<Int, 3> f{0, 0, 0};
  Int options = HDM_OPTIONS_ID;
  const Int at = HDM_LOCATI(&options);
  if (at < 1 || HDM_LENTHI(&options) < HDM_OPT_PLOT) return f;
  Int id = pool_i(at + HDM_OPT_PLOT - 1);
  const Int p = id > 0 ? HDM_LOCATI(&id) : 0;
  if (p < 1 || HDM_LENTHI(&id) < 3) return f;
  for (std::size_t k = 0; k < 3; ++k) f[k] = pool_i(p + static_cast<Int>(k));
  return f;
}

// HRP_RPTHDR(count, mode, 1, header).
inline void page(Int count, Int mode, const Int* header) {
  const Int one = 1;
  HRP_RPTHDR(&count, &mode, &one, header);
}
inline void keep(Int count, const Int* header) { page(count, 0, header); }

// A scratch record of the pool, given back when it goes out of scope.
class Scratch {
 public:
  Scratch() = default;
  explicit Scratch(Int words) { take(words); }
  ~Scratch() { release(); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void take(Int words) {
    release();
    Int n = words < 1 ? 1 : words;
    HDM_ALLOCI(&n, &id_, &loc_);
  }
  void release() {
    if (id_ != 0) HDM_ATFREE(&id_);
    id_ = 0;
    loc_ = 0;
  }
  bool taken() const { return id_ != 0 && loc_ != 0; }
  Int loc() const { return loc_; }
  Int id() const { return id_; }

 private:
  Int id_ = 0;
  Int loc_ = 0;
};

// Words of a row of the variable tables (host.h, HVA_TABLE_WIDTH words a row).
namespace vt1 {
inline constexpr Int kStream = 1;      // the stream number
inline constexpr Int kCode = 2;        // the variable code
inline constexpr Int kUnlisted = 4;    // -1: a variable that is not listed
inline constexpr Int kUnitClass = 10;  // the unit class
inline constexpr Int kOwner = 16;      // minus the number of the block owning a calculator variable
}  // namespace vt1
namespace vt2 {
inline constexpr Int kOwnerId = 1;     // the owning block's id
inline constexpr Int kShortName = 2;   // words 2-3 the 8-character short name
inline constexpr Int kName = 4;        // words 4-7 the 16-character name
inline constexpr Int kComponent = 8;   // the component number (for HSS_MOLMAS)
inline constexpr Int kUnitLabel = 13;  // words 13-16 the unit label of a defined variable
}  // namespace vt2

// Slots of the identity vector (writers' argument of that name, and the
// identity area of the block record).
inline constexpr Int kIdBlock = 1;    // slots 1-2 the block ID
inline constexpr Int kIdMethod = 17;  // slots 17-19 the method name

// The block record of a block (layout in cvb/host.h): slot k of the integer
// record at L is word L + k - 1; the convergence area's word wj is S + j.
class BlockRecord {
 public:
  explicit BlockRecord(Int block) : block_(block) {
    HDM_LOCATM(&block, &L_, &Q_, &len_);
    if (found()) {
      S_ = L_ + slot(HDM_BLK_CONV);
      D_ = L_ + slot(HDM_BLK_IDENT);
    }
  }
  bool found() const { return L_ > 0 && len_ >= HDM_BLK_ROWS_P1; }
  Int L() const { return L_; }
  Int Q() const { return Q_; }
  Int S() const { return S_; }
  // Slot k of the integer record.
  Int slot(Int k) const { return found() ? pool_i(L_ + k - 1) : 0; }
  // Word wj of the convergence area.
  Int w(Int j) const { return found() && slot(HDM_BLK_CONV) > 0 ? pool_i(S_ + j) : 0; }
  // The method name: identity slots 17 to 19.
  const Int* method() const { return found() && slot(HDM_BLK_IDENT) > 0 ? pool_ptr(D_ + kIdMethod - 1) : kBlank; }
  Int diagnostic_level() const { return slot(HDM_BLK_DIAG); }
  Int tear_entries() const { return slot(HDM_BLK_NTENT); }
  // The own-tolerance list: count, then (stream, tolerance) pairs.
  Int own_tolerances() const { return list_count(HDM_BLK_TOLS); }
  Int own_tolerance_stream(Int k) const { return pool_i(L_ + slot(HDM_BLK_TOLS) + 2 * k - 1); }
  Real own_tolerance(Int k) const { return pool_r(L_ + slot(HDM_BLK_TOLS) + 2 * k); }
  // The trace thresholds: count, then one real per substream.
  Int traces() const { return list_count(HDM_BLK_TRACE); }
  Real trace(Int t) const { return pool_r(L_ + slot(HDM_BLK_TRACE) + t); }
  Int defined_count() const { return w(HDM_CNV_NDEF) + w(HDM_CNV_NDEF2); }
  Int defined_row(Int j) const { return pool_i(S_ + w(HDM_CNV_DEFROWS) + j - 1); }
  // The word before the defined rows: where their values start.
  Int defined_base() const { return pool_i(S_ + w(HDM_CNV_DEFROWS) - 1); }
  // Value of defined variable j at the pass in slot 2 of HDM_PERTB
  // (RMISS when the record holds none).
  Real defined_value(Int j) const;
  // The tear-variable descriptor table T, for a block with NENT variable
  // entries, NDEC varied variables, N variables and NCON specs.
  Int descriptor_table(Int NENT, Int NDEC, Int N, Int NCON) const {
    return S_ + cvb_descriptor_offset(&HDM_POOL[S_ - 1], NENT, NDEC, N, NCON);
  }

 private:
  Int list_count(Int k) const { return found() && slot(k) > 0 ? pool_i(L_ + slot(k)) : 0; }
  static const Int kBlank[3];
  Int block_ = 0;
  Int L_ = 0, Q_ = 0, len_ = 0, S_ = 0, D_ = 0;
};

// The variable-table row a variable code names, and the unit class of its
// values.
Int variable_row(Int code);
// The row a variable code decodes to (HVA_IVTDEC's real), 0 when it can be
// no row of a table `w1` and one `w2` words wide (IMISS decodes past all).
inline Int decoded_row(Real r, Int w1, Int w2) {
  const Int row = r >= 0.0 && r < static_cast<Real>(HDM_POOL_SIZE) ? static_cast<Int>(r + 0.1) : 0;
  return table_row_ok(row, w1) && table_row_ok(row, w2) ? row : 0;
}
Int unit_class(Int code);

// "NEWT", "ON  ", "    ": Newton's method.
bool is_newton(const Int* method3);

// Text helpers. `fit(s, w)`: a text longer than w shown as "~" and its last
// w - 1 characters.
std::string trim_right(std::string_view s);
std::string fit(std::string_view s, std::size_t w);
std::string pad(std::string_view s, std::size_t w);
// HHI_GETNAME(context, object) up to its last non-blank.
std::string hier_name(Int context, Int object);
bool hierarchy_has_blocks();
// Words to text: nw words, 4 characters each.
std::string words_text(const Int* w, Int nw);

}  // namespace cvb::rpt

#endif  // CVB_REPORT_COMMON_REPORT_HOST_H
