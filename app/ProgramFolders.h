#pragma once
#include <QString>

namespace vlx {

// The folder of the program's executable: what the program only reads lives
// there (language libraries, help pages, the source manager and its sources).
QString ProgramFolder();

// Where the program writes the files a user keeps (the styles and programs
// lists, the source report): $XDG_DATA_HOME/Holvarine Labs/Vellumix, created
// when missing. An installed program's own folder is not writable.
QString UserDataFolder();

}  // namespace vlx
