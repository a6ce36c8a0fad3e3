#include "core/clipboard.hpp"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "core/text_encoding.hpp"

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

// A movable global memory block holding `text` and its terminating zero, as SetClipboardData takes it.
HGLOBAL global_copy_of(const std::wstring &text) {
    const std::size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void *bytes = block != nullptr ? GlobalLock(block) : nullptr;
    if(bytes == nullptr) {
        if(block != nullptr) {
            GlobalFree(block);
        }
        throw std::runtime_error("Cannot allocate memory for copying text");
    }
    std::memcpy(bytes, text.c_str(), size);
    GlobalUnlock(block);
    return block;
}

} // namespace

void copy_text(std::string_view text) {
    const std::wstring wide = TextEncoding::decode_lossy(text, TextEncoding::utf8_code_page);
    OpenClipboardScope clipboard;
    if(!EmptyClipboard()) {
        throw std::runtime_error("Cannot empty clipboard");
    }
    HGLOBAL block = global_copy_of(wide);
    if(SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
        GlobalFree(block);
        throw std::runtime_error("Cannot set clipboard data");
    }
    // The clipboard owns the block now.
}

std::string paste_text() {
    OpenClipboardScope clipboard;
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    const auto *characters = block != nullptr ? static_cast<const wchar_t *>(GlobalLock(block)) : nullptr;
    if(characters == nullptr) {
        return {};
    }
    // Another program wrote the block: its text ends at its first zero or at the block's end.
    const std::size_t length = wcsnlen(characters, GlobalSize(block) / sizeof(wchar_t));
    std::string text;
    try {
        text = TextEncoding::utf8_from_wide(std::wstring_view(characters, length));
    }
    catch(...) {
        GlobalUnlock(block);
        throw;
    }
    GlobalUnlock(block);
    return text;
}

} // namespace Vornelt::Clipboard
