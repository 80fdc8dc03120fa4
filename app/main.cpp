// The program's entry: Qt takes its own arguments, the application the rest.
#include <QApplication>
#include <QDir>

#include "app/CVellumixApp.h"
#include "app/ProgramFolders.h"
#include "platform/TempFile.h"
#include "platform/qt/AlsaSoundPlayer.h"
#include "platform/qt/QtCursorStack.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtSettingsStore.h"
#include "platform/qt/QtUserDialogs.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromUtf8(vlx::QtSettingsStore::kOrganisation));
    QApplication::setApplicationName(QString::fromUtf8(vlx::QtSettingsStore::kApplication));

    std::vector<std::string> arguments;
    const QStringList rest = QApplication::arguments();
    // Entry 0 is the program's path and is left out.
    for (qsizetype i = 1; i < rest.size(); ++i) arguments.push_back(rest[i].toStdString());

    // The services live in main and the environment keeps only their addresses; they are declared
    // before the application, so they are destroyed after it.
    vlx::QtSettingsStore store;
    vlx::QtUserDialogs dialogs;
    vlx::QtFileDialogs files;
    vlx::AlsaSoundPlayer sound;
    vlx::AppEnvironment environment;
    environment.store = &store;
    environment.dialogs = &dialogs;
    environment.files = &files;
    environment.sound = &sound;
    environment.programDir = vlx::ProgramFolder();
    environment.tempFolder = vlx::TempDirectory();
    // This call also creates the data folder when it is missing.
    environment.dataFolder = vlx::UserDataFolder().toStdString();
    vlx::CVellumixApp app(environment);
    // Cursors come from the resource module the application chose.
    vlx::QtCursorStack cursors([&app](int id) { return app.Ui().Cursor(id); });
    // The callback asks the application's interface for each cursor id when it is called, so the
    // stack can only be made once the application exists, and is then handed to it.
    app.SetCursorStack(&cursors);
    return app.Run(arguments);
}
