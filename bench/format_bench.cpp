// Record rendering with the parse cached: typical trace, message and
// report records, each written as an internal record of 80 characters.
#include <benchmark/benchmark.h>

#include <vector>

#include "cvb/host.h"
#include "format/format.h"

namespace {

using cvb::fmt::Format;
using cvb::fmt::List;

// One record of ten general fields (the commonest trace line).
void BM_TenGeneralFields(benchmark::State& state) {
  List values;
  for (int k = 0; k < 10; ++k) values.add(1.0 / (k + 3) * (k % 2 ? -1e5 : 1e-3));
  char rec[132];
  for (auto _ : state) {
    benchmark::DoNotOptimize(cvb::fmt::write_internal(rec, 132, 1, 1, Format{"(1X,10G13.6)"}, values.items()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenGeneralFields);

// A message record: literals and one integer.
void BM_MessageRecord(benchmark::State& state) {
  const List values{30};
  char rec[80];
  for (auto _ : state) {
    benchmark::DoNotOptimize(cvb::fmt::write_internal(
        rec, 80, 1, 1, Format{"(6X,'DESIGN-SPEC NOT CONVERGED IN',I4,' ITERATIONS')"}, values.items()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageRecord);

// A report line of a values table: index, packed name, seven reals in
// exponent form under 1P.
void BM_ReportRow(benchmark::State& state) {
  List values;
  values.add(7).add("FEED").add("-CMP").add("  T ").add("    ");
  for (int k = 0; k < 7; ++k) values.add(3.14159 * (k + 1) * 1e3);
  char rec[132];
  for (auto _ : state) {
    benchmark::DoNotOptimize(cvb::fmt::write_internal(rec, 132, 1, 1, Format{"(I4,2X,4A4,1P,7D13.5)"}, values.items()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReportRow);

// 100,000 records of five general fields each: 25 values, five records
// a write, by reversion.
void BM_HundredThousandRecords(benchmark::State& state) {
  List values;
  for (int k = 0; k < 25; ++k) values.add(k * 1.2345e-2);
  std::vector<char> buf(80 * 5);
  for (auto _ : state) {
    long records = 0;
    while (records < 100000) {
      records += cvb::fmt::write_internal(buf.data(), 80, 5, 1, Format{"(1X,5G13.6)"}, values.items());
    }
    benchmark::DoNotOptimize(records);
  }
}
BENCHMARK(BM_HundredThousandRecords)->Unit(benchmark::kMillisecond);

}  // namespace
