// Cost of date format detection and preparation per value, and of number
// notation detection and conversion. Run:
//   build/value-bench/bench/bench_valueparse --benchmark_min_time=0.2
#include "valueparse/DateFormatParser.h"
#include "valueparse/NumberFormatParser.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarnwick;

// Texts found early, midway and late in the trial order, and one found nowhere.
const char* const kDates[] = {"05/06/2021", "2021-05-06 10:20:30", "2021-05-06T10:20:30.123Z", "44322.5", "not a date"};

// Times building a whole parser, in milliseconds; the other cases build theirs once, outside the
// timed loop.
void DetectorConstruction(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TPostgresDateFormatParser());
}
BENCHMARK(DetectorConstruction)->Unit(benchmark::kMillisecond);

void Detect(benchmark::State& state)
{
    // Built once so that only DetectIndex is timed.
    const TDateFormatDetector detector;
    // DenseRange(0, 4) runs this once for each of the five kDates texts, index 4 being the one
    // found nowhere.
    const std::string value = kDates[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(detector.DetectIndex(value));
    // The label puts the text beside its time in the report.
    state.SetLabel(value);
}
BENCHMARK(Detect)->DenseRange(0, 4);

void PrepareFixedFormat(benchmark::State& state)
{
    TPostgresDateFormatParser parser;
    const std::string format = "YYYY-MM-DD HH24:MI:SSTZR";
    const std::string value = "2021-05-06 10:20:30+02:00";
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.PrepareValue(value, format));
}
BENCHMARK(PrepareFixedFormat);

void PreparePlainFormat(benchmark::State& state)
{
    TPostgresDateFormatParser parser;
    const std::string format = "YYYY-MM-DD HH24:MI:SS";
    const std::string value = "2021-05-06 10:20:30";
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.PrepareValue(value, format));
}
BENCHMARK(PreparePlainFormat);

void PrepareDetectPerRecord(benchmark::State& state)
{
    TPostgresDateFormatParser parser;
    const std::string value = kDates[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.PrepareValue(value, kDetectPerRecord));
    state.SetLabel(value);
}
// The range 0 to 3 leaves out "not a date".
BENCHMARK(PrepareDetectPerRecord)->DenseRange(0, 3);

void DetectColumnOfTenRows(benchmark::State& state)
{
    TPostgresDateFormatParser parser;
    TSampleRows rows;
    // i % 9 + 1 gives days 2 to 9, then 1 and 2, so every row stays a single-digit day of the same
    // format.
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"2021-05-0" + std::to_string(i % 9 + 1) + "T10:20:30.123Z"});
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.DetectColumnFormat(rows, 0));
}
BENCHMARK(DetectColumnOfTenRows);

void NumberDetectAndConvert(benchmark::State& state)
{
    const TNumberFormatParser parser(".");
    const char* const values[] = {"1234.5", "1.234,56-", "US$1,200.50", "FF"};
    const std::string value = values[state.range(0)];
    // Detection and conversion both sit inside the loop, so each iteration pays for both.
    for (auto _ : state) {
        const TNumberFormat format = parser.DetectNumberFormat(value);
        benchmark::DoNotOptimize(parser.ConvertNumber(value, format, "DB"));
    }
    state.SetLabel(value);
}
BENCHMARK(NumberDetectAndConvert)->DenseRange(0, 3);

} // namespace

// Supplies main, which reads the --benchmark_* flags such as --benchmark_min_time.
BENCHMARK_MAIN();
