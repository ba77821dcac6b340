// What the editor's drawing steps share: their fixed sizes, the clamping of
// 64-bit sums into coordinates, and the editor font selected for one step.
#pragma once

#include "CRotatedTextTool.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace EditorStep {

constexpr int kLineHeight = 16;   // device units
constexpr int kCaretPenWidth = 3; // device units
constexpr int kCaretLength = 16;
constexpr UINT kCaretBlink = 600; // milliseconds
constexpr int kFrameMargin = 2;
constexpr LONG kNoMinimum = 9999999;

inline int ClampToInt(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// The editor font for one drawing step, selected into a DC and taken out
// again when the step ends.
class SelectedFont {
public:
    SelectedFont(CDC* dc, int angle) : m_dc(dc)
    {
        const LOGFONTW lf = CRotatedTextTool::EditorFont(angle);
        m_font.CreateFontIndirect(&lf);
        m_old = dc->SelectObject(&m_font);
        dc->SetBkMode(TRANSPARENT);
    }
    ~SelectedFont()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

private:
    CDC* m_dc;
    CFont m_font;
    CFont* m_old = nullptr;
};

} // namespace EditorStep
