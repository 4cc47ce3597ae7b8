// Reads one large text file through each stage of the import path and reports its throughput.
// Usage: text_reader_bench --file=PATH [--iterations=N] [Google Benchmark flags]

#include "textsource/BlockTextReader.h"
#include "textsource/LineCounter.h"
#include "textsource/TxtReader.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrin {
namespace {

// Each iteration builds a fresh reader, so opening and buffer setup are timed too; summing the
// line sizes into chars keeps the reads from being optimized away.
void BlockReader(benchmark::State& state, const std::string& path, std::size_t blockSize) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TBlockTextReader reader(blockSize);
        reader.Open(path);
        std::size_t chars = 0;
        while (reader.HasMoreLines()) {
            reader.ReadLine();
            chars += reader.Line().size();
        }
        benchmark::DoNotOptimize(chars);
        // Overwritten on each iteration, so the counter shows the line count of the last pass.
        state.counters["lines"] = static_cast<double>(reader.LineNo());
        // Accumulated per iteration, so SetBytesProcessed reports the throughput over all passes.
        bytes += reader.FileSize();
    }
    state.SetBytesProcessed(bytes);
}

void LineCounter(benchmark::State& state, const std::string& path, std::size_t bufferSize) {
    std::int64_t lines = 0;
    for (auto _ : state) {
        lines = TTxtFileLineCounter(path, bufferSize).Count();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = static_cast<double>(lines);
    // The file size is read once after the loop and multiplied by the iteration count, outside the
    // timed region.
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)) * state.iterations());
}

// The whole text reader as the record loop drives it: every value of every record.
void TxtReader(benchmark::State& state, const std::string& path) {
    // Columns are counted once, after Open has read the header line; each record's values are read
    // before Next advances past it.
    std::int64_t bytes = 0;
    for (auto _ : state) {
        TTxtReader reader;
        reader.Delimiter = U',';
        reader.Quote = U'"';
        reader.SetHasHeader(true);
        reader.SetFileName(path);
        reader.Open();
        const int columns = reader.ColumnCount();
        std::size_t chars = 0;
        std::int64_t records = 0;
        while (reader.HasNext()) {
            for (int i = 0; i < columns; ++i) {
                chars += reader.ColumnValue(i).size();
            }
            ++records;
            reader.Next();
        }
        reader.Close();
        benchmark::DoNotOptimize(chars);
        state.counters["records"] = static_cast<double>(records);
        state.counters["columns"] = columns;
        // Unlike LineCounter, the size is queried inside the timed loop on every iteration.
        bytes += static_cast<std::int64_t>(std::filesystem::file_size(path));
    }
    state.SetBytesProcessed(bytes);
}

} // namespace
} // namespace kestrin

int main(int argc, char** argv) {
    std::string path;
    std::int64_t iterations = 1;
    std::vector<char*> rest;
    // The loop starts at 0 so that argv[0] lands first in rest, where benchmark::Initialize
    // expects the program name.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--file=", 0) == 0) {
            // 7 is the length of "--file=".
            path = arg.substr(7);
        } else if (arg.rfind("--iterations=", 0) == 0) {
            // 13 is the length of "--iterations=".
            iterations = std::stoll(arg.substr(13));
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: %s --file=PATH [--iterations=N] [benchmark flags]\n", argv[0]);
        return 2;
    }
    using kestrin::TTxtFileLineCounter;
    // Every benchmark runs exactly `iterations` times rather than a count the library picks, and
    // wall-clock time is reported in milliseconds.
    const auto add = [&](const char* name, auto fn) {
        benchmark::RegisterBenchmark(name, fn)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    add("BlockReader", [path](benchmark::State& s) {
        kestrin::BlockReader(s, path, kestrin::TBlockTextReader::kBlockStep);
    });
    // 256u << 10 is 262144 bytes, 256 KiB.
    add("BlockReader256KiB", [path](benchmark::State& s) { kestrin::BlockReader(s, path, 256u << 10); });
    add("LineCounter", [path](benchmark::State& s) {
        kestrin::LineCounter(s, path, TTxtFileLineCounter::kDefaultBufferSize);
    });
    // 64u << 20 is 67108864 bytes, 64 MiB.
    add("LineCounter64MiB", [path](benchmark::State& s) { kestrin::LineCounter(s, path, 64u << 20); });
    add("TxtReader", [path](benchmark::State& s) { kestrin::TxtReader(s, path); });
    int restCount = static_cast<int>(rest.size());
    // Initialize consumes the flags it recognizes and updates restCount.
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
