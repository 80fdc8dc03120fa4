#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "resources/LanguageLibrary.h"
#include "resources/ResourceTable.h"

namespace vlx {

// Where every string, dialog and menu text, icon, cursor, bitmap, sound and
// picture of the program comes from: the accepted language library first,
// the built-in French resources for anything it lacks.
class ResourceModule {
public:
    ResourceModule() = default;
    explicit ResourceModule(std::unique_ptr<LanguageLibrary> library)
        : library_(std::move(library)) {}

    // The bytes of a resource; empty when neither the library nor the program
    // carries it.
    std::span<const unsigned char> Data(ResourceKind kind, std::string_view name) const;

    // A text resource; empty when absent.
    std::string Text(ResourceKind kind, std::string_view name) const;
    std::string String(int id) const;
    std::string Dialog(int dialog) const;
    std::string Dialog(int dialog, std::string_view control) const;
    std::string Menu(std::string_view name) const;
    std::string Menu(int command) const;

    // The accepted language library, or null for the built-in resources.
    const LanguageLibrary* Library() const { return library_.get(); }

private:
    std::unique_ptr<LanguageLibrary> library_;
};

}  // namespace vlx
