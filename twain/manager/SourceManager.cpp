/*
 * Serves every call of the manager's entry point. MSG_OPENDSM registers the caller under a fresh
 * id written back into its identity; triplets without a destination are handled here (close
 * manager, identity queries, open and close source, status), and triplets with one go to the
 * module of a source that application opened. Per-application state (condition code, get-next
 * cursor, open sources) lives in apps_ keyed by that id. The source list is built by scanning
 * modules when the first application opens and dropped when the last one closes. Failures leave a
 * condition code to be read once by a status query.
 */
#include "twain/manager/SourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "twain/manager/SourceSelect.h"

namespace vlx {

namespace {

// Compares no more than one TwStr32's worth of bytes, so names that fill the whole field still
// compare equal.
bool SameName(const char* a, const char* b) { return std::strncmp(a, b, sizeof(TwStr32)) == 0; }

// Creates each parent folder in turn, skipping position 0 so a leading slash gives no empty name:
// "/a/b/f" makes "/a" then "/a/b". Existing folders and errors are ignored.
void MakeFolders(const std::string& path) {
    for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos)
        ::mkdir(path.substr(0, pos).c_str(), 0700);
}

}  // namespace

SourceManager::SourceManager(std::function<std::string()> sourcesFolder)
    : folder_(std::move(sourcesFolder)) {}

// Returns TWRC_FAILURE so callers can write `return Fail(...)`; the condition is kept until the
// next status query reads it.
uint16_t SourceManager::Fail(Application* app, uint16_t condition) {
    if (app)
        app->condition = condition;
    else
        strayCondition_ = condition;
    return tw::TWRC_FAILURE;
}

uint16_t SourceManager::Dispatch(TwIdentity* origin, TwIdentity* dest, uint32_t group,
                                 uint16_t dataType, uint16_t message, TwMemRef data) {
    if (!origin) return Fail(nullptr, tw::TWCC_BADPROTOCOL);
    // The id looked up is the one this manager wrote into origin at open; unknown ids mean the
    // caller never opened the manager.
    auto found = apps_.find(origin->id);
    Application* app = found == apps_.end() ? nullptr : &found->second;

    if (group == tw::DG_CONTROL && dataType == tw::DAT_PARENT && message == tw::MSG_OPENDSM) {
        if (app) return Fail(app, tw::TWCC_SEQERROR);
        // Scanning only for the first application gives all applications one list with the same
        // source ids.
        if (apps_.empty()) ScanModules();
        origin->id = nextAppId_++;
        Application& added = apps_[origin->id];
        added.identity = *origin;
        return tw::TWRC_SUCCESS;
    }
    if (!app) {
        // A caller that never opened the manager can still read, and so clear, the condition of
        // its own failed call.
        if (dataType == tw::DAT_STATUS && message == tw::MSG_GET && data && !dest) {
            static_cast<TwStatus*>(data)->conditionCode = strayCondition_;
            strayCondition_ = tw::TWCC_SUCCESS;
            return tw::TWRC_SUCCESS;
        }
        return Fail(nullptr, tw::TWCC_SEQERROR);
    }
    // Any triplet carrying a destination goes to a source, whatever its group.
    if (dest) return PassOn(*app, origin, dest, group, dataType, message, data);
    if (group != tw::DG_CONTROL) return Fail(app, tw::TWCC_BADDEST);
    return Control(app, origin, dataType, message, data);
}

uint16_t SourceManager::Control(Application* app, TwIdentity* origin, uint16_t dataType,
                                uint16_t message, TwMemRef data) {
    switch (dataType) {
        case tw::DAT_PARENT:
            if (message != tw::MSG_CLOSEDSM) return Fail(app, tw::TWCC_BADPROTOCOL);
            // Closing the manager with sources still open is refused, so open sources are never
            // orphaned.
            if (!app->open.empty()) return Fail(app, tw::TWCC_SEQERROR);
            apps_.erase(origin->id);
            // With apps_ empty the next MSG_OPENDSM scans the folder again.
            if (apps_.empty()) sources_.clear();  // unloads the modules
            return tw::TWRC_SUCCESS;
        case tw::DAT_IDENTITY:
            if (!data) return Fail(app, tw::TWCC_BADVALUE);
            return Identity(*app, origin, message, static_cast<TwIdentity*>(data));
        case tw::DAT_STATUS:
            if (message != tw::MSG_GET || !data) return Fail(app, tw::TWCC_BADPROTOCOL);
            // Status is read-and-clear: a second query returns TWCC_SUCCESS.
            static_cast<TwStatus*>(data)->conditionCode = app->condition;
            app->condition = tw::TWCC_SUCCESS;
            return tw::TWRC_SUCCESS;
        default:
            return Fail(app, tw::TWCC_BADPROTOCOL);
    }
}

uint16_t SourceManager::Identity(Application& app, TwIdentity* origin, uint16_t message,
                                 TwIdentity* data) {
    switch (message) {
        // GETFIRST rewinds this application's cursor and then answers as GETNEXT; with two
        // sources, GETFIRST gives source 0, GETNEXT source 1, the next GETNEXT TWRC_ENDOFLIST.
        case tw::MSG_GETFIRST:
            app.cursor = 0;
            [[fallthrough]];
        case tw::MSG_GETNEXT:
            if (app.cursor >= sources_.size()) return tw::TWRC_ENDOFLIST;
            *data = sources_[app.cursor++].identity;
            return tw::TWRC_SUCCESS;
        case tw::MSG_GETDEFAULT:
            // Fails only on an empty list, since DefaultSource falls back to the first source.
            if (const Source* source = DefaultSource()) {
                *data = source->identity;
                return tw::TWRC_SUCCESS;
            }
            return Fail(&app, tw::TWCC_NODS);
        case tw::MSG_USERSELECT:
            return UserSelect(app, data);
        case tw::MSG_OPENDS:
            return OpenDataSource(app, origin, data);
        case tw::MSG_CLOSEDS:
            return CloseDataSource(app, origin, data);
        default:
            return Fail(&app, tw::TWCC_BADPROTOCOL);
    }
}

uint16_t SourceManager::UserSelect(Application& app, TwIdentity* data) {
    if (sources_.empty()) return Fail(&app, tw::TWCC_NODS);
    const Source* chosen = nullptr;
    // An environment answer, even an empty one, replaces the dialog; a name matching no source
    // leaves chosen null and cancels.
    if (const char* answer = std::getenv(kUserSelectEnv)) {
        chosen = FindSource(answer);
    } else {
        const Source* preselected = DefaultSource();
        uint32_t index = 0;
        // The preselected index is taken by pointer difference; sources_ is known non-empty here,
        // so DefaultSource is not null. The index is bounds-checked in case the dialog answers out
        // of range.
        if (AskUser(static_cast<uint32_t>(preselected - sources_.data()), index) == kSelectChosen &&
            index < sources_.size())
            chosen = &sources_[index];
    }
    // Cancelling records no condition and does not change the remembered default.
    if (!chosen) return tw::TWRC_CANCEL;
    *data = chosen->identity;
    RememberDefault(chosen->identity.productName);
    return tw::TWRC_SUCCESS;
}

int SourceManager::AskUser(uint32_t preselected, uint32_t& chosen) {
    // Qt's application object, if the program runs one.
    void* const* app = static_cast<void* const*>(::dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE"));
    // Without a running Qt application object there is nowhere to show the dialog, which
    // UserSelect treats as a cancellation.
    if (!app || !*app) return kSelectNoDialog;
    // The dialog library is loaded on first use and kept loaded for later selections.
    if (!selectDialog_.IsLoaded()) {
        const std::string dir = ModuleDirectoryOf(reinterpret_cast<const void*>(&ListSourceModules));
        if (!selectDialog_.Load(dir + "/" + kSelectDialogFile)) return kSelectNoDialog;
    }
    auto select = reinterpret_cast<SelectSourceProc>(selectDialog_.Symbol("VLX_SelectSource"));
    if (!select) return kSelectNoDialog;
    // The dialog interface takes a contiguous array of identities, so they are copied out of the
    // Source records.
    std::vector<TwIdentity> list;
    for (const Source& s : sources_) list.push_back(s.identity);
    return select(list.data(), static_cast<uint32_t>(list.size()), preselected, &chosen);
}

uint16_t SourceManager::OpenDataSource(Application& app, TwIdentity* origin, TwIdentity* data) {
    const Source* source = nullptr;
    // The source is picked by id when given, else by product name, else the default.
    if (data->id != 0)
        source = FindSource(data->id);
    else if (data->productName[0] != '\0')
        source = FindSource(data->productName);
    else
        source = DefaultSource();
    if (!source) return Fail(&app, tw::TWCC_NODS);
    // Opening the same source twice is a sequence error; opening a second source of the same
    // module is refused, since a module serves one source per application.
    for (const OpenSource& open : app.open) {
        if (open.sourceId == source->identity.id) return Fail(&app, tw::TWCC_SEQERROR);
        if (open.module == source->module) return Fail(&app, tw::TWCC_MAXCONNECTIONS);
    }
    // The module is handed a copy, so whatever it writes back cannot alter the manager's list.
    TwIdentity identity = source->identity;
    bool threw = false;
    const uint16_t rc = source->module->Entry(origin, tw::DG_CONTROL, tw::DAT_IDENTITY,
                                              tw::MSG_OPENDS, &identity, threw);
    if (threw) return Fail(&app, tw::TWCC_BUMMER);
    if (rc != tw::TWRC_SUCCESS) {
        // The source's own reason for refusing.
        TwStatus status{};
        source->module->Entry(origin, tw::DG_CONTROL, tw::DAT_STATUS, tw::MSG_GET, &status, threw);
        // If the status query throws or reports no failure, TWCC_OPERATIONERROR stands in for the
        // reason.
        return Fail(&app, threw || status.conditionCode == tw::TWCC_SUCCESS ? tw::TWCC_OPERATIONERROR
                                                                             : status.conditionCode);
    }
    *data = source->identity;
    // The module is held by shared_ptr here too, so it stays loaded while any application has it
    // open.
    app.open.push_back(OpenSource{source->identity.id, source->module});
    return tw::TWRC_SUCCESS;
}

uint16_t SourceManager::CloseDataSource(Application& app, TwIdentity* origin, TwIdentity* data) {
    auto it = std::find_if(app.open.begin(), app.open.end(),
                           [&](const OpenSource& open) { return open.sourceId == data->id; });
    // Only sources this application opened can be closed.
    if (it == app.open.end()) return Fail(&app, tw::TWCC_NODS);
    bool threw = false;
    const uint16_t rc = it->module->Entry(origin, tw::DG_CONTROL, tw::DAT_IDENTITY,
                                          tw::MSG_CLOSEDS, data, threw);
    // A faulted source is let go whatever it answers: it can do no more.
    if (rc != tw::TWRC_SUCCESS && !it->faulted && !threw) {
        TwStatus status{};
        it->module->Entry(origin, tw::DG_CONTROL, tw::DAT_STATUS, tw::MSG_GET, &status, threw);
        // A source that refused without giving a reason is reported as a sequence error; a source
        // that threw during the close is let go as well.
        return Fail(&app, status.conditionCode == tw::TWCC_SUCCESS ? tw::TWCC_SEQERROR
                                                                    : status.conditionCode);
    }
    app.open.erase(it);
    return tw::TWRC_SUCCESS;
}

uint16_t SourceManager::PassOn(Application& app, TwIdentity* origin, TwIdentity* dest,
                               uint32_t group, uint16_t dataType, uint16_t message,
                               TwMemRef data) {
    auto it = std::find_if(app.open.begin(), app.open.end(),
                           [&](const OpenSource& open) { return open.sourceId == dest->id; });
    // A destination must be a source this application opened; others' sources are not reachable.
    if (it == app.open.end()) return Fail(&app, tw::TWCC_BADDEST);
    OpenSource& source = *it;
    // Status queries are answered here when the manager holds a condition or the source faulted;
    // the pending condition wins, else TWCC_BUMMER. faulted stays set, so later status queries
    // keep returning TWCC_BUMMER.
    if (group == tw::DG_CONTROL && dataType == tw::DAT_STATUS && message == tw::MSG_GET &&
        (source.pendingCondition != tw::TWCC_SUCCESS || source.faulted) && data) {
        static_cast<TwStatus*>(data)->conditionCode =
            source.pendingCondition != tw::TWCC_SUCCESS ? source.pendingCondition : tw::TWCC_BUMMER;
        source.pendingCondition = tw::TWCC_SUCCESS;
        return tw::TWRC_SUCCESS;
    }
    // A faulted module is not called again through this path; only closing still reaches it.
    if (source.faulted) {
        source.pendingCondition = tw::TWCC_BUMMER;
        return tw::TWRC_FAILURE;
    }
    bool threw = false;
    const uint16_t rc = source.module->Entry(origin, group, dataType, message, data, threw);
    if (threw) {
        source.faulted = true;
        source.pendingCondition = tw::TWCC_BUMMER;
        return tw::TWRC_FAILURE;
    }
    // The out-of-range code is replaced by a failure, with TWCC_BUMMER left for the next status
    // query.
    if (rc > tw::TWRC_ENDOFLIST) {
        // Not a return code of the protocol.
        source.pendingCondition = tw::TWCC_BUMMER;
        return tw::TWRC_FAILURE;
    }
    return rc;
}

// --- the list of sources and the default ----------------------------------------

void SourceManager::ScanModules() {
    // Cleared first so a rescan does not append to the old list.
    sources_.clear();
    for (const std::string& path : ListSourceModules(folder_())) {
        auto module = SourceModule::Load(path);
        if (!module) continue;
        for (TwIdentity identity : module->Identities()) {
            // On a clash the source from the earlier module in sorted file order is kept.
            if (FindSource(identity.productName)) continue;  // names must tell sources apart
            // Source ids keep counting across rescans, so an id from an earlier scan is never
            // reused.
            identity.id = nextSourceId_++;
            sources_.push_back(Source{identity, module});
        }
    }
}

const SourceManager::Source* SourceManager::FindSource(uint32_t id) const {
    for (const Source& s : sources_)
        if (s.identity.id == id) return &s;
    return nullptr;
}

const SourceManager::Source* SourceManager::FindSource(const char* productName) const {
    for (const Source& s : sources_)
        if (SameName(s.identity.productName, productName)) return &s;
    return nullptr;
}

const SourceManager::Source* SourceManager::DefaultSource() const {
    if (sources_.empty()) return nullptr;
    // A remembered name that no longer matches any source falls back to the first source.
    const std::string remembered = RememberedDefault();
    if (!remembered.empty())
        if (const Source* s = FindSource(remembered.c_str())) return s;
    return &sources_.front();
}

std::string SourceManager::DefaultFile() const {
    if (const char* env = std::getenv(kDefaultSourceEnv); env && *env) return env;
    std::string base;
    // XDG_CONFIG_HOME is preferred, then HOME/.config; with neither the default is neither read
    // nor written.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/Holvarine Labs/Vellumix/twain-default-source";
}

std::string SourceManager::RememberedDefault() const {
    const std::string path = DefaultFile();
    if (path.empty()) return {};
    std::ifstream in(path);
    std::string name;
    // A missing file leaves name empty, meaning no remembered default.
    std::getline(in, name);
    // Cut to what fits a product name field with its terminator.
    return name.substr(0, sizeof(TwStr32) - 1);
}

void SourceManager::RememberDefault(const char* productName) const {
    const std::string path = DefaultFile();
    if (path.empty()) return;
    MakeFolders(path);
    // Written beside and renamed over, so a crash never leaves half a name.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << productName << '\n';
        // On a failed write the temporary file is removed and the existing default file is left as
        // it was.
        if (!out) {
            std::remove(temp.c_str());
            return;
        }
    }
    // If the rename fails the old default stays and the temporary file is removed.
    if (std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}

}  // namespace vlx
