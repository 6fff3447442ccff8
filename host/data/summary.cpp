// The results summary: HDM_SUMOUT keeps every element with its kind,
// length and value, and shows each record on the summary channel as one
// readable, lossless line (the rendering is described in refhost.h).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/channels.h"
#include "host/core/reset.h"
#include "host/data/text.h"

namespace cvbhost {
namespace {

struct Element {
  std::int64_t kind = 0;
  std::int64_t length = 0;
  std::int64_t ivalue = 0;
  double rvalue = 0.0;
  std::string text;
};

struct SummaryState {
  std::vector<Element> elements;
  bool open = false;  // a record has elements on the channel's open line
};

SummaryState g_summary;

void reset_summary() {
  g_summary.elements.clear();
  g_summary.open = false;
}

[[maybe_unused]] const bool g_registered = register_reset(reset_summary);

std::string render_real(double r) {
  if (std::isnan(r)) return "NaN";
  if (std::isinf(r)) return r > 0 ? "Inf" : "-Inf";
  // The shortest scientific text that reads back as the same double.
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::scientific);
  return std::string(buf, res.ptr);
}

std::string render(const Element& e) {
  std::string s = std::to_string(e.kind) + ":";
  if (e.length > 0) {
    s += '"';
    for (char c : e.text) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u > 0x7e) {
        // Bytes that are no printable character (a zero word, say) are
        // shown by their code so that the line still says exactly what
        // was stored.
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        s += hex;
        continue;
      }
      if (c == '"' || c == '\\') s += '\\';
      s += c;
    }
    s += '"';
  } else if (e.length == 0) {
    s += "#" + std::to_string(e.ivalue);
  } else {
    s += "~" + render_real(e.rvalue);
  }
  return s;
}

}  // namespace
}  // namespace cvbhost

extern "C" {

void HDM_SUMOUT(const int64_t* KIND, const int64_t* LEN, const int64_t* ITEM, const double* R) {
  using namespace cvbhost;
  Element e;
  e.kind = *KIND;
  e.length = *LEN < -1 ? -1 : *LEN;
  if (e.length > 0) {
    e.text = unpack_words(ITEM, (e.length + 3) / 4).substr(0, static_cast<std::size_t>(e.length));
  } else if (e.length == 0) {
    e.ivalue = *ITEM;
  } else {
    e.rvalue = *R;
  }
  g_summary.elements.push_back(e);
  const bool end = e.kind == HDM_IGLOB[7] && e.length == 0;  // IMISS with length 0 ends the record
  if (end) {
    // The END element itself is not shown; a record with no elements
    // (END right after END) gives no line.
    if (g_summary.open) channel_write(CVBHOST_SUMMARY, "", true);
    g_summary.open = false;
    return;
  }
  channel_write(CVBHOST_SUMMARY, (g_summary.open ? " " : "") + render(e), false);
  g_summary.open = true;
}

int64_t cvbhost_summary_count(void) { return static_cast<int64_t>(cvbhost::g_summary.elements.size()); }

int cvbhost_summary_element(int64_t k,
                            int64_t* kind,
                            int64_t* length,
                            int64_t* ivalue,
                            double* rvalue,
                            char* text,
                            int64_t text_len) {
  const auto& els = cvbhost::g_summary.elements;
  if (k < 1 || k > static_cast<int64_t>(els.size())) return -1;
  const auto& e = els[static_cast<std::size_t>(k - 1)];
  if (kind) *kind = e.kind;
  if (length) *length = e.length;
  if (ivalue) *ivalue = e.ivalue;
  if (rvalue) *rvalue = e.rvalue;
  if (text && text_len > 0) {
    const std::size_t n = std::min(e.text.size(), static_cast<std::size_t>(text_len - 1));
    std::memcpy(text, e.text.data(), n);
    text[n] = '\0';
  }
  return 0;
}

}  // extern "C"
