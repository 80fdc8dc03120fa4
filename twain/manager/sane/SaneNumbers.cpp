/*
 * Answers what a numeric option's constraint allows, with a slack of 0.001 so that values rounded
 * through fixed point still match.
 */
#include "twain/manager/sane/SaneNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace vlx {

bool SaneNumbers::Allows(double value) const {
    constexpr double kSlack = 0.001;
    switch (kind) {
        case Kind::Any: return true;
        case Kind::List:
            return std::any_of(values.begin(), values.end(),
                               [&](double v) { return std::fabs(v - value) < kSlack; });
        case Kind::Range: {
            if (value < min - kSlack || value > max + kSlack) return false;
            if (quant <= 0) return true;
            const double steps = (value - min) / quant;
            // A value must lie near a whole number of steps from min: min 50 with quant 25 accepts
            // 100 (2 steps) but not 112.5 (2.5 steps, 12.5 off).
            return std::fabs(steps - std::round(steps)) * quant < kSlack;
        }
    }
    return false;
}

double SaneNumbers::Lowest() const {
    if (kind == Kind::List) return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    return min;
}

double SaneNumbers::Highest() const {
    if (kind == Kind::List) return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    return max;
}

double SaneNumbers::ListStep() const {
    if (kind != Kind::List || values.empty()) return 1;
    const double lowest = Lowest();
    int64_t step = 0;
    for (double v : values) {
        const double offset = v - lowest;
        if (std::fabs(offset - std::round(offset)) > 0.001 || offset > 1e9) return 1;
        // The step is the gcd of every offset from the lowest value: 75, 150, 300, 600 give
        // offsets 0, 75, 225, 525 and a step of 75; any fractional offset gives 1.
        step = std::gcd(step, static_cast<int64_t>(std::llround(offset)));
    }
    return step > 0 ? static_cast<double>(step) : 1;
}

}  // namespace vlx
