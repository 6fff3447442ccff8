// One row of a summary table of a convergence or optimization block; the
// first row also writes the table's identifier, list and data set headers,
// the last closes the data set (and for the convergence summaries adds the
// table's status record).
#include <algorithm>
#include <array>
#include <string_view>

#include "report/common/consum.h"
#include "report/common/report_host.h"
#include "report/common/summary.h"

namespace cvb {

namespace {

// One entry of a table's property list: the code and the tag that headers() writes as a pair. The
// lists follow the order in which row() writes its fields: a kind 1 row gives name, four reals,
// flag and block path, against the seven entries of kProp1. A field moved in row() needs its entry
// moved too.
struct Property {
  Int code;
  std::string_view tag;
};

// The property lists of the tables, by kind.
constexpr std::array kProp1{Property{259, "*5"}, Property{241, "*2"}, Property{255, "*2"}, Property{256, "*2"},
                            Property{260, "*2"}, Property{126, "*6"}, Property{258, "*5"}};
constexpr std::array kProp2{Property{263, "*5"}, Property{241, "*2"}, Property{41151, "*2"}, Property{256, "*2"},
                            Property{257, "*6"}, Property{126, "*6"}, Property{258, "*5"}};
// kProp2 with one more entry at the end, for the IDENT text that row() adds after the block path
// for kind -2.
constexpr std::array kPropM2{Property{263, "*5"}, Property{241, "*2"}, Property{41151, "*2"}, Property{256, "*2"},
                             Property{257, "*6"}, Property{126, "*6"}, Property{258, "*5"},   Property{259, "*5"}};
constexpr std::array kProp4{Property{257, "*6"}, Property{262, "*6"}, Property{260, "*2"}, Property{261, "*2"},
                            Property{256, "*2"}, Property{126, "*6"}, Property{850, "*1"}, Property{263, "*6"},
                            Property{133, "*5"}, Property{339, "*5"}, Property{253, "*5"}, Property{347, "*5"}};
// Shares its first seven entries with kProp4; the last two stand for the 40 and 25 character texts
// that row() writes for kind -4 in place of five shorter ones.
constexpr std::array kPropM4{Property{257, "*6"}, Property{262, "*6"}, Property{260, "*2"},
                             Property{261, "*2"}, Property{256, "*2"}, Property{126, "*6"},
                             Property{850, "*1"}, Property{860, "*6"}, Property{396, "*6"}};
constexpr std::array kProp5{Property{222, "*1"}, Property{256, "*2"},   Property{263, "*6"},
                            Property{257, "*6"}, Property{850, "*1"},   Property{133, "*5"},
                            Property{339, "*5"}, Property{41140, "*5"}, Property{41141, "*5"}};
constexpr std::array kProp6{Property{222, "*1"}, Property{260, "*2"}, Property{241, "*2"}, Property{256, "*2"}};
constexpr std::array kProp7{Property{257, "*6"}, Property{241, "*2"}, Property{131, "*5"}, Property{41152, "*2"}};
constexpr std::array kProp8{Property{257, "*6"}, Property{262, "*6"}, Property{260, "*2"}, Property{261, "*2"},
                            Property{256, "*2"}, Property{263, "*5"}, Property{133, "*5"}, Property{339, "*5"},
                            Property{253, "*5"}, Property{347, "*5"}};
constexpr std::array kPropM8{Property{257, "*6"}, Property{262, "*6"}, Property{260, "*2"},
                             Property{261, "*2"}, Property{256, "*2"}, Property{860, "*6"}};
constexpr std::array kProp9{Property{263, "*6"}, Property{262, "*6"}, Property{260, "*2"}, Property{261, "*2"},
                            Property{851, "*2"}, Property{852, "*2"}, Property{131, "*6"}};

// No name or description of the tables is longer than this many words; a
// longer count is not a count of words the host holds.
constexpr Int kMostNameWords = 64;

// An empty span marks a kind with no table, and CVB_CONSUM drops such a row without output, so a
// new kind needs a case here before anything is written for it. The arrays are constants of the
// file, so the span stays valid after the return.
std::span<const Property> properties(Int k) {
  switch (k) {
    case kSumSpecs: return kProp1;
    case kSumTears: return kProp2;
    case -kSumTears: return kPropM2;
    case kSumFinalValues: return kProp4;
    case -kSumFinalValues: return kPropM4;
    case kSumTearHistory:
    case -kSumTearHistory: return kProp5;
    case kSumSpecHistory: return kProp6;
    case kSumConstraints: return kProp7;
    case kSumOptTears: return kProp8;
    case -kSumOptTears: return kPropM8;
    case kSumVaried: return kProp9;
    default: return {};
  }
}

// The words of the flag codes of kind 9, from code 0.
constexpr std::array<std::string_view, 9> kFlagCodeWords{"@L_ ", "    ", "*   ", "#   ", "LB  ",
                                                         "UB  ", "CVGD", "ACT ", "INAC"};

// Asked only for the tables that get a status record, so the default is reached by kind -2 alone.
// The names must match those data_path() writes, or the status record lands beside another table.
std::string_view table_name(Int k) {
  switch (k) {
    case kSumSpecs: return "SPEC-SUMMARY";
    case kSumTears: return "TEAR-SUMMARY";
    default: return "TVAR-SUMMARY";
  }
}

// Writes the path between the DSET keyword and the list reference. The three convergence summaries
// use a fixed path without the block, and their rows carry the block path instead; the other kinds
// name the method and the block in the path itself.
void data_path(const ConsumArgs& a) {
  const Int* method = a.IDENT + (rpt::kIdMethod - 1);
  auto conv = [&](std::string_view last) {
    sum::text(sum::kPlain, "CONVERGENCE");
    sum::method_path(method);
    sum::block_path(a.BLOCK);
    sum::text(sum::kPlain, last);
  };
  switch (a.KIND) {
    case kSumSpecs:
      sum::text(sum::kPlain, "CONV-SUM");
      sum::text(sum::kPlain, "SPEC-SUMMARY");
      sum::text(sum::kPlain, "CNV_SPEC");
      break;
    case kSumTears:
      sum::text(sum::kPlain, "CONV-SUM");
      sum::text(sum::kPlain, "TEAR-SUMMARY");
      sum::text(sum::kPlain, "CNV_TEAR");
      break;
    case -kSumTears:
      sum::text(sum::kPlain, "CONV-SUM");
      sum::text(sum::kPlain, "TVAR-SUMMARY");
      sum::text(sum::kPlain, "CNV_TVAR");
      break;
    case kSumFinalValues: conv("CONV_PLT"); break;
    case -kSumFinalValues: conv("DSGN_PLT"); break;
    case kSumTearHistory:
    case -kSumTearHistory: conv("CONV_HIS_TS"); break;
    case kSumSpecHistory: conv("CONV_HIS_DS"); break;
    case kSumConstraints: conv("OPT_CONST"); break;
    case kSumOptTears: conv("OPT_TEAR"); break;
    case -kSumOptTears: conv("OPT_TEAV"); break;
    case kSumVaried: conv("OPT_VARY"); break;
    default: break;
  }
}

// Runs once per table, before its first row. The identifiers come first because the list refers to
// them, and the data set refers to the list.
void headers(const ConsumArgs& a) {
  const Int k = a.KIND;
  Int s = 0;
  if (k == kSumSpecHistory) {
    s = sum::idset();
    sum::text(sum::kKeyword, "SPECNAME");
    sum::text(sum::kJoined, "(");
    // For this kind NNAME counts specs, not words of a name. Each name fills 8 words, so the third
    // starts at LDESC + 16; its trailing blanks are cut before it is written.
    for (Int i = 1; i <= a.NNAME; ++i) {
      const Int* entry = rpt::pool_ptr(a.LDESC + 8 * (i - 1));
      sum::words(sum::kChar, entry, static_cast<Int>(rpt::trim_right(rpt::words_text(entry, 8)).size()));
    }
    sum::text(sum::kPlain, ")");
    sum::end();
  }
  const Int p = sum::idset();
  sum::text(sum::kKeyword, "NPOINT");
  sum::text(sum::kJoined, "(");
  sum::text(sum::kJoined, "#");
  // The row count goes out ahead of the rows, so NROWS must already be final when the first row is
  // passed in.
  sum::integer(sum::kClose, a.NROWS);
  sum::end();

  const Int q = sum::idset();
  sum::text(sum::kKeyword, "PROPERTIES");
  const auto props = properties(k);
  for (std::size_t i = 0; i < props.size(); ++i) {
    sum::integer(i == 0 ? sum::kFirst : sum::kPlain, props[i].code);
    const bool last_joined = i + 1 == props.size() && (k == kSumSpecs || k == -kSumTears);
    sum::text(last_joined ? sum::kJoined : sum::kPlain, props[i].tag);
  }
  sum::text(sum::kPlain, ")");
  sum::end();

  const Int L = sum::new_list();
  sum::lset(L);
  sum::text(sum::kJoined, "(");
  // This extra parenthesis pairs with the second kClose reference below, so both tests on the kind
  // must stay the same.
  if (k == kSumSpecHistory) sum::text(sum::kJoined, "(");
  sum::id_ref(sum::kPlain, q);
  sum::text(sum::kPlain, "&");
  sum::id_ref(sum::kClose, p);
  if (k == kSumSpecHistory) {
    sum::text(sum::kPlain, "&");
    sum::id_ref(sum::kClose, s);
  }
  sum::end();

  sum::text(sum::kPlain, "DSET");
  data_path(a);
  sum::list_ref(rpt::sum_current_list());
  // Left open on purpose: the rows are written inside it, and CVB_CONSUM closes it after the last
  // one.
  sum::text(sum::kJoined, "(");
}

// Zero words count as blank as well, and a count of zero or less gives true, so a row without a
// name is treated like one with a blank name.
bool blank_words(const Int* w, Int nw) {
  for (Int i = 0; i < nw; ++i) {
    if (w[i] != pack_word("") && w[i] != 0) return false;
  }
  return true;
}

// The descriptor words a kind reads (8-word entries; kind 6 one per spec
// name, kinds 4 and -4 two entries).
Int desc_words(const ConsumArgs& a) {
  // The result must cover the furthest word row() reads. Kind -4 reads 25 characters from word 12,
  // which at four per word ends at word 18, within the 22 given. Raise the count here when row()
  // reads further.
  const Int ak = a.KIND < 0 ? -a.KIND : a.KIND;
  if (a.KIND == kSumSpecHistory) return 8 * std::max<Int>(a.NNAME, 0);
  if (ak == kSumFinalValues || a.KIND == -kSumOptTears) return 22;
  if (ak == kSumTearHistory || a.KIND == kSumOptTears) return 12;
  return 0;
}

// Text of n characters from the descriptor at word offset `off`.
void desc_text(const ConsumArgs& a, Int off, Int nchar) {
  // Offsets count from 1: word 1 is the integer at LDESC itself, so the texts start at word 2.
  sum::words(sum::kChar, rpt::pool_ptr(a.LDESC + off - 1), nchar);
}

// Kind -2 carries its text as a word count and the words: at most the
// three words that follow the count in the 4-word text.
Int counted_words(const ConsumArgs& a) { return std::clamp<Int>(a.TEXT[0], 0, 3); }

// Appends the fields of one row. The blocks below are not exclusive; a kind passes through several
// of them, and their order is the column order of the table.
void row(const ConsumArgs& a, Int flag) {
  const Int k = a.KIND;
  const Int ak = k < 0 ? -k : k;
  const Int cpw = chars_per_qualid_word();
  // A negative count gives no characters and a huge one stops at 64 words.
  const Int name_chars = std::clamp<Int>(a.NNAME, 0, kMostNameWords) * cpw;

  if (ak < kSumFinalValues) sum::words(sum::kChar, a.NAME, name_chars);
  if (ak == kSumFinalValues) {
    sum::words(sum::kChar, a.NAME, name_chars);
    sum::words(sum::kChar, a.TEXT, 12);
  }
  // History rows start with the caller's FLAG as a plain number, not as packed characters.
  if (ak == kSumTearHistory || ak == kSumSpecHistory) sum::integer(sum::kPlain, a.FLAG);

  if (k == kSumTearHistory) {
    // The history row of a tear variable: only its largest ERR/TOL.
    sum::real(sum::kPlain, a.R8);
    if (blank_words(a.NAME, a.NNAME)) {
      sum::text(sum::kBlank1, " ");
      sum::text(sum::kBlank2, " ");
    } else {
      sum::words(sum::kChar, a.NAME, name_chars);
    }
  } else if (ak <= kSumSpecHistory) {
    sum::real(sum::kPlain, a.R5);
    sum::real(sum::kPlain, a.R6);
    sum::real(sum::kPlain, a.R7);
    // Kind 5 has left through the first branch, so of the tear histories only kind -5 gets here.
    if (ak == kSumSpecs || ak == kSumTearHistory) sum::real(sum::kPlain, a.R8);
  }

  if (k == kSumTears || k == kSumTearHistory) sum::words(sum::kChar, a.TEXT, 16);
  if (k == -kSumTears) sum::words(sum::kChar, a.TEXT + 1, counted_words(a) * cpw);
  if (k == -kSumTearHistory) {
    // The description's own word count, kept to the words the pool holds.
    Int nw = std::clamp<Int>(rpt::pool_i(a.LDESC + 1), 0, kMostNameWords);
    // desc_words() vouches for 12 words only, while a count of 20 reads up to LDESC + 21, hence a
    // check of its own. On failure an empty text is written and the field keeps its place.
    if (!rpt::in_pool(a.LDESC + 2, nw)) nw = 0;
    sum::words(sum::kChar, rpt::pool_ptr(a.LDESC + 2), nw * cpw);
  }
  if (k == kSumTearHistory) {
    sum::integer(sum::kPlain, rpt::pool_i(a.LDESC));
    for (Int j = 0; j < 5; ++j) desc_text(a, 2 + 2 * j, 8);
  }
  if (k == -kSumTearHistory) {
    sum::integer(sum::kPlain, rpt::pool_i(a.LDESC));
    for (int j = 0; j < 4; ++j) sum::text(sum::kPlain, "*");
  }
  if (ak < kSumFinalValues) {
    const Int fw = flag;
    sum::words(sum::kChar, &fw, 4);
    sum::block_path(a.BLOCK);
  }
  if (k == -kSumTears) sum::words(sum::kChar, a.IDENT, std::clamp<Int>(a.NIDENT, 0, kMostNameWords) * cpw);
  if (ak == kSumFinalValues) {
    const Int fw = flag;
    // Only the first character of the flag, so "* UB" and "* LB" both show as "*".
    sum::words(sum::kChar, &fw, 1);
    sum::integer(sum::kPlain, rpt::pool_i(a.LDESC));
    if (k == kSumFinalValues) {
      desc_text(a, 2, 25);
      for (Int j = 0; j < 4; ++j) desc_text(a, 9 + 2 * j, 8);
    } else {
      desc_text(a, 2, 40);
      desc_text(a, 12, 25);
    }
  }
  if (k == kSumConstraints) {
    sum::words(sum::kPlain, a.NAME, name_chars);
    sum::real(sum::kPlain, a.R5);
    const Int fw = flag;
    sum::words(sum::kPlain, &fw, 4);
    sum::real(sum::kPlain, a.R8);
  }
  if (ak == kSumOptTears) {
    // Fixed lengths: NNAME is not consulted here, so NAME must hold 16 characters and TEXT 12.
    sum::words(sum::kChar, a.NAME, 16);
    sum::words(sum::kChar, a.TEXT, 12);
    sum::real(sum::kPlain, a.R5);
    sum::real(sum::kPlain, a.R6);
    sum::real(sum::kPlain, a.R7);
    if (k == kSumOptTears) {
      for (Int j = 0; j < 5; ++j) desc_text(a, 2 + 2 * j, 8);
    } else {
      desc_text(a, 2, 40);
    }
  }
  if (k == kSumVaried) {
    sum::words(sum::kChar, a.NAME, 16);
    sum::words(sum::kChar, a.TEXT, 12);
    sum::real(sum::kPlain, a.R5);
    sum::real(sum::kPlain, a.R6);
    sum::real(sum::kPlain, a.R7);
    sum::real(sum::kPlain, a.R8);
    // Here the flag is an index, not packed text: 4 gives "LB", and a value outside 0 to 8 falls
    // back to entry 1, the blank word.
    const Int code = flag >= 0 && flag < static_cast<Int>(kFlagCodeWords.size()) ? flag : 1;
    sum::text(sum::kChar, kFlagCodeWords[static_cast<std::size_t>(code)]);
  }
  if (ak >= kSumConstraints && ak <= kSumVaried) sum::words(sum::kPlain, a.TEXT8, 8);
}

}  // namespace

// Called once per row, in order from first to last. ISTAT carries the table's status from row to
// row and is never set to converged here, so the caller must do that before the first row.
void CVB_CONSUM(const ConsumArgs& a) {
  const Int k = a.KIND;
  const Int ak = k < 0 ? -k : k;
  if (ak == kSumNone || properties(k).empty()) return;
  // The descriptor position comes from the host: a row whose descriptor
  // is not in the pool is not written, rather than read from elsewhere.
  const Int dw = desc_words(a);
  if (dw > 0 && !rpt::in_pool(a.LDESC, dw)) return;

  // Step 1: the row's flag and the table's status flag.
  Int flag = a.FLAG;
  // The status only gets worse: rows flagged "* UB", "*", "* LB" leave it at bound, then not
  // converged, and the last one does not bring it back.
  if (flag == pack_word("*")) {
    *a.ISTAT = kTableNotConverged;
  } else if ((flag == pack_word("* UB") || flag == pack_word("* LB")) && *a.ISTAT == kTableConverged) {
    *a.ISTAT = kTableAtBound;
  }
  // A zero flag means not converged only in the kinds below the histories. In a history it is a
  // number and in kind 9 the code of the first flag word, so there it must pass unchanged.
  if (flag == 0 && ak < kSumTearHistory) {
    flag = pack_word("*");
    *a.ISTAT = kTableNotConverged;
  }

  const bool first = a.IPOS == kPosFirst || a.IPOS == kPosOnly;
  const bool last = a.IPOS == kPosLast || a.IPOS == kPosOnly;
  if (first) headers(a);
  row(a, flag);
  if (!last) return;
  sum::text(sum::kPlain, ")");
  sum::end();
  // Written after the last row, when ISTAT has taken in the flags of the whole table.
  if (ak < kSumFinalValues) {
    sum::text(sum::kPlain, "DSET");
    sum::text(sum::kPlain, "CONV-SUM");
    sum::text(sum::kPlain, table_name(k));
    sum::text(sum::kPlain, "COMPSTAT");
    sum::list_ref(1);
    sum::integer(sum::kKeyword, *a.ISTAT);
    sum::end();
  }
}

}  // namespace cvb
