// Iteration histories after the final values: plot requests (tables and
// character plots of selected histories), their summary data sets, and the
// table of defined variables by iteration.
#ifndef CVB_REPORT_CONVERGENCE_HISTORY_H
#define CVB_REPORT_CONVERGENCE_HISTORY_H

#include <string>
#include <vector>

#include "report/convergence/writer.h"

namespace cvb {

// The two pool work areas a writer takes for its requests: a mark per
// kept tear variable, a mark per history row.
struct HistoryAreas {
  Int tears = 0;  // pool position
  Int rows = 0;   // pool position
  Int nrows = 0;
  bool spec_sets = false;  // the spec histories' identifier sets are written
};

// Slots of a plot request record.
inline constexpr Int kReqCode = 1;
inline constexpr Int kReqTables = 8;
inline constexpr Int kReqPlots = 9;
inline constexpr Int kReqTearValues = 10;  // list of marks: tear variables whose values are shown
inline constexpr Int kReqTearErrors = 11;  // list of marks: tear variables whose errors are shown
inline constexpr Int kReqSpecs = 13;       // list of marks: design specs shown

// The histories a request code asks for, one prime each.
enum class Prime : Int {
  kVariables = 2,
  kErrors = 3,
  kRatios = 5,
  kMaxRatio = 7,
  kVariablesAndErrors = 11,
  kErrorVsVariable = 13,
  kRatioVsVariable = 17,
};
bool requests(Int code, Prime p);

// One history ready to print, plot and store: up to any number of curves
// over `npoint` points against x.
struct History {
  std::string title;
  std::string vaxis;                 // vertical axis title
  std::string haxis;                 // horizontal axis title
  std::vector<Real> x;               // per point
  std::vector<std::vector<Real>> y;  // per curve, per point
  std::vector<std::string> labels;   // per curve
  std::vector<std::string> ids;      // per curve: 8-character identifier
  std::vector<Int> ucls;             // per curve: unit class of its values
  std::vector<bool> diffs;           // per curve: the values are differences (errors)
  bool against_x = false;            // x is a history too, not the iteration numbers
  Int xucls = 0;                     // its unit class
  std::vector<std::string> names;    // the summary's name set (specs or streams)
  std::string symbols = "ABCDE";     // curve symbols in curve order
  Int kind = 0;                      // history kind of the summary data set
};

// The histories that request record `request` selects, in order.
std::vector<History> selected_histories(const WriterArgs& a, Int request, const HistoryAreas& areas);

// One plot request: tables and plots of its histories (and their data sets).
void CVB_HISPLT(const WriterArgs& a, Int request, HistoryAreas& areas);
// The last request: its histories go to the results summary only.
void CVB_HISSUM(const WriterArgs& a, Int request, HistoryAreas& areas);
// The defined variables of the block by iteration. T1 and LT1, the
// writer's first variable table and its row width where the caller has
// them, give each variable's units code (word 10); without them the
// values are shown as the host holds them.
void CVB_DEFHIS(Int block, const Int* header, const Int* T1 = nullptr, const Int* LT1 = nullptr);

// The summary data sets of histories (shared by HISPLT and HISSUM).
void store_histories(const WriterArgs& a, const std::vector<History>& hs, HistoryAreas& areas);

}  // namespace cvb

#endif  // CVB_REPORT_CONVERGENCE_HISTORY_H
