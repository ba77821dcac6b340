// A 1000 x 1000 window on the offscreen platform with a silver canvas, a
// client DC prepared as the tracking loop prepares it, and helpers to read
// pixels and drive the editor.
#pragma once

#include "CRotatedTextTool.h"
#include "RotatedCaretRegistry.h"

#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr QRgb kSilverRgb = 0xFFC0C0C0;
constexpr QRgb kInvertedSilverRgb = 0xFF3F3F3F;

// What the test window's procedure does with WM_USER: the continuation of a
// scripted conversation with the tracking loop, run after the characters
// that the default procedure posts for an input-method result.
extern std::function<void(HWND)> g_onUserMessage;
// Run by the test window's procedure when it handles WM_IME_COMPOSITION.
extern std::function<void(HWND)> g_onComposition;

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the canvas silver, leaving R2_COPYPEN / white background behind it.
    void FillCanvas(COLORREF color = kSilver);
    // As Track prepares its DC.
    void PrepareForTracking();
    // Starts "tracking" without the loop: remembers the DC and starts the caret.
    void BeginAt(CRotatedTextTool& tool, int x, int y);
    QImage Snapshot() const;
    // The reference picture: the canvas with every line of the tool drawn by
    // the test itself from `start`, without the tool's own drawing code.
    QImage EveryLine(CRotatedTextTool& tool, POINT start);
    POINT CaretPos() const;
    // Types a text as the key hooks would, one unit at a time.
    static void Type(CRotatedTextTool& tool, const std::u16string& text);

    HWND m_hwnd = nullptr;
    CWnd m_view;
    std::unique_ptr<CClientDC> m_dc;
};

std::u16string Str(const CString& s);
std::vector<std::u16string> Lines(const CRotatedTextTool& tool);
// The point of the formula for a caret at unrotated offset (u, v) from the anchor.
POINT TurnedPoint(POINT anchor, double u, double v, int angle);
// Width of the first `count` units of `text` in the editor font at `angle`.
int PrefixWidth(CDC& dc, const std::u16string& text, int count, int angle);
// Bounds of the whole block as one path, drawn by the test itself, grown by 2.
CRect FullPathFrame(CRotatedTextTool& tool, CDC& dc);
bool IsDark(QRgb c);
// Handles whatever the queue holds, without any test script.
void DrainQueue();
