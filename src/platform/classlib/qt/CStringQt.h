// Conversion between the class library's text line and Qt's strings. Both hold
// UTF-16 units, so the units pass unchanged, unpaired surrogates included.
// For the platform layer only.
#pragma once

#include "CString.h"

#include <QString>

#include <climits>

inline QString ToQString(const CString& text)
{
    // Not fromUtf16: that would drop a leading byte-order mark.
    return QString(reinterpret_cast<const QChar*>(text.GetString()), text.GetLength());
}

// A string longer than a CString can count is cut at INT_MAX units.
inline CString FromQString(const QString& text)
{
    const qsizetype size = text.size() > INT_MAX ? INT_MAX : text.size();
    return CString(reinterpret_cast<const WCHAR*>(text.utf16()), int(size));
}
