/*
 * Turns grep's command line into search settings, plans the list of files, searches them on
 * several threads and prints the results in the order of the list. Arguments are first gathered as
 * typed in a GrepWords, and Settle checks them and builds the settings once all are read. Each
 * worker takes the next file, collects its output and messages in a Searched, then stores that
 * under a lock and prints whatever is ready in turn. The exit status is settled after the workers
 * have ended.
 */
#include "grep_command.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "batch_files.h"
#include "batch_plan.h"
#include "codes.h"
#include "cp1251.h"
#include "file_commands.h"
#include "io_error.h"
#include "line_codes.h"
#include "line_codes_line.h"
#include "loss_text.h"
#include "mail_reader.h"
#include "option_table.h"
#include "std_streams.h"

namespace cli {
namespace {

// A file name as the terminal may show it.
std::string Shown(const std::string& name) {
    // The escaping comes first: a byte outside UTF-8 left in the name could be taken for a
    // Windows-1251 letter.
    return engine::MessageToUtf8(EscapedName(name), engine::Controls::Picture);
}

}  // namespace

std::string GrepUsage() {
    return "perekod-cli grep [-i] [-w] [--yo] [-F] [-e PATTERN]... [-l | -c] [-H | -h] [--code]\n"
           "                 [-r] [-j N] [-v] [--from CODE|auto|auto-lines] [--unpack mail]\n"
           "                 PATTERN FILE|DIR...                the lines holding PATTERN,\n"
           "                 FILE:LINE:TEXT in UTF-8, each file read in the code the detector\n"
           "                 finds for it; -i letter case ignored, Ё as Е unless --yo, -w whole\n"
           "                 words, -e more than one PATTERN, -l the files, -c counts, -H/-h with\n"
           "                 or without FILE, --code the code each file was read in, -r walks\n"
           "                 folders (links not followed), -j N files at once, -v names files\n"
           "                 read with losses or an unsure code; binary files are skipped.\n"
           "                 Exit status 0 found, 1 nothing found, 2 an error\n";
}

namespace {

// What the options say, before it becomes the search's settings.
struct GrepWords {
    // Kept apart from GrepOptions because these words hold for every pattern wherever they stand:
    // in "-e foo -i" the -i comes after the pattern and still applies to it.
    bool ignoreCase = false, yo = false, wholeWords = false, byLines = false;
    std::optional<engine::Code> code;
    std::vector<std::string> patterns, operands;
};

// The argument after `i`, taken.
std::optional<std::string> NextArgument(const std::vector<std::string>& args, std::size_t& i) {
    // `i` moves only when there is a value, so the caller's loop goes on behind it.
    if (i + 1 >= args.size()) return std::nullopt;
    return args[++i];
}

std::string CodeNamesOfGrep() { return engine::CodeNames(false) + ", auto or auto-lines"; }

// A long option other than --help; the error, or nothing.
std::string TakeLongOption(const std::vector<std::string>& args, std::size_t& i, GrepOptions& o,
                           GrepWords& w) {
    const std::string& a = args[i];
    if (a == "--yo") {
        w.yo = true;
    } else if (a == "--code") {
        o.withCode = true;
    } else if (a == "--verbose") {
        o.verbose = true;
    } else if (a == "--ignore-case") {
        w.ignoreCase = true;
    } else if (a == "--word-regexp") {
        w.wholeWords = true;
    } else if (a == "--fixed-strings") {
    } else if (a == "--trust-charset") {
        o.search.trustCharset = true;
    } else if (a == "--from") {
        const auto v = NextArgument(args, i);
        if (!v) return "--from needs a value (" + CodeNamesOfGrep() + ")";
        if (*v == "auto" || *v == "auto-lines") {
            // The last --from wins, so auto drops a code named earlier, and a named code further
            // down clears byLines.
            w.code.reset();
            w.byLines = *v == "auto-lines";
        } else {
            w.code = engine::FindCode(*v);
            if (!w.code || !engine::CodeOf(*w.code).readable())
                return "invalid value '" + *v + "' for --from (" + CodeNamesOfGrep() + ")";
            w.byLines = false;
        }
    } else if (a == "--unpack") {
        const auto v = NextArgument(args, i);
        const auto unpacking = v ? UnpackingNamed(*v) : std::nullopt;
        // No value and an unknown name both end here; `v` tells them apart for the message.
        if (!unpacking)
            return (v ? "invalid value '" + *v + "' for --unpack" : "--unpack needs a value") +
                   std::string(" (none, base64, uu, qp or mail)");
        o.search.unpacking = *unpacking;
    } else {
        // A long option's value is taken only from the next argument, so "--from=koi" is unknown
        // here.
        return "unknown option " + a + " for grep";
    }
    return {};
}

// Short options, several in one argument as grep takes them ("-rn"); -e and -j take the rest of
// it, or the next argument. The error, or nothing.
std::string TakeShortOptions(const std::vector<std::string>& args, std::size_t& i,
                             GrepOptions& o, GrepWords& w) {
    const std::string a = args[i];
    for (std::size_t k = 1; k < a.size(); ++k) {
        const char c = a[k];
        if (c == 'e' || c == 'j') {
            // The rest of the argument is the value, whatever letters it holds: "-ie" takes the
            // next argument as the pattern, "-iefoo" takes "foo", and "-er" looks for "r" and does
            // not set recursive.
            const std::optional<std::string> v =
                k + 1 < a.size() ? std::optional(a.substr(k + 1)) : NextArgument(args, i);
            if (!v)
                return std::string("-") + c + " needs a value (" +
                       (c == 'e' ? "a pattern" : "the number of files at once") + ")";
            if (c == 'e') {
                w.patterns.push_back(*v);
            } else if ((o.jobs = ParseJobs(*v)) == 0) {
                // A zero from ParseJobs is refused, so zero in o.jobs after a good parse still
                // means that -j was not given.
                return "invalid value '" + *v + "' for -j (1 to " + std::to_string(kMaxJobs) +
                       ")";
            }
            return {};
        }
        switch (c) {
            case 'i': w.ignoreCase = true; break;
            case 'w': w.wholeWords = true; break;
            case 'F': break;  // a fixed phrase is all there is
            case 'n': break;  // line numbers are always given
            case 'l': o.listFiles = true; break;
            case 'c': o.countLines = true; break;
            // The last of -H and -h wins; with neither the option stays empty and RunGrep decides.
            case 'H': o.withFileName = true; break;
            case 'h': o.withFileName = false; break;
            case 'r': o.recursive = true; break;
            case 'v': o.verbose = true; break;
            default: return std::string("unknown option -") + c + " for grep";
        }
    }
    return {};
}

// The patterns and files into the search's settings. The error, or nothing.
std::string Settle(GrepOptions& o, GrepWords& w) {
    // Without -e the first operand is the pattern and the others are files; with -e all of them
    // are files. So "foo a.txt" searches a.txt for foo, while "-e foo a.txt b.txt" searches both
    // files.
    if (w.patterns.empty()) {
        if (w.operands.empty()) return "missing PATTERN";
        w.patterns.push_back(w.operands.front());
        w.operands.erase(w.operands.begin());
    }
    if (w.operands.empty()) return "missing FILE";
    if (std::find(w.operands.begin(), w.operands.end(), "") != w.operands.end())
        return "FILE is an empty name";
    if (o.listFiles && o.countLines) return "give only one of -l and -c";
    for (const std::string& p : w.patterns) {
        if (p.empty()) return "PATTERN is empty";
        engine::FindSettings f;
        f.pattern = p;
        f.matchCase = !w.ignoreCase;
        // Ё matches Е by default, with or without -i; --yo turns that off.
        f.yoIsYe = !w.yo;
        f.wholeWords = w.wholeWords;
        o.search.patterns.push_back(std::move(f));
    }
    o.search.code = w.code;
    o.search.byLines = w.byLines;
    // -l prints just the name, so one match settles a file. -c needs all the matches but not their
    // texts, so lines are kept only when neither is given.
    o.search.firstOnly = o.listFiles;
    o.search.keepLines = !o.listFiles && !o.countLines;
    // A FILE named twice is searched once, as its lines are one file's.
    for (const std::string& f : w.operands)
        if (std::find(o.files.begin(), o.files.end(), f) == o.files.end()) o.files.push_back(f);
    return {};
}

}  // namespace

GrepParse ParseGrep(const std::vector<std::string>& args) {
    GrepParse r;
    GrepWords w;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        // Options and operands may be mixed until "--". An empty argument or a lone "-" is shorter
        // than two characters and counts as an operand, which also makes a[1] valid further down.
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            w.operands.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help") {
            // Returns before Settle, so --help needs neither a pattern nor a file; a bad option
            // before it has already ended the loop.
            r.help = true;
            return r;
        } else {
            r.error = a[1] == '-' ? TakeLongOption(args, i, r.options, w)
                                  : TakeShortOptions(args, i, r.options, w);
        }
    }
    if (r.error.empty()) r.error = Settle(r.options, w);
    return r;
}

namespace {

// What one file's search has to say, held in memory so that it can wait for the files before it.
struct Searched {
    std::string out;                   // what goes to standard output
    std::vector<std::string> said;     // to standard error, UTF-8
    bool found = false;
    bool failed = false;
};

// "koi", or the code of the run that holds `line`.
std::string_view CodeAt(const engine::FileSearch& f, std::int64_t line) {
    // A line outside the runs, or a file without runs, gets the code of the whole file.
    for (const engine::CodeRun& run : f.runs)
        if (line >= run.firstLine && line <= run.lastLine) return engine::CodeOf(run.code).name;
    return engine::CodeOf(f.code).name;
}

void SayRead(const GrepOptions& o, const std::string& shown, const engine::FileSearch& f,
             Searched& done) {
    if (!o.verbose || !f.read) return;
    const std::string name(engine::CodeOf(f.code).name);
    // Runs have codes of their own, so their notice replaces the one about an uncertain code;
    // losses and a cut are told in addition to either.
    if (!f.runs.empty()) {
        engine::LineCodes lines;
        lines.runs = f.runs;
        done.said.push_back("perekod-cli: " + shown + ": read line by line: " +
                            engine::LineCodesLine(lines));
    } else if (f.detected && !f.certain) {
        done.said.push_back("perekod-cli: " + shown + ": read in " + name + ", not certain" +
                            (f.runnerUp.empty() ? "" : " (runner-up " + f.runnerUp + ")"));
    }
    if (!f.losses.empty())
        done.said.push_back("perekod-cli: " + shown + ": " +
                            engine::LossLine(f.losses, engine::CodeOf(engine::Code::Windows).name));
    if (f.cutShort)
        done.said.push_back("perekod-cli: " + shown + " was cut short while it was read");
}

// Gives back text and flags and prints nothing itself. A skipped file leaves both flags false, so
// it does not change the exit status, while a failed one turns it into 2.
Searched SearchOne(const GrepOptions& o, const BatchFile& file, bool withName) {
    Searched done;
    const std::string shown = Shown(file.in);
    if (!file.skipped.empty()) {
        if (o.verbose) done.said.push_back("perekod-cli: " + shown + ": skipped: " + file.skipped);
        return done;
    }
    if (!file.failure.empty()) {
        for (const std::string& line : file.failure)
            done.said.push_back(engine::MessageToUtf8(line, engine::Controls::Picture));
        done.failed = true;
        return done;
    }
    engine::FileSearch f;
    try {
        BatchFiles files(file, true);
        f = engine::SearchFile(files, file.in, o.search, &mail::MailReader());
    } catch (const engine::FileChanged&) {
        if (o.verbose) done.said.push_back("perekod-cli: " + shown + ": skipped: " + kChangedSaid);
        return done;
    } catch (const engine::IoError& e) {
        done.said.push_back("perekod-cli: " +
                            engine::MessageToUtf8(NamesEscaped(e.what(), {file.in})));
        done.failed = true;
        return done;
    } catch (const std::bad_alloc&) {
        // Running out of memory fails this file alone; the worker goes on to the next one.
        done.said.push_back("perekod-cli: " + shown + ": not enough memory");
        done.failed = true;
        return done;
    }
    switch (f.status) {
        case engine::SearchStatus::CannotOpen:
            done.said.push_back("perekod-cli: " + shown + ": " + f.reason);
            done.failed = true;
            return done;
        case engine::SearchStatus::NotText:
            // Walked folders often hold binary files, so one that is not a text is passed over
            // quietly and is no error.
            if (o.verbose) done.said.push_back("perekod-cli: " + shown + ": not a text, skipped");
            return done;
        case engine::SearchStatus::NotReadable:
            done.said.push_back("perekod-cli: " + shown + ": cannot be read as " +
                                (o.search.unpacking == engine::Unpacking::Mail
                                     ? std::string("a letter")
                                     : std::string(engine::CodeOf(f.code).name)));
            done.failed = true;
            return done;
        case engine::SearchStatus::Empty:
        case engine::SearchStatus::Searched:
        case engine::SearchStatus::Cancelled:
            break;
    }
    SayRead(o, shown, f, done);
    done.found = f.matches > 0;
    const std::string name = withName ? shown + ":" : std::string();
    if (o.listFiles) {
        // Uses the bare name and not the prefix, so -h does not empty the list.
        if (done.found) done.out += shown + "\n";
        return done;
    }
    if (o.countLines) {
        done.out += name;
        if (o.withCode) done.out += std::string(f.read ? CodeAt(f, 1) : "-") + ":";
        done.out += std::to_string(f.matches) + "\n";
        return done;
    }
    for (const engine::FoundLine& line : f.lines) {
        done.out += name;
        if (o.withCode) done.out += std::string(CodeAt(f, line.number)) + ":";
        done.out += std::to_string(line.number) + ":";
        engine::AppendShown(done.out, line.text(), engine::Controls::Picture);
        done.out += '\n';
    }
    return done;
}

}  // namespace

int RunGrep(const std::vector<std::string>& args) {
    GrepParse parsed = ParseGrep(args);
    if (parsed.help) {
        if (const int error = WriteAll(STDOUT_FILENO, GrepUsage())) {
            PrintError(std::string("perekod-cli: Cannot write the output: ") + std::strerror(error));
            return 2;
        }
        return 0;
    }
    if (!parsed.error.empty()) {
        PrintError("perekod-cli: grep: " + parsed.error + " (see perekod-cli grep --help)");
        return 2;
    }
    // The mallopt calls below are made before the workers start. In glibc they keep blocks under
    // 32 MiB on the heap and let up to 256 MiB of freed memory stay at its top, so that one file's
    // buffers can serve the next without going back to the system.
    const GrepOptions& o = parsed.options;
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    CliOptions plan;
    plan.files = o.files;
    plan.recursive = o.recursive;
    plan.inPlace = true;
    const std::vector<BatchFile> files = PlanBatch(plan);
    bool walked = false;
    for (const std::string& f : o.files) {
        // The error_code form gives false for a missing name where the other would throw.
        std::error_code error;
        walked = walked || (o.recursive && std::filesystem::is_directory(f, error));
    }
    // A walked folder gets names even if it holds a single file, so the form of the output does
    // not depend on what the walk finds.
    const bool withName = o.withFileName.value_or(files.size() > 1 || walked);

    // Each file's output goes out in the order of the files, as soon as those before it are done.
    std::vector<std::optional<Searched>> done(files.size());
    // Guards done, printed, the two flags and writeError, and keeps the printing to one thread at
    // a time.
    std::mutex lock;
    std::size_t printed = 0;
    bool found = false, failed = false;
    int writeError = 0;
    // Prints from the first file not yet out up to the first gap. If file 1 ends before file 0, it
    // waits in `done`, and the thread that stores file 0 prints both.
    auto printReady = [&] {
        // Under the lock.
        while (printed < files.size() && done[printed]) {
            Searched& s = *done[printed];
            for (const std::string& line : s.said) PrintError(line);
            // After a failed write no more results go out, but messages still do and the first
            // error is kept for the end.
            if (!s.out.empty() && writeError == 0) writeError = WriteAll(STDOUT_FILENO, s.out);
            found = found || s.found;
            failed = failed || s.failed;
            // Frees the file's text at once, so only results still waiting take up memory.
            done[printed].reset();
            ++printed;
        }
    };
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        // The atomic step gives each index to one thread; a thread that gets an index past the end
        // stops.
        for (std::size_t i; (i = next++) < files.size();) {
            Searched s;
            try {
                s = SearchOne(o, files[i], withName);
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the whole program, so here it
                // becomes this file's failure.
                s = Searched{};
                s.failed = true;
                s.said.push_back("perekod-cli: " + Shown(files[i].in) + ": " + e.what());
            }
            std::lock_guard<std::mutex> hold(lock);
            done[i] = std::move(s);
            printReady();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // With 8 cores and 3 files there are 3 threads. With no files the loop below starts none and
    // work() returns at once.
    const std::size_t threads =
        std::min<std::size_t>(o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores, files.size());
    (void)mail::MailReader();
    {
        // The jthreads join when this block ends, which is why the flags can be read after it
        // without the lock.
        std::vector<std::jthread> workers;
        // Starts at 1 because the calling thread searches too, and does all the work if no other
        // thread can be started.
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                workers.emplace_back(work);
            } catch (const std::exception&) {
                break;  // the files are searched by the threads there are
            }
        }
        work();
    }
    if (writeError != 0) {
        PrintError(std::string("perekod-cli: Cannot write the output: ") + std::strerror(writeError));
        return 2;
    }
    // An error outweighs a match: status 2 is returned even when lines were found.
    if (failed || ErrorOutputFailed()) return 2;
    return found ? 0 : 1;
}

}  // namespace cli
