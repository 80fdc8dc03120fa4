// The virtual flatbed's configuration text.
#include <string>

#include "twain/manager/flatbed/FlatbedConfig.h"

// Only the parse runs; its result and error text are discarded, so only a crash or sanitizer
// report shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    vlx::ParseFlatbedConfig(std::string(reinterpret_cast<const char*>(data), size), error);
    return 0;
}
