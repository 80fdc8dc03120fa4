// The flatbed module's entry point. One flatbed per application that opened
// it, kept for as long as the module is loaded: the protocol gives the entry
// point no other place to keep them.
#include <cstdio>
#include <memory>

#include "twain/manager/flatbed/FlatbedSource.h"
#include "twain/manager/sourcekit/OpenSources.h"

namespace vlx {
namespace {

// One registry serves the whole module; it is created on the first call and kept until the module
// unloads.
OpenSources& Flatbeds() {
    static OpenSources flatbeds;
    return flatbeds;
}

// Builds a source for one open request. An unreadable configuration or picture is printed to
// stderr and answered with a bad-value code. refuse_open fails with an operation error before any
// picture is loaded. The picture is loaded here and shared read-only with the source.
uint16_t Open(std::unique_ptr<ProtocolSource>& opened) {
    std::string error;
    auto config = LoadFlatbedConfig(error);
    if (!config) {
        std::fprintf(stderr, "Vellumix virtual flatbed: %s\n", error.c_str());
        return tw::TWCC_BADVALUE;
    }
    if (config->refuseOpen) return tw::TWCC_OPERATIONERROR;
    std::shared_ptr<const BedPicture> picture;
    if (!config->imagePath.empty()) {
        auto loaded = BedPicture::Load(config->imagePath, error);
        if (!loaded) {
            std::fprintf(stderr, "Vellumix virtual flatbed: %s\n", error.c_str());
            return tw::TWCC_BADVALUE;
        }
        picture = std::make_shared<const BedPicture>(std::move(*loaded));
    }
    opened = std::make_unique<FlatbedSource>(std::move(*config), std::move(picture));
    return tw::TWCC_SUCCESS;
}

uint16_t Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data) {
    OpenSources& all = Flatbeds();
    // The identity query is answered before the registry sees the call, so it works with no source
    // open; a null `data` is refused.
    if (group == tw::DG_CONTROL && dataType == tw::DAT_IDENTITY && message == tw::MSG_GET) {
        if (!data) return all.Fail(tw::TWCC_BADVALUE);
        *static_cast<TwIdentity*>(data) = FlatbedIdentity();
        return tw::TWRC_SUCCESS;
    }
    return all.Entry(origin, group, dataType, message, data,
                     [](TwMemRef, std::unique_ptr<ProtocolSource>& opened) { return Open(opened); });
}

}  // namespace
}  // namespace vlx

extern "C" __attribute__((visibility("default"))) uint16_t DS_Entry(
    vlx::TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, vlx::TwMemRef data) {
    // No exception may cross the C entry point, so any thrown one becomes a plain failure code.
    try {
        return vlx::Entry(origin, group, dataType, message, data);
    } catch (...) {
        return vlx::tw::TWRC_FAILURE;
    }
}
