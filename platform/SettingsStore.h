#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vlx {

// The user's settings: named sections holding named values, each an integer
// or a text. This is where the registry key of the program stood; the program
// uses QtSettingsStore, tests and tools without a desktop use
// MemorySettingsStore.
//
// Integers are 32-bit words: a value written signed can be read unsigned and
// the other way round, with the same bits. A value that is missing, or whose
// text is not a whole number that fits in 32 bits, reads as the default.
// Section names are free text (a scanner's product name may hold slashes,
// brackets or anything else); implementations keep them apart exactly.
// Texts are UTF-8.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    int32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;
    uint32_t GetUInt(std::string_view section, std::string_view key, uint32_t defaultValue) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const;

    // Each write returns false when the value could not be stored.
    bool SetInt(std::string_view section, std::string_view key, int32_t value);
    bool SetUInt(std::string_view section, std::string_view key, uint32_t value);
    bool SetString(std::string_view section, std::string_view key, std::string_view value);

    bool Contains(std::string_view section, std::string_view key) const;
    bool Remove(std::string_view section, std::string_view key);

    // Makes every write so far durable. False when the store cannot be
    // written (read-only file, full disk, unreadable format).
    virtual bool Sync() { return true; }

protected:
    // Values are held as text, as an INI file holds them.
    virtual std::optional<std::string> ReadValue(std::string_view section,
                                                 std::string_view key) const = 0;
    virtual bool WriteValue(std::string_view section, std::string_view key,
                            std::string_view value) = 0;
    virtual bool RemoveValue(std::string_view section, std::string_view key) = 0;
};

// Parses a stored integer: optional sign, decimal digits, nothing else, in
// the range -2^31 .. 2^32-1. The result is the 32-bit word.
std::optional<uint32_t> ParseSettingsWord(std::string_view text);

// A section name made safe for stores whose names have a syntax of their own
// (group separators, brackets, text encodings): ASCII letters, digits, blank,
// '-', '_', '.', '(', ')' stay; every other byte becomes %XX. The empty name
// becomes "%", which no other name produces. The mapping is one-to-one, so
// distinct names never share a section, and the result is plain ASCII.
std::string EscapeSectionName(std::string_view name);
std::optional<std::string> UnescapeSectionName(std::string_view escaped);

// Settings held in memory, lost at exit.
class MemorySettingsStore final : public SettingsStore {
public:
    // A store that refuses every write, as a read-only settings file does.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    size_t SectionCount() const { return sections_.size(); }

protected:
    std::optional<std::string> ReadValue(std::string_view section,
                                         std::string_view key) const override;
    bool WriteValue(std::string_view section, std::string_view key,
                    std::string_view value) override;
    bool RemoveValue(std::string_view section, std::string_view key) override;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
    bool readOnly_ = false;
};

}  // namespace vlx
