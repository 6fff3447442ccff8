// Typed description of a flowsheet for the reference host. Tests and the
// runner describe streams, blocks, specs, variables and convergence blocks
// here; build() lays them out in the pool as records and tables (layouts
// in cvb/host.h) so that the hierarchy, stream and variable services and
// the report writers find them. Nobody outside host/ places pool words by
// hand.
#ifndef CVBHOST_FLOWSHEET_FLOWSHEET_H
#define CVBHOST_FLOWSHEET_FLOWSHEET_H

#include <cstdint>
#include <string>
#include <vector>

#include "cvb/host.h"

namespace cvbhost {

using Id = std::int64_t;  // a record id: stream number, block, spec, level

struct Component {
  std::string id;           // up to 8 characters
  double molar_mass = 1.0;  // kg/kmol
};

struct Substream {
  std::string id = "MIXED";  // up to 8 characters
  std::vector<Component> components;
};

// Names of levels are paths of hierarchy block IDs joined by "." ("" is
// the top). A level is created with its parents when first named.
struct StreamDesc {
  std::string id;
  std::string level;
  std::vector<Substream> substreams;
};

// A unit operation or calculator block.
struct BlockDesc {
  std::string id;
  std::string level;
};

// A design spec or a constraint.
struct SpecDesc {
  std::string id;
  std::string level;
};

enum class VarKind : int {
  kTearComponent = 1,  // component variable of a tear stream
  kTearState = 2,      // state variable of a tear stream (flow, T, P, H)
  kVaried = 3,         // varied (manipulated or decision) variable
  kCalculator = 4,     // tear or defined variable of a calculator block
};

// One variable of the flowsheet: a row of the variable tables, named by
// `name` in the descriptions below. Its code (cvb/host.h) is made from
// kind, attr, sub and its row.
struct VariableDesc {
  VarKind kind = VarKind::kTearComponent;
  std::string name;         // up to 16 characters, unique
  std::string label;        // table headings and legends ("" = name)
  std::string description;  // "" = none
  std::string stream;       // kinds 1, 2; a component flow of kind 3 too
  std::string substream;    // "" = none (substream number IMISS)
  std::string component;    // "" = none
  std::string attribute;    // 8-character attribute ID shown in tables
  std::string element;      // 8-character element ID shown in tables
  int attr = 0;             // attribute code
  int sub = 0;              // sub-code
  int unit_class = 0;       // unit class (CVBHOST_UNIT_*, cvb/refhost.h)
  std::string owner;        // kind 3: its spec or block; kind 4: the calculator block
  std::string short_name;   // kind 4: 8-character name ("" = first 8 of name)
  std::string unit_label;   // defined variables: 16-character unit label
  bool listed = true;       // false: not listed in the names (word 4 of table 1 negative)
  bool mass_basis = false;  // kind 3 held on mole basis, shown on mass basis (negative code)
};

struct TearStreamDesc {
  std::string stream;
  double tolerance = 0.0;     // its own tolerance; 0 = none
  std::vector<double> trace;  // trace threshold of each substream
};

// A history plot request of a convergence block. Its pool record: slot 1
// the code (a product of the primes 2, 3, 5, 7, 11, 13, 17), slot 8 1 for
// tables, slot 9 1 for plots, slots 10, 11 and 13 the ids of list records
// of 0/1 marks (0: no list), the other slots 0.
struct PlotRequestDesc {
  std::int64_t code = 0;
  bool tables = false;
  bool plots = false;
  std::vector<std::int64_t> tear_marks;   // slot 10: one mark per tear variable
  std::vector<std::int64_t> tear_marks2;  // slot 11: one mark per tear variable
  std::vector<std::int64_t> spec_marks;   // slot 13: one mark per design spec
};

// A convergence block: its names, its tear streams and variables, its
// specs or constraints, its defined variables.
struct ConvergenceDesc {
  std::string id;
  std::string level;
  std::string method = "WEGSTEIN";  // 12 characters (identity slots 17 to 19)
  int kind = 1;                     // 1 tear streams, 2 specs, 3 both
  int diagnostic_level = 4;
  int method_code = 0;  // block record word 19
  // Tear-stream entries in order: each a tear stream, or (calc_tears) a
  // calculator tear variable; they give the first variable entries.
  std::vector<TearStreamDesc> tears;
  std::vector<std::string> calc_tears;
  // The block's variables in the order of X: tear-stream variables (kinds
  // 1, 2), calculator tear variables (kind 4), then the varied variables
  // (kind 3), one per spec or decision variable.
  std::vector<std::string> variables;
  std::vector<std::string> specs;                   // design specs or constraints, in order
  std::vector<std::string> defined;                 // defined variables (names)
  std::vector<std::vector<double>> defined_values;  // per iteration, one value per defined variable
  std::string error_text;                           // "" = none stored
  std::string description;                          // "" = no description list
  std::string special1, special2;                   // the two special streams ("" = none)
  // History plot requests: slot 39 of the convergence vector becomes the
  // id of a list record holding their record ids (IMISS when none).
  std::vector<PlotRequestDesc> plots;
};

struct FlowsheetDesc {
  std::vector<std::string> levels;  // hierarchy blocks (paths); more come from the objects' levels
  std::vector<StreamDesc> streams;
  std::vector<BlockDesc> blocks;
  std::vector<SpecDesc> specs;
  std::vector<VariableDesc> variables;
  std::vector<ConvergenceDesc> convergence;
};

// What the host hands a writer for one convergence block, as built.
struct BuiltBlock {
  Id id = 0;                           // the block (HDM_LOCATM handle)
  std::int64_t number = 0;             // its block number (HDM_BLKID)
  std::vector<std::int64_t> identity;  // 32 slots: 1-2 the ID, 17-19 the method
  // The block's integer convergence vector (64 slots) with what the
  // description fixes: slot 3 the tear streams, 8 NTEAR, 18 the kind, 39
  // the plot request list (IMISS: none), 45 the calculator tears. The counts of a run
  // (slots 16, 36, 38, 40, ...) are the caller's to set.
  std::vector<std::int64_t> convergence;
  std::vector<std::int64_t> entries;       // variable entries: tear-stream entries, then one per spec
  std::vector<std::int64_t> spec_rows;     // per spec: its row in the spec table
  std::vector<std::int64_t> codes;         // per variable of X: its code
  std::vector<std::int64_t> rows;          // per variable of X: its row in the variable tables
  std::int64_t n_tear_streams = 0;         // tear-stream entries that are streams
  std::int64_t n_tear = 0;                 // NTEAR: tear variables (kinds 1, 2, 4)
  std::int64_t n_calc_tear = 0;            // calculator tear variables
  std::int64_t n_dec = 0;                  // varied variables
  std::vector<std::int64_t> defined_rows;  // rows of the defined variables
  // Names table (pool position, row width 4): row N - NTEAR + k holds in
  // words 1-3 the 12-character name of spec or constraint k; other rows
  // blank. N is the number of the block's variables.
  std::int64_t names = 0, lnames = 4;
};

// Pool positions of the flowsheet's tables (0 when empty). A writer takes
// them as &HDM_POOL[pos - 1].i (see word()).
struct Tables {
  std::int64_t t1 = 0, lt1 = HVA_TABLE_WIDTH;     // variable table 1 and its row width
  std::int64_t t3 = 0;                            // the third table
  std::int64_t t2 = 0, lt2 = HVA_TABLE_WIDTH;     // variable table 2 and its row width
  std::int64_t t6 = 0;                            // the sixth table
  std::int64_t spec = 0, lspec = HVA_SPEC_WIDTH;  // spec table and its row width
  std::int64_t spec3 = 0;                         // the word after the spec table's width
};

// The pool word at position pos, as the integer pointer a writer takes.
std::int64_t* word(std::int64_t pos);

// Places the flowsheet in the pool, replacing any flowsheet built before
// (its records are dropped). Unknown names (a stream, level, owner or
// variable that was not described) and malformed level paths are reported
// by an exception of type std::invalid_argument before anything is
// placed: the description is a test's or the runner's own input. A pool
// too small for the flowsheet throws std::runtime_error and leaves an
// empty flowsheet.
void build(const FlowsheetDesc& desc);

// Look-ups in the flowsheet built last (0 or empty when unknown).
Id stream_id(const std::string& id);
Id block_id(const std::string& id);  // unit, calculator or convergence block
Id spec_id(const std::string& id);
Id level_id(const std::string& path);  // "" the top
std::int64_t variable_row(const std::string& name);
std::int64_t variable_code(const std::string& name);
const BuiltBlock& convergence_block(const std::string& id);
const Tables& tables();

// The current hierarchy context that HHI_STKPEEK returns: the level at
// `path` ("" the top, which is also the default after a build).
void enter(const std::string& path);

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_FLOWSHEET_H
