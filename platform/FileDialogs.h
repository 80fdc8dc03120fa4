#pragma once
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// One entry of a file-type filter: its description and its patterns.
struct FileFilter {
    std::string description;            // "Bitmap Windows (*.bmp)"
    std::vector<std::string> patterns;  // {"*.bmp"}
};

// Splits a filter text of the string table ("Desc|*.a;*.b|Other|*.*|") into
// its entries. A trailing description without patterns is dropped.
std::vector<FileFilter> ParseFilterText(std::string_view text);

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;               // empty: the toolkit's own
    std::vector<FileFilter> filters;
    int filterIndex = 1;             // 1-based, as the string tables count
    std::string folder;              // where the dialog opens; empty: current
    std::string fileName;            // proposed name
    std::string defaultExtension;    // added to a typed name without one (save)
    bool fileMustExist = false;      // open: only existing files
};

struct FileDialogResult {
    std::string path;
    int filterIndex = 1;  // the filter the user ended on
};

// The open and save dialogs, reached through one interface so that tests
// answer them. Replacing an existing file is the caller's question to ask.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen file; none when the user cancelled.
    virtual std::optional<FileDialogResult> Show(const FileDialogRequest& request) = 0;
};

// Answers from a list given beforehand and keeps every request. When the list
// is used up, each further dialog is cancelled.
class ScriptedFileDialogs final : public FileDialogs {
public:
    std::optional<FileDialogResult> Show(const FileDialogRequest& request) override;

    void Answer(std::optional<FileDialogResult> answer) { answers_.push_back(std::move(answer)); }
    const std::vector<FileDialogRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<FileDialogResult>> answers_;
    std::vector<FileDialogRequest> requests_;
};

}  // namespace vlx
