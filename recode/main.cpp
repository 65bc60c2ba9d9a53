#include <QApplication>

#include "fm_recode.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("recode"));
    QApplication::setApplicationDisplayName(QStringLiteral("Recode"));

    TfmRecode fmRecode;
    fmRecode.show();
    return app.exec();
}
