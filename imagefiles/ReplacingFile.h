#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "imagefiles/OutputBuffer.h"

namespace vlx {

// A file written beside its target under a unique temporary name, that takes
// the target's place only when committed. Until then the target is
// untouched; a file never committed is removed with the object.
class ReplacingFile {
public:
    explicit ReplacingFile(const std::string& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Null when the temporary file could not be created.
    std::FILE* File() const { return file_; }
    const std::string& TempPath() const { return tempPath_; }

    // Writes everything out to the disk and renames the file over the
    // target; false (and nothing replaced) when any step fails.
    bool Commit();

private:
    void Discard();
    std::string target_;
    std::string tempPath_;
    std::unique_ptr<StreamBuffer> streamBuffer_;  // outlives file_
    std::FILE* file_ = nullptr;
};

}  // namespace vlx
