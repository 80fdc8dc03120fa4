#pragma once
#include <cstddef>
#include <cstdint>

namespace vlx {

// Where a PCX run-length stream stands: the data, the next packet, and what
// is left of a run that went on past the last line filled.
struct PcxStream {
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t pending = 0;
    uint8_t value = 0;
};

// Room a line needs after its bytes for the window decoder's whole-block
// stores.
constexpr size_t kPcxWindowSlack = 128;

// Decodes the bulk of the stream, 64 data bytes at a time while at least
// 128 remain, into out[done, count); `out` has kPcxWindowSlack bytes of room
// after `count`. Returns true when the line is full; otherwise `done` and the
// stream stand at a packet start near the end of the data, for the bytewise
// decoder to finish. Picks the widest stores the processor has. x86-64 only.
bool PcxDecodeWindows(PcxStream& stream, uint8_t* out, size_t& done, size_t count);

// The builds it picks from, for tests: 16-byte stores; 32-byte stores
// (where PcxAvx2Available(): AVX2, BMI, BMI2); and 32-byte stores with the
// runs of one and two pixels made literals first by byte permutes (where
// PcxAvx512Available(): AVX-512 F, BW, VBMI and VBMI2 as well).
bool PcxDecodeWindowsSse2(PcxStream& stream, uint8_t* out, size_t& done, size_t count);
bool PcxDecodeWindowsAvx2(PcxStream& stream, uint8_t* out, size_t& done, size_t count);
bool PcxDecodeWindowsAvx512(PcxStream& stream, uint8_t* out, size_t& done, size_t count);
bool PcxAvx2Available();
bool PcxAvx512Available();

}  // namespace vlx
