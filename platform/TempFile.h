#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vlx {

// The system temporary folder: $TMPDIR when set and usable, else /tmp.
std::string TempDirectory();

// Creates a new, empty file with a unique name "<prefix>XXXXXX<suffix>" in the
// temporary folder, atomically (no other process can get the same name), with
// permissions 0600. Returns its path, or nothing when it cannot be created.
std::optional<std::string> CreateUniqueTempFile(std::string_view prefix,
                                                std::string_view suffix = {});

}  // namespace vlx
