// A 1000 x 1000 window on the offscreen platform with a silver canvas, a
// client DC prepared as the tracking loop prepares it, and helpers to read
// pixels and drive the editor.
#pragma once

#include "CRotatedTextTool.h"
#include "EditorHarness.h"
#include "RotatedCaretRegistry.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr QRgb kSilverRgb = 0xFFC0C0C0;
constexpr QRgb kInvertedSilverRgb = 0xFF3F3F3F;

class EditorTest : public ::testing::Test, public EditorWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the canvas silver, then prepares the DC as Track does.
    void FillCanvas(COLORREF color = kSilver);
    // Starts "tracking" without the loop: remembers the DC and starts the caret.
    void BeginAt(CRotatedTextTool& tool, int x, int y);
    QImage Snapshot() const;
    // The reference picture: the canvas with every line of the tool drawn by
    // the test itself from `start`, without the tool's own drawing code.
    QImage EveryLine(CRotatedTextTool& tool, POINT start);
    POINT CaretPos() const;
    // Types a text as the key hooks would, one unit at a time.
    static void Type(CRotatedTextTool& tool, const std::u16string& text);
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
