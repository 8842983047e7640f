/*
 * Returns the program's data folder: the NXRB31_DATA_DIR variable when it is set and non-empty,
 * else the executable's folder if it has a "skin" entry, else ../share/nx-rb31 beside it.
 */
#include "platform/qt/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace nx {

QString ProgramFolder() {
    QString folder = qEnvironmentVariable("NXRB31_DATA_DIR");
    if (folder.isEmpty()) {
        const QDir exe(QCoreApplication::applicationDirPath());
        if (exe.exists(QStringLiteral("skin")))
            folder = exe.absolutePath();
        else
            folder = QDir::cleanPath(exe.absoluteFilePath(QStringLiteral("../share/nx-rb31")));
    }
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

}  // namespace nx
