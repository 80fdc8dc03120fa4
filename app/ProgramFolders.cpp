/*
 * Finds the program's folders: the executable's folder to read from, and a per-user data folder
 * under the standard data location.
 */
#include "app/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace vlx {

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

QString UserDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("Holvarine Labs/Vellumix"));
    // The result of mkpath is not checked, so the path is returned either way.
    QDir().mkpath(folder);
    return folder;
}

}  // namespace vlx
