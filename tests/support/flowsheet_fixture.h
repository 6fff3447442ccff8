// A small described flowsheet for tests of the host services and of the
// report writers: two tear streams (one with two substreams), a
// calculator, a design spec, and one convergence block "C-1" that
// converges them all. The hierarchical variant puts the objects into
// levels "H1" and "H1.H2".
#ifndef CVB_TESTS_SUPPORT_FLOWSHEET_FIXTURE_H
#define CVB_TESTS_SUPPORT_FLOWSHEET_FIXTURE_H

#include "cvb/refhost.h"
#include "host/flowsheet/flowsheet.h"

namespace cvbtest {

// The variables that the test flowsheets share: the mole flow of WATER in
// tear stream S1, the calculator tear "CALC1 X" and the defined variable
// "CALC1 Y".
inline cvbhost::VariableDesc s1_water() {
  cvbhost::VariableDesc v;
  v.kind = cvbhost::VarKind::kTearComponent;
  v.name = "S1 WATER";
  v.stream = "S1";
  v.substream = "MIXED";
  v.component = "WATER";
  v.attribute = "MOLEFLOW";
  v.attr = 32;
  v.unit_class = CVBHOST_UNIT_MOLE_FLOW;
  return v;
}

inline cvbhost::VariableDesc calc1_x() {
  cvbhost::VariableDesc v;
  v.kind = cvbhost::VarKind::kCalculator;
  v.name = "CALC1 X";
  v.short_name = "X";
  v.owner = "CALC1";
  v.description = "RECYCLE FRACTION GUESS";
  return v;
}

inline cvbhost::VariableDesc calc1_y() {
  cvbhost::VariableDesc v;
  v.kind = cvbhost::VarKind::kCalculator;
  v.name = "CALC1 Y";
  v.short_name = "Y";
  v.owner = "CALC1";
  v.unit_label = "KG/HR";
  return v;
}

// Variables of C-1 in the order of X: 1 "S1 WATER" (component mole flow),
// 2 "S1 ETHANOL" (component mass flow, attribute 31), 3 "S2 TEMP" (a state
// variable), 4 "CALC1 X" (calculator tear), 5 "MIX1 DUTY" (varied by DS1).
// Defined variable "CALC1 Y" with values 1.5 (iteration 1) and 2.5 (2).
inline cvbhost::FlowsheetDesc example_flowsheet(bool hierarchical = false) {
  using cvbhost::VarKind;
  const std::string h1 = hierarchical ? "H1" : "";
  const std::string h2 = hierarchical ? "H1.H2" : "";
  cvbhost::FlowsheetDesc d;
  d.streams = {
      {"S1", h1, {{"MIXED", {{"WATER", 18.015}, {"ETHANOL", 46.07}}}}},
      {"S2", h2, {{"MIXED", {{"WATER", 18.015}}}, {"CISOLID", {{"SAND", 60.08}}}}},
  };
  d.blocks = {{"MIX1", h2}, {"CALC1", h1}};
  d.specs = {{"DS1", h1}};
  d.variables.push_back(s1_water());
  cvbhost::VariableDesc v;
  v.kind = VarKind::kTearComponent;
  v.name = "S1 ETHANOL";
  v.stream = "S1";
  v.substream = "MIXED";
  v.component = "ETHANOL";
  v.attribute = "MASSFLOW";
  v.attr = 31;
  v.unit_class = CVBHOST_UNIT_MASS_FLOW;
  d.variables.push_back(v);
  v = {};
  v.kind = VarKind::kTearState;
  v.name = "S2 TEMP";
  v.stream = "S2";
  v.attribute = "TEMP";
  v.attr = 1;
  v.unit_class = CVBHOST_UNIT_TEMPERATURE;
  d.variables.push_back(v);
  d.variables.push_back(calc1_x());
  v = {};
  v.kind = VarKind::kVaried;
  v.name = "MIX1 DUTY";
  v.label = "MIXER DUTY";
  v.owner = "DS1";
  v.description = "HEAT DUTY OF THE MIXER MIX1, VARIED TO MEET THE OUTLET TEMPERATURE";
  v.attr = 7;
  v.unit_class = CVBHOST_UNIT_DUTY;
  d.variables.push_back(v);
  d.variables.push_back(calc1_y());
  cvbhost::ConvergenceDesc c;
  c.id = "C-1";
  c.level = h1;
  c.method = "BROYDEN";
  c.kind = 3;
  c.tears = {{"S1", 1.0E-3, {1.0E-5}}, {"S2", 0.0, {1.0E-5, 2.0E-5}}};
  c.calc_tears = {"CALC1 X"};
  c.variables = {"S1 WATER", "S1 ETHANOL", "S2 TEMP", "CALC1 X", "MIX1 DUTY"};
  c.specs = {"DS1"};
  c.defined = {"CALC1 Y"};
  c.defined_values = {{1.5}, {2.5}};
  d.convergence.push_back(c);
  return d;
}

}  // namespace cvbtest

#endif  // CVB_TESTS_SUPPORT_FLOWSHEET_FIXTURE_H
