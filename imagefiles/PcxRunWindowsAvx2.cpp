// The window decoder with 32-byte stores, and with runs of one and two
// pixels made literals first; this file is compiled for AVX2, BMI and BMI2.
#if defined(__x86_64__)
#include "imagefiles/PcxRunWindows.inl"

namespace vlx {

bool PcxDecodeWindowsAvx2(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    return DecodeWindows<false>(stream, out, done, count);
}

bool PcxDecodeWindowsAvx512(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    return DecodeWindows<true>(stream, out, done, count);
}

}  // namespace vlx
#endif
