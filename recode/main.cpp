#include <QApplication>

#include "fm_recode.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("recode"));
    // No display name: Qt would append it to every window caption, and the captions are the
    // program's own texts.

    TfmRecode fmRecode;
    fmRecode.show();
    return app.exec();
}
