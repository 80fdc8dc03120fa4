#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vlx {

// The system clipboard as the image core sees it: one packed bitmap and one
// text item.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard contents with `dib` and, when given, `text`.
    // False when the clipboard cannot be opened; nothing is placed then.
    virtual bool SetContents(std::vector<uint8_t> dib, std::optional<std::string> text) = 0;

    // The packed bitmap on offer, if any.
    virtual std::optional<std::vector<uint8_t>> GetDib() const = 0;
    // The text item on offer, if any.
    virtual std::optional<std::string> GetText() const = 0;
};

// A clipboard held in memory, for tests and for running without a desktop.
class MemoryClipboard final : public Clipboard {
public:
    bool SetContents(std::vector<uint8_t> dib, std::optional<std::string> text) override;
    std::optional<std::vector<uint8_t>> GetDib() const override { return dib_; }
    std::optional<std::string> GetText() const override { return text_; }

    // What another program may have left there.
    void SetDib(std::optional<std::vector<uint8_t>> dib) { dib_ = std::move(dib); }
    void SetText(std::optional<std::string> text) { text_ = std::move(text); }
    // A busy clipboard refuses to be opened.
    void SetBusy(bool busy) { busy_ = busy; }

private:
    std::optional<std::vector<uint8_t>> dib_;
    std::optional<std::string> text_;
    bool busy_ = false;
};

}  // namespace vlx
