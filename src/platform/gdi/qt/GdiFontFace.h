// A logical font resolved to a Qt font, with its metrics.
#pragma once

#include "wingdi.h"

#include <QFont>

// A logical font resolved to a Qt font at one device height, with the
// metrics the drawing calls need. Faces are made once and kept for the
// life of the process, so a reference stays valid.
class GdiFontFace {
public:
    QFont font;
    int ascent = 0;  // device pixels
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int avgCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    bool antialiased = true;
    int id = 0; // distinct per face, keys the text-run cache

    int cellHeight() const { return ascent + descent; }

    // deviceHeight > 0: cell height; < 0: character (em) height; 0: a default.
    static const GdiFontFace& resolve(const LOGFONTW& lf, int deviceHeight);
    // The Qt family that a face name stands for.
    static QString familyFor(const QString& faceName);
};
