#pragma once
#include <string>

namespace vlx {

// Owner of one shared library loaded at run time; the destructor unloads it.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;

    // Loads `path` with every symbol resolved now and kept local to it.
    // False (and the reason in Error()) when it cannot be loaded.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return handle_ != nullptr; }
    // Address of an exported symbol, or null.
    void* Symbol(const char* name) const;
    const std::string& Error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

// Folder of the running program (no trailing slash); empty if unknown.
std::string ProgramDirectory();
// Folder holding the shared library that contains `address`; empty if unknown.
std::string ModuleDirectoryOf(const void* address);

}  // namespace vlx
