/*
 * Chooses once which build of the PCX window decoder to run and passes each call on to it. The
 * processor is asked for AVX2, BMI and BMI2, and for the AVX-512 set on top of those. When it
 * lacks them, the 16-byte SSE2 build runs.
 */
#if defined(__x86_64__)
#include "imagefiles/PcxRunWindows.inl"

namespace vlx {

bool PcxDecodeWindowsSse2(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    return DecodeWindows<false>(stream, out, done, count);
}

bool PcxAvx2Available() {
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

bool PcxAvx512Available() {
    return PcxAvx2Available() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
}

bool PcxDecodeWindows(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    // The static is set on the first call, so the feature checks run only once; later calls go
    // straight through the stored pointer.
    static const auto decode = PcxAvx512Available() ? PcxDecodeWindowsAvx512
                               : PcxAvx2Available() ? PcxDecodeWindowsAvx2
                                                    : PcxDecodeWindowsSse2;
    return decode(stream, out, done, count);
}

}  // namespace vlx
#endif
