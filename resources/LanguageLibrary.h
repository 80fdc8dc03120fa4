#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "resources/ResourceTable.h"

namespace vlx {

// A language library loaded from disk: a shared library exporting
// GetModuleKey, GetLanguage and GetModuleResource. Owns the loaded handle and
// unloads it when destroyed; resource data stays valid until then.
class LanguageLibrary {
public:
    // Loads `path` and keeps it only when GetModuleKey exists and returns the
    // program's key exactly; null otherwise (nothing is reported).
    static std::unique_ptr<LanguageLibrary> Open(const std::filesystem::path& path);

    ~LanguageLibrary();
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

    // The language's display name from GetLanguage; none when the export is
    // missing or yields nothing.
    std::optional<std::string> Language() const;

    // The resource the library carries under that kind and name, if any.
    std::optional<std::span<const unsigned char>> Find(ResourceKind kind,
                                                       std::string_view name) const;

    const std::filesystem::path& Path() const { return path_; }

private:
    LanguageLibrary(void* handle, std::filesystem::path path);

    void* handle_;
    std::filesystem::path path_;
    VlxGetLanguageFn getLanguage_ = nullptr;
    VlxGetModuleResourceFn getResource_ = nullptr;
};

}  // namespace vlx
