/*
 * Sorts each argument into a switch or a plain word. A switch is upper-cased and matched first
 * against REGISTER and UNREGISTER, then against the usual shell switches. A plain word fills the
 * file name first and, for print-to, then the printer, driver and port in turn. The results are
 * kept in public fields that are read after Parse.
 */
#include "app/CVellumixCommandLineInfo.h"

#include <algorithm>
#include <cctype>

namespace vlx {
namespace {

std::string Upper(std::string text) {
    // Each char is cast to unsigned char before toupper, because passing a negative char value is
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

void CVellumixCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "/" or "-" counts as a word, not a switch. "-p" becomes the switch "p", which
        // ParseParam upper-cases to "P".
        const bool flag = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
        ParseParam(flag ? arg.substr(1) : arg, flag, i + 1 == arguments.size());
    }
}

void CVellumixCommandLineInfo::ParseParam(const std::string& param, bool flag, bool last) {
    (void)last;
    if (flag) {
        const std::string word = Upper(param);
        // Our two switches never reach the ordinary parsing.
        if (word == "REGISTER") {
            Register = 1;
            return;
        }
        if (word == "UNREGISTER") {
            Unregister = 1;
            return;
        }
        // A switch that ParseFlag does not know changes nothing.
        ParseFlag(word);
    } else {
        ParseWord(param);
    }
}

// The ordinary switches of a desktop program: printing, DDE, automation and
// embedding each run without a splash.
void CVellumixCommandLineInfo::ParseFlag(const std::string& flag) {
    if (flag == "PT") {
        shellCommand = ShellCommand::FilePrintTo;
        showSplash = false;
    } else if (flag == "P") {
        shellCommand = ShellCommand::FilePrint;
        showSplash = false;
    } else if (flag == "DDE") {
        shellCommand = ShellCommand::FileDde;
        showSplash = false;
    } else if (flag == "EMBEDDING") {
        runEmbedded = true;
        showSplash = false;
    } else if (flag == "AUTOMATION") {
        runAutomated = true;
        showSplash = false;
    } else if (flag == "REGSERVER") {
        // Unlike the switches above, REGSERVER and UNREGSERVER leave showSplash as it is.
        shellCommand = ShellCommand::AppRegister;
    } else if (flag == "UNREGSERVER") {
        shellCommand = ShellCommand::AppUnregister;
    }
}

// Plain words: the document, then for print-to the printer, driver and port.
void CVellumixCommandLineInfo::ParseWord(const std::string& word) {
    // The first word is always the file name. Only FileNew is changed to FileOpen, so a print
    // command that came first is kept. For "/pt doc Printer Driver Port" the four words fill
    // fileName, printerName, driverName and portName. Any further words are ignored.
    if (fileName.empty()) {
        fileName = word;
        if (shellCommand == ShellCommand::FileNew) shellCommand = ShellCommand::FileOpen;
    } else if (shellCommand == ShellCommand::FilePrintTo) {
        if (printerName.empty()) {
            printerName = word;
        } else if (driverName.empty()) {
            driverName = word;
        } else if (portName.empty()) {
            portName = word;
        }
    }
}

}  // namespace vlx
