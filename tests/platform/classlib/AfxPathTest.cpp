// File names as bytes: every byte string comes back from its CString as it
// was, shows readably, and a name that lost its bytes in a text-only dialog
// finds its file again.
#include "AfxPath.h"
#include "CStringQt.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

std::u16string units(const CString& s)
{
    return s.str();
}

// Qt cannot remove names that are not UTF-8; the standard library takes bytes.
struct RemovedAtEnd {
    std::string path;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

TEST(AfxPathTest, EveryByteStringComesBackAsItWas)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"ASCII", "/tmp/a.txt", u"/tmp/a.txt"},
        {"Chinese", "/tmp/\xE6\x96\x87.txt", u"/tmp/\u6587.txt"},
        {"beyond the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"bytes that are not UTF-8", "bad\xff\xfe.txt", u"bad\xDCFF\xDCFE.txt"},
        {"Latin-1", "caf\xe9", u"caf\xDCE9"},
        {"a lead byte cut short", "\xE6\x96", u"\xDCE6\xDC96"},
        {"an overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        {"a stray continuation", "a\x80z", u"a\xDC80z"},
    };
    for (const Case& c : cases) {
        const CString decoded = AfxPathFromNative(c.bytes);
        EXPECT_EQ(units(decoded), c.expected) << c.what;
        EXPECT_EQ(AfxPathToNative(decoded), c.bytes) << c.what;
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(size_t(rng() % 12), '\0');
        for (char& b : bytes)
            b = char(1 + rng() % 255);
        ASSERT_EQ(AfxPathToNative(AfxPathFromNative(bytes)), bytes) << round;
    }
}

TEST(AfxPathTest, ShownWithAReplacementCharacterForEachRawByte)
{
    const CString raw = AfxPathFromNative(std::string("bad\xff\xfe.txt"));
    EXPECT_TRUE(AfxPathHasRawBytes(raw));
    EXPECT_EQ(units(AfxPathForDisplay(raw)), u"bad\uFFFD\uFFFD.txt");
    const CString text = AfxPathFromNative(std::string("\xF0\x9F\x98\x80 ok"));
    EXPECT_FALSE(AfxPathHasRawBytes(text));
    EXPECT_EQ(units(AfxPathForDisplay(text)), units(text));
    // A unit that no byte stands behind becomes U+FFFD on the way out.
    EXPECT_EQ(AfxPathToNative(CString(u"\xD800x")), "\xEF\xBF\xBDx");
}

TEST(AfxPathTest, AbsoluteCleanAndTheLastComponent)
{
    QTemporaryDir dir;
    const std::string folder = AfxPathToNative(FromQString(dir.path())) + "/cwd\xff";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const RemovedAtEnd cleanup{folder};
    char old[4096];
    ASSERT_NE(::getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    const CString absolute = AfxAbsolutePath(CString(u"./a//b/../c.txt"));
    ASSERT_EQ(::chdir(old), 0);
    EXPECT_EQ(AfxPathToNative(absolute), folder + "/a/c.txt");
    EXPECT_EQ(units(AfxAbsolutePath(CString(u"/x/../../y/"))), u"/y");
    EXPECT_EQ(units(AfxPathFileName(CString(u"/a/b.txt"))), u"b.txt");
    EXPECT_EQ(units(AfxPathFileName(CString(u"b.txt"))), u"b.txt");
}

TEST(AfxPathTest, ANameThatLostItsBytesFindsItsFile)
{
    QTemporaryDir dir;
    const std::string base = AfxPathToNative(FromQString(dir.path()));
    const std::string folder = base + "/d\xfe", file = folder + "/bad\xff.txt";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const RemovedAtEnd cleanup{folder};
    ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    const CString shown = AfxPathForDisplay(AfxPathFromNative(file));
    EXPECT_EQ(AfxPathToNative(AfxPathFromShown(shown)), file);
    // A new name in such a folder (Save As) keeps the folder's bytes.
    const CString fresh = AfxPathForDisplay(AfxPathFromNative(folder + "/new.txt"));
    EXPECT_EQ(AfxPathToNative(AfxPathFromShown(fresh)), folder + "/new.txt");
    // Two files that show alike: nothing is guessed.
    const std::string twin = folder + "/bad\xfd.txt";
    ::close(::open(twin.c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_EQ(units(AfxPathFromShown(shown)), units(shown));
    // A name that really holds U+FFFD is itself.
    const std::string literal = base + "/real\xEF\xBF\xBD.txt";
    ::close(::open(literal.c_str(), O_CREAT | O_WRONLY, 0600));
    const CString literalName = AfxPathFromNative(literal);
    EXPECT_EQ(units(AfxPathFromShown(literalName)), units(literalName));
}

} // namespace
