#include "batch_convert.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "batch_files.h"
#include "batch_plan.h"
#include "batch_progress.h"
#include "cp1251.h"
#include "file_commands.h"
#include "io_error.h"
#include "mail_reader.h"
#include "std_streams.h"

namespace cli {
namespace {

struct Done {
    int status = 0;
    std::string skipped;             // why the walk passed it over (no conversion, no failure)
    bool changed = false;            // another file by now under its name: left alone
    bool outOfMemory = false;        // failed for memory that the other files held
    std::vector<std::string> lines;  // UTF-8, what the file's conversion said
};

Done ConvertOne(const CliOptions& o, const BatchFile& file, BatchProgress& progress) {
    Done done;
    if (!file.skipped.empty()) {
        done.skipped = file.skipped;
        progress.finished(0);
        return done;
    }
    if (!file.failure.empty()) {
        for (const std::string& line : file.failure)
            done.lines.push_back(engine::MessageToUtf8(line, engine::Controls::Picture));
        done.status = 1;
        progress.finished(0);
        return done;
    }
    progress.started(EscapedName(file.in));
    const Say keep = [&done](std::string_view line) {
        done.lines.push_back(engine::MessageToUtf8(line, engine::Controls::Picture));
    };
    std::int64_t bytes = 0;
    BatchFiles files(file, o.inPlace);
    // A file that fails mid-way fails alone; its target was not replaced.
    try {
        done.status =
            ConvertFile(o, file.in, file.out, keep,
                        {.skipNotText = true, .sayWritten = false, .files = &files}, &bytes);
    } catch (const engine::FileChanged&) {
        // What it said on the way was about another file.
        done.lines.clear();
        done.status = 0;
        done.changed = true;
        done.skipped = kChangedSaid;
    } catch (const engine::OutOfMemory& e) {
        keep("perekod-cli: " + engine::MessageToUtf8(NamesEscaped(e.what(), {file.in, file.out})));
        done.status = 1;
        done.outOfMemory = true;
    } catch (const engine::IoError& e) {
        keep("perekod-cli: " + engine::MessageToUtf8(NamesEscaped(e.what(), {file.in, file.out})));
        done.status = 1;
    } catch (const std::bad_alloc&) {
        keep("perekod-cli: not enough memory");
        done.status = 1;
        done.outOfMemory = true;
    } catch (const std::exception& e) {
        // Nothing may leave a worker thread: that would end the program.
        keep("perekod-cli: " + NamesEscaped(e.what(), {file.in, file.out}));
        done.status = 1;
    }
    progress.finished(bytes);
    return done;
}

enum Outcome { kConverted, kFailed, kNotText, kNotWritten, kSkipped, kChanged, kOutcomes };

// A status none of these names counts as a failure.
Outcome OutcomeOf(const Done& d) {
    if (d.changed) return kChanged;
    if (!d.skipped.empty()) return kSkipped;
    switch (d.status) {
        case 0:
            return kConverted;
        case 3:
            return kNotText;
        case 4:
            return kNotWritten;
        default:
            return kFailed;
    }
}

constexpr const char* kOutcomeText[kOutcomes] = {"converted",
                                                 "failed",
                                                 "skipped as not a text",
                                                 "not written",
                                                 "skipped: ",
                                                 "skipped: "};

void PrintSummary(const std::vector<BatchFile>& files, const std::vector<Done>& done) {
    std::size_t count[kOutcomes] = {};
    for (const Done& d : done) ++count[OutcomeOf(d)];
    std::string head = "perekod-cli: " + std::to_string(count[kConverted]) + " of " +
                       std::to_string(files.size()) + " files converted";
    if (count[kNotText]) head += ", " + std::to_string(count[kNotText]) + " skipped as not text";
    if (count[kNotWritten])
        // Status 4 is a loss under --strict or a code --from auto was not sure of; each file's own
        // lines below say which.
        head += ", " + std::to_string(count[kNotWritten]) + " not written (unsure or lossy)";
    if (count[kSkipped])
        head += ", " + std::to_string(count[kSkipped]) + " skipped as links or special files";
    if (count[kChanged])
        head += ", " + std::to_string(count[kChanged]) + " skipped as changed meanwhile";
    if (count[kFailed]) head += ", " + std::to_string(count[kFailed]) + " failed";
    PrintError(head);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (done[i].status == 0 && done[i].skipped.empty() && done[i].lines.empty()) continue;
        PrintError("  " + EscapedName(files[i].in) + ": " + kOutcomeText[OutcomeOf(done[i])] +
                   done[i].skipped);
        for (const std::string& line : done[i].lines) PrintError("    " + line);
    }
}

// --quiet: only what went wrong, as the file said it.
void PrintFailures(const std::vector<Done>& done) {
    for (const Done& d : done)
        if (d.status == 1 || d.status == 4)
            for (const std::string& line : d.lines) PrintError(line);
}

}  // namespace

int WorseStatus(int a, int b) {
    auto rank = [](int status) { return status == 1 ? 3 : status == 4 ? 2 : status == 3 ? 1 : 0; };
    return rank(a) >= rank(b) ? a : b;
}

int RunBatch(const CliOptions& o, const std::function<void()>& afterPlan) {
    // Each file's session allocates its views anew; by default the allocator hands that memory
    // back to the system after every file and faults it in again for the next, which cost as
    // much time as the conversions and, on several threads, holds them up on the process's
    // memory map lock.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const std::vector<BatchFile> files = PlanBatch(o);
    if (afterPlan) afterPlan();
    std::int64_t bytes = 0;
    for (const BatchFile& f : files) bytes += f.size;
    BatchProgress progress(!o.quiet && ::isatty(STDERR_FILENO), files.size(), bytes);

    std::vector<Done> done(files.size());
    std::atomic<std::size_t> next = 0;
    auto convert = [&](std::size_t i, BatchProgress& shown) {
        try {
            done[i] = ConvertOne(o, files[i], shown);
        } catch (...) {
            // The failure could not be noted: the memory ran out in its handler.
            done[i] = Done{};
            done[i].status = 1;
            done[i].outOfMemory = true;
            try {
                done[i].lines.emplace_back("perekod-cli: not enough memory");
            } catch (...) {
            }
        }
    };
    auto work = [&] {
        for (std::size_t i; (i = next++) < files.size();) convert(i, progress);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads =
        std::min<std::size_t>(o.jobs > 0 ? static_cast<std::size_t>(o.jobs) : cores, files.size());
    // The letter reader (GMime) is set up by the first session; glib ends the program when its
    // memory runs out, so that is done here, before the workers take theirs.
    (void)mail::MailReader();
    // The calling thread is one of the workers: where the system grants no more threads (a
    // limit on memory or processes), the files are done by those there are.
    std::string notStarted;
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                workers.emplace_back(work);
            } catch (const std::exception& e) {
                notStarted = "perekod-cli: " + std::to_string(threads - workers.size() - 1) +
                             " of " + std::to_string(threads) +
                             " threads could not be started (" + e.what() +
                             "); the files are converted by the others";
                break;
            }
        }
        work();
        // Memory that a limit (ulimit -v) leaves for one file may not hold several at once:
        // what failed for it beside other files is tried again alone.
        if (!workers.empty()) {
            workers.clear();
            BatchProgress unshown(false, 0, 0);
            for (std::size_t i = 0; i < files.size(); ++i)
                if (done[i].outOfMemory) convert(i, unshown);
        }
    }
    progress.end();
    if (!notStarted.empty() && !o.quiet) PrintError(notStarted);

    if (o.quiet)
        PrintFailures(done);
    else
        PrintSummary(files, done);
    int status = 0;
    for (const Done& d : done) status = WorseStatus(status, d.status);
    return status;
}

}  // namespace cli
