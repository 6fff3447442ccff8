// The flowsheet as the host services see it once built: objects by record
// id, the hierarchy levels, the variable rows. Shared by the hierarchy,
// stream and variable services; built by flowsheet.cpp.
#ifndef CVBHOST_FLOWSHEET_MODEL_H
#define CVBHOST_FLOWSHEET_MODEL_H

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/flowsheet/flowsheet.h"

namespace cvbhost {

struct Object {
  int type = 0;      // HDM_OBJ_*
  std::string name;  // its own ID (a level: its last path element; the top: "")
  Id level = 0;      // the level that holds it (a level: its parent; the top: 0)
  std::int64_t number = 0;
  std::vector<Substream> substreams;  // streams
};

struct VarRow {
  VariableDesc desc;
  std::int64_t code = 0;
  Id stream = 0;               // 0: none
  std::int64_t substream = 0;  // 1-based; IMISS when none
  std::int64_t component = 0;  // 1-based over the stream's substreams; 0 when none
  Id owner = 0;
  std::int64_t owner_number = 0;  // block number of the owner (0: not a block)
};

struct Model {
  Id top = 0;
  Id context = 0;
  std::unordered_map<Id, Object> objects;
  std::map<std::string, Id> levels;  // path -> id ("" the top)
  std::map<std::string, Id> streams, blocks, specs;
  std::vector<Id> block_numbers;  // block number - 1 -> id
  std::vector<VarRow> vars;       // row - 1
  std::map<std::string, std::int64_t> var_rows;
  std::map<std::string, BuiltBlock> conv;
  Tables tables;
  std::vector<Id> records;  // every id placed, dropped on a rebuild
};

// The flowsheet built last; an empty one (only the top level) when none
// was built since the reset.
Model& model();

const Object* object(Id id);
const VarRow* var_row(std::int64_t row);

// The full path of an object's level ("" the top), and its display name
// as seen from `context` (0 the top).
std::string level_path(Id level);
std::string display_name(Id context, Id object);

}  // namespace cvbhost

#endif  // CVBHOST_FLOWSHEET_MODEL_H
