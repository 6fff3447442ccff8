/*
 * Turns a run's outcome into JSON text and its stream flows into CSV text, and writes either to a
 * file. The JSON is assembled by hand: strings pass through quoted and floating-point values
 * through number, which keeps the text valid for control characters and for values that are not
 * finite. The file writers return an empty string on success and the reason otherwise, so callers
 * test for a text that is not empty.
 */
#include "runner/outputs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "cvb/refhost.h"

namespace cvbrun {

namespace {

std::string escaped(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", ch);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string quoted(const std::string& s) { return "\"" + escaped(s) + "\""; }

// A number as JSON has it: 17 significant digits; null when not finite.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[40];
  // 17 digits are enough to read the same double back; 0.1 comes out as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string value_object(const JsonValue& v) {
  return "{\"value\": " + number(v.value) + ", \"unit\": " + quoted(v.unit) + "}";
}

// The key of the step's number is the outcome's own word, such as "iteration". A negative pass
// count means none is known and drops the key.
std::string step_object(const JsonOutcome& j, const JsonStep& s) {
  std::string o = "{" + quoted(j.step) + ": " + std::to_string(s.number);
  if (s.passes >= 0) o += ", \"passes\": " + std::to_string(s.passes);
  if (s.has_objective) o += ", \"objective\": " + number(s.objective);
  o += ", \"max_err_tol\": " + number(s.max_err_tol) + ", \"x\": [";
  for (std::size_t k = 0; k < s.x.size(); ++k) o += (k == 0 ? "" : ", ") + number(s.x[k]);
  return o + "]}";
}

}  // namespace

std::string unit_set_name(int set) { return set == CVBHOST_UNITS_ENGLISH ? "english" : "metric"; }

std::string to_json(const JsonOutcome& j) {
  std::string s = "{\n";
  s += "  \"case\": " + quoted(j.case_name) + ",\n";
  s += "  \"method\": " + quoted(j.method) + ",\n";
  s += "  \"units\": " + quoted(j.units) + ",\n";
  s += std::string("  \"converged\": ") + (j.converged ? "true" : "false") + ",\n";
  s += "  \"stop\": " + quoted(j.stop) + ",\n";
  s += "  \"message\": " + quoted(j.message) + ",\n";
  s += "  \"istat\": " + std::to_string(j.istat) + ",\n";
  s += "  \"istat_text\": " + (j.istat_text.empty() ? std::string("null") : quoted(j.istat_text)) + ",\n";
  s += "  \"passes\": " + std::to_string(j.passes) + ",\n";
  // A negative count leaves this key out, whereas a missing objective below is kept as null.
  if (j.inner_passes >= 0) s += "  \"inner_passes\": " + std::to_string(j.inner_passes) + ",\n";
  s += "  \"iterations\": " + std::to_string(j.iterations) + ",\n";
  if (j.has_objective) {
    s += "  \"objective\": {\"name\": " + quoted(j.objective.name) + ", \"value\": " + number(j.objective.value) +
         ", \"unit\": " + quoted(j.objective.unit) + "},\n";
  } else {
    s += "  \"objective\": null,\n";
  }
  s += "  \"variables\": {";
  // The separator goes before each entry, as JSON allows no comma after the last. An empty list
  // closes on the same line as {}.
  for (std::size_t k = 0; k < j.variables.size(); ++k) {
    s += (k == 0 ? "\n" : ",\n");
    s += "    " + quoted(j.variables[k].name) + ": " + value_object(j.variables[k]);
  }
  s += j.variables.empty() ? "},\n" : "\n  },\n";
  s += "  \"history\": [";
  for (std::size_t k = 0; k < j.history.size(); ++k)
    s += (k == 0 ? "\n    " : ",\n    ") + step_object(j, j.history[k]);
  s += j.history.empty() ? "]\n" : "\n  ]\n";
  s += "}\n";
  return s;
}

std::string write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  if (!out) return "cannot write " + path + ": " + std::strerror(errno);
  out << text;
  out.close();
  // Output is buffered, so a full disk may show only when the file is closed; hence the second
  // check after close.
  if (!out) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

// Each row carries the flow in the units shown to the user, to 10 significant digits, with that
// unit's label beside it.
std::string write_streams_csv(const std::string& path, const std::vector<StreamFlow>& rows) {
  std::string text = "stream,component,flow,unit\n";
  char flow[40];
  for (const auto& r : rows) {
    const Shown s = shown(r.units, r.flow);
    std::snprintf(flow, sizeof flow, "%.10g", s.value);
    text += r.stream + ',' + r.component + ',' + flow + ',' + s.label + '\n';
  }
  return write_text(path, text);
}

}  // namespace cvbrun
