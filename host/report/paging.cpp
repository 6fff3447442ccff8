// The page model of the report file: every record that reaches the report
// channel is counted; a page heading (block ID and page number) opens each
// page; HRP_RPTHDR starts a new page when the lines to keep together do
// not fit on the current one.
#include <string>

#include "cvb/block_layout.h"
#include "cvb/host.h"
#include "cvb/refhost.h"
#include "host/core/channels.h"
#include "host/core/reset.h"
#include "host/data/text.h"

extern "C" {
int64_t HRP_RPT[HRP_RPT_SIZE];
}

namespace cvbhost {
namespace {

constexpr std::int64_t kDefaultPageLength = 60;
constexpr std::int64_t kMinPageLength = 10;
constexpr std::int64_t kHeadingLines = 2;  // the heading record and an empty one
constexpr std::int64_t kTableRoom = 21;    // lines a table needs on the current page

std::int64_t& used() { return HRP_RPT[0]; }    // slot 1: lines used on the page
std::int64_t& page() { return HRP_RPT[1]; }    // slot 2: page number
std::int64_t& length() { return HRP_RPT[3]; }  // slot 4: page length

struct PagerState {
  std::int64_t page_length = kDefaultPageLength;  // a setting kept across resets
  std::string block_id;                           // for the next heading: slots 6-7 of the header
  std::int64_t lines = 0;                         // records written, headings included
  bool writing_heading = false;                   // the heading's own records are not re-checked
};

PagerState g_pager;

std::string heading_text() {
  page() += 1;
  used() = kHeadingLines;
  g_pager.lines += kHeadingLines;
  return fit(" BLOCK: " + fit(g_pager.block_id, 8), 70) + "PAGE " + std::to_string(page());
}

// Every record of the report channel passes here before it is stored: the
// first record of the run, and a record that finds the page full, open a
// new page first.
std::string before_report_record() {
  if (g_pager.writing_heading) return {};
  std::string pre;
  if (page() == 0 || used() >= length()) pre = rtrim(heading_text()) + "\n\n";
  used() += 1;
  g_pager.lines += 1;
  return pre;
}

void new_page() {
  const std::string h = heading_text();
  g_pager.writing_heading = true;
  channel_record(CVBHOST_REPORT, h);
  channel_record(CVBHOST_REPORT, "");
  g_pager.writing_heading = false;
}

void reset_pager() {
  for (auto& s : HRP_RPT) s = 0;
  length() = g_pager.page_length;
  g_pager.block_id.clear();
  g_pager.lines = 0;
  g_pager.writing_heading = false;
  set_record_hook(CVBHOST_REPORT, before_report_record);
}

[[maybe_unused]] const bool g_registered = register_reset(reset_pager);

}  // namespace
}  // namespace cvbhost

extern "C" {

void HRP_RPTHDR(const int64_t* COUNT, const int64_t* MODE, const int64_t*, const int64_t* HEADER) {
  using namespace cvbhost;
  if (HEADER != nullptr) {
    g_pager.block_id = unpack_words(&HEADER[HRP_HDR_BLOCKID - 1], 2);  // slots 6 and 7
    // Slots a writer has not set yet hold no text: show blanks, not bytes.
    for (char& ch : g_pager.block_id) {
      if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) ch = ' ';
    }
  }
  if (page() == 0) return;  // the first record of the run opens page 1 with this ID
  // A page that holds only its heading is as new as a page can be.
  const bool fresh = used() <= kHeadingLines;
  const std::int64_t room = length() - used();
  bool start = false;
  switch (*MODE) {
    case 0: start = *COUNT > room; break;
    case 1: start = room < kTableRoom; break;
    default: start = true; break;  // a plot takes a page of its own
  }
  if (start && !fresh) new_page();
}

void cvbhost_set_page_length(int64_t lines) {
  cvbhost::g_pager.page_length = lines < cvbhost::kMinPageLength ? cvbhost::kMinPageLength : lines;
  cvbhost::length() = cvbhost::g_pager.page_length;
}

int64_t cvbhost_report_lines(void) { return cvbhost::g_pager.lines; }
int64_t cvbhost_report_pages(void) { return cvbhost::page(); }

}  // extern "C"
