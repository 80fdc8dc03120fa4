// A source module that misbehaves on purpose, for the manager's containment:
// its entry point lets an exception escape on capability requests and
// answers enabling with a code the protocol does not have.
#include <cstring>
#include <stdexcept>

#include "twain/TwainProtocol.h"

extern "C" __attribute__((visibility("default"))) uint16_t DS_Entry(
    vlx::TwIdentity*, uint32_t group, uint16_t dataType, uint16_t message, vlx::TwMemRef data) {
    using namespace vlx::tw;
    if (group == DG_CONTROL && dataType == DAT_IDENTITY) {
        if (message == MSG_GET) {
            auto* id = static_cast<vlx::TwIdentity*>(data);
            *id = vlx::TwIdentity{};
            id->protocolMajor = 1;
            id->protocolMinor = 6;
            std::strcpy(id->productName, "Faulty Source");
            std::strcpy(id->manufacturer, "Test");
        }
        return TWRC_SUCCESS;
    }
    if (dataType == DAT_STATUS) {
        static_cast<vlx::TwStatus*>(data)->conditionCode = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dataType == DAT_CAPABILITY) throw std::runtime_error("faulty source");
    if (dataType == DAT_USERINTERFACE) return 42;
    return TWRC_FAILURE;
}
