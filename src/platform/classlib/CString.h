// The class library's text line: a counted string of UTF-16 code units.
// Every position and count is clamped into the string, so no argument can
// make it read or write outside its units.
#pragma once

#include "windef.h"

#include <string>

class CString {
public:
    CString() = default;
    CString(const WCHAR* text);                // up to the first zero unit; null gives ""
    CString(const WCHAR* text, int count);     // count units (negative counts as 0)
    CString(WCHAR unit, int repeat = 1);
    CString(const WCHAR* first, const WCHAR* last);

    int GetLength() const { return int(m_units.size()); }
    bool IsEmpty() const { return m_units.empty(); }
    void Empty() { m_units.clear(); }
    // The unit at index; 0 for an index outside the string.
    WCHAR GetAt(int index) const;
    WCHAR operator[](int index) const { return GetAt(index); }
    // Zero-terminated units, valid until the string changes.
    const WCHAR* GetString() const { return m_units.c_str(); }
    operator const WCHAR*() const { return GetString(); }

    // Inserts at position (clamped to 0..length); returns the new length.
    int Insert(int position, const CString& text);
    int Insert(int position, WCHAR unit);
    // Removes count units at position (both clamped); returns the new length.
    int Delete(int position, int count = 1);
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    void Append(const CString& text);
    CString& operator+=(const CString& text) { Append(text); return *this; }
    CString& operator+=(WCHAR unit);
    friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }

    int Find(WCHAR unit, int start = 0) const;
    int Compare(const WCHAR* other) const;
    bool operator==(const CString& other) const { return m_units == other.m_units; }
    bool operator!=(const CString& other) const { return m_units != other.m_units; }
    bool operator<(const CString& other) const { return m_units < other.m_units; }
    // Against zero-terminated units (null counts as ""); without these a
    // comparison with a literal would be ambiguous with the pointer conversion.
    friend bool operator==(const CString& a, const WCHAR* b) { return a.Compare(b) == 0; }
    friend bool operator==(const WCHAR* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const WCHAR* b) { return a.Compare(b) != 0; }
    friend bool operator!=(const WCHAR* a, const CString& b) { return b.Compare(a) != 0; }

    // Loads a string of the application's string table; false when it has none.
    BOOL LoadString(UINT id);

    const std::u16string& str() const { return m_units; }

private:
    // Lengths are ints: growing past INT_MAX units throws std::length_error,
    // as running out of memory would.
    void CheckGrowth(size_t added) const;

    std::u16string m_units;
};
