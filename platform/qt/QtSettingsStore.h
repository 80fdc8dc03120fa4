#pragma once
#include <memory>
#include <string>

#include "platform/SettingsStore.h"

class QSettings;

namespace vlx {

// The user's settings through QSettings: organisation "Holvarine Labs",
// application "Vellumix" (an INI file under the user's configuration folder
// here). Every section name is escaped, so a product name holding '/' or
// '\' stays one section. Each write is synced at once, so that its result
// says whether it reached the file.
class QtSettingsStore final : public SettingsStore {
public:
    static constexpr const char* kOrganisation = "Holvarine Labs";
    static constexpr const char* kApplication = "Vellumix";

    // The program's own settings.
    QtSettingsStore();
    // Settings in the INI file at `iniPath` (tests, tools).
    explicit QtSettingsStore(const std::string& iniPath);
    ~QtSettingsStore() override;
    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    bool Sync() override;
    // Where the settings live.
    std::string FileName() const;

protected:
    std::optional<std::string> ReadValue(std::string_view section,
                                         std::string_view key) const override;
    bool WriteValue(std::string_view section, std::string_view key,
                    std::string_view value) override;
    bool RemoveValue(std::string_view section, std::string_view key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vlx
