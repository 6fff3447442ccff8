// FORMATs that must not parse, each with the reason check() gives, and the
// scan that parses every FORMAT constant of the library's sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "format/format.h"

namespace {

using cvb::fmt::Format;

TEST(Parse, BadFormatsAreRejectedWithTheirReason) {
  struct Bad {
    const char* format;
    const char* reason;
  };
  // Columns count from 1 at the opening parenthesis. An unfinished FORMAT is reported one past its
  // end, so "(I4" gives column 4, while an unclosed literal is reported where it opens. In
  // "(I256)" column 5 is the digit that takes the width past 255. The nested case stops at the
  // repeat count of the eighth inner group, column 16, and 9999 times 9999 is about 100 million
  // columns, far over the limit.
  const Bad cases[] = {
      {"I4", "column 1: a FORMAT begins with '('"},
      {"(I4", "column 4: expected ')'"},
      {"(I4))", "column 5: text after the closing ')'"},
      {"('TEXT)", "column 2: literal without its closing apostrophe"},
      {"(I4 I5)", "column 5: expected ',' between items"},
      {"(I4,,I5)", "column 5: empty item"},
      {"(I4,)", "column 5: empty item"},
      {"(,I4)", "column 2: unexpected ','"},
      {"(I)", "column 2: I needs a width"},
      {"(I0)", "column 2: a field width must be at least 1"},
      {"(F8)", "column 2: F8 needs .d"},
      {"(G13.0)", "column 2: G needs at least one digit"},
      {"(I4.2)", "column 2: a minimum digit count (Iw.m) is not supported"},
      {"(0I4)", "column 2: a repeat count must be at least 1"},
      {"(P,I4)", "column 2: P needs its scale factor in front (1P)"},
      {"(-2X)", "column 2: a sign belongs only to a scale factor kP"},
      {"(3T5)", "column 2: a tab takes no repeat count"},
      {"(T)", "column 2: T, TL and TR need a column count of at least 1"},
      {"(I256)", "column 5: width above 255"},
      {"(2(I4)", "column 7: expected ')'"},
      {"(1(1(1(1(1(1(1(1(I1)))))))))", "column 16: groups nested too deeply"},
      {"(Q4)", "column 2: unexpected 'Q'"},
      {"(9999(9999('*')))", "column 1: one pass of the FORMAT makes more than 1000000 columns"},
      {"(\"TEXT\")", "column 2: unexpected '\"'"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(cvb::fmt::check(Format{c.format}, &why)) << c.format;
    EXPECT_EQ(why, c.reason) << c.format;
    // What a write of it produces instead: one marker record, no output.
    const auto records = cvb::fmt::render(Format{c.format}, {cvb::fmt::Value(1)});
    // Stops here on a wrong count, since records[0] below needs at least one record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "*** FORMAT ERROR: " + why);
  }
}

TEST(Parse, ApostrophesInsideLiteralsBelongToTheText) {
  std::string why;
  // A prime and a double prime inside column headings, as traces write them.
  const Format f{"(6X,'EST F      EST F'    EST F\"    BACK F'')"};
  ASSERT_TRUE(cvb::fmt::check(f, &why)) << why;
  // An apostrophe before a blank, a letter or another apostrophe stays in the text here; the one
  // before a comma or the closing parenthesis ends the literal. So of the two after BACK F the
  // first is printed and the second closes.
  EXPECT_EQ(cvb::fmt::render(f)[0], "      EST F      EST F'    EST F\"    BACK F'");
  EXPECT_EQ(cvb::fmt::render(Format{"('IT''S',';')"})[0], "IT''S;");  // never undoubled
}

// ---- the scan of the library's FORMAT constants ----

// The source text with comments replaced by blanks (string and character
// literals kept), so that FORMATs quoted in comments are not taken.
std::string without_comments(const std::string& s) {
  // Blanking a copy in place keeps the length and the line breaks, so an offset found in the
  // result gives the right line number in the source.
  std::string out = s;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i) {
        if (s[i] == '\\') ++i;
      }
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      for (; i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/'); ++i) out[i] = s[i] == '\n' ? '\n' : ' ';
      if (i + 1 < s.size()) out[i] = out[i + 1] = ' ';
      ++i;
    }
  }
  return out;
}

// One C++ string literal starting at s[i] == '"', escapes resolved; i moves
// past it.
std::string string_literal(const std::string& s, std::size_t& i) {
  std::string v;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') {
      v += s[i];
      continue;
    }
    const char e = s[++i];
    v += e == 'n' ? '\n' : e == 't' ? '\t' : e;  // \" \\ \' and the rest as themselves
  }
  // Steps over the closing quote, so that the caller can look for an adjacent literal from here.
  ++i;
  return v;
}

// One FORMAT constant: its place as name:line, for failure messages, and its text as the compiler
// would see it.
struct Found {
  std::string where;
  std::string format;
};

// Every `Format{"..."}`, `Format kName{"..."}` (also with '(' for '{' and a
// namespace in front) in `src`, adjacent literals joined.
std::vector<Found> formats_in(const std::string& src, const std::string& name) {
  const std::string s = without_comments(src);
  std::vector<Found> out;
  for (std::size_t at = s.find("Format"); at != std::string::npos; at = s.find("Format", at + 6)) {
    // The name must begin here: cvb::Format passes because a colon precedes it, MyFormat does not.
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_')) continue;
    std::size_t i = at + 6;
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;  // kName
    while (i < s.size() && s[i] == ' ') ++i;
    // In "FormatWriter w;" the skip above takes Writer as the name and stops at w, which is no
    // bracket, so it is dropped here.
    if (i >= s.size() || (s[i] != '{' && s[i] != '(')) continue;
    ++i;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // Constructions from a variable, such as Format{f.format}, have no literal to check and are
    // passed over.
    if (i >= s.size() || s[i] != '"') continue;
    std::string text;
    while (i < s.size() && s[i] == '"') {
      text += string_literal(s, i);
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    const auto line = std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    out.push_back({name + ":" + std::to_string(line), text});
  }
  return out;
}

TEST(Parse, TheScanFindsFormatConstantsInTheirForms) {
  // A raw string, so the backslashes reach the scanner as they would stand in a source file. Four
  // of the seven mentions of Format must be ignored: two in comments, FormatWriter and MyFormat.
  const std::string src = R"src(
    constexpr cvb::Format kFmt1{"(6X,'TEXT',I4)"};
    const MessageDef kMsg{Label("SECANT"), 3, 1, Format{"(6X,'A \"Q\" \\ B',"
                                                       "I4)"}};
    // Format{"(not code"}
    /* constexpr Format kOld{"(I4"}; */
    trace(INFO, 4, Format("(1X,10G13.6)"), values);
    FormatWriter w; MyFormat{"(x"};
  )src";
  const auto found = formats_in(src, "sample");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].format, "(6X,'TEXT',I4)");
  EXPECT_EQ(found[1].format, "(6X,'A \"Q\" \\ B',I4)");
  EXPECT_EQ(found[2].format, "(1X,10G13.6)");
}

TEST(Parse, EveryFormatOfTheLibraryParses) {
  namespace fs = std::filesystem;
  const fs::path root = CVB_SOURCE_DIR;
  int seen = 0;
  for (const char* dir : {"frame", "format", "equations", "optimize", "report", "exports"}) {
    // recursive_directory_iterator throws on a missing directory, so absent ones are skipped
    // first.
    if (!fs::exists(root / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
      const auto ext = e.path().extension();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      std::stringstream ss;
      ss << in.rdbuf();
      for (const auto& f : formats_in(ss.str(), fs::relative(e.path(), root).string())) {
        std::string why;
        // EXPECT rather than ASSERT, so one run lists every bad FORMAT with its file, line and
        // reason.
        EXPECT_TRUE(cvb::fmt::check(Format{f.format}, &why)) << f.where << ": " << f.format << "\n  " << why;
        ++seen;
      }
    }
  }
  RecordProperty("formats", seen);
}

}  // namespace
