/*
 * Turns kernel text into a ConvolutionKernel. A NumberReader walks the text once, skipping every
 * character that is neither a digit nor '-' and producing one 32-bit integer per call. The parser
 * reads the divisor, offset and size, checks them, then fills size x size coefficients row after
 * row.
 */
#include "image/ConvolutionKernel.h"

#include <limits>

namespace vlx {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the numbers of `text` one by one.
class NumberReader {
public:
    explicit NumberReader(std::string_view text) : text_(text) {}

    // False at the end of the text or on a malformed number (`bad_` set).
    bool Next(int32_t& value) {
        while (pos_ < text_.size() && !IsDigit(text_[pos_]) && text_[pos_] != '-') ++pos_;
        if (pos_ == text_.size()) return false;
        const bool negative = text_[pos_] == '-';
        if (negative) ++pos_;
        // A '-' not followed by a digit, as in "5,-,3", marks the text malformed rather than being
        // skipped.
        if (pos_ == text_.size() || !IsDigit(text_[pos_])) return Fail();
        int64_t magnitude = 0;
        for (; pos_ < text_.size() && IsDigit(text_[pos_]); ++pos_) {
            magnitude = magnitude * 10 + (text_[pos_] - '0');
            // The magnitude may reach 2147483648 so that "-2147483648" fits. Stopping at the first
            // digit past that also keeps long digit runs from overflowing int64.
            if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return Fail();
        }
        const int64_t signed_ = negative ? -magnitude : magnitude;
        // Only the positive side can exceed here: "2147483648" passes the magnitude check but
        // fails now.
        if (signed_ > std::numeric_limits<int32_t>::max()) return Fail();
        value = static_cast<int32_t>(signed_);
        return true;
    }

    bool Bad() const { return bad_; }

private:
    bool Fail() {
        bad_ = true;
        return false;
    }

    std::string_view text_;
    size_t pos_ = 0;
    bool bad_ = false;
};

}  // namespace

std::optional<ConvolutionKernel> ParseConvolutionKernel(std::string_view text) {
    NumberReader reader(text);
    ConvolutionKernel kernel;
    if (!reader.Next(kernel.divisor) || !reader.Next(kernel.offset) || !reader.Next(kernel.size))
        return std::nullopt;
    if (kernel.divisor == 0 || kernel.size < 1 || kernel.size > ConvolutionKernel::kMaxSize ||
        kernel.size % 2 == 0)
        return std::nullopt;
    // size is odd and at most 15, so count is at most 225, exactly the capacity of coefficients.
    const int count = kernel.size * kernel.size;
    for (int i = 0; i < count; ++i)
        if (!reader.Next(kernel.coefficients[i])) return std::nullopt;
    return kernel;
}

}  // namespace vlx
