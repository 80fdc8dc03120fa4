/*
 * Wraps sane_control_option and the option descriptors of one device handle. Reload lists every
 * named, non-group option with its index, Find looks one up by name, and each getter and setter
 * checks the option's type before calling the device. A set that reports SANE_INFO_RELOAD_OPTIONS
 * makes Control rebuild the list at once, so an Option found before a set may be gone afterwards.
 */
#include "twain/manager/sane/SaneOptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlx {

namespace {

constexpr SANE_Int kMaxOptions = 4096;  // more would be a broken device

// Exactly one word: int and fixed-point options holding arrays are not treated as numbers.
bool Scalar(const SANE_Option_Descriptor& d) {
    return (d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED) && d.size == sizeof(SANE_Word);
}

double FromWord(const SANE_Option_Descriptor& d, SANE_Word w) {
    return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

SANE_Word ToWord(const SANE_Option_Descriptor& d, double v) {
    if (d.type == SANE_TYPE_FIXED) {
        // SANE fixed point keeps 16 fraction bits, so 2.5 becomes 2.5 * 65536 = 163840; values
        // beyond the 32-bit range are clamped rather than wrapped.
        const double scaled = std::round(v * (1 << SANE_FIXED_SCALE_SHIFT));
        return static_cast<SANE_Word>(std::clamp(scaled, -2147483648.0, 2147483647.0));
    }
    return static_cast<SANE_Word>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

}  // namespace

SaneOptions::SaneOptions(SANE_Handle handle) : handle_(handle) { Reload(); }

bool SaneOptions::Reload() {
    options_.clear();
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so descriptors run from 1 to count -
    // 1.
    if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return false;
    // A device claiming more than kMaxOptions options has only its first 4095 listed.
    count = std::min(count, kMaxOptions);
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
        // Group entries only title the options after them and carry no value, so they are left out
        // along with unnamed ones.
        if (!d || !d->name || !*d->name || d->type == SANE_TYPE_GROUP) continue;
        options_.push_back(Option{i, d});
    }
    return true;
}

const SaneOptions::Option* SaneOptions::Find(const char* name) const {
    // The first option with the name decides: when it is inactive the answer is none, so every
    // query treats an inactive option as absent.
    for (const Option& o : options_)
        if (std::strcmp(o.descriptor->name, name) == 0)
            return SANE_OPTION_IS_ACTIVE(o.descriptor->cap) ? &o : nullptr;
    return nullptr;
}

bool SaneOptions::HasNumber(const char* name) const {
    const Option* o = Find(name);
    return o && Scalar(*o->descriptor) && SANE_OPTION_IS_SETTABLE(o->descriptor->cap);
}

bool SaneOptions::HasSettable(const char* name) const {
    const Option* o = Find(name);
    return o && SANE_OPTION_IS_SETTABLE(o->descriptor->cap);
}

SANE_Unit SaneOptions::Unit(const char* name) const {
    const Option* o = Find(name);
    return o ? o->descriptor->unit : SANE_UNIT_NONE;
}

SaneNumbers SaneOptions::Numbers(const char* name) const {
    SaneNumbers n;
    const Option* o = Find(name);
    if (!o || !Scalar(*o->descriptor)) return n;
    const SANE_Option_Descriptor& d = *o->descriptor;
    if (d.constraint_type == SANE_CONSTRAINT_RANGE && d.constraint.range) {
        n.kind = SaneNumbers::Kind::Range;
        n.min = FromWord(d, d.constraint.range->min);
        n.max = FromWord(d, d.constraint.range->max);
        n.quant = FromWord(d, d.constraint.range->quant);
    } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list) {
        n.kind = SaneNumbers::Kind::List;
        // The first word of a SANE word list counts the values after it; it is clamped, so a
        // negative count reads nothing and a huge one at most kMaxOptions values.
        const SANE_Int count = std::clamp<SANE_Int>(d.constraint.word_list[0], 0, kMaxOptions);
        for (SANE_Int i = 1; i <= count; ++i) n.values.push_back(FromWord(d, d.constraint.word_list[i]));
    }
    return n;
}

std::vector<std::string> SaneOptions::Strings(const char* name) const {
    std::vector<std::string> list;
    const Option* o = Find(name);
    if (!o || o->descriptor->type != SANE_TYPE_STRING ||
        o->descriptor->constraint_type != SANE_CONSTRAINT_STRING_LIST || !o->descriptor->constraint.string_list)
        return list;
    // The list ends at a null pointer and is cut at kMaxOptions strings.
    for (const SANE_String_Const* s = o->descriptor->constraint.string_list; *s && list.size() < kMaxOptions; ++s)
        list.emplace_back(*s);
    return list;
}

bool SaneOptions::CanBeAutomatic(const char* name) const {
    const Option* o = Find(name);
    return o && (o->descriptor->cap & SANE_CAP_AUTOMATIC) && SANE_OPTION_IS_SETTABLE(o->descriptor->cap);
}

SANE_Status SaneOptions::Control(const Option& option, SANE_Action action, void* value) {
    SANE_Int info = 0;
    const SANE_Status status = sane_control_option(handle_, option.index, action, value, &info);
    // A reload rebuilds options_, so the Option passed in may no longer be part of it; callers
    // hand in a copy.
    if (status == SANE_STATUS_GOOD && (info & SANE_INFO_RELOAD_OPTIONS)) Reload();
    return status;
}

std::optional<double> SaneOptions::GetNumber(const char* name) const {
    const Option* o = Find(name);
    if (!o || !Scalar(*o->descriptor)) return std::nullopt;
    SANE_Word w = 0;
    // A get reports no option changes, so the plain call without info is used.
    if (sane_control_option(handle_, o->index, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return FromWord(*o->descriptor, w);
}

std::optional<std::string> SaneOptions::GetString(const char* name) const {
    const Option* o = Find(name);
    if (!o || o->descriptor->type != SANE_TYPE_STRING || o->descriptor->size <= 0 ||
        o->descriptor->size > 65536)
        return std::nullopt;
    // One byte more than the option's size, all zero, so the text is terminated even when the
    // device fills every byte.
    std::vector<char> buffer(static_cast<size_t>(o->descriptor->size) + 1, '\0');
    if (sane_control_option(handle_, o->index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    return std::string(buffer.data());
}

SANE_Status SaneOptions::SetNumber(const char* name, double value) {
    const Option* found = Find(name);
    if (!found || !Scalar(*found->descriptor)) return SANE_STATUS_UNSUPPORTED;
    const Option option = *found;  // a reload may move the table
    SANE_Word w = ToWord(*option.descriptor, value);
    return Control(option, SANE_ACTION_SET_VALUE, &w);
}

SANE_Status SaneOptions::SetString(const char* name, const std::string& value) {
    const Option* found = Find(name);
    if (!found || found->descriptor->type != SANE_TYPE_STRING || found->descriptor->size <= 0)
        return SANE_STATUS_UNSUPPORTED;
    const Option option = *found;
    // The value and its terminating zero must fit the option's size: a size of 8 takes at most 7
    // characters.
    if (value.size() + 1 > static_cast<size_t>(option.descriptor->size)) return SANE_STATUS_INVAL;
    std::vector<char> buffer(static_cast<size_t>(option.descriptor->size), '\0');
    std::memcpy(buffer.data(), value.data(), value.size());
    return Control(option, SANE_ACTION_SET_VALUE, buffer.data());
}

SANE_Status SaneOptions::SetBool(const char* name, bool value) {
    const Option* found = Find(name);
    if (!found || found->descriptor->type != SANE_TYPE_BOOL) return SANE_STATUS_UNSUPPORTED;
    const Option option = *found;
    SANE_Bool b = value ? SANE_TRUE : SANE_FALSE;
    return Control(option, SANE_ACTION_SET_VALUE, &b);
}

SANE_Status SaneOptions::SetAutomatic(const char* name) {
    const Option* found = Find(name);
    if (!found) return SANE_STATUS_UNSUPPORTED;
    const Option option = *found;
    // SANE_ACTION_SET_AUTO takes no value; the device chooses one itself.
    return Control(option, SANE_ACTION_SET_AUTO, nullptr);
}

}  // namespace vlx
