#pragma once
// A phrase looked for in files of any code, as perekod-cli grep and the window's search of a
// folder do it: each file read in the code the detector finds for it (or one given, or each run
// of lines in its own), its lines looked at by the find engine as the read gives them, and the
// lines that hold the phrase kept with their numbers.
//
// Most files of an archive do not hold the phrase. Before a file is read, its bytes are looked
// at for the phrase as any code the read could take would write it (every form the search
// allows, in every code of one byte a letter, UTF-8 and UTF-16): a file where no code holds it
// is not read at all.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_run.h"
#include "find_text.h"
#include "letter_reader.h"
#include "line_text.h"
#include "losses.h"
#include "rules.h"
#include "unpacking.h"
#include "work_file.h"

namespace engine {

struct SearchSettings {
    // A line is found when it holds any of them; each with its own case, Ё and whole words.
    std::vector<FindSettings> patterns;
    std::optional<Code> code;  // the code every file is read in; none: the detector's for each
    bool byLines = false;      // with no code: each run of lines in the code found for it
    Unpacking unpacking = Unpacking::None;
    Rules rules = Rules::True;
    bool trustCharset = false;
    bool firstOnly = false;    // the first line found says enough (grep -l)
    bool keepLines = true;     // keep the lines found, not only count them
    // The lines are made in this form where either can hold them (UTF-8 spares an output in
    // UTF-8 the way there and back).
    LineForm preferredForm = LineForm::Utf8;
};

struct FoundLine {
    std::int64_t number = 0;  // of the line in the file as the text view shows it, from 1
    std::string bytes;        // the line as the text view holds it
    LineForm form = LineForm::Windows;
    LineText text() const { return {bytes, form}; }
};

enum class SearchStatus {
    Searched,
    NotText,     // binary: skipped (its lines found so far are dropped)
    CannotOpen,  // `reason` says why
    Empty,       // nothing in it to find
    NotReadable, // it could not be read as asked (no byte-order mark for utf16, not a letter)
    Cancelled,
};

struct FileSearch {
    SearchStatus status = SearchStatus::Searched;
    std::string reason;
    // Whether the file was read; false when no code holds the phrase in its bytes.
    bool read = false;
    Code code = Code::Windows;  // the code it was read in (the first run's when read by lines)
    std::vector<CodeRun> runs;  // read by lines with more than one run
    bool detected = false;      // the detector chose the code
    bool certain = true;        // and was sure of it
    std::string runnerUp;       // the detector's next code, when it had one
    LossReport losses;          // what the read could not carry over
    bool cutShort = false;      // another program cut the file while it was read
    std::int64_t matches = 0;   // lines that hold the phrase
    std::vector<FoundLine> lines;
};

// Searches one file, opened through `files`; `letters` reads mail (--unpack mail), `cancel`
// stops the read between blocks.
FileSearch SearchFile(FileSystem& files, const std::string& path, const SearchSettings& settings,
                      const LetterReader* letters = nullptr,
                      const std::atomic<bool>* cancel = nullptr);

// Whether `bytes` may hold one of the settings' patterns as a read of them in a code the
// settings allow would give it; false only when none can. Exposed for the tests.
bool BytesMayHold(const SearchSettings& settings, std::span<const std::uint8_t> bytes);

}  // namespace engine
