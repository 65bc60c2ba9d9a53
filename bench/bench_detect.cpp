// The detector's speed, in bytes per second: 100 MB of text decided a first block (250000 bytes)
// at a time, for the paths it takes: one-byte codes, plain ASCII, UTF-8.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "codes.h"
#include "detect_code.h"

namespace {

enum class Kind { Koi8, Ascii, Utf8 };

// Words of random letters in lines, in the code of the kind.
std::vector<std::uint8_t> Text(Kind kind, std::size_t bytes) {
    std::mt19937 rng(1251);
    std::vector<std::uint8_t> s;
    s.reserve(bytes + 64);
    while (s.size() < bytes) {
        int words = 3 + static_cast<int>(rng() % 12);
        for (int w = 0; w < words; ++w) {
            int len = 2 + static_cast<int>(rng() % 9);
            for (int k = 0; k < len; ++k) {
                auto letter = static_cast<std::uint8_t>(rng() % 32);
                if (kind == Kind::Ascii) {
                    s.push_back(static_cast<std::uint8_t>('a' + letter % 26));
                } else if (kind == Kind::Koi8) {
                    s.push_back(
                        engine::CodeOf(engine::Code::Koi8).writeTable->bytes[0xE0 + letter]);
                } else {  // а-я as UTF-8
                    char32_t cp = 0x430 + letter;
                    s.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
                    s.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
                }
            }
            s.push_back(' ');
        }
        s.push_back('\r');
        s.push_back('\n');
    }
    s.resize(bytes);
    return s;
}

void BM_Detect100MB(benchmark::State& bs) {
    const auto kind = static_cast<Kind>(bs.range(0));
    const std::vector<std::uint8_t> block = Text(kind, engine::kDetectBytes);
    constexpr std::size_t kBlocks = 100'000'000 / engine::kDetectBytes;
    for (auto _ : bs) {
        for (std::size_t i = 0; i < kBlocks; ++i) {
            engine::Detection d = engine::DetectCode(block);
            benchmark::DoNotOptimize(d.ranked.data());
        }
    }
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations() * kBlocks * block.size()));
}
BENCHMARK(BM_Detect100MB)
    ->ArgName("koi0_ascii1_utf8_2")
    ->Arg(static_cast<int>(Kind::Koi8))
    ->Arg(static_cast<int>(Kind::Ascii))
    ->Arg(static_cast<int>(Kind::Utf8))
    ->Unit(benchmark::kMillisecond);

// The first block of a file, once: what a read with detection waits for.
void BM_DetectFirstBlock(benchmark::State& bs) {
    const std::vector<std::uint8_t> block = Text(Kind::Koi8, engine::kDetectBytes);
    for (auto _ : bs) benchmark::DoNotOptimize(engine::DetectCode(block).ranked.data());
    bs.SetBytesProcessed(static_cast<std::int64_t>(bs.iterations() * block.size()));
}
BENCHMARK(BM_DetectFirstBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
