// How long the window takes to open a file through its menu ("Указать следующий файл..."),
// from the click until the text view is painted, and then to bring the hex view forward.
// Usage: bench_window [--mail] FILE [RUNS]   (--mail: with "Разобрать письмо (MIME)" chosen)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fm_recode.h"
#include "memory_ports.h"

int main(int argc, char** argv) {
    const bool mail = argc > 1 && std::string(argv[1]) == "--mail";
    if (mail) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_window [--mail] FILE [RUNS]\n");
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
        dialogs.inputAnswers.push_back(file);

        QElapsedTimer timer;
        timer.start();
        window.mnuNewFile->trigger();
        window.ListBox1->repaint();
        QApplication::processEvents();
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);

        timer.restart();
        window.mnuAsHex->trigger();
        window.ListBox2->repaint();
        QApplication::processEvents();
        hexSeconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        std::fprintf(stderr, "run %d: open %.3f s (%lld lines), hex view %.3f s\n", r + 1,
                     seconds.back(), static_cast<long long>(window.session().text.count()),
                     hexSeconds.back());
    }
    std::sort(seconds.begin(), seconds.end());
    std::sort(hexSeconds.begin(), hexSeconds.end());
    std::printf("open %.3f s, hex view %.3f s (medians)\n", seconds[seconds.size() / 2],
                hexSeconds[hexSeconds.size() / 2]);
    return 0;
}
