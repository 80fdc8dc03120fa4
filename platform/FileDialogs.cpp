/*
 * Turns a '|'-separated filter text into filter entries. It also supplies a scripted dialog that
 * replays queued answers in order and records every request.
 */
#include "platform/FileDialogs.h"

namespace vlx {
namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty pieces are kept, so "a||b" gives three parts and an empty text gives one empty part,
    // which keeps pairs in their places.
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        parts.emplace_back(text.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

std::vector<FileFilter> ParseFilterText(std::string_view text) {
    const std::vector<std::string> parts = Split(text, '|');
    std::vector<FileFilter> filters;
    // Reads description/pattern pairs. "Desc|*.a|" splits into three parts, and the trailing empty
    // one has no partner, so it is dropped.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // A pair of empty parts ends the list.
        if (parts[i].empty() && parts[i + 1].empty()) break;
        FileFilter filter;
        filter.description = parts[i];
        for (std::string& pattern : Split(parts[i + 1], ';')) {
            if (!pattern.empty()) filter.patterns.push_back(std::move(pattern));
        }
        // Entries whose patterns are all empty are skipped.
        if (!filter.patterns.empty()) filters.push_back(std::move(filter));
    }
    return filters;
}

std::optional<FileDialogResult> ScriptedFileDialogs::Show(const FileDialogRequest& request) {
    // The request is recorded even when no answers remain.
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    std::optional<FileDialogResult> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace vlx
