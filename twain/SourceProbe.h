#pragma once
#include <functional>
#include <string>

#include "platform/SettingsStore.h"
#include "platform/UserDialogs.h"
#include "platform/WaitCursor.h"
#include "twain/SourceCaps.h"

namespace vlx {

class TwainSession;

// What the probe needs from the program around it.
struct ProbeEnvironment {
    SettingsStore& settings;   // holds one section per source
    UserDialogs& dialogs;      // answers the device-check box
    CursorStack* cursors = nullptr;  // null: no pointer to change
    // The user's choice to go on without asking when the scanner is off.
    bool ignoreDisconnectScanner = false;
    // Shows the source's product name as soon as it is known.
    std::function<void(const std::string&)> showSourceName;
    // Texts of the string table by id; null or an empty answer: built-in French.
    std::function<std::string(int)> loadString;
};

// Resource ids the probe uses.
inline constexpr int kProbeCursorId = 238;
inline constexpr int kScannerUnavailableStringId = 1010;
inline constexpr const char* kScannerUnavailableText =
    "Le scanner choisi n'est pas disponible.\nV\xC3\xA9rifiez s'il est bien allum\xC3\xA9.";

// Finds out what the open source (state 4) can do and whether it can be
// used, filling `caps` (reset first). Resolution limits and the bed size that
// the source hides are measured by trial once and kept in the source's
// settings section. Problems end in caps.statusId with caps.valid false; the
// only question asked is whether to wait for a scanner that is off. The
// source is left open with units in inches and native transfer.
void SourceProbe(TwainSession& session, SourceCaps& caps, const ProbeEnvironment& env);

}  // namespace vlx
