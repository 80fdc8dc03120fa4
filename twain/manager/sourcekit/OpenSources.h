#pragma once
#include <functional>
#include <map>
#include <memory>

#include "twain/manager/sourcekit/ProtocolSource.h"

namespace vlx {

// The sources a module has open, one per application, and what its entry
// point does alike for all of them: opening, closing, the status of an
// application that has no source open, and passing every other triplet to
// the application's source.
class OpenSources {
public:
    // Opens a source for MSG_OPENDS (`data`: the identity asked for); a
    // condition code on failure.
    using Opener = std::function<uint16_t(TwMemRef data, std::unique_ptr<ProtocolSource>& opened)>;

    // One triplet from the application `origin`. An identity query the
    // module answers without an open source is answered before this.
    uint16_t Entry(TwIdentity* origin, uint32_t group, uint16_t dataType, uint16_t message, TwMemRef data,
                   const Opener& open);
    // Fails a triplet that reached no source.
    uint16_t Fail(uint16_t condition);

private:
    std::map<uint32_t, std::unique_ptr<ProtocolSource>> open_;
    uint16_t strayCondition_ = tw::TWCC_SUCCESS;  // for applications without a source
};

}  // namespace vlx
