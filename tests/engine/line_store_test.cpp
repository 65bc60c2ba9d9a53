#include "line_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mapped_file.h"
#include "memory_session.h"

namespace {

using engine::LineStore;
// What the store must hold: each line's bytes and its selection mark.
using Model = std::vector<std::pair<std::string, bool>>;

// liveExact: every line is a copy of the store's own, so the live bytes are the lines' bytes;
// with lines kept in a file they are fewer.
void ExpectSame(const LineStore& store, const Model& model, bool liveExact = true) {
    ASSERT_EQ(store.count(), static_cast<std::int64_t>(model.size()));
    std::size_t live = 0;
    std::int64_t selected = 0;
    for (std::size_t i = 0; i < model.size(); ++i) {
        auto k = static_cast<std::int64_t>(i);
        ASSERT_EQ(store.line(k), model[i].first) << "line " << i;
        ASSERT_EQ(store.isSelected(k), model[i].second) << "line " << i;
        live += model[i].first.size();
        selected += model[i].second;
    }
    if (liveExact)
        EXPECT_EQ(store.liveBytes(), live);
    else
        EXPECT_LE(store.liveBytes(), live);
    EXPECT_EQ(store.selectedCount(), selected);
}

// A file of `size` random bytes, mapped read-only as a read maps it: a store that wrote into a
// line it keeps in the file would fault.
std::shared_ptr<const engine::MappedFile> MappedRandomFile(engine::testing::ScratchDir& dir,
                                                           std::size_t size, std::mt19937& rng) {
    std::string bytes(size, '\0');
    for (auto& c : bytes) c = static_cast<char>(rng());
    const std::string path = dir.write("mapped.bin", bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    auto mapped = engine::MappedFile::Map(fd, size);
    ::close(fd);
    return mapped;
}

// A part of the mapped file, as a read hands a line that is the file's own bytes.
std::string_view PartOf(const engine::MappedFile& file, std::size_t from, std::size_t length) {
    return {reinterpret_cast<const char*>(file.data()) + from, length};
}

TEST(LineStore, AppendKeepsEveryByte) {
    LineStore store;
    Model model;
    for (std::string s :
         {std::string(), std::string("a"), std::string("\0\r\xFF", 3), std::string(5000, 'z')}) {
        store.append(s);
        model.emplace_back(s, false);
    }
    ExpectSame(store, model);
    store.clear();
    ExpectSame(store, {});
    store.append("again");
    ExpectSame(store, {{"again", false}});
}

TEST(LineStore, ReplaceClearsOnlyItsOwnSelection) {
    LineStore store;
    Model model;
    for (int i = 0; i < 5; ++i) {
        store.append("line " + std::to_string(i));
        store.setSelected(i, true);
        model.emplace_back("line " + std::to_string(i), true);
    }
    struct Case {
        std::int64_t index;
        std::string text;
    };
    const Case cases[] = {{1, "x"}, {2, "a much longer line than before"}, {3, ""}, {4, "line 4"}};
    for (const auto& c : cases) {
        store.replace(c.index, c.text);
        model[static_cast<std::size_t>(c.index)] = {c.text, false};
    }
    ExpectSame(store, model);
}

// A line of 16 MiB or more keeps its length beside its bytes: appended, replaced in place and
// out of place, by a short line and back.
TEST(LineStore, LinesOfSixteenMebibytesAndMore) {
    const std::size_t big = std::size_t{1} << 24;
    const std::string texts[] = {std::string(big + 5, 'L'), std::string(big - 1, 'e'),
                                 std::string(big, 'M'), "short", std::string(big + 9, 'N')};
    LineStore store;
    Model model;
    store.append("before");
    model.emplace_back("before", false);
    for (const std::string& t : texts) {
        store.append(t);
        model.emplace_back(t, false);
    }
    ExpectSame(store, model);
    for (std::size_t i = 0; i < model.size(); ++i) {
        const std::string& next = model[(i + 1) % model.size()].first;
        store.replace(static_cast<std::int64_t>(i), next);
        model[i].first = next;
    }
    ExpectSame(store, model);
}

TEST(LineStore, ReplaceWithPartOfItself) {
    LineStore store;
    store.append("abcdef");
    store.append("0123456789");
    // Shorter texts are stored in place, so the source may overlap the destination.
    store.replace(0, store.line(0).substr(2));
    store.replace(1, store.line(0));
    store.replace(0, std::string(store.line(1)) + std::string(store.line(1)));
    ExpectSame(store, {{"cdefcdef", false}, {"cdef", false}});
}

TEST(LineStore, RemoveShiftsSelectionAcrossWordBoundaries) {
    const std::vector<std::size_t> removals = {0, 62, 63, 64, 127, 128, 129};
    for (std::size_t r : removals) {
        SCOPED_TRACE("remove " + std::to_string(r));
        LineStore store;
        Model model;
        for (int i = 0; i < 130; ++i) {
            bool on = i % 3 == 0 || i == 63 || i == 64 || i == 65 || i == 128;
            store.append(std::to_string(i));
            store.setSelected(i, on);
            model.emplace_back(std::to_string(i), on);
        }
        store.remove(static_cast<std::int64_t>(r));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(r));
        ExpectSame(store, model);
        // A line appended after the removal is not selected by a stale bit.
        store.append("new");
        model.emplace_back("new", false);
        ExpectSame(store, model);
    }
}

// An undone cut: the lines removeSelected took out go back to their places in one pass, across
// a block of the entry table (2^18 entries) and among lines kept in a file.
TEST(LineStore, InsertPutsRemovedLinesBackWhereTheyWere) {
    engine::testing::ScratchDir dir;
    std::mt19937 rng(7);
    const auto file = MappedRandomFile(dir, 1 << 20, rng);
    const std::int64_t n = (std::int64_t{1} << 18) + 100;
    const std::vector<std::int64_t> cuts = {0, 1, 63, 64, 1000, (1 << 18) - 1, 1 << 18, n - 1};
    for (const bool inFile : {false, true}) {
        SCOPED_TRACE(inFile ? "lines in a file" : "lines of its own");
        LineStore store;
        store.holdFile(inFile ? file : nullptr);
        Model model;
        for (std::int64_t i = 0; i < n; ++i) {
            const std::string line =
                inFile && i % 2 ? std::string(PartOf(*file, static_cast<std::size_t>(i), 5))
                                : std::to_string(i);
            if (inFile && i % 2)
                store.appendInFile(PartOf(*file, static_cast<std::size_t>(i), 5));
            else
                store.append(line);
            model.emplace_back(line, false);
        }
        std::vector<std::string> kept;
        for (std::int64_t i : cuts) {
            store.setSelected(i, true);
            kept.push_back(model[static_cast<std::size_t>(i)].first);
        }
        ASSERT_EQ(store.removeSelected(), static_cast<std::int64_t>(cuts.size()));
        std::vector<LineStore::Inserted> back;
        for (std::size_t k = 0; k < cuts.size(); ++k) back.push_back({cuts[k], kept[k]});
        store.setSelected(5, true);  // any mark goes: the caller sets the selection after
        store.insert(back);
        ExpectSame(store, model, !inFile);
    }
}

// removeSelected must equal removing the selected lines one by one from the last.
void RemoveSelectedFromTheLast(Model& model) {
    for (std::size_t i = model.size(); i-- > 0;)
        if (model[i].second) model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
}

// With and without lines kept as places in a mapped file, among lines of the store's own.

// A table that is no byte's identity and gives some bytes alike, as a lossy code's does.
constexpr std::array<std::uint8_t, 256> kSeenThrough = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<std::uint8_t>(b < 0x40 ? b : (b * 7) | 0x80);
    return t;
}();

std::string Through(std::string_view bytes) {
    std::string out(bytes);
    for (char& c : out) c = static_cast<char>(kSeenThrough[static_cast<std::uint8_t>(c)]);
    return out;
}

// Lines of the store's own, or kept in a file as it is, or in a file seen through a table.
enum class Kept { Own, File, FileThroughTable };
class LineStoreRandom : public ::testing::TestWithParam<Kept> {};

TEST_P(LineStoreRandom, OperationsMatchAPlainVector) {
    const bool withFile = GetParam() != Kept::Own;
    const std::uint8_t* table =
        GetParam() == Kept::FileThroughTable ? kSeenThrough.data() : nullptr;
    std::mt19937 rng(20240601);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto text = [&] {
        std::string s(pick(6) == 0 ? pick(3000) : pick(40), '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        return s;
    };
    engine::testing::ScratchDir dir;
    // Past one window of the store's places (64 MiB) would cost the test too much; the windows'
    // arithmetic is the same for each.
    constexpr std::size_t kFileSize = 3 << 20;
    std::shared_ptr<const engine::MappedFile> file;
    if (withFile) file = MappedRandomFile(dir, kFileSize, rng);
    LineStore store;
    store.holdFile(file, table);
    Model model;
    for (int step = 0; step < 20000; ++step) {
        const std::size_t op = pick(100);
        if (model.empty() || op < 30) {
            if (withFile && pick(2) == 0) {
                const std::size_t length = pick(6) == 0 ? pick(3000) : pick(40);
                const std::size_t from = pick(kFileSize - length);
                store.appendInFile(PartOf(*file, from, length));
                const std::string_view bytes = PartOf(*file, from, length);
                model.emplace_back(table ? Through(bytes) : std::string(bytes), false);
            } else {
                auto s = text();
                store.append(s);
                model.emplace_back(s, false);
            }
        } else if (op < 50) {
            auto i = pick(model.size());
            auto s = text();
            store.replace(static_cast<std::int64_t>(i), s);
            model[i] = {s, false};
        } else if (op < 75) {
            auto i = pick(model.size());
            bool on = pick(4) != 0;
            store.setSelected(static_cast<std::int64_t>(i), on);
            model[i].second = on;
        } else if (op < 92) {
            auto i = pick(model.size());
            store.remove(static_cast<std::int64_t>(i));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (op < 97) {
            Model before = model;
            RemoveSelectedFromTheLast(model);
            EXPECT_EQ(store.removeSelected(),
                      static_cast<std::int64_t>(before.size() - model.size()));
        } else if (op < 99) {
            store.clearSelection();
            for (auto& l : model) l.second = false;
        } else {
            store.clear();
            model.clear();
            store.holdFile(file, table);
        }
        if (step % 500 == 0) ExpectSame(store, model, !withFile);
    }
    ExpectSame(store, model, !withFile);
}

std::string KeptName(const ::testing::TestParamInfo<Kept>& info) {
    switch (info.param) {
        case Kept::Own: return "OwnLines";
        case Kept::File: return "FileLines";
        case Kept::FileThroughTable: return "FileLinesThroughATable";
    }
    return "";
}
INSTANTIATE_TEST_SUITE_P(LineStore, LineStoreRandom,
                         ::testing::Values(Kept::Own, Kept::File, Kept::FileThroughTable),
                         KeptName);

// A file seen through a table is translated a region at a time on the first look: two threads
// looking at once (the window's search beside its painting) both see every line translated,
// those across a region's edge too.
TEST(LineStore, LinesSeenThroughATableFromTwoThreads) {
    engine::testing::ScratchDir dir;
    std::mt19937 rng(11);
    const auto file = MappedRandomFile(dir, 5 << 20, rng);
    LineStore store;
    store.holdFile(file, kSeenThrough.data());
    std::vector<std::string> expected;
    for (std::size_t from = 0; from + 4000 < file->size(); from += 3001) {
        store.appendInFile(PartOf(*file, from, 4000));
        expected.push_back(Through(PartOf(*file, from, 4000)));
    }
    std::atomic<int> wrong{0};
    auto look = [&](bool backwards) {
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const std::size_t i = backwards ? expected.size() - 1 - k : k;
            if (store.line(static_cast<std::int64_t>(i)) != expected[i]) ++wrong;
        }
    };
    std::thread other(look, true);
    look(false);
    other.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(store.liveBytes(), 0u);
}

TEST(LineStore, AMillionLines) {
    constexpr std::int64_t n = 1'000'000;
    LineStore store;
    store.reserveBytes(8 * n);
    for (std::int64_t i = 0; i < n; ++i) store.append(std::to_string(i));
    ASSERT_EQ(store.count(), n);
    for (std::int64_t i = 0; i < n; i += 3) store.setSelected(i, true);
    EXPECT_EQ(store.removeSelected(), (n + 2) / 3);
    ASSERT_EQ(store.count(), n - (n + 2) / 3);
    // Left: the lines whose number is not a multiple of 3, in order.
    for (std::int64_t k = 0; k < store.count(); ++k) {
        std::int64_t i = k / 2 * 3 + 1 + k % 2;
        ASSERT_EQ(store.line(k), std::to_string(i)) << "line " << k;
        ASSERT_FALSE(store.isSelected(k));
    }
}

// Enough garbage to compact the store several times over.
// Lines kept in the file stay where they are.
TEST(LineStore, CompactionAfterManyReplacesKeepsContent) {
    engine::testing::ScratchDir dir;
    std::mt19937 rng(7);
    const auto file = MappedRandomFile(dir, 2 << 20, rng);
    LineStore store;
    store.holdFile(file);
    Model model;
    for (int i = 0; i < 500; ++i) {
        store.append("short " + std::to_string(i));
        model.emplace_back("short " + std::to_string(i), false);
        const std::string_view inFile = PartOf(*file, static_cast<std::size_t>(i) * 4000, 30);
        store.appendInFile(inFile);
        model.emplace_back(std::string(inFile), false);
    }
    for (int round = 0; round < 100; ++round) {
        for (std::size_t i = 0; i < model.size(); i += 2) {
            std::string s(1000 + round, static_cast<char>('a' + (i + round) % 26));
            store.replace(static_cast<std::int64_t>(i), s);
            model[i] = {s, false};
        }
        std::size_t j = (static_cast<std::size_t>(round) * 7) % model.size();
        store.setSelected(static_cast<std::int64_t>(j), true);
        model[j].second = true;
    }
    ExpectSame(store, model, false);
    EXPECT_FALSE(store.fileShrank());
}

}  // namespace
