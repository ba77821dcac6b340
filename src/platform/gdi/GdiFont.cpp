#include "GdiFont.h"

#include "GdiFontFace.h"

int GdiFont::escapement() const
{
    // The remainder of any int by 3600 is safe; only the sign needs fixing.
    int e = int(logFont.lfEscapement % 3600);
    return e < 0 ? e + 3600 : e;
}

const GdiFontFace& GdiFont::face(int deviceHeight) const
{
    if (!m_lastFace || m_lastHeight != deviceHeight) {
        m_lastFace = &GdiFontFace::resolve(logFont, deviceHeight);
        m_lastHeight = deviceHeight;
    }
    return *m_lastFace;
}
