/*
 * Plays a WAV file on a worker thread through ALSA, which is loaded with dlopen on each play, so a
 * system without the library stays silent. PlayAsync starts one thread per sound. That thread
 * parses the file, opens the default playback device, sets its format from the WAV header, writes
 * every frame and drains before closing. The atomic playing_ flag makes a request that arrives
 * while a sound plays return at once, and the finished previous thread is joined before a new one
 * is stored.
 */
#include "platform/qt/AlsaSoundPlayer.h"

#include <dlfcn.h>

namespace vlx {
namespace {

// The few entry points of the ALSA library used here, with the values of its
// stable interface.
struct Alsa {
    using Open = int (*)(void** pcm, const char* name, int stream, int mode);
    using SetParams = int (*)(void* pcm, int format, int access, unsigned channels,
                              unsigned rate, int softResample, unsigned latencyUs);
    using WriteI = long (*)(void* pcm, const void* buffer, unsigned long frames);
    using Recover = int (*)(void* pcm, int err, int silent);
    using Drain = int (*)(void* pcm);
    using Close = int (*)(void* pcm);

    static constexpr int kStreamPlayback = 0;
    static constexpr int kFormatU8 = 1;
    static constexpr int kFormatS16Le = 2;
    static constexpr int kAccessRwInterleaved = 3;

    void* library = nullptr;
    Open open = nullptr;
    SetParams setParams = nullptr;
    WriteI writei = nullptr;
    Recover recover = nullptr;
    Drain drain = nullptr;
    Close close = nullptr;

    Alsa() {
        // RTLD_LOCAL keeps ALSA's symbols out of the global namespace. The handle is closed in the
        // destructor, so each Play loads and unloads the library.
        library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return;
        open = reinterpret_cast<Open>(dlsym(library, "snd_pcm_open"));
        setParams = reinterpret_cast<SetParams>(dlsym(library, "snd_pcm_set_params"));
        writei = reinterpret_cast<WriteI>(dlsym(library, "snd_pcm_writei"));
        recover = reinterpret_cast<Recover>(dlsym(library, "snd_pcm_recover"));
        drain = reinterpret_cast<Drain>(dlsym(library, "snd_pcm_drain"));
        close = reinterpret_cast<Close>(dlsym(library, "snd_pcm_close"));
    }
    ~Alsa() {
        if (library != nullptr) dlclose(library);
    }
    // All six entry points are needed; if any one is missing, the sound is silence and no call
    // goes through a null pointer.
    bool Usable() const {
        return open && setParams && writei && recover && drain && close;
    }
};

void Play(const std::vector<uint8_t>& file) {
    const std::optional<WavPcm> pcm = ParseWav(file);
    if (!pcm) return;
    Alsa alsa;
    if (!alsa.Usable()) return;
    void* device = nullptr;
    if (alsa.open(&device, "default", Alsa::kStreamPlayback, 0) < 0 || device == nullptr) return;
    // ParseWav admits only 8 or 16 bits, so anything that is not 8 is played as 16-bit
    // little-endian.
    const int format = pcm->bitsPerSample == 8 ? Alsa::kFormatU8 : Alsa::kFormatS16Le;
    // The 1 lets ALSA resample, and 200000 is the requested latency in microseconds, a fifth of a
    // second. The device is closed whether or not this succeeds.
    if (alsa.setParams(device, format, Alsa::kAccessRwInterleaved, pcm->channels,
                       pcm->sampleRate, 1, 200000) >= 0) {
        const uint8_t* data = pcm->samples.data();
        // FrameBytes is never zero here, because ParseWav allows only 1 or 2 channels of 8 or 16
        // bits. For example, 16-bit stereo gives 4 bytes, so 4002 bytes are 1000 frames and the
        // partial frame at the end is dropped.
        unsigned long frames = pcm->samples.size() / pcm->FrameBytes();
        int retries = 0;
        while (frames > 0) {
            const long written = alsa.writei(device, data, frames);
            if (written < 0) {
                // A negative result is an error code, which is passed to recover to reset the
                // stream. The rest of the sound is dropped when recovery fails or after more than
                // three errors during the sound.
                if (++retries > 3 || alsa.recover(device, static_cast<int>(written), 1) < 0) break;
                continue;
            }
            // writei may take fewer frames than asked, so the pointer and the count advance by
            // what was written.
            data += static_cast<size_t>(written) * pcm->FrameBytes();
            frames -= static_cast<unsigned long>(written);
        }
        alsa.drain(device);
    }
    alsa.close(device);
}

}  // namespace

AlsaSoundPlayer::~AlsaSoundPlayer() { Wait(); }

void AlsaSoundPlayer::Wait() {
    if (worker_.joinable()) worker_.join();
}

void AlsaSoundPlayer::PlayAsync(std::vector<uint8_t> wavFile) {
    // exchange sets the flag and returns its old value, so only one caller starts a sound; any
    // other caller returns without waiting.
    if (playing_.exchange(true)) return;
    // The worker clears playing_ as its last step, so a worker that has finished can still be
    // joinable; the join here is then short.
    if (worker_.joinable()) worker_.join();  // the previous sound has ended
    worker_ = std::thread([this, file = std::move(wavFile)] {
        Play(file);
        playing_ = false;
    });
}

}  // namespace vlx
