// The flatbed module's entry point. One flatbed per application that opened
// it, kept for as long as the module is loaded: the protocol gives the entry
// point no other place to keep them.
#include <cstdio>
#include <map>
#include <memory>

#include "twain/manager/flatbed/FlatbedSource.h"

namespace vlx {
namespace {

struct Flatbeds {
    std::map<uint32_t, std::unique_ptr<FlatbedSource>> open;
    uint16_t strayCondition = tw::TWCC_SUCCESS;  // for applications without a flatbed

    uint16_t Fail(uint16_t condition) {
        strayCondition = condition;
        return tw::TWRC_FAILURE;
    }
};

Flatbeds& Instances() {
    static Flatbeds flatbeds;
    return flatbeds;
}

uint16_t Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data) {
    Flatbeds& all = Instances();
    const bool identity = group == tw::DG_CONTROL && dataType == tw::DAT_IDENTITY;
    if (identity && message == tw::MSG_GET) {
        if (!data) return all.Fail(tw::TWCC_BADVALUE);
        *static_cast<TwIdentity*>(data) = FlatbedIdentity();
        return tw::TWRC_SUCCESS;
    }
    if (!origin) return all.Fail(tw::TWCC_BADPROTOCOL);
    auto it = all.open.find(origin->id);
    if (identity && message == tw::MSG_OPENDS) {
        if (it != all.open.end()) return all.Fail(tw::TWCC_SEQERROR);
        std::string error;
        auto config = LoadFlatbedConfig(error);
        if (!config) {
            std::fprintf(stderr, "Vellumix virtual flatbed: %s\n", error.c_str());
            return all.Fail(tw::TWCC_BADVALUE);
        }
        if (config->refuseOpen) return all.Fail(tw::TWCC_OPERATIONERROR);
        std::shared_ptr<const BedPicture> picture;
        if (!config->imagePath.empty()) {
            auto loaded = BedPicture::Load(config->imagePath, error);
            if (!loaded) {
                std::fprintf(stderr, "Vellumix virtual flatbed: %s\n", error.c_str());
                return all.Fail(tw::TWCC_BADVALUE);
            }
            picture = std::make_shared<const BedPicture>(std::move(*loaded));
        }
        all.open[origin->id] = std::make_unique<FlatbedSource>(std::move(*config), std::move(picture));
        return tw::TWRC_SUCCESS;
    }
    if (it == all.open.end()) {
        if (group == tw::DG_CONTROL && dataType == tw::DAT_STATUS && message == tw::MSG_GET && data) {
            static_cast<TwStatus*>(data)->conditionCode = all.strayCondition;
            all.strayCondition = tw::TWCC_SUCCESS;
            return tw::TWRC_SUCCESS;
        }
        return all.Fail(tw::TWCC_SEQERROR);
    }
    if (identity && message == tw::MSG_CLOSEDS) {
        const uint16_t rc = it->second->Close();
        if (rc == tw::TWRC_SUCCESS) all.open.erase(it);
        return rc;
    }
    return it->second->Handle(group, dataType, message, data);
}

}  // namespace
}  // namespace vlx

extern "C" __attribute__((visibility("default"))) uint16_t DS_Entry(
    vlx::TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, vlx::TwMemRef data) {
    try {
        return vlx::Entry(origin, group, dataType, message, data);
    } catch (...) {
        return vlx::tw::TWRC_FAILURE;
    }
}
