#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/SharedLibrary.h"
#include "twain/TwainProtocol.h"
#include "twain/manager/SourceModule.h"

namespace vlx {

// Where the manager remembers the user's default source: the file named in
// VELLUMIX_TWAIN_DEFAULT_FILE, else "twain-default-source" in the user's
// configuration folder for the program.
inline constexpr const char* kDefaultSourceEnv = "VELLUMIX_TWAIN_DEFAULT_FILE";
// Answers user-select without a person: the product name to choose; a value
// that names no source (the empty value too) cancels. Otherwise a Qt program
// gets the selection dialog, and a program without one a cancellation.
inline constexpr const char* kUserSelectEnv = "VELLUMIX_TWAIN_SELECT";

// The data source manager: implements the control triplets itself (open and
// close manager, identity get-first, get-next, get-default, user-select,
// open and close source, status) and passes every other triplet to the
// module of the source it is addressed to. A source whose module throws is
// contained: the triplet fails with TWCC_BUMMER and the source may only be
// closed from then on.
class SourceManager {
public:
    // `sourcesFolder` tells where the source modules are; it is asked each
    // time the list of sources is built (when the first application opens
    // the manager).
    explicit SourceManager(std::function<std::string()> sourcesFolder);

    uint16_t Dispatch(TwIdentity* origin, TwIdentity* dest, uint32_t group, uint16_t dataType,
                      uint16_t message, TwMemRef data);

private:
    struct Source {
        TwIdentity identity;
        std::shared_ptr<SourceModule> module;
    };
    struct OpenSource {
        uint32_t sourceId;
        std::shared_ptr<SourceModule> module;
        uint16_t pendingCondition = tw::TWCC_SUCCESS;  // a failure of the manager's own
        bool faulted = false;                          // the module threw
    };
    struct Application {
        TwIdentity identity{};
        size_t cursor = 0;  // identity get-next
        uint16_t condition = tw::TWCC_SUCCESS;
        std::vector<OpenSource> open;
    };

    uint16_t Fail(Application* app, uint16_t condition);
    uint16_t Control(Application* app, TwIdentity* origin, uint16_t dataType, uint16_t message,
                     TwMemRef data);
    uint16_t Identity(Application& app, TwIdentity* origin, uint16_t message, TwIdentity* data);
    uint16_t OpenDataSource(Application& app, TwIdentity* origin, TwIdentity* data);
    uint16_t CloseDataSource(Application& app, TwIdentity* origin, TwIdentity* data);
    uint16_t UserSelect(Application& app, TwIdentity* data);
    uint16_t PassOn(Application& app, TwIdentity* origin, TwIdentity* dest, uint32_t group,
                    uint16_t dataType, uint16_t message, TwMemRef data);

    void ScanModules();
    const Source* FindSource(uint32_t id) const;
    const Source* FindSource(const char* productName) const;
    const Source* DefaultSource() const;
    std::string DefaultFile() const;
    std::string RememberedDefault() const;
    void RememberDefault(const char* productName) const;

    // Shows the selection dialog when a Qt application runs.
    int AskUser(uint32_t preselected, uint32_t& chosen);

    std::function<std::string()> folder_;
    SharedLibrary selectDialog_;
    std::vector<Source> sources_;
    std::map<uint32_t, Application> apps_;
    uint32_t nextAppId_ = 1;
    uint32_t nextSourceId_ = 1;
    uint16_t strayCondition_ = tw::TWCC_SUCCESS;  // for callers that never opened us
};

}  // namespace vlx
