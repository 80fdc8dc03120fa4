// The manager's exported entry point. The manager's state lives as long as
// the library: the protocol gives the entry point no other place to keep it.
#include <cstdlib>
#include <new>

#include "platform/SharedLibrary.h"
#include "twain/manager/SourceManager.h"

namespace vlx {
namespace {

std::string SourcesFolder() {
    if (const char* env = std::getenv(kSourcesEnv); env && *env) return env;
    return ModuleDirectoryOf(reinterpret_cast<const void*>(&SourcesFolder)) + "/" + kSourcesFolder;
}

SourceManager& Manager() {
    static SourceManager manager(SourcesFolder);
    return manager;
}

}  // namespace
}  // namespace vlx

extern "C" __attribute__((visibility("default"))) uint16_t DSM_Entry(
    vlx::TwIdentity* origin, vlx::TwIdentity* dest, uint32_t group, uint16_t dataType,
    uint16_t message, vlx::TwMemRef data) {
    try {
        return vlx::Manager().Dispatch(origin, dest, group, dataType, message, data);
    } catch (...) {
        // Nothing may cross the C boundary; out of memory is the only thing
        // the manager's own code can raise.
        return vlx::tw::TWRC_FAILURE;
    }
}
