/*
 * Passes the engine's dialog calls on to the dialog kit, turning byte strings into QString on the
 * way in and a chosen file name back into bytes on the way out.
 */
#include "dialog_port.h"

#include <QFile>

#include "dialogs/dialog_kit.h"
#include "text_codec.h"

namespace recode {
namespace {
QString DecodeName(std::string_view name) {
    // The view need not end in a zero byte, so its length goes along.
    return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}
std::string EncodeName(const QString& name) {
    return QFile::encodeName(name).toStdString();
}
}  // namespace

void DialogKitPort::ShowNotice(std::string_view text, engine::NoticeKind kind) {
    // The kind crosses as its number, so the values of NoticeKind must agree with those the kit
    // expects.
    dialogs::ShowNotice(FromMessage(text), static_cast<int>(kind), parent_);
}

std::string DialogKitPort::SelectInputFile(std::string_view caption, std::string_view startName,
                                           std::string_view filter) {
    return EncodeName(
        dialogs::SelectInputFile(FromMessage(caption), DecodeName(startName), FromMessage(filter)));
}

std::string DialogKitPort::SelectOutputFile(std::string_view caption, std::string_view startName,
                                            std::string_view filter) {
    return EncodeName(dialogs::SelectOutputFile(FromMessage(caption), DecodeName(startName),
                                                FromMessage(filter)));
}

}  // namespace recode
