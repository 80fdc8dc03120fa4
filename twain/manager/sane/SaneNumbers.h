#pragma once
#include <vector>

namespace vlx {

// What a numeric option allows, in its own unit.
struct SaneNumbers {
    enum class Kind { Any, Range, List } kind = Kind::Any;
    double min = 0, max = 0, quant = 0;  // Range; quant 0: any value between
    std::vector<double> values;          // List
    bool Allows(double value) const;
    double Lowest() const;
    double Highest() const;
    // A list as a range: from its lowest to its highest value, in the
    // largest whole step that reaches every value (1 when none does).
    double ListStep() const;
};

}  // namespace vlx
