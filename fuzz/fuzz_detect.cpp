// The detector over arbitrary bytes: a ranking of every readable code once, with plain ASCII
// and "not a text" where they were weighed, whose scores lie in [0, 1], add up to 1 and fall
// from the first; a code said to read the text as another does reads every byte of it so; and
// the cases it must not get wrong whatever the letters: a byte-order mark, well-formed UTF-8,
// printable ASCII (a text), a byte above 0x7F (never plain ASCII).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "detect_code.h"
#include "fuzz_support.h"

namespace {

std::string Describe(const engine::Detection& d) {
    std::string out;
    for (const engine::Candidate& c : d.ranked)
        out += std::string(c.name()) + " " + std::to_string(c.score) + "; ";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> head(data, std::min(size, engine::kDetectBytes));
    const engine::Detection d = engine::DetectCode(head);
    const std::string seen = Describe(d);
    fuzz::Check(!d.ranked.empty(), "a ranking is never empty");

    double sum = 0, previous = 2;
    int ascii = 0, binary = 0;
    for (const engine::Candidate& c : d.ranked) {
        fuzz::Check(c.score >= 0 && c.score <= 1, "a score lies in [0, 1]", seen);
        fuzz::Check(c.score <= previous, "best first", seen);
        previous = c.score;
        sum += c.score;
        ascii += c.guess == engine::Guess::Ascii;
        binary += c.guess == engine::Guess::Binary;
        if (!c.readsAs) continue;
        fuzz::Check(c.guess == engine::Guess::Code && c.score == 0 && *c.readsAs != c.code,
                    "a code that reads as another takes no score", seen);
        const engine::HighHalf* mine = engine::CodeOf(c.code).unicode;
        const engine::HighHalf* theirs = engine::CodeOf(*c.readsAs).unicode;
        fuzz::Check(mine && theirs, "codes read alike are one-byte codes", seen);
        for (std::uint8_t b : head)
            if (b >= 0x80)
                fuzz::Check((*mine)[b - 0x80] == (*theirs)[b - 0x80],
                            "a code read alike reads every byte alike", seen);
    }
    fuzz::Check(std::fabs(sum - 1) < 1e-6, "the scores add up to 1", seen);
    fuzz::Check(ascii <= 1 && binary <= 1, "plain ASCII and binary once at most", seen);
    for (const engine::CodeInfo& info : engine::AllCodes()) {
        if (!info.readable()) continue;
        int n = 0;
        for (const engine::Candidate& c : d.ranked)
            n += c.guess == engine::Guess::Code && c.code == info.id;
        fuzz::Check(n == 1, "every readable code is ranked once", seen);
    }
    fuzz::Check(engine::CodeOf(d.readCode()).readable(), "the code to read in is readable");
    if (const engine::Candidate* other = d.runnerUp())
        fuzz::Check(!d.readAlike(other->code, d.readCode()),
                    "the runner-up reads the text otherwise", seen);

    const engine::Candidate& top = d.ranked.front();
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    bool high = false, controls = false;
    for (std::uint8_t b : head) {
        high = high || b >= 0x80;
        controls = controls || engine::IsStrayControl(b);
    }
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        fuzz::Check(top.guess == engine::Guess::Code && top.code == engine::Code::Utf16,
                    "a UTF-16 byte-order mark decides", seen);
    else if (text.starts_with("\xEF\xBB\xBF"))
        fuzz::Check(top.guess == engine::Guess::Code && top.code == engine::Code::Utf8,
                    "a UTF-8 byte-order mark decides", seen);
    else if (high && !controls && fuzz::IsUtf8(text))
        fuzz::Check(top.guess == engine::Guess::Code && top.code == engine::Code::Utf8,
                    "well-formed UTF-8 is UTF-8", seen);
    if (!high && !controls) fuzz::Check(!d.binary(), "printable ASCII is a text", seen);
    if (high) fuzz::Check(top.guess != engine::Guess::Ascii, "a byte above 0x7F is no ASCII", seen);

    // The same bytes, the same ranking.
    fuzz::Check(Describe(engine::DetectCode(head)) == seen, "the detector is deterministic", seen);
    return 0;
}
