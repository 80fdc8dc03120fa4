#pragma once
// The source-module interface. A source module is a shared library in the
// manager's sources folder that exports
//
//   uint16_t DS_Entry(TwIdentity* origin, uint32_t group, uint16_t dataType,
//                     uint16_t message, TwMemRef data);
//
// and answers every triplet addressed to its source, the application being
// told apart by origin->id. Before any source is opened the manager asks
// DG_CONTROL/DAT_IDENTITY/MSG_GET with a null origin for the identity of the
// module's one source. A module that drives several devices (one source per
// device) exports instead
//
//   uint16_t VLX_DS_Enumerate(uint32_t index, TwIdentity* out);
//
// returning TWRC_SUCCESS for each index up to its device count, then
// TWRC_ENDOFLIST; MSG_OPENDS then carries the chosen identity (product name
// included) so that the module opens that device. An application opens at
// most one source of a module at a time.
#include <memory>
#include <string>
#include <vector>

#include "platform/SharedLibrary.h"
#include "twain/TwainProtocol.h"

namespace vlx {

using DsEnumerateProc = uint16_t (*)(uint32_t index, TwIdentity* out);

inline constexpr const char* kSourcesFolder = "vellumix-sources";
inline constexpr const char* kSourcesEnv = "VELLUMIX_TWAIN_SOURCES";
// At most this many sources are taken from one module.
inline constexpr uint32_t kMaxSourcesPerModule = 64;

// One loaded source module.
class SourceModule {
public:
    // Loads `path`; nothing when it is no source module.
    static std::shared_ptr<SourceModule> Load(const std::string& path);

    // Calls DS_Entry; an exception from the module is caught and reported
    // through `threw`, the triplet then failing.
    uint16_t Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message,
                   TwMemRef data, bool& threw) const;
    // The identities of the module's sources (strings terminated).
    std::vector<TwIdentity> Identities() const;
    const std::string& Path() const { return path_; }

private:
    SharedLibrary library_;
    DsEntryProc entry_ = nullptr;
    DsEnumerateProc enumerate_ = nullptr;
    std::string path_;
};

// The module files (*.so) of a folder, sorted by name.
std::vector<std::string> ListSourceModules(const std::string& folder);

}  // namespace vlx
