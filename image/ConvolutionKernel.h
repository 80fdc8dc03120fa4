#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vlx {

// A convolution kernel: result = clamp(sum / divisor + offset), where sum
// runs over size x size taps centred on the pixel.
struct ConvolutionKernel {
    static constexpr int kMaxSize = 15;

    int32_t divisor = 1;
    int32_t offset = 0;
    int32_t size = 1;
    // Row after row, size x size of them.
    std::array<int32_t, kMaxSize * kMaxSize> coefficients{};

    int32_t At(int row, int column) const { return coefficients[row * size + column]; }
};

// Reads "divisor, offset, size, coefficients...": optionally signed decimal
// integers separated by any run of other characters (commas, blanks, tabs).
// Nothing when the text is malformed: a "-" without digits, a number that
// does not fit 32 bits, a divisor of 0, a size that is not odd and within
// 1...15, or fewer than size x size coefficients. Numbers after the last
// coefficient are ignored.
std::optional<ConvolutionKernel> ParseConvolutionKernel(std::string_view text);

}  // namespace vlx
