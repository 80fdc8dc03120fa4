#pragma once
#include <atomic>
#include <thread>

#include "platform/WavSound.h"

namespace vlx {

// Plays sounds through the ALSA library of the desktop, loaded when the first
// sound is played. One sound at a time: a sound asked for while another plays
// is skipped. No library or no device is silence.
class AlsaSoundPlayer final : public SoundPlayer {
public:
    AlsaSoundPlayer() = default;
    // Waits for the sound being played (sounds are short).
    ~AlsaSoundPlayer() override;
    AlsaSoundPlayer(const AlsaSoundPlayer&) = delete;
    AlsaSoundPlayer& operator=(const AlsaSoundPlayer&) = delete;

    void PlayAsync(std::vector<uint8_t> wavFile) override;

    // Blocks until the current sound has ended (tests, exit).
    void Wait();

private:
    std::thread worker_;
    std::atomic<bool> playing_{false};
};

}  // namespace vlx
