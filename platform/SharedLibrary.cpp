/*
 * Wraps dlopen, dlsym and dlclose in a move-only owner that closes its handle on Unload, on
 * reassignment and on destruction. It also finds the folder of the running program and the folder
 * of the module that contains a given address.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#include <utility>

namespace vlx {

namespace {
std::string DirectoryOf(const std::string& path) {
    // "/usr/lib/a.so" gives "/usr/lib", "/a.so" gives "/", and a bare name gives an empty string.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

SharedLibrary::~SharedLibrary() { Unload(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Unload();
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool SharedLibrary::Load(const std::string& path) {
    // Any handle already held is closed first, so a second Load does not leak the first library.
    Unload();
    error_.clear();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? why : "cannot load " + path;
        return false;
    }
    return true;
}

void SharedLibrary::Unload() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const {
    if (!handle_) return nullptr;
    return ::dlsym(handle_, name);
}

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    // /proc/self/exe is the Linux link to the executable. readlink writes no terminator, so only
    // the n bytes it returns are used.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return DirectoryOf(std::string(buffer, static_cast<size_t>(n)));
}

std::string ModuleDirectoryOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return DirectoryOf(info.dli_fname);
}

}  // namespace vlx
