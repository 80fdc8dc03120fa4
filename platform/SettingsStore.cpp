/*
 * Reads and writes settings as text through the three storage hooks, and converts 32-bit integers
 * to and from decimal text on the way. It also provides a reversible escaping of section names for
 * stores whose names have a syntax of their own. The typed getters and setters of SettingsStore
 * all go through ReadValue, WriteValue and RemoveValue, so an implementation only has to store
 * strings. A value that fails ParseSettingsWord reads as the caller's default. MemorySettingsStore
 * keeps the strings in nested ordered maps and can be made to refuse writes.
 */
#include "platform/SettingsStore.h"

#include <charconv>

namespace vlx {

// Accepts at most one sign and then digits only. The digit check before from_chars rejects a
// second sign, a blank and an empty remainder such as "-".
std::optional<uint32_t> ParseSettingsWord(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t magnitude = 0;
    // The text is parsed into 64 bits so that every 32-bit magnitude fits. Longer digit strings
    // fail with an out-of-range error, and end must reach the last character, so "12x" fails.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        // Negative values keep their two's-complement bits: "-1" gives 0xFFFFFFFF, "-2147483648"
        // gives 0x80000000 (the most negative value that fits) and "-0" gives 0.
        if (magnitude > 0x80000000ull) return std::nullopt;
        return static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    }
    if (magnitude > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<uint32_t>(magnitude);
}

int32_t SettingsStore::GetInt(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    auto text = ReadValue(section, key);
    if (!text) return defaultValue;
    // The word is reinterpreted, not range-checked, so a stored "4294967295" reads as -1 here, and
    // "-1" reads as 4294967295 through GetUInt.
    auto word = ParseSettingsWord(*text);
    return word ? static_cast<int32_t>(*word) : defaultValue;
}

uint32_t SettingsStore::GetUInt(std::string_view section, std::string_view key,
                                uint32_t defaultValue) const {
    auto text = ReadValue(section, key);
    if (!text) return defaultValue;
    return ParseSettingsWord(*text).value_or(defaultValue);
}

std::string SettingsStore::GetString(std::string_view section, std::string_view key,
                                     std::string_view defaultValue) const {
    auto text = ReadValue(section, key);
    return text ? std::move(*text) : std::string(defaultValue);
}

bool SettingsStore::SetInt(std::string_view section, std::string_view key, int32_t value) {
    return WriteValue(section, key, std::to_string(value));
}

bool SettingsStore::SetUInt(std::string_view section, std::string_view key, uint32_t value) {
    return WriteValue(section, key, std::to_string(value));
}

bool SettingsStore::SetString(std::string_view section, std::string_view key,
                              std::string_view value) {
    return WriteValue(section, key, value);
}

bool SettingsStore::Contains(std::string_view section, std::string_view key) const {
    return ReadValue(section, key).has_value();
}

bool SettingsStore::Remove(std::string_view section, std::string_view key) {
    return RemoveValue(section, key);
}

namespace {

bool KeptInSectionName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '-' || c == '_' || c == '.' || c == '(' || c == ')';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // only upper case is ever written
}

}  // namespace

std::string EscapeSectionName(std::string_view name) {
    // The empty name maps to "%". No non-empty name can produce that, because every '%' this
    // function writes is followed by two hex digits.
    if (name.empty()) return "%";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        if (KeptInSectionName(c)) {
            out += ch;
        } else {
            out += '%';
            // Writes the byte in upper-case hex, high nibble first: '/' becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::optional<std::string> UnescapeSectionName(std::string_view escaped) {
    if (escaped == "%") return std::string();
    if (escaped.empty()) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        auto c = static_cast<unsigned char>(escaped[i]);
        if (KeptInSectionName(c)) {
            out += escaped[i];
            continue;
        }
        // A character that is not kept must be '%' followed by two more characters, so a trailing
        // "%4" or a raw '/' is rejected.
        if (c != '%' || escaped.size() - i < 3) return std::nullopt;
        int high = HexDigit(escaped[i + 1]);
        int low = HexDigit(escaped[i + 2]);
        // HexDigit accepts upper case only, so "%2f" fails; only the spelling that
        // EscapeSectionName writes decodes.
        if (high < 0 || low < 0) return std::nullopt;
        auto decoded = static_cast<unsigned char>(high * 16 + low);
        // A kept byte written as %XX would give a second spelling of one name.
        if (KeptInSectionName(decoded)) return std::nullopt;
        out += static_cast<char>(decoded);
        i += 2;
    }
    return out;
}

std::optional<std::string> MemorySettingsStore::ReadValue(std::string_view section,
                                                          std::string_view key) const {
    // Both maps use the transparent std::less<>, so lookups by string_view need no temporary
    // string.
    auto s = sections_.find(section);
    if (s == sections_.end()) return std::nullopt;
    auto v = s->second.find(key);
    if (v == s->second.end()) return std::nullopt;
    return v->second;
}

bool MemorySettingsStore::WriteValue(std::string_view section, std::string_view key,
                                     std::string_view value) {
    if (readOnly_) return false;
    auto s = sections_.find(section);
    // The first write to a section creates it.
    if (s == sections_.end()) s = sections_.emplace(std::string(section), decltype(s->second){}).first;
    s->second.insert_or_assign(std::string(key), std::string(value));
    return true;
}

bool MemorySettingsStore::RemoveValue(std::string_view section, std::string_view key) {
    if (readOnly_) return false;
    auto s = sections_.find(section);
    // Removing from an absent section, or removing an absent key, still reports success.
    if (s == sections_.end()) return true;
    if (auto v = s->second.find(key); v != s->second.end()) s->second.erase(v);
    // A section left with no keys is dropped, so SectionCount counts only sections that hold
    // values.
    if (s->second.empty()) sections_.erase(s);
    return true;
}

}  // namespace vlx
