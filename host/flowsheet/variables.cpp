// Variable access: decoding of variable codes (the encoding is described
// once, in cvb/host.h beside HVA_IVTDEC), identifying words, labels and
// descriptions of the flowsheet's variables.
#include <algorithm>
#include <cstdint>
#include <string>

#include "cvb/host.h"
#include "host/data/text.h"
#include "host/flowsheet/model.h"

namespace cvbhost {
namespace {

// The row is the lowest part of the code, whatever its sign. INT64_MIN cannot be negated, so
// callers must screen it out first, as HVA_VARIDS does.
std::int64_t row_of(std::int64_t code) {
  const std::int64_t c = code < 0 ? -code : code;
  return c % HVA_CODE_SUB;
}

const VarRow* by_code(std::int64_t code) {
  const VarRow* v = var_row(row_of(code));
  // The code must be the row's own (sign aside): a stale code names nothing.
  if (v == nullptr || (v->code != code && v->code != -code)) return nullptr;
  return v;
}

// A variable without a label of its own goes by its name.
std::string label_of(const VariableDesc& d) { return d.label.empty() ? d.name : d.label; }

}  // namespace
}  // namespace cvbhost

extern "C" {

// Pure arithmetic: the row is not looked up, so a code that names no variable still decodes. For
// example 2031500042 gives kind 2, attribute 3, sub 15 and row 42, and its negative gives the
// same.
int64_t HVA_IVTDEC(const int64_t* CODE, double* R, int64_t* IATT, int64_t* ISUB) {
  // |CODE| = KIND 10^9 + ATTR 10^7 + SUB 10^5 + ROW (cvb/host.h).
  const int64_t c = *CODE == INT64_MIN ? 0 : (*CODE < 0 ? -*CODE : *CODE);
  const int64_t kind = c / HVA_CODE_KIND;
  // INT64_MIN was replaced by 0 above, so it fails here as kind 0.
  if (kind < 1 || kind > 4) {
    *R = 0.0;
    *IATT = 0;
    *ISUB = 0;
    return 0;
  }
  *IATT = (c / HVA_CODE_ATTR) % 100;
  *ISUB = (c / HVA_CODE_SUB) % 100;
  *R = static_cast<double>(c % HVA_CODE_SUB);
  return kind;
}

// Unlike HVA_IVTDEC, this accepts a code only if it matches the one stored with its row.
void HVA_VARIDS(const int64_t* CODE,
                int64_t* UCLASS,
                int64_t* NAME,
                int64_t* SIDS,
                int64_t* AIDS,
                int64_t* CID,
                const int64_t*) {
  using namespace cvbhost;
  // The test comes before by_code because row_of negates the code.
  const VarRow* v = *CODE == INT64_MIN ? nullptr : by_code(*CODE);
  if (v == nullptr) {
    *UCLASS = 0;
    // The same word counts as in the normal case, so no output keeps old contents.
    pack_words("", NAME, 4);
    pack_words("", SIDS, 4);
    pack_words("", AIDS, 4);
    pack_words("", CID, 2);
    return;
  }
  const VariableDesc& d = v->desc;
  *UCLASS = d.unit_class;
  pack_words(fit(d.name, 16), NAME, 4);
  const Object* s = object(v->stream);
  // Two 8-character fields share the four words: the stream in the first two, the substream in the
  // last two. AIDS pairs attribute and element the same way.
  pack_words(fit(s != nullptr ? s->name : std::string(), 8) + fit(d.substream, 8), SIDS, 4);
  pack_words(fit(d.attribute, 8) + fit(d.element, 8), AIDS, 4);
  pack_words(fit(d.component, 8), CID, 2);
}

// Finds the variable by ROW alone, ignoring its sign. An unknown row gives empty texts, kind 0 and
// owner number 0.
void HVA_VARLBL(const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t*,
                const int64_t* ROW,
                void* NAME,
                void* DESC,
                int64_t* NNAME,
                int64_t* NDESC,
                int64_t* IFLAG,
                int64_t* KIND,
                int64_t* W14,
                const int64_t*,
                const int64_t* LEN) {
  using namespace cvbhost;
  const int64_t row = *ROW == INT64_MIN ? 0 : (*ROW < 0 ? -*ROW : *ROW);
  const VarRow* v = var_row(row);
  const std::string label = v != nullptr ? label_of(v->desc) : std::string();
  const bool has_desc = v != nullptr && !v->desc.description.empty();
  // The label stands in for a missing description, and IFLAG 1 tells the caller so.
  const std::string desc = has_desc ? v->desc.description : label;
  // LEN 1 selects packed words, 12 for the name and 10 for the description at four characters
  // each. Any other value is the size of both character buffers.
  if (*LEN == 1) {
    pack_words(fit(label, 48), static_cast<int64_t*>(NAME), 12);
    pack_words(fit(desc, 40), static_cast<int64_t*>(DESC), 10);
  } else {
    fill_buffer(static_cast<char*>(NAME), *LEN, label);
    fill_buffer(static_cast<char*>(DESC), *LEN, desc);
  }
  // The reported lengths leave out trailing blanks and stop at what the output can hold: a
  // 60-character label counts as 48 in packed form, or 16 with LEN 16. A negative LEN counts as 0.
  const int64_t cap = *LEN == 1 ? 48 : std::max<int64_t>(*LEN, 0);
  const int64_t dcap = *LEN == 1 ? 40 : std::max<int64_t>(*LEN, 0);
  *NNAME = std::min<int64_t>(static_cast<int64_t>(rtrim(label).size()), cap);
  *NDESC = std::min<int64_t>(static_cast<int64_t>(rtrim(desc).size()), dcap);
  *IFLAG = has_desc ? 0 : 1;
  *KIND = v != nullptr ? static_cast<int64_t>(v->desc.kind) : 0;
  *W14 = v != nullptr ? v->owner_number : 0;
}

}  // extern "C"
