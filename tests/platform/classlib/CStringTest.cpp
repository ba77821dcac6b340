/*
 * Exercises CString where its arguments reach or pass their limits: positions and counts out of
 * range, null pointers, zero units inside the text and halves of surrogate pairs. Many tests walk
 * a table of cases and add the case's name or arguments to a failure, so one bad row doesn't hide
 * the rest. Contents are mostly compared through show(), which makes every unit printable. Only
 * the loading test touches shared state, the installed string lookup, and it removes that again at
 * its end.
 */
#include "AfxStringTable.h"
#include "CString.h"
#include "CStringQt.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Shows a string as its units, so that a failure prints something readable
// even for surrogates and zero units.
std::string show(const CString& s)
{
    std::string out;
    // Goes by the length and not by a terminator, so a zero unit in the middle appears as \x0000
    // and what follows it is still shown.
    for (int i = 0; i < s.GetLength(); ++i) {
        const WCHAR u = s.GetAt(i);
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            // A unit has at most four hex digits, so the longest output is six characters and a
            // terminator.
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\x%04X", unsigned(u));
            out += buf;
        }
    }
    return out;
}

struct InsertCase {
    const char* name;
    const WCHAR* start;
    int position;
    const WCHAR* text;
    const WCHAR* expected;
};

// A position below 0 counts as 0 and one past the end as the length: -5 puts XY in front of abc, 8
// puts it behind. The INT_MIN and INT_MAX rows would expose arithmetic done on the position before
// it is clamped.
TEST(CStringInsert, ClampsThePosition)
{
    const InsertCase cases[] = {
        {"negative", u"abc", -5, u"XY", u"XYabc"},
        {"start", u"abc", 0, u"XY", u"XYabc"},
        {"middle", u"abc", 1, u"XY", u"aXYbc"},
        {"end", u"abc", 3, u"XY", u"abcXY"},
        {"past end", u"abc", 8, u"XY", u"abcXY"},
        {"INT_MIN", u"abc", INT_MIN, u"XY", u"XYabc"},
        {"INT_MAX", u"abc", INT_MAX, u"XY", u"abcXY"},
        {"empty text", u"abc", 1, u"", u"abc"},
        {"empty text past end", u"abc", INT_MAX, u"", u"abc"},
        {"into empty", u"", 5, u"XY", u"XY"},
        {"into empty at INT_MIN", u"", INT_MIN, u"XY", u"XY"},
    };
    for (const InsertCase& c : cases) {
        CString s(c.start);
        // Insert() returns the new length, which is checked against the string itself, also where
        // nothing was inserted.
        const int length = s.Insert(c.position, CString(c.text));
        EXPECT_EQ(show(s), show(CString(c.expected))) << c.name;
        EXPECT_EQ(length, s.GetLength()) << c.name;
    }
}

// The overload for a single unit must clamp in the same way; since one unit always goes in, the
// length is 4 in every row.
TEST(CStringInsert, OneUnitClampsThePosition)
{
    struct Case {
        int position;
        const WCHAR* expected;
    };
    const Case cases[] = {
        {INT_MIN, u"Zabc"}, {-1, u"Zabc"}, {0, u"Zabc"}, {2, u"abZc"},
        {3, u"abcZ"}, {4, u"abcZ"}, {INT_MAX, u"abcZ"},
    };
    for (const Case& c : cases) {
        CString s(u"abc");
        EXPECT_EQ(s.Insert(c.position, u'Z'), 4) << c.position;
        EXPECT_EQ(show(s), show(CString(c.expected))) << c.position;
    }
}

TEST(CStringInsert, ItselfIntoItself)
{
    CString s(u"abc");
    // The source is the string being changed. The result has to be a + abc + bc, built from the
    // old contents and not from units already moved.
    s.Insert(1, s);
    EXPECT_EQ(show(s), "aabcbc");
}

struct DeleteCase {
    const char* name;
    int position;
    int count;
    const WCHAR* expected;
};

// A negative position becomes 0 while the count stays whole: -3 with count 2 removes ab. The count
// is then cut to what is left, so 4 with count 10 removes only ef. Adding position and count
// unclamped would overflow for 1 and INT_MAX.
TEST(CStringDelete, ClampsPositionAndCount)
{
    const DeleteCase cases[] = {
        {"negative position", -3, 2, u"cdef"},
        {"negative count", 2, -1, u"abcdef"},
        {"both negative", -1, -1, u"abcdef"},
        {"zero count", 2, 0, u"abcdef"},
        {"count beyond the end", 4, 10, u"abcd"},
        {"INT_MAX count from 1", 1, INT_MAX, u"a"},
        {"position at length", 6, 1, u"abcdef"},
        {"position past length", 9, 3, u"abcdef"},
        {"INT_MAX both", INT_MAX, INT_MAX, u"abcdef"},
        {"INT_MIN position, INT_MAX count", INT_MIN, INT_MAX, u""},
        {"INT_MIN count", 2, INT_MIN, u"abcdef"},
        {"last unit", 5, 1, u"abcde"},
        {"inside", 1, 3, u"aef"},
    };
    for (const DeleteCase& c : cases) {
        CString s(u"abcdef");
        const int length = s.Delete(c.position, c.count);
        EXPECT_EQ(show(s), show(CString(c.expected))) << c.name;
        EXPECT_EQ(length, s.GetLength()) << c.name;
    }
}

TEST(CStringDelete, DefaultCountIsOneUnit)
{
    CString s(u"abc");
    // The return value is the length that remains, not the number of units removed.
    EXPECT_EQ(s.Delete(0), 2);
    EXPECT_EQ(show(s), "bc");
}

TEST(CStringDelete, FromEmptyString)
{
    CString s;
    EXPECT_EQ(s.Delete(0, 1), 0);
    // With nothing to remove, even the extreme arguments must leave the string empty and give 0.
    EXPECT_EQ(s.Delete(INT_MIN, INT_MAX), 0);
    EXPECT_TRUE(s.IsEmpty());
}

struct PartCase {
    int count;
    const WCHAR* left;
    const WCHAR* right;
};

// A count of zero or less gives an empty string, and one above the length gives the whole: 5 of
// abcd is abcd from either side.
TEST(CStringParts, LeftAndRightClampTheCount)
{
    const PartCase cases[] = {
        {INT_MIN, u"", u""}, {-1, u"", u""}, {0, u"", u""}, {1, u"a", u"d"}, {2, u"ab", u"cd"},
        {4, u"abcd", u"abcd"}, {5, u"abcd", u"abcd"}, {INT_MAX, u"abcd", u"abcd"},
    };
    const CString s(u"abcd");
    for (const PartCase& c : cases) {
        EXPECT_EQ(show(s.Left(c.count)), show(CString(c.left))) << c.count;
        EXPECT_EQ(show(s.Right(c.count)), show(CString(c.right))) << c.count;
    }
    EXPECT_EQ(show(s), "abcd");
}

// A negative start becomes 0 without shortening the count, so -5 with count 2 gives ab. A start at
// or past the length gives an empty string.
TEST(CStringParts, MidClampsFirstAndCount)
{
    struct Case {
        int first;
        int count; // -100 means "no count"
        const WCHAR* expected;
    };
    const Case cases[] = {
        {INT_MIN, -100, u"abcd"}, {-2, -100, u"abcd"}, {2, -100, u"cd"}, {4, -100, u""}, {INT_MAX, -100, u""},
        {1, 2, u"bc"}, {1, INT_MAX, u"bcd"}, {INT_MAX, INT_MAX, u""}, {-5, 2, u"ab"}, {2, -1, u""},
        {INT_MIN, INT_MAX, u"abcd"}, {3, 0, u""},
    };
    const CString s(u"abcd");
    for (const Case& c : cases) {
        // The marker picks the overload without a count. It can't be -1, because that is itself a
        // case here: a negative count gives an empty string.
        const CString part = c.count == -100 ? s.Mid(c.first) : s.Mid(c.first, c.count);
        EXPECT_EQ(show(part), show(CString(c.expected))) << c.first << " " << c.count;
    }
}

// Index 2 is one past the last unit of ab; it gives 0 just like the indexes far outside.
TEST(CStringAccess, GetAtOutsideGivesZero)
{
    const CString s(u"ab");
    EXPECT_EQ(s.GetAt(0), u'a');
    EXPECT_EQ(s[1], u'b');
    for (int i : {-1, 2, 3, INT_MAX, INT_MIN})
        EXPECT_EQ(s.GetAt(i), 0) << i;
}

// A negative start searches from 0, and a start at the length, 6, finds nothing. The result counts
// from the beginning of the string and not from the start: a from 1 is found at 3.
TEST(CStringAccess, FindClampsTheStart)
{
    const CString s(u"abcabc");
    struct Case {
        WCHAR unit;
        int start;
        int expected;
    };
    const Case cases[] = {
        {u'c', 0, 2}, {u'c', 3, 5}, {u'c', 6, -1}, {u'c', -5, 2}, {u'c', INT_MIN, 2},
        {u'c', INT_MAX, -1}, {u'z', 0, -1}, {u'a', 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.unit, c.start), c.expected) << char(c.unit) << " from " << c.start;
    EXPECT_EQ(CString().Find(u'a'), -1);
}

TEST(CStringAccess, CompareIsByUnits)
{
    const CString s(u"abc");
    EXPECT_LT(s.Compare(u"abd"), 0);
    EXPECT_EQ(s.Compare(u"abc"), 0);
    EXPECT_GT(s.Compare(u"ab"), 0);
    // A null pointer compares like an empty string: less than any text and equal to an empty one.
    EXPECT_GT(s.Compare(nullptr), 0);
    EXPECT_EQ(CString().Compare(nullptr), 0);
    EXPECT_EQ(CString().Compare(u""), 0);
    // Units compare unsigned: a surrogate sorts above every BMP letter.
    EXPECT_GT(CString(u"\xD83D").Compare(u"\x4E2D"), 0);
    // The first differing unit decides before the length does, so the longer ab still sorts before
    // b.
    EXPECT_TRUE(CString(u"ab") < CString(u"b"));
    EXPECT_TRUE(CString(u"ab") != CString(u"abc"));
}

TEST(CStringAccess, EqualsZeroTerminatedUnits)
{
    const WCHAR units[] = {u'a', 0, u'b'};
    // Built with a count, so it really holds three units: a, zero, b. A comparison that stopped at
    // the zero would wrongly find it equal to "a".
    const CString withZero(units, 3);
    const WCHAR* none = nullptr;
    struct Case {
        const char* name;
        CString s;
        const WCHAR* other;
        bool equal;
    };
    const Case cases[] = {
        {"same", CString(u"abc"), u"abc", true},
        {"shorter", CString(u"abc"), u"ab", false},
        {"longer", CString(u"ab"), u"abc", false},
        {"empty and null", CString(), none, true},
        {"text and null", CString(u"a"), none, false},
        {"zero unit inside", withZero, u"a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s == c.other, c.equal) << c.name;
        // Both operand orders and both operators are checked, since each could be a separate
        // overload with its own handling of null.
        EXPECT_EQ(c.other == c.s, c.equal) << c.name;
        EXPECT_EQ(c.s != c.other, !c.equal) << c.name;
        EXPECT_EQ(c.other != c.s, !c.equal) << c.name;
    }
}

// U+1F600 is stored as D83D DE00, so lengths and positions count halves and an operation may split
// the pair.
TEST(CStringSurrogates, APairCountsAsTwoUnits)
{
    CString s(u"a\U0001F600b");
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s.GetAt(1), 0xD83D);
    EXPECT_EQ(s.GetAt(2), 0xDE00);
    EXPECT_EQ(show(s.Left(2)), "a\\xD83D");
    EXPECT_EQ(show(s.Right(2)), "\\xDE00b");
    EXPECT_EQ(s.Delete(1, 1), 3);
    EXPECT_EQ(show(s), "a\\xDE00b");
    // Putting the missing half back restores the original text, which shows that the lone half
    // left by Delete() wasn't altered.
    s.Insert(1, u'\xD83D');
    EXPECT_EQ(s, CString(u"a\U0001F600b"));
}

TEST(CStringConstruction, EveryForm)
{
    // The second unit is zero: the counted form must carry it along, where a zero-terminated
    // reading would stop after a.
    const WCHAR units[] = {u'a', 0, u'b', u'c'};
    struct Case {
        const char* name;
        CString made;
        CString expected;
        int length;
    };
    // Negative counts, null pointers and a range whose end lies before its start all give an empty
    // string; the null row with count 5 must not read through the pointer.
    const Case cases[] = {
        {"default", CString(), CString(u""), 0},
        {"zero-terminated", CString(u"\x5B8B\x4F53"), CString(u"\x5B8B\x4F53"), 2},
        {"null pointer", CString(static_cast<const WCHAR*>(nullptr)), CString(u""), 0},
        {"counted", CString(u"abc", 2), CString(u"ab"), 2},
        {"counted, zero inside", CString(units, 4), CString(units, 4), 4},
        {"counted, negative", CString(u"abc", -3), CString(), 0},
        {"counted, INT_MIN", CString(u"abc", INT_MIN), CString(), 0},
        {"counted, null", CString(nullptr, 5), CString(), 0},
        {"one unit", CString(u'x'), CString(u"x"), 1},
        {"repeated", CString(u'x', 3), CString(u"xxx"), 3},
        {"repeated none", CString(u'x', 0), CString(), 0},
        {"repeated negative", CString(u'x', -2), CString(), 0},
        {"range", CString(units + 2, units + 4), CString(u"bc"), 2},
        {"range reversed", CString(units + 4, units + 2), CString(), 0},
        {"range null", CString(static_cast<const WCHAR*>(nullptr), static_cast<const WCHAR*>(nullptr)), CString(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made.GetLength(), c.length) << c.name;
        EXPECT_EQ(c.made, c.expected) << c.name;
        // Even an empty string must give a readable buffer. This check is fatal because the next
        // line reads through the pointer.
        ASSERT_NE(c.made.GetString(), nullptr) << c.name;
        // The terminator sits at the full length, behind any zero units inside the text.
        EXPECT_EQ(c.made.GetString()[c.made.GetLength()], 0) << c.name;
    }
    EXPECT_EQ(CString(units, 4).GetAt(1), 0);
}

TEST(CStringJoin, AppendAndConcatenate)
{
    CString s(u"ab");
    s += CString(u"cd");
    s += u'e';
    // Appending an empty string must change nothing.
    s.Append(CString());
    EXPECT_EQ(show(s), "abcde");
    // The source is the target's own buffer, which may be replaced as the string grows; the old
    // five units must still be copied in full.
    s.Append(s);
    EXPECT_EQ(show(s), "abcdeabcde");
    EXPECT_EQ(show(CString(u"x") + CString(u"y")), "xy");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

// Knows a single id; a null result means that there is no such string.
const WCHAR* lookupSeven(UINT id)
{
    return id == 7 ? u"\x65B0\x5EFA" : nullptr;
}

TEST(CStringLoad, ReadsTheInstalledTable)
{
    // Starts with text so that the failed load below shows its effect: the string is emptied and
    // doesn't keep its old contents.
    CString s(u"old");
    AfxSetStringLookup(nullptr);
    EXPECT_EQ(s.LoadString(7), FALSE);
    EXPECT_TRUE(s.IsEmpty());

    AfxSetStringLookup(lookupSeven);
    EXPECT_EQ(s.LoadString(7), TRUE);
    EXPECT_EQ(s, CString(u"\x65B0\x5EFA"));
    // A lookup that is installed but lacks the id fails in the same way as no lookup, and clears
    // the text loaded just before.
    EXPECT_EQ(s.LoadString(8), FALSE);
    EXPECT_TRUE(s.IsEmpty());

    // The lookup is shared by the whole program, so it is removed for the tests that follow.
    AfxSetStringLookup(nullptr);
    EXPECT_EQ(s.LoadString(7), FALSE);
}

TEST(CStringQtConversion, UnitsPassUnchanged)
{
    // A leading byte-order mark, a lone surrogate, a pair and a zero unit.
    const WCHAR units[] = {0xFEFF, u'a', 0xDC00, 0xD83D, 0xDE00, 0, u'z'};
    // Counted, because the zero at index 5 would otherwise cut off the z behind it.
    const CString s(units, 7);
    const QString q = ToQString(s);
    // The sizes must agree before the loop indexes q. A conversion that dropped the byte-order
    // mark or stopped at the zero would fail here.
    ASSERT_EQ(q.size(), 7);
    // Compares unit by unit, since a conversion that checks its input could replace the lone DC00
    // and still keep the length at 7.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(q.at(i).unicode(), units[i]) << i;
    EXPECT_EQ(FromQString(q), s);
    // A null QString and an empty one both have to become an empty CString.
    EXPECT_EQ(FromQString(QString()), CString());
    EXPECT_TRUE(ToQString(CString()).isEmpty());
    EXPECT_EQ(FromQString(QStringLiteral(u"宋体")), CString(u"宋体"));
}

} // namespace
