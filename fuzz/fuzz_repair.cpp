// Repair over arbitrary bytes, as a text and as a file. UTF-8 comes back through the repair's
// own conversions as it was; a repair names a chain of one or two misreadings of codes it knows,
// each read as a one-byte code; what it gives is well-formed UTF-8; a repair that guessed is not
// certain; and a small UTF-8 file is repaired as its text is, though the file's way undoes the
// chain a stretch at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "repair.h"
#include "repair_chain.h"
#include "repair_command.h"

namespace {

std::string Describe(const engine::RepairResult& r) {
    return std::string(r.repaired ? "repaired " : "as is ") +
           engine::RepairChainLine(r, "utf8") + (r.certain ? " certain" : "") +
           (r.didNotFit ? " did not fit" : "");
}

void CheckResult(const engine::RepairResult& r, const engine::RepairSettings& settings) {
    const std::string seen = Describe(r);
    if (r.didNotFit)
        fuzz::Check(!r.repaired && r.text.empty(), "a chain that did not fit repairs nothing",
                    seen);
    if (r.guessed > 0) fuzz::Check(!r.certain, "a repair that guessed is not certain", seen);
    if (!r.repaired) return;
    fuzz::Check(!r.chain.empty() && r.chain.size() <= static_cast<std::size_t>(settings.maxLayers),
                "a repair names one layer or a few", seen);
    const auto codes = engine::MisreadCodes();
    for (const engine::Misreading& m : r.chain) {
        fuzz::Check(m.savedIn < codes.size() && m.readAs < codes.size(), "the codes are known",
                    seen);
        fuzz::Check(codes[m.readAs].high != nullptr && m.savedIn != m.readAs,
                    "a misreading reads in another, one-byte code", seen);
    }
    fuzz::Check(r.gain > 0, "a repair gains", seen);
    fuzz::Check(!engine::RepairInRussian(r, engine::Code::Utf8).empty(), "a repair is told", seen);
    fuzz::Check(fuzz::IsUtf8(engine::Utf8OfText(r.text)), "a repaired text is well-formed", seen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::u32string text = engine::TextOfUtf8(raw);
    const std::string back = engine::Utf8OfText(text);
    fuzz::Check(fuzz::IsUtf8(back), "the repair's UTF-8 is well-formed");
    const bool utf8 = fuzz::IsUtf8(raw);
    if (utf8) fuzz::Check(back == raw, "UTF-8 comes back through the repair's conversions");

    const engine::RepairSettings settings;
    const engine::RepairResult asText = engine::RepairText(text, settings);
    CheckResult(asText, settings);

    const engine::FileRepair file = engine::RepairFile(bytes);
    const std::string seen = Describe(file.result);
    if (file.sameBytes)
        fuzz::Check(
            file.savedAs == engine::Code::Utf8 && file.utf8.empty() && !file.result.repaired,
            "only UTF-8 left as it was keeps its bytes", seen);
    else
        fuzz::Check(fuzz::IsUtf8(file.utf8), "a file's repair is well-formed UTF-8", seen);
    if (file.result.repaired) CheckResult(file.result, settings);

    // A small UTF-8 file without a byte-order mark holds just the text.
    if (!utf8 || size >= engine::kDetectBytes || raw.starts_with("\xEF\xBB\xBF")) return 0;
    fuzz::Check(file.savedAs == engine::Code::Utf8, "a UTF-8 file is taken as UTF-8", seen);
    fuzz::Check(file.result.repaired == asText.repaired && file.result.chain == asText.chain,
                "a file is repaired as its text is", seen + " vs " + Describe(asText));
    if (asText.repaired)
        fuzz::Check(file.utf8 == engine::Utf8OfText(asText.text),
                    "a file's repair gives its text's repair", seen);
    return 0;
}
