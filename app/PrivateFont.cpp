/*
 * Registers a font file's bytes with the Qt font database for this process and removes that
 * registration on release or destruction.
 */
#include "app/PrivateFont.h"

#include <QFile>
#include <QFontDatabase>

namespace nx {

bool PrivateFont::Load(const QString& relativePath) {
    // Load drops any earlier font first, so one object holds at most one registration.
    Release();
    QFile file(folder_ + relativePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    if (data.isEmpty()) return false;
    id_ = QFontDatabase::addApplicationFontFromData(data);
    return id_ >= 0;
}

void PrivateFont::Release() {
    if (id_ >= 0) QFontDatabase::removeApplicationFont(id_);
    id_ = -1;
}

}  // namespace nx
