#include <QApplication>
#include <QSettings>

#include "fm_recode.h"
#include "program_icon.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("perekod"));
    // The settings' folder: without it they would go under "Unknown Organization".
    QApplication::setOrganizationName(QStringLiteral("perekod"));
    // No display name: Qt would append it to every window caption, and the captions are the
    // program's own texts.
    // The dialogs carry the program's icon too.
    QApplication::setWindowIcon(recode::ProgramIcon());

    TfmRecode fmRecode;
    fmRecode.keepSettingsIn(std::make_unique<QSettings>());
    fmRecode.show();
    return app.exec();
}
