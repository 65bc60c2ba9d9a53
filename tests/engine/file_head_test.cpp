// The one way to a file's code: the head the read shows, unpacked, then ranked, whether the file
// is opened by name (the window and its suggestion) or its first block is held in memory
// (perekod-cli, which reads a stream once).

#include "file_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "first_block_files.h"
#include "memory_files.h"
#include "packed_text.h"

namespace engine {
namespace {

using testing::Packed;
using testing::ProseIn;

// The ranking as a line, to compare two of them whole.
std::string Ranking(const Detection& d) {
    std::string line = d.certain ? "certain:" : "not certain:";
    for (const Candidate& c : d.ranked)
        line += " " + std::string(c.name()) + "=" + std::to_string(c.score);
    return line;
}

TEST(FileHead, PackedTextIsRankedUnpackedAlikeFromTheFileAndFromItsHeldBlock) {
    struct Case {
        const char* what;
        std::size_t bytes;  // of the text before it is packed
    };
    // A short letter, and a text whose packed head is longer than the detector's block.
    const Case sizes[] = {{"short", 400}, {"longer than a block", kDetectBytes + 50000}};
    for (const Case& size : sizes)
        for (Code code : {Code::Koi8, Code::Windows, Code::Dos})
            for (Unpacking unpacking : {Unpacking::Base64, Unpacking::QuotedPrintable}) {
                SCOPED_TRACE(std::string(size.what) + ", " + std::string(CodeOf(code).name) +
                             (unpacking == Unpacking::Base64 ? ", base64" : ", qp"));
                MemoryFileSystem files;
                files.add("text", Packed(ProseIn(code, size.bytes), unpacking));

                // The window's way: the file opened by name.
                const std::optional<Detection> window = DetectFileCode(files, "text", unpacking);
                ASSERT_TRUE(window.has_value());
                ASSERT_FALSE(RankedCodes(*window).empty());
                EXPECT_EQ(RankedCodes(*window).front(), code);

                // perekod-cli's way: the first block taken once, handed on to the read.
                FirstBlockFiles first(files);
                ASSERT_TRUE(first.takeFirstBlock("text", PackedHeadBytes(unpacking)));
                const HeadCode cli = DetectHeadCode(first.firstBlock(), unpacking);
                EXPECT_EQ(cli.found.readCode(), code);
                EXPECT_TRUE(cli.found.certain) << Ranking(cli.found);
                EXPECT_EQ(Ranking(cli.found), Ranking(*window));
                EXPECT_EQ(cli.shown, ReadShownHead(files, "text", unpacking).value());
            }
}

// Without unpacking the held block is ranked as it is: the verdict perekod-cli always gave.
TEST(FileHead, UnpackedTextIsRankedAsItIs) {
    for (Code code : {Code::Koi8, Code::Windows, Code::Dos, Code::Utf8}) {
        SCOPED_TRACE(CodeOf(code).name);
        const std::string text = ProseIn(code, 2 * kDetectBytes);
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(PackedHeadBytes(Unpacking::None), kDetectBytes);
        const HeadCode held = DetectHeadCode(bytes.first(kDetectBytes), Unpacking::None);
        EXPECT_EQ(Ranking(held.found), Ranking(DetectCode(bytes.first(kDetectBytes))));
        EXPECT_EQ(held.shown.size(), kDetectBytes);
        EXPECT_EQ(held.found.readCode(), code);
    }
}

}  // namespace
}  // namespace engine
