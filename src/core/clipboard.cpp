#include "core/clipboard.hpp"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace Vornelt::Clipboard {

namespace {

// Holds the clipboard open for its lifetime. The clipboard is opened without an owner window: a window
// of ours would receive the clipboard's messages from other programs, and the threads that use the
// clipboard here pump no messages.
class OpenClipboardScope {
public:
    OpenClipboardScope() {
        if(!OpenClipboard(nullptr)) {
            throw std::runtime_error("Cannot open clipboard");
        }
    }
    ~OpenClipboardScope() { CloseClipboard(); }
    OpenClipboardScope(const OpenClipboardScope &) = delete;
    OpenClipboardScope &operator=(const OpenClipboardScope &) = delete;
};

} // namespace

HGLOBAL text_block(std::string_view text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    auto *bytes = block != nullptr ? static_cast<char *>(GlobalLock(block)) : nullptr;
    if(bytes == nullptr) {
        if(block != nullptr) {
            GlobalFree(block);
        }
        throw std::runtime_error("Cannot allocate memory for copying text");
    }
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

void copy_text(std::string_view text) {
    OpenClipboardScope clipboard;
    if(!EmptyClipboard()) {
        throw std::runtime_error("Cannot empty clipboard");
    }
    HGLOBAL block = text_block(text);
    if(SetClipboardData(CF_TEXT, block) == nullptr) {
        GlobalFree(block);
        throw std::runtime_error("Cannot set clipboard data");
    }
    // The clipboard owns the block now.
}

std::string paste_text() {
    OpenClipboardScope clipboard;
    HANDLE block = GetClipboardData(CF_TEXT);
    const auto *bytes = block != nullptr ? static_cast<const char *>(GlobalLock(block)) : nullptr;
    if(bytes == nullptr) {
        return {};
    }
    // Another program wrote the block: its text ends at its first zero or at the block's end.
    std::string text(bytes, strnlen(bytes, GlobalSize(block)));
    GlobalUnlock(block);
    return text;
}

} // namespace Vornelt::Clipboard
