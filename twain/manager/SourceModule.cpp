/*
 * Loads source module libraries and calls into them. Load keeps a library only if it exports
 * DS_Entry, and also picks up the optional enumeration export. Identities asks the module for its
 * sources, either by index through the enumeration export or by the single identity query, and
 * drops any without a product name. ListSourceModules gives the sorted module paths the manager
 * scans; Entry turns an exception from the module into a failed triplet and a set flag.
 */
#include "twain/manager/SourceModule.h"

#include <algorithm>
#include <dirent.h>

namespace vlx {

namespace {
// Forces a terminator into the last byte of each string field, so a module that fills a field
// completely cannot make later string reads run past it.
void Terminate(TwIdentity& id) {
    id.version.info[sizeof id.version.info - 1] = '\0';
    id.manufacturer[sizeof id.manufacturer - 1] = '\0';
    id.productFamily[sizeof id.productFamily - 1] = '\0';
    id.productName[sizeof id.productName - 1] = '\0';
}
}  // namespace

std::shared_ptr<SourceModule> SourceModule::Load(const std::string& path) {
    // The library is loaded into the shared object itself; returning nullptr destroys it again.
    auto module = std::make_shared<SourceModule>();
    if (!module->library_.Load(path)) return nullptr;
    module->entry_ = reinterpret_cast<DsEntryProc>(module->library_.Symbol("DS_Entry"));
    module->enumerate_ =
        reinterpret_cast<DsEnumerateProc>(module->library_.Symbol("VLX_DS_Enumerate"));
    // DS_Entry is required; the enumeration export is optional.
    if (!module->entry_) return nullptr;
    module->path_ = path;
    return module;
}

uint16_t SourceModule::Entry(TwIdentity* origin, uint32_t group, uint16_t dataType,
                             uint16_t message, TwMemRef data, bool& threw) const {
    // Reset first, since callers reuse one flag across several calls.
    threw = false;
    try {
        return entry_(origin, group, dataType, message, data);
    } catch (...) {
        threw = true;
        return tw::TWRC_FAILURE;
    }
}

std::vector<TwIdentity> SourceModule::Identities() const {
    std::vector<TwIdentity> result;
    try {
        if (enumerate_) {
            // The cap stops a module that never answers TWRC_ENDOFLIST from looping forever; any
            // answer other than success ends the list.
            for (uint32_t i = 0; i < kMaxSourcesPerModule; ++i) {
                TwIdentity id{};
                if (enumerate_(i, &id) != tw::TWRC_SUCCESS) break;
                Terminate(id);
                result.push_back(id);
            }
        } else {
            TwIdentity id{};
            // The null origin marks the identity query made before any application opens the
            // source.
            if (entry_(nullptr, tw::DG_CONTROL, tw::DAT_IDENTITY, tw::MSG_GET, &id) ==
                tw::TWRC_SUCCESS) {
                Terminate(id);
                result.push_back(id);
            }
        }
    } catch (...) {
        // A module that cannot even name its sources offers none.
        result.clear();
    }
    // A source without a product name cannot be chosen or remembered.
    std::erase_if(result, [](const TwIdentity& id) { return id.productName[0] == '\0'; });
    return result;
}

std::vector<std::string> ListSourceModules(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Requiring more than three characters excludes a file named just ".so"; names such as
        // "x.so.1" are not taken.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            files.push_back(folder + "/" + name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting fixes both the source ids and which module wins a name
    // clash.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace vlx
