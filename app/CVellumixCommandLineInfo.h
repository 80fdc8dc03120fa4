#pragma once
#include <string>
#include <vector>

namespace vlx {

// The program's command line once Qt has taken its own arguments: the
// REGISTER and UNREGISTER switches (a word after '/' or '-', any case), and
// the usual fields of a desktop program's command line for everything else.
class CVellumixCommandLineInfo {
public:
    enum class ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileDde, AppRegister,
                              AppUnregister, FileNothing };

    // Parses the arguments after the program name.
    void Parse(const std::vector<std::string>& arguments);

    // One argument: `flag` when it started with '/' or '-' (given without
    // that character), `last` for the final argument.
    void ParseParam(const std::string& param, bool flag, bool last);

    int Register = 0;
    int Unregister = 0;

    bool showSplash = true;
    bool runEmbedded = false;
    bool runAutomated = false;
    ShellCommand shellCommand = ShellCommand::FileNew;
    std::string fileName;
    std::string printerName, driverName, portName;

private:
    void ParseFlag(const std::string& flag);
    void ParseWord(const std::string& word);
};

}  // namespace vlx
