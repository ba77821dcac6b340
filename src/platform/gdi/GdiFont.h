// The drawing layer's logical-font object.
#pragma once

#include "GdiObject.h"

class GdiFontFace;

// A logical font. The Qt font it resolves to depends on the device height,
// so it is looked up per use (cached by the face table).
class GdiFont : public GdiObject {
public:
    GdiFont() : GdiObject(OBJ_FONT) {}
    LOGFONTW logFont{};

    // Escapement in tenths of a degree, reduced to [0, 3600).
    int escapement() const;
    // The face at a cell (positive) or character (negative) height in device pixels.
    const GdiFontFace& face(int deviceHeight) const;

private:
    mutable const GdiFontFace* m_lastFace = nullptr;
    mutable int m_lastHeight = 0;
};
