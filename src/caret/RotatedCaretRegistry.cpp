#include "RotatedCaretRegistry.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Kept in handle order. Constant-initialised, so it is usable before any
// other static object is constructed and outlives all of them; at exit it
// releases only its entries, the carets belong to DestroyAllRotatedCarets.
using Entry = std::pair<uintptr_t, CRotatedCaret*>;
constinit std::vector<Entry> s_carets;

uintptr_t KeyOf(HWND window)
{
    return reinterpret_cast<uintptr_t>(window);
}

std::vector<Entry>::iterator LowerBound(uintptr_t key)
{
    return std::lower_bound(s_carets.begin(), s_carets.end(), key,
                            [](const Entry& e, uintptr_t k) { return e.first < k; });
}

} // namespace

CRotatedCaret* CreateRotatedCaret(CDC* dc, HWND window, int x, int y, int penWidth, int length,
                                  int angle, UINT elapse)
{
    if (!::IsWindow(window))
        return nullptr;

    const uintptr_t key = KeyOf(window);
    auto it = LowerBound(key);
    CRotatedCaret* caret = nullptr;
    if (it != s_carets.end() && it->first == key && it->second != nullptr) {
        caret = it->second;
        caret->StopRotatedCaret(window);
    } else {
        caret = new CRotatedCaret;
        caret->m_bHidden = 1;
        if (it != s_carets.end() && it->first == key)
            it->second = caret;
        else
            s_carets.insert(it, Entry(key, caret));
    }
    caret->StartRotatedCaret(dc, x, y, window, penWidth, length, angle, elapse);
    return caret;
}

CRotatedCaret* FindRotatedCaret(HWND window)
{
    const uintptr_t key = KeyOf(window);
    auto it = LowerBound(key);
    if (it != s_carets.end() && it->first == key)
        return it->second;
    return nullptr;
}

void RotatedCaretTimerProc(HWND window, UINT message, UINT_PTR id, DWORD time)
{
    if (id != ROTATED_CARET_TIMER_ID)
        return;
    // A timer for a window whose caret is gone has nothing to blink.
    if (CRotatedCaret* caret = FindRotatedCaret(window))
        caret->ToggleRotatedCaret();
}

void DestroyAllRotatedCarets()
{
    // Detach the entries first, so a caret's deletion never meets a half-emptied registry.
    std::vector<Entry> entries;
    entries.swap(s_carets);
    for (Entry& e : entries)
        delete e.second;
}
