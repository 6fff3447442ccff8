// Unit conversion: the table of unit classes (internal SI unit, report
// unit and label; documented in refhost.h), its copies in the pool for the
// callers that read factors there (the units keyword table of HRP_HEAD
// slot 25, the units table and conversion vectors of HVA_AUUCNV and
// HVA_AUUVEC), and the conversion operations.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/data/pool.h"
#include "host/data/text.h"

extern "C" {
int64_t HRP_HEAD[HRP_HEAD_SIZE];
}

namespace cvbhost {
namespace {

struct UnitClass {
  const char* label;  // report-unit label, at most 12 characters
  double a;           // internal = a * report + b
  double b;
};

// Indexed by class; see the table in refhost.h. The metric set.
constexpr UnitClass kMetric[CVBHOST_UNIT_CLASSES] = {
    {"", 1.0, 0.0},                  // 0 none
    {"C", 1.0, 273.15},              // 1 temperature: K -> C
    {"BAR", 1.0E5, 0.0},             // 2 pressure: Pa -> bar
    {"KMOL/HR", 1.0 / 3600.0, 0.0},  // 3 molar flow: kmol/s -> kmol/hr
    {"KG/HR", 1.0 / 3600.0, 0.0},    // 4 mass flow: kg/s -> kg/hr
    {"KJ/KMOL", 1.0E3, 0.0},         // 5 molar enthalpy: J/kmol -> kJ/kmol
    {"KW", 1.0E3, 0.0},              // 6 heat duty: W -> kW
    {"MOLEFRAC", 1.0, 0.0},          // 7 mole fraction
    {"MASSFRAC", 1.0, 0.0},          // 8 mass fraction
    {"", 1.0, 0.0},                  // 9 dimensionless
};

// The English set (CVBHOST_UNITS_ENGLISH). Exact definitions: 1 lb =
// 0.45359237 kg, 1 psi = 6894.757293168 Pa, 1 Btu (IT) = 1055.05585262 J.
constexpr double kLb = 0.45359237;
constexpr double kBtu = 1055.05585262;
constexpr UnitClass kEnglish[CVBHOST_UNIT_CLASSES] = {
    {"", 1.0, 0.0},                               // 0 none
    {"F", 5.0 / 9.0, 273.15 - 32.0 * 5.0 / 9.0},  // 1 temperature: K -> F
    {"PSIA", 6894.757293168, 0.0},                // 2 pressure: Pa -> psia
    {"LBMOL/HR", kLb / 3600.0, 0.0},              // 3 molar flow: kmol/s -> lbmol/hr
    {"LB/HR", kLb / 3600.0, 0.0},                 // 4 mass flow: kg/s -> lb/hr
    {"BTU/LBMOL", kBtu / kLb, 0.0},               // 5 molar enthalpy: J/kmol -> Btu/lbmol
    {"BTU/HR", kBtu / 3600.0, 0.0},               // 6 heat duty: W -> Btu/hr
    {"MOLEFRAC", 1.0, 0.0},                       // 7 mole fraction
    {"MASSFRAC", 1.0, 0.0},                       // 8 mass fraction
    {"", 1.0, 0.0},                               // 9 dimensionless
};

// The set asked for (kept across resets) and the set in force, which a
// reset takes from it, so that the pool's copies and the conversions
// always agree.
int g_unit_set_asked = CVBHOST_UNITS_METRIC;
int g_unit_set = CVBHOST_UNITS_METRIC;
const UnitClass* set_table() { return g_unit_set == CVBHOST_UNITS_ENGLISH ? kEnglish : kMetric; }

constexpr std::int64_t kUnitsRowWidth = 12;  // rows of the HVA_AUUCNV units table

// Pool ids and positions of the copies, made at every pool reset.
struct UnitsTables {
  Id keywords = 0;  // HRP_HEAD slot 25: (A, B) per class, class 0 first
  std::int64_t keywords_pos = 0;
  std::int64_t table_pos = 0;   // units table, one row per class 1, 2, ...
  std::int64_t vector_pos = 0;  // conversion vector: (A, B) per class 1, 2, ...
  std::int64_t labels_pos = 0;  // report-unit labels, 3 words per class 1, 2, ...
};

UnitsTables g_units;

const UnitClass& unit_of(std::int64_t cls) {
  // A negated class converts as its absolute value; one out of range (and
  // INT64_MIN, which has none) as no unit.
  if (cls <= -CVBHOST_UNIT_CLASSES || cls >= CVBHOST_UNIT_CLASSES) return set_table()[0];
  return set_table()[cls < 0 ? -cls : cls];
}

double to_report(std::int64_t cls, double v) {
  if (!(std::fabs(v) < HDM_RGLOB[0])) return v;  // missing values (and NaN) pass through
  const UnitClass& u = unit_of(cls);
  return (v - u.b) / u.a;
}

constexpr std::int64_t kCodes = CVBHOST_UNIT_CLASSES - 1;  // codes 1 to 9

}  // namespace

void install_units_tables() {
  g_unit_set = g_unit_set_asked;
  g_units.keywords = new_id();
  g_units.keywords_pos = make_int_record(g_units.keywords, 2 * CVBHOST_UNIT_CLASSES);
  for (std::int64_t c = 0; c < CVBHOST_UNIT_CLASSES; ++c) {
    pool(g_units.keywords_pos + 2 * c).r = unit_of(c).a;
    pool(g_units.keywords_pos + 2 * c + 1).r = unit_of(c).b;
  }
  HRP_HEAD[24] = g_units.keywords;

  g_units.table_pos = make_int_record(new_id(), kUnitsRowWidth * kCodes);
  g_units.vector_pos = make_int_record(new_id(), 2 * kCodes);
  g_units.labels_pos = make_int_record(new_id(), 3 * kCodes);
  for (std::int64_t u = 1; u <= kCodes; ++u) {
    const std::int64_t row = g_units.table_pos + (u - 1) * kUnitsRowWidth;
    pack_words(unit_of(u).label, &pool(row).i, 3);  // words 1-3: the label
    pool(row + 8).i = 2 * u - 1;              // word 9: offset of the (A, B) pair
    pool(g_units.vector_pos + 2 * (u - 1)).r = unit_of(u).a;
    pool(g_units.vector_pos + 2 * (u - 1) + 1).r = unit_of(u).b;
    pack_words(unit_of(u).label, &pool(g_units.labels_pos + 3 * (u - 1)).i, 3);
  }
}

}  // namespace cvbhost

extern "C" {

int64_t HDM_IKWTXY(const int64_t* TABLE, const int64_t* ID, const int64_t* K) {
  using namespace cvbhost;
  if (*TABLE != g_units.keywords || g_units.keywords_pos == 0) return 0;
  // Compared before negating: INT64_MIN has no magnitude.
  if (*ID <= -CVBHOST_UNIT_CLASSES || *ID >= CVBHOST_UNIT_CLASSES || (*K != 1 && *K != 2)) return 0;
  const std::int64_t c = *ID < 0 ? -*ID : *ID;
  return g_units.keywords_pos + 2 * c + (*K - 1);
}

void HRP_RCONV1(const int64_t* CLASS,
                const double* VALUE,
                double* CONVERTED,
                int64_t* LABEL,
                const int64_t* OPTION,
                const int64_t* KEY,
                int64_t* CELL) {
  using namespace cvbhost;
  const double v = to_report(*CLASS, *VALUE);
  pack_words(unit_of(*CLASS).label, LABEL, 3);
  *CONVERTED = v;
  if (*OPTION == 11) HDM_FMTCNV(CONVERTED, OPTION, KEY, CELL);
}

void HRP_VCONV1(const int64_t* CLASS, const int64_t* COUNT, const double* VALUES, double* CONVERTED, int64_t* LABEL) {
  using namespace cvbhost;
  for (int64_t k = 0; k < *COUNT; ++k) CONVERTED[k] = to_report(*CLASS, VALUES[k]);
  pack_words(unit_of(*CLASS).label, LABEL, 3);
}

void HVA_AUUCNV(const double* VALUE,
                const int64_t* UCODE,
                double* CONVERTED,
                int64_t* LABEL,
                int64_t* DIR,
                int64_t* ISET,
                int64_t* P,
                int64_t* Q,
                double* A,
                double* B,
                int64_t* NCODES,
                int64_t* W12,
                int64_t* W13,
                int64_t* W14,
                const int64_t*,
                const int64_t*) {
  using namespace cvbhost;
  (void)ISET;  // the set in force (cvbhost_set_units)
  const UnitClass& u = unit_of(*UCODE);
  *A = u.a;
  *B = u.b;
  const double v = *VALUE;
  if (!(std::fabs(v) < HDM_RGLOB[0])) {
    *CONVERTED = v;
  } else {
    *CONVERTED = *DIR == -1 ? v * u.a + u.b : (v - u.b) / u.a;
  }
  pack_words(u.label, LABEL, 3);
  *P = g_units.table_pos;
  *Q = kUnitsRowWidth;
  *NCODES = kCodes;
  *W12 = 0;
  *W13 = 0;
  *W14 = 0;
}

void HVA_AUUVEC(int64_t* LOC,
                int64_t* U,
                const int64_t* KIND,
                const int64_t* ISET,
                const int64_t*,
                const int64_t*,
                int64_t* N,
                int64_t* O2,
                int64_t* O3,
                int64_t* O4) {
  using namespace cvbhost;
  if (*KIND == 6 || *ISET == 6) {
    *LOC = g_units.vector_pos;
    *U = g_units.vector_pos - 1;
  } else {
    *LOC = g_units.labels_pos;
    *U = kCodes;
  }
  *N = kCodes;
  *O2 = 0;
  *O3 = 0;
  *O4 = 0;
}

int cvbhost_set_units(int set) {
  if (set != CVBHOST_UNITS_METRIC && set != CVBHOST_UNITS_ENGLISH) return -1;
  cvbhost::g_unit_set_asked = set;
  return 0;
}

}  // extern "C"
