// A source manager that loads but refuses to open.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) uint16_t DSM_Entry(void*, void*, uint32_t,
                                                                      uint16_t, uint16_t, void*) {
    return 1;  // failure, for every operation
}
