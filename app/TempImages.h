#pragma once
#include <filesystem>

namespace vlx {

// Deletes the "~TempImg" files that external programs were handed (one per
// format extension) from `folder`; failures are ignored.
void RemoveExternalTempImages(const std::filesystem::path& folder);

}  // namespace vlx
