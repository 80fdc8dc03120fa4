#pragma once
// The interface between the manager and its selection dialog library,
// libvellumix_twaindsm_select.so beside the manager:
//
//   int VLX_SelectSource(const TwIdentity* sources, uint32_t count,
//                        uint32_t preselected, uint32_t* chosen);
//
// shows the sources' product names with `preselected` highlighted and
// answers one of the values below (`chosen` set for kSelectChosen).
#include <cstdint>

#include "twain/TwainProtocol.h"

namespace vlx {

inline constexpr const char* kSelectDialogFile = "libvellumix_twaindsm_select.so";
inline constexpr int kSelectChosen = 1;
inline constexpr int kSelectCancelled = 0;
inline constexpr int kSelectNoDialog = -1;  // no Qt application to show it in

using SelectSourceProc = int (*)(const TwIdentity* sources, uint32_t count, uint32_t preselected,
                                 uint32_t* chosen);

}  // namespace vlx
