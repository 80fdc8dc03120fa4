/*
 * Keeps one open source per application, keyed by the id in its identity, and routes each triplet.
 * MSG_OPENDS creates a source through the opener only when the application has none open. A status
 * query from an application with no source reads the stray condition left by its last failed call.
 * MSG_CLOSEDS removes the source only if the source agrees to close, and every other triplet goes
 * to the source's Handle.
 */
#include "twain/manager/sourcekit/OpenSources.h"

namespace vlx {

uint16_t OpenSources::Fail(uint16_t condition) {
    // Only the latest stray condition is kept, until the next status query reads it.
    strayCondition_ = condition;
    return tw::TWRC_FAILURE;
}

uint16_t OpenSources::Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message,
                            TwMemRef data, const Opener& open) {
    const bool identity = group == tw::DG_CONTROL && dataType == tw::DAT_IDENTITY;
    if (!origin) return Fail(tw::TWCC_BADPROTOCOL);
    auto it = open_.find(origin->id);
    if (identity && message == tw::MSG_OPENDS) {
        // A second open by the same application is refused rather than replacing its source.
        if (it != open_.end()) return Fail(tw::TWCC_SEQERROR);
        std::unique_ptr<ProtocolSource> opened;
        const uint16_t condition = open(data, opened);
        if (condition != tw::TWCC_SUCCESS) return Fail(condition);
        // An opener that reports success but yields no source still fails.
        if (!opened) return Fail(tw::TWCC_OPERATIONERROR);
        open_[origin->id] = std::move(opened);
        return tw::TWRC_SUCCESS;
    }
    if (it == open_.end()) {
        if (group == tw::DG_CONTROL && dataType == tw::DAT_STATUS && message == tw::MSG_GET && data) {
            static_cast<TwStatus*>(data)->conditionCode = strayCondition_;
            // Reading the status clears it, so a second query reports success.
            strayCondition_ = tw::TWCC_SUCCESS;
            return tw::TWRC_SUCCESS;
        }
        return Fail(tw::TWCC_SEQERROR);
    }
    if (identity && message == tw::MSG_CLOSEDS) {
        const uint16_t rc = it->second->Close();
        // A source that refuses to close stays open and keeps answering its application.
        if (rc == tw::TWRC_SUCCESS) open_.erase(it);
        return rc;
    }
    return it->second->Handle(group, dataType, message, data);
}

}  // namespace vlx
