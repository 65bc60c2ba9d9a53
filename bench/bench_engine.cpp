// The read and write commands on in-memory data, in bytes per second.
#include <benchmark/benchmark.h>

#include <random>

#include "cp1251.h"
#include "find_text.h"
#include "hex_rows.h"
#include "line_operations.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "read_command.h"
#include "write_command.h"

namespace {

std::string RussianText(std::size_t bytes) {
    std::mt19937 rng(1251);
    std::string s;
    s.reserve(bytes);
    while (s.size() < bytes) {
        int words = 3 + static_cast<int>(rng() % 12);
        for (int w = 0; w < words; ++w) {
            int len = 2 + static_cast<int>(rng() % 9);
            for (int k = 0; k < len; ++k) s += static_cast<char>(0xC0 + rng() % 64);
            s += ' ';
        }
        s += "\r\n";
    }
    s.resize(bytes);
    return s;
}

// The file "bench", held once for all runs of a benchmark: a run opens it without copying it.
// What is written is only counted.
struct BenchFiles {
    explicit BenchFiles(std::size_t bytes) : data(RussianText(bytes)) {
        files.add("bench", data);
        files.keepWrittenBytes = false;
    }
    const std::string data;
    engine::MemoryFileSystem files;
};

struct Run : engine::MemorySession {
    explicit Run(engine::FileSystem& files) : engine::MemorySession(files) {
        state.InputFileName = "bench";
    }
};

void BM_Read(benchmark::State& bs) {
    const auto code = static_cast<engine::ReadCode>(bs.range(0));
    BenchFiles bench(16 << 20);
    const std::string& data = bench.data;
    for (auto _ : bs) {
        Run run(bench.files);
        engine::mnuReadClick(run.s, code);
        benchmark::DoNotOptimize(run.text.count());
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Read)
    ->ArgName("code")
    ->Arg(static_cast<int>(engine::ReadCode::Windows))
    ->Arg(static_cast<int>(engine::ReadCode::Koi8))
    ->Arg(static_cast<int>(engine::ReadCode::Latin))
    ->Unit(benchmark::kMillisecond);

void BM_ReadGeneralLoop(benchmark::State& bs) {
    BenchFiles bench(16 << 20);
    const std::string& data = bench.data;
    for (auto _ : bs) {
        Run run(bench.files);
        engine::mnuReadClick(run.s, engine::ReadCode::Koi8, false);
        benchmark::DoNotOptimize(run.text.count());
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_ReadGeneralLoop)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& bs) {
    BenchFiles bench(16 << 20);
    const std::string& data = bench.data;
    Run run(bench.files);
    engine::mnuReadClick(run.s, engine::ReadCode::Koi8);
    const auto code = static_cast<engine::WriteCode>(bs.range(0));
    for (auto _ : bs) {
        run.dialogs.outputAnswers.push_back("out");
        engine::mnuWriteClick(run.s, code);
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_Write)
    ->ArgName("code")
    ->Arg(static_cast<int>(engine::WriteCode::Dos))
    ->Arg(static_cast<int>(engine::WriteCode::Latin))
    ->Unit(benchmark::kMillisecond);

void BM_HexRows(benchmark::State& bs) {
    BenchFiles bench(16 << 20);
    const std::string& data = bench.data;
    Run run(bench.files);
    engine::mnuReadClick(run.s, engine::ReadCode::Koi8);
    std::string out;
    for (auto _ : bs) {
        out.clear();
        for (std::int64_t i = 0; i < run.hex.data.rowCount(); ++i) {
            run.hex.data.appendRow(i, out);
            if (out.size() > (1 << 20)) out.clear();
        }
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_HexRows)->Unit(benchmark::kMillisecond);

// Rows under the True rules, whose characters are worked out as each row is formatted: a
// one-byte code and UTF-8 (the Russian text as UTF-8, two bytes a letter).
void BM_HexRowsTrue(benchmark::State& bs) {
    const auto chars = static_cast<engine::DumpChars>(bs.range(0));
    const std::string text = RussianText(16 << 20);
    const std::string data = chars == engine::DumpChars::Utf8 ? engine::Cp1251ToUtf8(text) : text;
    engine::HexRows rows;
    rows.StartDump(engine::HexRows::CharTable{}, nullptr,
                   {engine::Rules::True, chars, &engine::kCp1251HighHalf,
                    static_cast<std::int64_t>(data.size())});
    rows.DumpBytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    rows.FinishDump();
    std::string out;
    for (auto _ : bs) {
        out.clear();
        for (std::int64_t i = 0; i < rows.rowCount(); ++i) {
            rows.appendRow(i, out);
            if (out.size() > (1 << 20)) out.clear();
        }
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_HexRowsTrue)
    ->ArgName("chars")
    ->Arg(static_cast<int>(engine::DumpChars::OneByte))
    ->Arg(static_cast<int>(engine::DumpChars::Utf8))
    ->Unit(benchmark::kMillisecond);

// The find bar's search through 100 MB of lines to a match on the last one: the whole text is
// looked at. arg 0: a word whose first letter has two forms (и, И); 1: four (е, Е, ё, Ё), which
// the random letters start a candidate with on every 16th byte or so.
void BM_FindText(benchmark::State& bs) {
    const std::string text = RussianText(100 << 20);
    engine::MemoryTextView view;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        view.append(std::string_view(text).substr(at, end - at));
        at = end + 2;
    }
    using engine::operator""_w;
    view.append("а вот и Искомое слово, и ещё Ёлочка"_w);
    engine::FindSettings settings;
    settings.pattern = bs.range(0) == 0 ? "искомое" : "еще елочка";
    for (auto _ : bs) {
        engine::FindResult r = engine::FindText(view, settings);
        if (r.status != engine::FindStatus::Found) bs.SkipWithError("not found");
        benchmark::DoNotOptimize(r.match.line);
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations()) *
                         static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FindText)->ArgName("firstLetterForms4")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
