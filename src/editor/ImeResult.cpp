#include "ImeResult.h"

std::optional<CString> ReadImeResult(HWND window)
{
    HIMC context = ImmGetContext(window);
    const LONG size = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    // A negative size is an error of the query: as good as no result.
    HGLOBAL block = nullptr;
    void* buffer = nullptr;
    SIZE_T bytes = 0;
    if (size > 0) {
        bytes = SIZE_T(size) + 2; // a LONG plus 2 always fits
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        if (block)
            buffer = GlobalLock(block);
    }
    if (!buffer) {
        if (block)
            GlobalFree(block);
        ImmReleaseContext(window, context);
        return std::nullopt;
    }
    ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer, DWORD(bytes));
    ImmReleaseContext(window, context);
    // The string is not terminated: stop at the first zero unit, and never
    // read past the block when its size is odd.
    const WCHAR* units = static_cast<const WCHAR*>(buffer);
    const size_t capacity = bytes / sizeof(WCHAR);
    size_t length = 0;
    while (length < capacity && units[length] != 0)
        ++length;
    CString result(units, int(length));
    GlobalUnlock(block);
    GlobalFree(block);
    return result;
}
