#include <gtest/gtest.h>

#include "platform/qt/AlsaSoundPlayer.h"

namespace vlx {
namespace {

// Whatever the machine offers (a sound card, none, no audio library), asking
// for a sound returns at once and never fails the program.
TEST(AlsaSoundPlayer, PlaysOrStaysSilentWithoutFailing) {
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                                'd', 'a', 't', 'a', 4, 0, 0, 0, 0, 0, 0, 0};
    AlsaSoundPlayer player;
    player.PlayAsync(wav);
    player.PlayAsync({'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});  // skipped or silent
    player.Wait();
    player.PlayAsync({});
    player.Wait();
}

}  // namespace
}  // namespace vlx
