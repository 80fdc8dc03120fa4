/*
 * Implements the --probe command: it parses an optional --source NAME, opens the scanner source
 * manager through a TwainSession and, when a name is given, checks it against the manager's list
 * and installs a temporary default-source override before opening the source. The opened source is
 * probed with the user's settings and console dialogs, the session is dropped back to the
 * no-manager state, and the resulting record is printed. Every failure after the manager opens
 * also drops the session before returning, and the override guard undoes its environment change
 * when the function exits.
 */
#include "cli/ProbeCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/ConsoleUserDialogs.h"
#include "platform/TempFile.h"
#include "platform/qt/QtSettingsStore.h"
#include "twain/SourceProbe.h"
#include "twain/TwainSession.h"
#include "twain/manager/SourceManager.h"

namespace vlx {

namespace {

// The manager's sources, by product name.
std::vector<std::string> SourceNames(TwainSession& session) {
    std::vector<std::string> names;
    TwIdentity identity{};
    // Walks the identity list with GETFIRST, then GETNEXT, until the manager returns false; the
    // 1000-name cap bounds the loop should it never end.
    for (bool more = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETFIRST, &identity);
         more && names.size() < 1000;
         more = session.Call(tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GETNEXT, &identity))
        names.emplace_back(identity.productName, strnlen(identity.productName, sizeof identity.productName));
    return names;
}

// Makes `name` the manager's default for this process only: the manager
// reads its default from the file named in its environment variable, which
// points at a temporary file while the guard lives.
class DefaultSourceOverride {
public:
    bool Set(const std::string& name) {
        auto file = CreateUniqueTempFile("vlxdefault");
        if (!file) return false;
        path_ = *file;
        std::ofstream(path_) << name << '\n';
        if (const char* previous = std::getenv(kDefaultSourceEnv)) previous_ = previous;
        return ::setenv(kDefaultSourceEnv, path_.c_str(), 1) == 0;
    }
    ~DefaultSourceOverride() {
        // An empty path means Set never created a file, so there is nothing to restore or remove.
        if (path_.empty()) return;
        if (previous_)
            ::setenv(kDefaultSourceEnv, previous_->c_str(), 1);
        else
            ::unsetenv(kDefaultSourceEnv);
        std::remove(path_.c_str());
    }

private:
    std::string path_;
    std::optional<std::string> previous_;
};

int Usage(std::ostream& err, const std::string& problem) {
    err << "vellumix-image: " << problem << "\nusage: vellumix-image --probe [--source NAME]\n";
    return kProbeBadArguments;
}

}  // namespace

int RunProbeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    std::istream& in) {
    if (args.empty() || args[0] != "--probe") return Usage(err, "expected --probe");
    std::optional<std::string> source;
    for (size_t i = 1; i < args.size(); ++i) {
        // --source is accepted once and needs a following value; a second --source, or one given
        // as the last argument, falls to the error branch.
        if (args[i] == "--source" && i + 1 < args.size() && !source)
            source = args[++i];
        else
            return Usage(err, "unexpected argument " + args[i]);
    }

    TwainSession session;
    if (!session.OpenManager()) {
        err << "vellumix-image: no scanner source manager: set " << kTwainManagerEnv
            << " or install " << kTwainManagerFile << " beside the program\n";
        return kProbeNoSource;
    }
    // Declared before OpenSource so the override is in place when the source opens and lasts until
    // the function returns.
    DefaultSourceOverride defaultOverride;
    if (source) {
        const auto names = SourceNames(session);
        if (std::find(names.begin(), names.end(), *source) == names.end()) {
            err << "vellumix-image: no source named \"" << *source << "\"\n";
            session.DropToState(kStateNoManager);
            return kProbeNoSource;
        }
        if (!defaultOverride.Set(*source)) {
            err << "vellumix-image: cannot create a temporary file\n";
            session.DropToState(kStateNoManager);
            return kProbeNoSource;
        }
    }
    if (!session.OpenSource()) {
        err << "vellumix-image: the source cannot be opened\n";
        session.DropToState(kStateNoManager);
        return kProbeNoSource;
    }

    QtSettingsStore settings;
    ConsoleUserDialogs dialogs(in, err);
    ProbeEnvironment env{settings, dialogs, nullptr,
                         settings.GetInt("Settings", "IgnoreDisconnectScanner", 0) != 0, {}, {}};
    SourceCaps caps;
    SourceProbe(session, caps, env);
    session.DropToState(kStateNoManager);
    out << FormatSourceCaps(caps);
    if (!settings.Sync())
        err << "vellumix-image: the settings could not be written to " << settings.FileName() << '\n';
    return caps.valid ? kProbeUsable : kProbeNotUsable;
}

}  // namespace vlx
