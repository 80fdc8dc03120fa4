#if defined(__x86_64__)
#include "imagefiles/PcxRunWindows.inl"

namespace vlx {

bool PcxDecodeWindowsSse2(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    return DecodeWindows(stream, out, done, count);
}

bool PcxDecodeWindows(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                           __builtin_cpu_supports("bmi2");
    return avx2 ? PcxDecodeWindowsAvx2(stream, out, done, count) : DecodeWindows(stream, out, done, count);
}

}  // namespace vlx
#endif
