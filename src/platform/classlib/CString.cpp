/*
 * Implements a UTF-16 string over std::u16string whose positions and counts are ints. Arguments
 * from callers pass through clampTo before they reach the units, so out-of-range values shorten
 * the result instead of failing. Operations that could push the length past INT_MAX call
 * CheckGrowth first and throw before changing anything. LoadString depends on a lookup function
 * installed through AfxSetStringLookup.
 */
#include "CString.h"
#include "AfxStringTable.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string_view>

namespace {

// Process-wide: the string table the resources install once at start-up.
const WCHAR* (*g_stringLookup)(UINT id) = nullptr;

// Positions and counts arrive as any int; everything is clamped in 64 bits so
// that no sum such as first + count can overflow.
int clampTo(long long value, int low, int high)
{
    // The caller must pass low <= high, which std::clamp requires; the bounds here are 0 and a
    // length or remainder that is never negative.
    return int(std::clamp<long long>(value, low, high));
}

} // namespace

void AfxSetStringLookup(const WCHAR* (*lookup)(UINT id))
{
    g_stringLookup = lookup;
}

CString::CString(const WCHAR* text)
{
    if (text) {
        const std::u16string_view view(text);
        CheckGrowth(view.size());
        m_units = view;
    }
}

CString::CString(const WCHAR* text, int count)
{
    // Takes count units as they are, zero units included, so text must really hold that many.
    if (text && count > 0)
        m_units.assign(text, size_t(count));
}

CString::CString(WCHAR unit, int repeat)
{
    if (repeat > 0)
        m_units.assign(size_t(repeat), unit);
}

CString::CString(const WCHAR* first, const WCHAR* last)
{
    if (first && last && last > first) {
        CheckGrowth(size_t(last - first));
        m_units.assign(first, last);
    }
}

WCHAR CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return 0;
    return m_units[size_t(index)];
}

int CString::Insert(int position, const CString& text)
{
    if (!text.IsEmpty()) {
        CheckGrowth(text.m_units.size());
        // Copy first: text may be this string.
        std::u16string units = text.m_units;
        m_units.insert(size_t(clampTo(position, 0, GetLength())), units);
    }
    return GetLength();
}

int CString::Insert(int position, WCHAR unit)
{
    CheckGrowth(1);
    m_units.insert(m_units.begin() + clampTo(position, 0, GetLength()), unit);
    return GetLength();
}

int CString::Delete(int position, int count)
{
    const int length = GetLength();
    const int p = clampTo(position, 0, length);
    // Limited to what follows p: on "abcde", Delete(3, 10) gives p = 3 and n = 2 and leaves "abc".
    const int n = clampTo(count, 0, length - p);
    if (n > 0)
        m_units.erase(size_t(p), size_t(n));
    return GetLength();
}

CString CString::Left(int count) const
{
    const int n = clampTo(count, 0, GetLength());
    return CString(m_units.data(), n);
}

CString CString::Right(int count) const
{
    const int n = clampTo(count, 0, GetLength());
    // For "hello" and a count of 2 this starts at offset 3 and gives "lo".
    return CString(m_units.data() + (GetLength() - n), n);
}

CString CString::Mid(int first) const
{
    const int f = clampTo(first, 0, GetLength());
    return CString(m_units.data() + f, GetLength() - f);
}

CString CString::Mid(int first, int count) const
{
    const int f = clampTo(first, 0, GetLength());
    // On "hello", Mid(2, 9) gives "llo", and Mid(9, 1) has f = 5 and n = 0 and gives "".
    const int n = clampTo(count, 0, GetLength() - f);
    return CString(m_units.data() + f, n);
}

int CString::Find(WCHAR unit, int start) const
{
    // A negative start searches from the beginning; one past the end finds nothing and gives -1.
    const int s = clampTo(start, 0, GetLength());
    const size_t at = m_units.find(unit, size_t(s));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::Compare(const WCHAR* other) const
{
    const std::u16string_view rhs = other ? std::u16string_view(other) : std::u16string_view();
    // Compares code unit values, without regard to locale or case folding.
    const int r = std::u16string_view(m_units).compare(rhs);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CString::Append(const CString& text)
{
    CheckGrowth(text.m_units.size());
    m_units += text.m_units;
}

CString& CString::operator+=(WCHAR unit)
{
    CheckGrowth(1);
    m_units.push_back(unit);
    return *this;
}

void CString::CheckGrowth(size_t added) const
{
    // Compares with the room left rather than the sum, which could wrap. The subtraction cannot,
    // because the size never passes INT_MAX.
    if (added > size_t(INT_MAX) - m_units.size())
        throw std::length_error("CString longer than INT_MAX units");
}

BOOL CString::LoadString(UINT id)
{
    const WCHAR* text = g_stringLookup ? g_stringLookup(id) : nullptr;
    if (!text) {
        // A failed load also empties the string, so no earlier text is mistaken for the loaded
        // one.
        Empty();
        return FALSE;
    }
    *this = CString(text);
    return TRUE;
}
