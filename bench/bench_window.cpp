// How long the window takes to open a file through its menu ("Указать следующий файл..."),
// from the click until the text view is painted, and then to bring the hex view forward. Each
// step ends with the event loop's turn that paints the view, as after a click.
// Usage: bench_window [--mail] [--true] [--from CODE] [--find TEXT] FILE [RUNS]
//   --mail: with "Разобрать письмо (MIME)" chosen; --true: with the true rules on (the item
//   "Все знаки без потерь..."); --from: read in CODE (a name of perekod-cli's) instead of Windows;
//   --find: after the open, the find bar's search for TEXT (UTF-8) from the first line, timed
//   to the painted view (a text the file lacks makes it go through every line)
// Prints a line of key=value figures for each run (for scripts: seconds, the user and system
// seconds and minor page faults of each step, since a fresh page is dear here, and the peak
// resident size so far), then the medians.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codes.h"
#include "find_bar.h"
#include "fm_recode.h"
#include "memory_ports.h"
#include "row_view.h"

namespace {

// What the process has spent so far, by getrusage.
struct Spent {
    double userSeconds = 0;
    double systemSeconds = 0;
    long minorFaults = 0;
    long peakKib = 0;
};

Spent SpentSoFar() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(u.ru_utime), seconds(u.ru_stime), u.ru_minflt, u.ru_maxrss};
}

// Sees whether a widget was painted.
class PaintSeen : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// The event loop's turn after a command, which paints `view` as a person sees it: once. A view
// the loop did not paint is painted here, so that no step ends before its view is drawn.
void Settle(recode::RowView* view) {
    PaintSeen seen;
    view->viewport()->installEventFilter(&seen);
    QApplication::processEvents();
    if (!seen.painted) view->viewport()->repaint();
    view->viewport()->removeEventFilter(&seen);
}

}  // namespace

int main(int argc, char** argv) {
    bool mail = false, trueRules = false;
    std::optional<engine::Code> from;
    QString find;
    for (;;) {
        const std::string a = argc > 1 ? argv[1] : "";
        if (a == "--mail") {
            mail = true;
        } else if (a == "--true") {
            trueRules = true;
        } else if (a == "--find" && argc > 2) {
            find = QString::fromUtf8(argv[2]);
            --argc;
            ++argv;
        } else if (a == "--from" && argc > 2 && engine::FindCode(argv[2])) {
            from = engine::FindCode(argv[2]);
            --argc;
            ++argv;
        } else {
            break;
        }
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: bench_window [--mail] [--true] [--from CODE] [--find TEXT] FILE [RUNS]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    std::vector<double> seconds, hexSeconds;
    for (int r = 0; r < runs; ++r) {
        engine::MemoryDialogs dialogs;
        TfmRecode window(&dialogs);
        window.setArguments({});
        window.show();
        QApplication::processEvents();
        // With no file chosen yet, the item only checks itself (its read asks and is cancelled).
        if (mail) window.mnuMail->trigger();
        if (trueRules) window.state().options.rules = engine::Rules::True;
        if (from) window.state().options.readCode = *from;
        dialogs.inputAnswers.push_back(file);

        const Spent beforeOpen = SpentSoFar();
        QElapsedTimer timer;
        timer.start();
        window.mnuNewFile->trigger();
        Settle(window.ListBox1);
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);

        Spent afterOpen = SpentSoFar();
        double findSeconds = 0;
        Spent findSpent;
        if (!find.isEmpty()) {
            window.openFind();
            window.findBar->field()->setText(find);
            QApplication::processEvents();
            const Spent beforeFind = SpentSoFar();
            timer.restart();
            window.findNext(false);
            Settle(window.ListBox1);
            findSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            afterOpen = SpentSoFar();
            findSpent = {afterOpen.userSeconds - beforeFind.userSeconds,
                         afterOpen.systemSeconds - beforeFind.systemSeconds,
                         afterOpen.minorFaults - beforeFind.minorFaults, 0};
            window.closeFind();
        }
        timer.restart();
        window.mnuAsHex->trigger();
        Settle(window.ListBox2);
        hexSeconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        const Spent afterHex = SpentSoFar();
        std::printf(
            "run=%d open_s=%.3f open_user_s=%.3f open_sys_s=%.3f open_faults=%ld hex_s=%.3f "
            "hex_user_s=%.3f hex_sys_s=%.3f hex_faults=%ld peak_kib=%ld lines=%lld find_s=%.3f "
            "find_user_s=%.3f find_sys_s=%.3f find_faults=%ld\n",
            r + 1, seconds.back(), afterOpen.userSeconds - beforeOpen.userSeconds,
            afterOpen.systemSeconds - beforeOpen.systemSeconds,
            afterOpen.minorFaults - beforeOpen.minorFaults, hexSeconds.back(),
            afterHex.userSeconds - afterOpen.userSeconds,
            afterHex.systemSeconds - afterOpen.systemSeconds,
            afterHex.minorFaults - afterOpen.minorFaults, afterHex.peakKib,
            static_cast<long long>(window.session().text.count()), findSeconds,
            findSpent.userSeconds, findSpent.systemSeconds, findSpent.minorFaults);
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(hexSeconds.begin(), hexSeconds.end());
    std::printf("open %.3f s, hex view %.3f s (medians)\n", seconds[seconds.size() / 2],
                hexSeconds[hexSeconds.size() / 2]);
    return 0;
}
