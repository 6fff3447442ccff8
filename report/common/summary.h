// The results-summary record language over HDM_SUMOUT: one element per
// call (kind, length, item, real), END closing a record. Every summary
// writer of the library goes through these.
#ifndef CVB_REPORT_COMMON_SUMMARY_H
#define CVB_REPORT_COMMON_SUMMARY_H

#include <string_view>

#include "format/types.h"

namespace cvb::sum {

// Element kinds of the language.
inline constexpr Int kPlain = 0;
inline constexpr Int kFirst = 1;
inline constexpr Int kClose = 2;
inline constexpr Int kKeyword = 3;
inline constexpr Int kChar = 5;
inline constexpr Int kJoined = 7;
inline constexpr Int kBlank1 = 9;
inline constexpr Int kBlank2 = 10;

// A text element of s.size() characters.
void text(Int kind, std::string_view s);
// A text element of nchar characters packed in `words` (4 a word).
void words(Int kind, const Int* words, Int nchar);
void integer(Int kind, Int v);
void real(Int kind, Real v);
// END: an element of kind IMISS with length 0.
void end();

// The next identifier number (slot 3 of HDM_SUMGLB, which grows by 1).
Int new_id();
// The next list number: slot 4 of HDM_SUMGLB, copied into slot 2; slot 4
// grows by 1.
Int new_list();

// Path elements: the method name (12 characters, 6 for "DIRECT" stored as
// "DIRE", "CT-S") and the block's qualified name.
void method_path(const Int* method3);
void block_path(Int block);

// 0:"IDSET" 7:"ID_" 0:#n with a new n; returns n.
Int idset();
// 0:"LSET" 7:"L_" 0:#L, the head of list L's definition.
void lset(Int L);
// Property numbers of the history data sets: heading piece p is
// kFirstHeadingProperty + p; the row labels are kLabelProperty.
inline constexpr Int kFirstHeadingProperty = 105;
inline constexpr Int kLabelProperty = 260;

// The identifier sets the history data sets share; each returns its id.
// A set of one keyword and one count: 7:"(" 7:"#" 2:#v.
Int count_set(std::string_view keyword, Int v);
// PROPERTIES of n heading pieces: 106 *6, 107 *6, ... ")".
Int heading_properties_set(Int n);
// PROPERTIES 260 *2, the row labels' property.
Int label_properties_set();

// 7:"%ID_" kind:#id, a reference to identifier set id.
void id_ref(Int kind, Int id);
// 7:"@L_" 0:#L, a reference to list L.
void list_ref(Int L);

}  // namespace cvb::sum

#endif  // CVB_REPORT_COMMON_SUMMARY_H
