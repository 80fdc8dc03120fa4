// The window decoder with 32-byte stores; this file is compiled for AVX2.
#if defined(__x86_64__)
#include "imagefiles/PcxRunWindows.inl"

namespace vlx {

bool PcxDecodeWindowsAvx2(PcxStream& stream, uint8_t* out, size_t& done, size_t count) {
    return DecodeWindows(stream, out, done, count);
}

}  // namespace vlx
#endif
