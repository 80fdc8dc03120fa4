// The program's entry: Qt takes its own arguments, the application the rest.
#include <QApplication>
#include <QDir>

#include "app/CVellumixApp.h"
#include "platform/TempFile.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtUserDialogs.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromUtf8(vlx::QtSettingsStore::kOrganisation));
    QApplication::setApplicationName(QString::fromUtf8(vlx::QtSettingsStore::kApplication));

    std::vector<std::string> arguments;
    const QStringList rest = QApplication::arguments();
    for (qsizetype i = 1; i < rest.size(); ++i) arguments.push_back(rest[i].toStdString());

    vlx::QtSettingsStore store;
    vlx::QtUserDialogs dialogs;
    vlx::AppEnvironment environment;
    environment.store = &store;
    environment.dialogs = &dialogs;
    environment.programDir = QApplication::applicationDirPath();
    environment.tempFolder = vlx::TempDirectory();
    vlx::CVellumixApp app(environment);
    return app.Run(arguments);
}
