/*
 * Loads a language library with dlopen and accepts it only when its GetModuleKey export returns
 * the program's key. The constructor then resolves the other two exports once. Language and Find
 * call through those pointers and treat a missing export as nothing found. The destructor closes
 * the handle, so spans returned by Find must not outlive the object.
 */
#include "resources/LanguageLibrary.h"

#include <dlfcn.h>

#include <cstring>

namespace vlx {

std::unique_ptr<LanguageLibrary> LanguageLibrary::Open(const std::filesystem::path& path) {
    // RTLD_LOCAL keeps the library's symbols (all libraries export the same
    // three names) from shadowing one another.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    // A missing GetModuleKey or a null result is refused like a wrong key, and the handle is
    // closed first so nothing stays loaded.
    auto getKey = reinterpret_cast<VlxGetModuleKeyFn>(dlsym(handle, "GetModuleKey"));
    const char* key = getKey != nullptr ? getKey() : nullptr;
    if (key == nullptr || std::string_view(key) != kLanguageModuleKey) {
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<LanguageLibrary>(new LanguageLibrary(handle, path));
}

LanguageLibrary::LanguageLibrary(void* handle, std::filesystem::path path)
    : handle_(handle), path_(std::move(path)) {
    // Missing exports leave these pointers null. Language and Find check them on each call rather
    // than refusing the library.
    getLanguage_ = reinterpret_cast<VlxGetLanguageFn>(dlsym(handle_, "GetLanguage"));
    getResource_ = reinterpret_cast<VlxGetModuleResourceFn>(dlsym(handle_, "GetModuleResource"));
}

LanguageLibrary::~LanguageLibrary() { dlclose(handle_); }

std::optional<std::string> LanguageLibrary::Language() const {
    if (getLanguage_ == nullptr) return std::nullopt;
    const char* name = getLanguage_();
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

std::optional<std::span<const unsigned char>> LanguageLibrary::Find(ResourceKind kind,
                                                                    std::string_view name) const {
    if (getResource_ == nullptr) return std::nullopt;
    // The name is copied because a string_view need not end in a zero, and the export expects a C
    // string.
    const std::string key(name);
    const unsigned char* data = nullptr;
    unsigned size = 0;
    if (getResource_(static_cast<unsigned>(kind), key.c_str(), &data, &size) == 0) {
        return std::nullopt;
    }
    // A null pointer is kept only with size zero, which gives an empty span.
    if (data == nullptr && size != 0) return std::nullopt;
    return std::span<const unsigned char>(data, size);
}

}  // namespace vlx
