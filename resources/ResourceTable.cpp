/*
 * Linear searches that return the first entry matching both kind and name. An earlier duplicate
 * therefore hides later ones, and an empty table yields null.
 */
#include "resources/ResourceTable.h"

namespace vlx {

const ResourceEntry* FindResource(std::span<const ResourceEntry> table, ResourceKind kind,
                                  std::string_view name) {
    for (const ResourceEntry& entry : table) {
        if (entry.kind == kind && name == entry.name) return &entry;
    }
    return nullptr;
}

const TextEntry* FindText(std::span<const TextEntry> table, ResourceKind kind,
                          std::string_view name) {
    for (const TextEntry& entry : table) {
        if (entry.kind == kind && name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace vlx
