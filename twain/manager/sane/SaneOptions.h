#pragma once
// The options of one open SANE device, found by their well-known names.
// Descriptors are fetched once and again whenever a set reports that the
// options changed (SANE_INFO_RELOAD_OPTIONS): indexes, constraints and
// which options are active may all move then.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <optional>
#include <string>
#include <vector>

#include "twain/manager/sane/SaneNumbers.h"

namespace vlx {

class SaneOptions {
public:
    explicit SaneOptions(SANE_Handle handle);

    // Fetches every descriptor again; false when the device no longer
    // answers.
    bool Reload();

    // An active option of that name, whatever its type.
    bool Has(const char* name) const { return Find(name) != nullptr; }
    // An active, settable scalar integer or fixed-point option.
    bool HasNumber(const char* name) const;
    bool HasSettable(const char* name) const;
    SANE_Unit Unit(const char* name) const;
    SaneNumbers Numbers(const char* name) const;
    // The strings a string option may take.
    std::vector<std::string> Strings(const char* name) const;
    // Whether the option can be set to automatic.
    bool CanBeAutomatic(const char* name) const;

    std::optional<double> GetNumber(const char* name) const;
    std::optional<std::string> GetString(const char* name) const;
    // Sets a value; the device may adjust it to what it can do.
    SANE_Status SetNumber(const char* name, double value);
    SANE_Status SetString(const char* name, const std::string& value);
    SANE_Status SetBool(const char* name, bool value);
    SANE_Status SetAutomatic(const char* name);

    SANE_Handle Handle() const { return handle_; }

private:
    struct Option {
        SANE_Int index;
        const SANE_Option_Descriptor* descriptor;
    };
    const Option* Find(const char* name) const;
    SANE_Status Control(const Option& option, SANE_Action action, void* value);

    SANE_Handle handle_;
    std::vector<Option> options_;
};

}  // namespace vlx
