// A manager that loads but refuses to open, as a broken installation does.
#include "twain/TwainProtocol.h"

extern "C" __attribute__((visibility("default"))) uint16_t DSM_Entry(
    vlx::TwIdentity*, vlx::TwIdentity*, uint32_t, uint16_t dataType, uint16_t, vlx::TwMemRef data) {
    using namespace vlx::tw;
    if (dataType == DAT_STATUS && data) {
        static_cast<vlx::TwStatus*>(data)->conditionCode = TWCC_LOWMEMORY;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}
