// Building a described flowsheet into the pool: object records, variable
// and spec tables, convergence block records (layouts in cvb/host.h).
#include "host/flowsheet/flowsheet.h"

#include <algorithm>
#include <stdexcept>

#include "cvb/block_layout.h"
#include "cvb/refhost.h"
#include "host/core/reset.h"
#include "host/data/pool.h"
#include "host/data/text.h"
#include "host/flowsheet/model.h"

namespace cvbhost {

namespace {

// Turns a flowsheet description into pool records and keeps a Model that maps names to record ids
// and table rows. build() checks the whole description, drops the old records, then places levels,
// streams, blocks, specs, variables and convergence blocks in that order, because later steps look
// up ids and rows stored by earlier ones. Record ids placed along the way are collected in the
// Model, so a failed or replaced build can give its space back. The lookup functions go through
// model(), which supplies a flowsheet with just a top level when none has been built.
Model g_model;
bool g_built = false;

// No records are dropped here, since the pool's own reset empties the pool. With g_built false,
// the next model() call places a new top level.
void reset_flowsheet() {
  g_model = Model{};
  g_built = false;
}

[[maybe_unused]] const bool g_registered = register_reset(reset_flowsheet);

std::int64_t imiss() { return HDM_IGLOB[7]; }

// Throws, so the checks in validate() can go on to use an iterator right after a failed test. A
// full pool is reported as std::runtime_error instead, which lets callers tell the two apart.
void fail(const std::string& what) { throw std::invalid_argument("flowsheet description: " + what); }

// Paths: "A.B" -> {"A", "B"}.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // The test is <= so that a trailing dot yields an empty last part: "A." gives "A" and "", which
  // the callers reject. An empty path gives no parts and stands for the top level.
  while (from <= path.size() && !path.empty()) {
    const std::size_t dot = path.find('.', from);
    parts.push_back(path.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  return parts;
}

// Places a record of n integer words for `id` with the common words.
std::int64_t place(Model& m, Id id, int type, const std::string& name, Id level, std::int64_t number, std::int64_t n) {
  // The record comes back cleared, so words that no caller sets read as 0.
  const std::int64_t pos = make_int_record(id, std::max<std::int64_t>(n, 7));
  if (pos == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  // Listed only once the record exists; build() drops the listed ids on the next build or after a
  // throw.
  m.records.push_back(id);
  pool(pos + HDM_REC_TYPE - 1).i = type;
  pool(pos + HDM_REC_NUMBER - 1).i = number;
  pool(pos + HDM_REC_LEVEL - 1).i = level;
  // The record holds just 8 characters of the name, cut or blank-padded; the full name is kept in
  // Model::objects.
  pack_words(fit(name, 8), &pool(pos + HDM_REC_ID - 1).i, 2);
  return pos;
}

// Adds a real record to an id that already has its integer record. The id is not listed again,
// because drop_records() gives back both. At least one word is taken, so that an id with no values
// still has a position.
std::int64_t place_real(Id id, std::int64_t n) {
  const std::int64_t pos = make_real_record(id, std::max<std::int64_t>(n, 1));
  if (pos == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  return pos;
}

// Finds the level or creates it together with its missing parents. The recursion strips the last
// name until it reaches the empty path, so make_top() must have stored that path first.
Id ensure_level(Model& m, const std::string& path) {
  auto it = m.levels.find(path);
  if (it != m.levels.end()) return it->second;
  const std::vector<std::string> parts = split_path(path);
  for (const auto& p : parts) {
    if (p.empty()) fail("empty name in level path \"" + path + "\"");
  }
  std::string parent_path;
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) parent_path += (k ? "." : "") + parts[k];
  const Id parent = ensure_level(m, parent_path);
  const Id id = new_id();
  // Read after the parents are placed, so a parent has a lower number than its children. In a
  // fresh model "A.B" makes A number 1 and B number 2, with depths 1 and 2.
  const std::int64_t number = static_cast<std::int64_t>(m.levels.size());  // the top is 0
  const std::int64_t pos = place(m, id, HDM_OBJ_LEVEL, parts.back(), parent, number, 8);
  pool(pos + 3).i = parent;
  pool(pos + 4).i = static_cast<std::int64_t>(parts.size());  // depth below the top
  m.objects[id] = Object{HDM_OBJ_LEVEL, parts.back(), parent, number, {}};
  m.levels[path] = id;
  return id;
}

// The top level has no parent (0) and is also the starting context until enter() picks another
// level.
void make_top(Model& m) {
  const Id id = new_id();
  place(m, id, HDM_OBJ_LEVEL, "", 0, 0, 8);
  m.objects[id] = Object{HDM_OBJ_LEVEL, "", 0, 0, {}};
  m.levels[""] = id;
  m.top = id;
  m.context = id;
}

// Every name the description uses must be described: checked before
// anything is placed.
void check_path(const std::string& path) {
  // The empty path has no parts and passes as the top level; "A..B" fails on its empty middle
  // part.
  for (const auto& p : split_path(path)) {
    if (p.empty()) fail("empty name in level path \"" + path + "\"");
  }
}

// Runs before build() touches the current flowsheet, so a rejected description leaves that one in
// place. The placing steps rely on these checks when they use at() or index by position.
void validate(const FlowsheetDesc& d) {
  for (const auto& l : d.levels) check_path(l);
  for (const auto& s : d.streams) check_path(s.level);
  for (const auto& b : d.blocks) check_path(b.level);
  for (const auto& s : d.specs) check_path(s.level);
  for (const auto& c : d.convergence) check_path(c.level);
  std::map<std::string, const StreamDesc*> streams;
  std::map<std::string, int> blocks, specs, vars;
  for (const auto& s : d.streams) {
    // emplace() reports false for a name already there, so one test covers both the empty and the
    // repeated name.
    if (s.id.empty() || !streams.emplace(s.id, &s).second) fail("stream \"" + s.id + "\" empty or twice");
  }
  for (const auto& b : d.blocks) {
    if (b.id.empty() || !blocks.emplace(b.id, 0).second) fail("block \"" + b.id + "\" empty or twice");
  }
  for (const auto& c : d.convergence) {
    // Convergence blocks share the map of the plain blocks, so the two kinds cannot use the same
    // name, and either can be a variable's owner.
    if (c.id.empty() || !blocks.emplace(c.id, 1).second) fail("block \"" + c.id + "\" empty or twice");
  }
  for (const auto& s : d.specs) {
    if (s.id.empty() || !specs.emplace(s.id, 0).second) fail("spec \"" + s.id + "\" empty or twice");
  }
  for (const auto& v : d.variables) {
    if (v.name.empty() || !vars.emplace(v.name, 0).second) fail("variable \"" + v.name + "\" empty or twice");
    // These limits, and the one on the number of variables below, bound the terms that
    // place_variables() adds up into a single code.
    if (v.attr < 0 || v.attr > 99 || v.sub < 0 || v.sub > 99) fail("variable \"" + v.name + "\": code out of range");
    if (!v.stream.empty()) {
      auto it = streams.find(v.stream);
      if (it == streams.end()) fail("variable \"" + v.name + "\": unknown stream \"" + v.stream + "\"");
      const StreamDesc& s = *it->second;
      // A name left empty counts as found, since it asks for nothing.
      bool sub_found = v.substream.empty(), comp_found = v.component.empty();
      for (const auto& ss : s.substreams) {
        if (ss.id == v.substream) sub_found = true;
        for (const auto& c : ss.components) {
          // Without a substream the component may be in any substream of the stream; with one it
          // must be in that substream.
          if (c.id == v.component && (v.substream.empty() || ss.id == v.substream)) comp_found = true;
        }
      }
      if (!sub_found) fail("variable \"" + v.name + "\": unknown substream \"" + v.substream + "\"");
      if (!comp_found) fail("variable \"" + v.name + "\": unknown component \"" + v.component + "\"");
    } else if (v.kind == VarKind::kTearComponent || v.kind == VarKind::kTearState) {
      fail("variable \"" + v.name + "\": a tear-stream variable needs its stream");
    }
    if (!v.owner.empty() && blocks.count(v.owner) == 0 && specs.count(v.owner) == 0) {
      fail("variable \"" + v.name + "\": unknown owner \"" + v.owner + "\"");
    }
  }
  if (d.variables.size() > 99999) fail("more than 99999 variables");
  for (const auto& c : d.convergence) {
    if (c.kind < 1 || c.kind > 3) fail("block \"" + c.id + "\": kind must be 1, 2 or 3");
    for (const auto& t : c.tears) {
      if (streams.count(t.stream) == 0) fail("block \"" + c.id + "\": unknown tear stream \"" + t.stream + "\"");
      // collect_variables() represents each tear stream by the row of one of its variables in the
      // block. Varied variables do not count, as they have entries of their own.
      const bool has_var = std::any_of(c.variables.begin(), c.variables.end(), [&](const std::string& n) {
        for (const auto& v : d.variables) {
          if (v.name == n) return v.stream == t.stream && v.kind != VarKind::kVaried;
        }
        return false;
      });
      if (!has_var) fail("block \"" + c.id + "\": tear stream \"" + t.stream + "\" has no variable in the block");
    }
    for (const auto& n : c.variables) {
      if (vars.count(n) == 0) fail("block \"" + c.id + "\": unknown variable \"" + n + "\"");
    }
    for (const auto& n : c.calc_tears) {
      if (vars.count(n) == 0) fail("block \"" + c.id + "\": unknown calculator tear \"" + n + "\"");
    }
    for (const auto& n : c.defined) {
      if (vars.count(n) == 0) fail("block \"" + c.id + "\": unknown defined variable \"" + n + "\"");
    }
    for (const auto& n : c.specs) {
      if (specs.count(n) == 0) fail("block \"" + c.id + "\": unknown spec \"" + n + "\"");
    }
    for (const auto& vals : c.defined_values) {
      // write_defined_values() reads one value per defined variable from each iteration's list, so
      // a shorter list would be read past its end.
      if (vals.size() != c.defined.size()) fail("block \"" + c.id + "\": defined values do not match");
    }
    for (const std::string* s : {&c.special1, &c.special2}) {
      // An empty name means no special stream and is stored as id 0.
      if (!s->empty() && streams.count(*s) == 0) fail("block \"" + c.id + "\": unknown stream \"" + *s + "\"");
    }
  }
}

// A record holding a text, 4 characters a word.
Id place_text(Model& m, const std::string& text) {
  // Id 0 stands for no text, so no record is spent on it.
  if (text.empty()) return 0;
  const Id id = new_id();
  // Rounded up to whole words: 5 characters take (5 + 3) / 4 = 2 words.
  const std::int64_t nw = (static_cast<std::int64_t>(text.size()) + 3) / 4;
  const std::int64_t pos = make_int_record(id, nw);
  if (pos == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  m.records.push_back(id);
  pack_words(text, &pool(pos).i, nw);
  return id;
}

void place_stream(Model& m, const StreamDesc& s, std::int64_t number) {
  const Id id = new_id();
  const Id level = ensure_level(m, s.level);
  const std::int64_t nsub = static_cast<std::int64_t>(s.substreams.size());
  // Eight leading words, then a row of 4 for each substream: its name in two words, its component
  // count and the number of components before it. Two substreams with 3 and 2 components take 16
  // words, and their rows end in 3, 0 and 2, 3.
  const std::int64_t pos = place(m, id, HDM_OBJ_STREAM, s.id, level, number, 8 + 4 * nsub);
  std::int64_t ncomp = 0;
  for (std::int64_t j = 0; j < nsub; ++j) {
    const std::int64_t at = pos + 8 + 4 * j;
    pack_words(fit(s.substreams[j].id, 8), &pool(at).i, 2);
    pool(at + 2).i = static_cast<std::int64_t>(s.substreams[j].components.size());
    pool(at + 3).i = ncomp;
    ncomp += static_cast<std::int64_t>(s.substreams[j].components.size());
  }
  pool(pos + HDM_STR_NSUB - 1).i = nsub;
  pool(pos + HDM_STR_NCOMP - 1).i = ncomp;
  // The table's offset from the start of the record, the same 8 as in the loop above; a change to
  // one needs the other.
  pool(pos + HDM_STR_SUBTAB - 1).i = 8;
  // The molar masses of all substreams run on in one real record under the stream's id. The count
  // stored at word 4 of a substream's row is the offset of its first mass.
  const std::int64_t rpos = place_real(id, ncomp);
  std::int64_t k = 0;
  for (const auto& ss : s.substreams) {
    for (const auto& c : ss.components) pool(rpos + k++).r = c.molar_mass;
  }
  m.objects[id] = Object{HDM_OBJ_STREAM, s.id, level, number, s.substreams};
  m.streams[s.id] = id;
}

Id place_block(Model& m, const std::string& name, const std::string& level_path, std::int64_t record_words) {
  const Id id = new_id();
  const Id level = ensure_level(m, level_path);
  // Numbers count from 1 and match positions in block_numbers: the block numbered n is
  // block_numbers[n - 1]. The push below must stay in step with this.
  const std::int64_t number = static_cast<std::int64_t>(m.block_numbers.size()) + 1;
  place(m, id, HDM_OBJ_BLOCK, name, level, number, record_words);
  m.objects[id] = Object{HDM_OBJ_BLOCK, name, level, number, {}};
  m.blocks[name] = id;
  m.block_numbers.push_back(id);
  return id;
}

// Works in two passes: the first resolves names into m.vars, the second copies the rows into the
// pool tables. Streams, plain blocks and specs must be placed already, because their ids are
// looked up here.
void place_variables(Model& m, const FlowsheetDesc& d) {
  const std::int64_t n = static_cast<std::int64_t>(d.variables.size());
  for (std::int64_t r = 1; r <= n; ++r) {
    const VariableDesc& v = d.variables[r - 1];
    VarRow row;
    row.desc = v;
    const std::int64_t kind = static_cast<std::int64_t>(v.kind);
    // The row number r is part of the code, so variables alike in the other fields still differ.
    // It starts at 1, which keeps the code away from 0 and leaves the sign free to mark the mass
    // basis.
    const std::int64_t code = kind * HVA_CODE_KIND + v.attr * HVA_CODE_ATTR + v.sub * HVA_CODE_SUB + r;
    row.code = v.mass_basis ? -code : code;
    // Stays IMISS when the variable names no substream, even if its component is found in one.
    row.substream = imiss();
    if (!v.stream.empty()) {
      row.stream = m.streams.at(v.stream);
      const Object& s = m.objects.at(row.stream);
      std::int64_t before = 0;
      for (std::size_t j = 0; j < s.substreams.size(); ++j) {
        const Substream& ss = s.substreams[j];
        const bool this_sub = v.substream.empty() || ss.id == v.substream;
        if (!v.substream.empty() && ss.id == v.substream) row.substream = static_cast<std::int64_t>(j) + 1;
        for (std::size_t k = 0; k < ss.components.size(); ++k) {
          // The test for 0 keeps the first match when no substream is named and several hold the
          // component.
          if (row.component == 0 && this_sub && !v.component.empty() && ss.components[k].id == v.component) {
            // Counts through the whole stream, in the order of the molar masses: with 3 components
            // in the first substream, the first of the second gets 3 + 0 + 1 = 4.
            row.component = before + static_cast<std::int64_t>(k) + 1;
          }
        }
        before += static_cast<std::int64_t>(ss.components.size());
      }
    }
    if (!v.owner.empty()) {
      // A block is preferred to a spec of the same name. Only a block sets owner_number, which the
      // first table stores negated for calculator variables.
      auto b = m.blocks.find(v.owner);
      if (b != m.blocks.end()) {
        row.owner = b->second;
        row.owner_number = m.objects.at(b->second).number;
      } else {
        auto sp = m.specs.find(v.owner);
        row.owner = sp != m.specs.end() ? sp->second : 0;  // a convergence block: placed later
      }
    }
    m.var_rows[v.name] = r;
    m.vars.push_back(row);
  }
  // The tables: one row per variable in each (at least one row).
  const std::int64_t rows = std::max<std::int64_t>(n, 1);
  Tables& t = m.tables;
  const Id t1 = new_id(), t2 = new_id(), t3 = new_id(), t6 = new_id();
  // Listed before the records are made, so a failure part-way still lets build() drop those that
  // succeeded; ids without a record are ignored there.
  for (Id id : {t1, t2, t3, t6}) m.records.push_back(id);
  t.t1 = make_int_record(t1, rows * HVA_TABLE_WIDTH);
  t.t2 = make_int_record(t2, rows * HVA_TABLE_WIDTH);
  t.t3 = make_int_record(t3, 1);
  t.t6 = make_int_record(t6, 1);
  if (t.t1 == 0 || t.t2 == 0 || t.t3 == 0 || t.t6 == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  for (std::int64_t r = 1; r <= n; ++r) {
    const VarRow& row = m.vars[r - 1];
    // Rows lie HVA_TABLE_WIDTH words apart, and row r of both tables belongs to variable r, so one
    // row number serves for both.
    const std::int64_t a = t.t1 + (r - 1) * HVA_TABLE_WIDTH;  // word k at a + k - 1
    pool(a).i = row.stream;
    pool(a + 1).i = row.code;
    pool(a + 2).i = row.substream;
    pool(a + 3).i = row.desc.listed ? 0 : -1;
    pool(a + 4).i = row.component;
    pool(a + 9).i = row.desc.unit_class;
    pool(a + 15).i = row.desc.kind == VarKind::kCalculator ? -row.owner_number : 0;
    const std::int64_t b = t.t2 + (r - 1) * HVA_TABLE_WIDTH;
    pool(b).i = row.owner;
    // Without a short name the first 8 characters of the full name are used.
    const std::string short_name = row.desc.short_name.empty() ? row.desc.name.substr(0, 8) : row.desc.short_name;
    pack_words(fit(short_name, 8), &pool(b + 1).i, 2);
    pack_words(fit(row.desc.name, 16), &pool(b + 3).i, 4);
    pool(b + 7).i = row.component;
    pool(b + 8).i = 0;
    pack_words(fit(row.desc.unit_label, 16), &pool(b + 12).i, 4);
  }
}

void place_specs(Model& m, const FlowsheetDesc& d) {
  std::int64_t number = 0;
  for (const auto& s : d.specs) {
    const Id id = new_id();
    const Id level = ensure_level(m, s.level);
    // Specs are numbered in the order described, which is also the order of the table rows below
    // and of spec_row().
    place(m, id, HDM_OBJ_SPEC, s.id, level, ++number, 8);
    m.objects[id] = Object{HDM_OBJ_SPEC, s.id, level, number, {}};
    m.specs[s.id] = id;
  }
  const std::int64_t rows = std::max<std::int64_t>(number, 1);
  const Id table = new_id();
  m.records.push_back(table);
  m.tables.spec = make_int_record(table, rows * HVA_SPEC_WIDTH);
  const Id third = new_id();
  m.records.push_back(third);
  m.tables.spec3 = make_int_record(third, 1);
  if (m.tables.spec == 0 || m.tables.spec3 == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  std::int64_t r = 0;
  for (const auto& s : d.specs) {
    const std::int64_t a = m.tables.spec + (r++) * HVA_SPEC_WIDTH;
    // Names over 12 characters keep their end: "ABCDEFGHIJKLMN" becomes "~DEFGHIJKLMN". The id in
    // word 16 still leads to the full name.
    pack_words(fit_tail(s.id, 12), &pool(a).i, 3);
    pool(a + 15).i = m.specs.at(s.id);  // word 16
  }
}

std::int64_t spec_row(const FlowsheetDesc& d, const std::string& id) {
  for (std::size_t r = 0; r < d.specs.size(); ++r) {
    if (d.specs[r].id == id) return static_cast<std::int64_t>(r) + 1;
  }
  return 0;
}

// A record of integer words.
Id place_words(Model& m, const std::vector<std::int64_t>& words) {
  const Id id = new_id();
  // An empty list still gets one word, left at 0, because a record of no words is refused.
  const std::int64_t pos = make_int_record(id, std::max<std::int64_t>(static_cast<std::int64_t>(words.size()), 1));
  if (pos == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  m.records.push_back(id);
  for (std::size_t k = 0; k < words.size(); ++k) pool(pos + static_cast<std::int64_t>(k)).i = words[k];
  return id;
}

// Builds a two-step structure: the returned id names a list of record ids, one for each request,
// and a request in turn holds the ids of its mark lists. IMISS stands for no requests, and 0
// inside a request for an empty mark list.
std::int64_t place_plot_requests(Model& m, const std::vector<PlotRequestDesc>& plots) {
  if (plots.empty()) return imiss();
  std::vector<std::int64_t> list;
  for (const auto& p : plots) {
    std::vector<std::int64_t> r(16, 0);
    r[0] = p.code;
    r[7] = p.tables ? 1 : 0;
    r[8] = p.plots ? 1 : 0;
    r[9] = p.tear_marks.empty() ? 0 : place_words(m, p.tear_marks);
    r[10] = p.tear_marks2.empty() ? 0 : place_words(m, p.tear_marks2);
    r[12] = p.spec_marks.empty() ? 0 : place_words(m, p.spec_marks);
    list.push_back(place_words(m, r));
  }
  return place_words(m, list);
}

// The variables of X, their kinds and the block's variable entries: the
// tear streams (the row of a variable of each), the calculator tears
// (negated rows), the varied variables.
struct BlockVariables {
  // N counts the variables of X, NCON the specs, NENT the variable entries and D the defined
  // variables. They size the block record, so its planning and writing must use the same values.
  std::int64_t N = 0, NCON = 0, NENT = 0, D = 0;
  std::int64_t first_varied_entry = 0;
};

// Fills b's rows, codes, entries and counts from the description. The rows keep the order of
// c.variables, whatever their kinds, while the entries are grouped by kind, so the two orders can
// differ and entry_of() maps between them.
BlockVariables collect_variables(const Model& m, const FlowsheetDesc& d, const ConvergenceDesc& c, BuiltBlock& b) {
  for (const auto& name : c.variables) {
    const std::int64_t r = m.var_rows.at(name);
    const VarRow& row = m.vars[r - 1];
    b.rows.push_back(r);
    b.codes.push_back(row.code);
    if (row.desc.kind == VarKind::kVaried) {
      ++b.n_dec;
    } else {
      ++b.n_tear;
      // A calculator tear counts in both n_tear and n_calc_tear; N is n_tear + n_dec.
      if (row.desc.kind == VarKind::kCalculator) ++b.n_calc_tear;
    }
  }
  BlockVariables v;
  v.N = static_cast<std::int64_t>(b.rows.size());
  v.NCON = static_cast<std::int64_t>(c.specs.size());
  // The first variable of the stream that is not varied stands for the whole stream. validate()
  // has made sure there is one, so 0 is not expected here.
  auto stream_entry_row = [&](const std::string& stream) -> std::int64_t {
    for (std::int64_t r : b.rows) {
      const VarRow& row = m.vars[r - 1];
      if (row.desc.stream == stream && row.desc.kind != VarKind::kVaried) return r;
    }
    return 0;
  };
  for (const auto& t : c.tears) b.entries.push_back(stream_entry_row(t.stream));
  // The minus sign tells a calculator tear from a stream entry; entry_of() depends on it.
  for (const auto& n : c.calc_tears) b.entries.push_back(-m.var_rows.at(n));
  // Entries count from 1: with 2 tear streams and 1 calculator tear the varied variables start at
  // entry 4.
  v.first_varied_entry = static_cast<std::int64_t>(b.entries.size()) + 1;
  for (std::int64_t r : b.rows) {
    if (m.vars[r - 1].desc.kind == VarKind::kVaried) b.entries.push_back(r);
  }
  v.NENT = static_cast<std::int64_t>(b.entries.size());
  b.n_tear_streams = static_cast<std::int64_t>(c.tears.size());
  for (const auto& s : c.specs) b.spec_rows.push_back(spec_row(d, s));
  for (const auto& n : c.defined) b.defined_rows.push_back(m.var_rows.at(n));
  v.D = static_cast<std::int64_t>(b.defined_rows.size());
  return v;
}

// The vectors the caller hands the kernels and writers: the integer
// convergence vector and the identity vector (slots 1-2 the ID, 17-19 the
// method).
void fill_vectors(Model& m, const ConvergenceDesc& c, BuiltBlock& b) {
  // Indexes here are one less than the slot numbers of the layout, so slot 18 is index 17.
  b.convergence.assign(64, 0);
  b.convergence[2] = b.n_tear_streams;
  b.convergence[7] = b.n_tear;
  b.convergence[17] = c.kind;
  b.convergence[38] = place_plot_requests(m, c.plots);
  b.convergence[44] = b.n_calc_tear;
  // Blank rather than zero words, so that identity slots without a text read as blanks.
  // write_record() later copies this vector into the block record.
  b.identity.assign(32, kBlankWord);
  pack_words(fit(c.id, 8), &b.identity[0], 2);
  pack_words(fit(c.method, 12), &b.identity[16], 3);
}

// Where the areas of the block record go (offsets from L) and how long it
// is: the common words and the identity area, the own-tolerance and trace
// lists, then the convergence area: its named words, the base word and the
// defined rows, padding, the descriptor table and the identifier groups.
struct RecordPlan {
  static constexpr std::int64_t kHeader = 40, kIdentity = 32;
  // Stream ids paired with their own tolerances; a tear whose tolerance is 0 is left out.
  std::vector<std::pair<Id, double>> tols;
  std::vector<double> trace;
  std::int64_t tol_off = 0, trace_off = 0, s_off = 0;
  std::int64_t w1 = 0, w48 = 0, t_off = 0;  // in the convergence area: T - S
  std::int64_t total = 0;
};

// Works out offsets and total length before anything is placed, because the record is allocated
// once at its final size. The writers below use these offsets, so a change of layout has to be
// made here and there together.
RecordPlan plan_record(const Model& m, const ConvergenceDesc& c, const BuiltBlock& b, const BlockVariables& v) {
  RecordPlan p;
  for (const auto& t : c.tears) {
    if (t.tolerance != 0.0) p.tols.emplace_back(m.streams.at(t.stream), t.tolerance);
  }
  for (const auto& t : c.tears) {
    const Object& s = m.objects.at(m.streams.at(t.stream));
    // One value for each substream of each tear stream, in order. Missing values become 0 and
    // surplus ones are ignored.
    for (std::size_t j = 0; j < s.substreams.size(); ++j) p.trace.push_back(j < t.trace.size() ? t.trace[j] : 0.0);
  }
  // Each list begins with a count word. With two tears of one substream each, one having its own
  // tolerance, tol_off is 40 + 32 = 72, trace_off 72 + 1 + 2 = 75 and s_off 75 + 1 + 2 = 78.
  p.tol_off = RecordPlan::kHeader + RecordPlan::kIdentity;
  p.trace_off = p.tol_off + 1 + 2 * static_cast<std::int64_t>(p.tols.size());
  p.s_off = p.trace_off + 1 + static_cast<std::int64_t>(p.trace.size());
  // After the named words the base word, then the defined rows; the
  // padding w1 moves the descriptor table past them.
  p.w48 = HDM_CNV_NAMED + 2;
  const std::int64_t lists_end = p.w48 + v.D;                             // first word offset after the rows
  const std::int64_t fixed = b.n_tear + v.NENT + b.n_dec + v.N + v.NCON;  // T - S without 2 w1
  // The padding enters twice into T - S, so the shortfall is halved and rounded up. With lists_end
  // 60 and fixed 55, w1 is 3 and T - S is 61; rounding down would give 59, and the table would
  // overlap the defined rows.
  p.w1 = lists_end > fixed ? (lists_end - fixed + 1) / 2 : 0;
  p.t_off = 2 * p.w1 + fixed;
  // Room for an identifier group is kept for all N variables, even those that turn out to have
  // none, so a group's place depends only on its variable's index.
  const std::int64_t conv_words = p.t_off + HDM_DSC_WIDTH * v.N + HDM_GRP_WIDTH * v.N + 1;
  p.total = p.s_off + conv_words + 1;
  return p;
}

// The block record's words: identity area, diagnostic level, the lists,
// texts, special streams, method and history counts.
void write_record(Model& m,
                  const ConvergenceDesc& c,
                  const BuiltBlock& b,
                  const BlockVariables& v,
                  const RecordPlan& p,
                  std::int64_t L) {
  // Named words count from 1, while the planned offsets count from 0 and are added to L directly.
  auto word = [&](std::int64_t k) -> cvb_word& { return pool(L + k - 1); };
  word(HDM_BLK_IDENT).i = RecordPlan::kHeader;  // identity slot k at L + kHeader + k - 1
  for (std::int64_t k = 0; k < RecordPlan::kIdentity; ++k) pool(L + RecordPlan::kHeader + k).i = b.identity[k];
  word(HDM_BLK_DIAG).i = c.diagnostic_level;
  word(HDM_BLK_CONV).i = p.s_off;
  // The entries ahead of the varied ones, that is, first_varied_entry - 1.
  word(HDM_BLK_NTENT).i = static_cast<std::int64_t>(c.tears.size() + c.calc_tears.size());
  word(HDM_BLK_TOLS).i = p.tol_off;
  pool(L + p.tol_off).i = static_cast<std::int64_t>(p.tols.size());
  for (std::size_t k = 0; k < p.tols.size(); ++k) {
    pool(L + p.tol_off + 1 + 2 * static_cast<std::int64_t>(k)).i = p.tols[k].first;
    // The tolerance goes into the real member of the word, the stream id before it into the
    // integer one; readers must use the same members.
    pool(L + p.tol_off + 2 + 2 * static_cast<std::int64_t>(k)).r = p.tols[k].second;
  }
  word(HDM_BLK_TRACE).i = p.trace_off;
  pool(L + p.trace_off).i = static_cast<std::int64_t>(p.trace.size());
  for (std::size_t k = 0; k < p.trace.size(); ++k) {
    pool(L + p.trace_off + 1 + static_cast<std::int64_t>(k)).r = p.trace[k];
  }
  word(HDM_BLK_NDEF).i = v.D;
  // This allocates another record while L is in use. That is fine because the pool does not move
  // records once they are placed.
  word(HDM_BLK_ERRTXT).i = place_text(m, c.error_text);
  word(HDM_BLK_DESC).i = place_text(m, c.description);
  word(HDM_BLK_SPECIAL1).i = c.special1.empty() ? 0 : m.streams.at(c.special1);
  word(HDM_BLK_SPECIAL2).i = c.special2.empty() ? 0 : m.streams.at(c.special2);
  word(HDM_BLK_METHOD).i = c.method_code;
  word(HDM_BLK_REALID).i = b.id;
  const std::int64_t hist_rows = static_cast<std::int64_t>(c.defined_values.size());
  // The row count is stored with its two neighbours; without any defined values the three words
  // are -1, 0 and 1.
  word(HDM_BLK_ROWS_M1).i = hist_rows - 1;
  word(HDM_BLK_ROWS).i = hist_rows;
  word(HDM_BLK_ROWS_P1).i = hist_rows + 1;
}

// The convergence area's named words and the defined rows; returns the
// descriptor table's position T.
std::int64_t write_convergence_area(const BuiltBlock& b, const BlockVariables& v, const RecordPlan& p, std::int64_t S) {
  // Takes an offset from S starting at 0, unlike the 1-based word() of write_record().
  auto w = [&](std::int64_t j) -> cvb_word& { return pool(S + j); };
  w(HDM_CNV_PAD).i = p.w1;
  w(HDM_CNV_NTEAR).i = b.n_tear;
  w(HDM_CNV_OWNID).i = b.id;
  w(HDM_CNV_NCALC).i = b.n_calc_tear;
  w(HDM_CNV_NDEF).i = v.D;
  w(HDM_CNV_DEFROWS).i = p.w48;
  w(p.w48 - 1).i = 1;  // the base: value j of iteration it at Q + (it - 1) D + j - 1
  for (std::int64_t j = 0; j < v.D; ++j) w(p.w48 + j).i = b.defined_rows[static_cast<std::size_t>(j)];
  // Has to follow the writes above: the padding and n_tear are not passed as arguments, only the
  // area that holds them.
  const std::int64_t t_off = cvb_descriptor_offset(&pool(S), v.NENT, b.n_dec, v.N, v.NCON);
  // Stops the build if the library's offset and plan_record() disagree, since the descriptors
  // would otherwise be written over other words.
  if (t_off != p.t_off) throw std::logic_error("block record: the descriptor table is not where it was sized");
  return S + t_off;
}

// Variable i's index in the variable entries.
std::int64_t entry_of(const Model& m, const BuiltBlock& b, const BlockVariables& v, std::int64_t i) {
  const VarRow& row = m.vars[b.rows[i - 1] - 1];
  if (row.desc.kind == VarKind::kVaried) {
    // Varied variables have their entries in the order of b.rows, so the earlier ones are counted.
    // If they start at entry 4, the second varied variable gets 5.
    std::int64_t j = v.first_varied_entry;
    for (std::int64_t k = 1; k < i; ++k) {
      if (m.vars[b.rows[k - 1] - 1].desc.kind == VarKind::kVaried) ++j;
    }
    return j;
  }
  for (std::int64_t e = 1; e <= v.NENT; ++e) {
    const std::int64_t r = b.entries[e - 1];
    // A calculator tear matches its own negated row; other variables match the entry of their
    // stream, so several can share one. The r > 0 test keeps negated rows from being used as an
    // index.
    if (row.desc.kind == VarKind::kCalculator ? r == -b.rows[i - 1]
                                              : (r > 0 && m.vars[r - 1].desc.stream == row.desc.stream)) {
      return e;
    }
  }
  return 0;
}

// The descriptor table at T and the identifier groups after it.
void write_descriptors(const Model& m, const BuiltBlock& b, const BlockVariables& v, std::int64_t T) {
  for (std::int64_t i = 1; i <= v.N; ++i) {
    const VarRow& row = m.vars[b.rows[i - 1] - 1];
    pool(T + cvb_descriptor_word(i, HDM_DSC_ENTRY)).i = entry_of(m, b, v, i);
    pool(T + cvb_descriptor_word(i, HDM_DSC_SUBSTREAM)).i = row.substream;
    const bool has_group = !row.desc.component.empty() || !row.desc.attribute.empty() || !row.desc.element.empty() ||
                           row.desc.unit_class != 0;
    // Offsets start at 1 so that 0 can mean no group: variable 1 gets 1 and variable 3 gets 1 + 2
    // * HDM_GRP_WIDTH, whether or not variable 2 has a group.
    const std::int64_t c_off = has_group ? 1 + HDM_GRP_WIDTH * (i - 1) : 0;
    pool(T + cvb_descriptor_word(i, HDM_DSC_GROUP)).i = c_off;
    if (has_group) {
      const auto g = [&](std::int64_t k) -> cvb_word& { return pool(T + cvb_group_word(v.N, c_off, k)); };
      pack_words(fit(row.desc.component, 8), &g(HDM_GRP_COMPONENT).i, 2);
      pack_words(fit(row.desc.attribute, 8), &g(HDM_GRP_ATTRIBUTE).i, 2);
      pack_words(fit(row.desc.element, 8), &g(HDM_GRP_ELEMENT).i, 2);
      g(HDM_GRP_UCLASS).i = row.desc.unit_class;
    }
  }
}

// The real record: the defined-variable values by iteration.
void write_defined_values(const ConvergenceDesc& c, const BuiltBlock& b, const BlockVariables& v) {
  const std::int64_t hist_rows = static_cast<std::int64_t>(c.defined_values.size());
  // Shares the block's id, so the values are dropped together with the block record. One word is
  // taken even when there are no values.
  const std::int64_t Q = place_real(b.id, std::max<std::int64_t>(hist_rows * v.D, 1));
  for (std::int64_t it = 0; it < hist_rows; ++it) {
    for (std::int64_t j = 0; j < v.D; ++j) {
      // Values lie iteration by iteration: with D = 3, the third value of the second iteration is
      // at Q + 1 * 3 + 2 = Q + 5.
      pool(Q + it * v.D + j).r = c.defined_values[static_cast<std::size_t>(it)][static_cast<std::size_t>(j)];
    }
  }
}

// The names table: row N - NTEAR + k the name of spec k.
void write_names(Model& m, const ConvergenceDesc& c, BuiltBlock& b, const BlockVariables& v) {
  const Id names = new_id();
  m.records.push_back(names);
  const std::int64_t name_rows = std::max<std::int64_t>(v.N + v.NCON, 1);
  b.names = make_int_record(names, name_rows * 4);
  if (b.names == 0) throw std::runtime_error("flowsheet does not fit in the pool");
  // New records are cleared to 0, which is not blank text, so the rows without a name must be
  // filled.
  for (std::int64_t k = 0; k < name_rows * 4; ++k) pool(b.names + k).i = kBlankWord;
  for (std::int64_t k = 1; k <= v.NCON; ++k) {
    // N - n_tear is the number of varied variables, so the spec names follow that many rows: with
    // N = 5 and n_tear = 3, spec 1 goes to row 3.
    const std::int64_t row = v.N - b.n_tear + k;
    pack_words(fit_tail(c.specs[static_cast<std::size_t>(k - 1)], 12), &pool(b.names + (row - 1) * 4).i, 3);
  }
}

// The order matters: the counts come first, then the plan, then the allocation that yields the id,
// and only then the writers that store that id and fill the offsets.
void place_convergence(Model& m, const FlowsheetDesc& d, const ConvergenceDesc& c) {
  BuiltBlock b;
  const BlockVariables v = collect_variables(m, d, c, b);
  fill_vectors(m, c, b);
  const RecordPlan p = plan_record(m, c, b, v);
  b.id = place_block(m, c.id, c.level, p.total);
  b.number = m.objects.at(b.id).number;
  const std::int64_t L = int_position(b.id);
  write_record(m, c, b, v, p, L);
  const std::int64_t T = write_convergence_area(b, v, p, L + p.s_off);
  write_descriptors(m, b, v, T);
  write_defined_values(c, b, v);
  write_names(m, c, b, v);
  // Stored last, so m.conv holds only completed blocks; b is moved from and must not be used
  // afterwards.
  m.conv[c.id] = std::move(b);
}

// What `key` maps to, 0 when it is not there.
template <class Map>
typename Map::mapped_type found_or_zero(const Map& map, const typename Map::key_type& key) {
  // 0 can stand for a missing name because ids and rows start at 1.
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

}  // namespace

Model& model() {
  if (!g_built) {
    make_top(g_model);
    // Set after make_top(), so if that throws, the next call tries again.
    g_built = true;
  }
  return g_model;
}

// The pointer goes into the current Model and holds only until the next build or reset.
const Object* object(Id id) {
  const Model& m = model();
  auto it = m.objects.find(id);
  return it == m.objects.end() ? nullptr : &it->second;
}

const VarRow* var_row(std::int64_t row) {
  const Model& m = model();
  // Row 0, the answer of variable_row() for an unknown name, falls out here as null.
  if (row < 1 || row > static_cast<std::int64_t>(m.vars.size())) return nullptr;
  return &m.vars[static_cast<std::size_t>(row - 1)];
}

// There is no range check. Position 0, which the pool returns for an id without a record, would
// point in front of the array.
std::int64_t* word(std::int64_t pos) { return &HDM_POOL[pos - 1].i; }

void build(const FlowsheetDesc& desc) {
  validate(desc);
  // A reference to g_model itself, which is replaced two lines below. On a first build this call
  // makes a top level just to have it dropped.
  Model& old = model();
  // Space is given back before the new records are placed, so both flowsheets need not fit at
  // once. The price is that the old one is gone if the new one does not fit.
  for (Id id : old.records) drop_records(id);
  g_model = Model{};
  g_built = true;
  Model& m = g_model;
  try {
    make_top(m);
    // Levels listed in the description are numbered before those that first appear in the path of
    // a stream, block or spec.
    for (const auto& l : desc.levels) ensure_level(m, l);
    std::int64_t number = 0;
    for (const auto& s : desc.streams) place_stream(m, s, ++number);
    for (const auto& b : desc.blocks) {
      const Id id = place_block(m, b.id, b.level, 8);
      // Gives a plain block a real record of one word, so its real position is not 0.
      place_real(id, 1);
    }
    // Ahead of the variables, since a spec can own one.
    place_specs(m, desc);
    // Convergence blocks are numbered after the other blocks.
    place_variables(m, desc);
    // Last, because these blocks refer to variable rows, spec rows and stream ids.
    for (const auto& c : desc.convergence) place_convergence(m, desc, c);
  } catch (...) {
    // A pool too small for the flowsheet: nothing half-built stays behind.
    for (Id id : m.records) drop_records(id);
    // The next model() call then starts an empty flowsheet, while the caller still receives the
    // exception.
    g_model = Model{};
    g_built = false;
    throw;
  }
}

Id stream_id(const std::string& id) { return found_or_zero(model().streams, id); }

Id block_id(const std::string& id) { return found_or_zero(model().blocks, id); }

Id spec_id(const std::string& id) { return found_or_zero(model().specs, id); }

Id level_id(const std::string& path) { return found_or_zero(model().levels, path); }

std::int64_t variable_row(const std::string& name) { return found_or_zero(model().var_rows, name); }

std::int64_t variable_code(const std::string& name) {
  // An unknown name becomes row 0, then null, then code 0, which no variable has.
  const VarRow* r = var_row(variable_row(name));
  return r ? r->code : 0;
}

const BuiltBlock& convergence_block(const std::string& id) {
  // Unknown names share this one default block, so the caller gets a valid reference and has to
  // look at its contents to tell that nothing was found.
  static const BuiltBlock kNone{};
  auto& s = model().conv;
  auto it = s.find(id);
  return it == s.end() ? kNone : it->second;
}

const Tables& tables() { return model().tables; }

// Unlike the lookups, an unknown level throws here, and the context stays as it was. The empty
// path returns to the top level.
void enter(const std::string& path) {
  Model& m = model();
  const Id id = level_id(path);
  if (id == 0) fail("unknown level \"" + path + "\"");
  m.context = id;
}

}  // namespace cvbhost
