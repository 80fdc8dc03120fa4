/*
 * Resolves each resource through a fixed chain: the language library, then the built-in text
 * table, then the built-in art table. The typed accessors build the resource name and copy the
 * bytes into a std::string. For example, String(1047) looks up kind String under the name "1047".
 */
#include "resources/ResourceModule.h"

#include <cstring>

namespace vlx {

std::span<const unsigned char> ResourceModule::Data(ResourceKind kind,
                                                    std::string_view name) const {
    if (library_) {
        // A library answer wins even when it is empty, so a library can blank out a built-in text.
        if (auto found = library_->Find(kind, name)) return *found;
    }
    if (const TextEntry* text = FindText(BuiltinTexts(), kind, name)) {
        // Built-in texts are zero-terminated, so strlen gives their size without the terminator.
        return {reinterpret_cast<const unsigned char*>(text->text), std::strlen(text->text)};
    }
    if (const ResourceEntry* entry = FindResource(BuiltinArt(), kind, name)) {
        return {entry->data, entry->size};
    }
    return {};
}

std::string ResourceModule::Text(ResourceKind kind, std::string_view name) const {
    std::span<const unsigned char> data = Data(kind, name);
    return std::string(reinterpret_cast<const char*>(data.data()), data.size());
}

std::string ResourceModule::String(int id) const {
    return Text(ResourceKind::String, std::to_string(id));
}

std::string ResourceModule::Dialog(int dialog) const {
    return Text(ResourceKind::DialogText, std::to_string(dialog));
}

// A control's name joins dialog and control with a dot: Dialog(300, "12") looks up "300.12".
std::string ResourceModule::Dialog(int dialog, std::string_view control) const {
    std::string name = std::to_string(dialog);
    name += '.';
    name += control;
    return Text(ResourceKind::DialogText, name);
}

std::string ResourceModule::Menu(std::string_view name) const {
    return Text(ResourceKind::MenuText, name);
}

std::string ResourceModule::Menu(int command) const {
    return Text(ResourceKind::MenuText, std::to_string(command));
}

}  // namespace vlx
