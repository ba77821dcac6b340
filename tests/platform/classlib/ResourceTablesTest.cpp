// Resources by number: the tables the application registers, the string
// table behind CString::LoadString, and the toolbar strip cut into buttons.
#include "AfxResource.h"
#include "AfxResourceImages.h"
#include "CString.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one small set of tables for the fixture. Menu and accelerator table share the number 7 to
// show that each kind is looked up on its own.
AFX_RESOURCES tables()
{
    AFX_RESOURCES r;
    // The popup carries no command, so its id is 0; the command 100 sits on the nested item.
    r.menus.push_back(AFX_MENU{7, {AFX_MENUITEM{u"文件(&F)", 0, MF_POPUP, {AFX_MENUITEM{u"新建\tCtrl+N(&N)", 100, MF_STRING, {}}}}}});
    r.accelerators.push_back(AFX_ACCELTABLE{7, {{FVIRTKEY | FCONTROL, 'N', 100}}});
    // Number 1 appears twice to show which entry wins, and number 3 holds an empty string to show
    // that empty is not the same as missing.
    r.strings = {{1, u"one"}, {2, u"two\nzwei"}, {1, u"again"}, {3, u""}};
    r.dialogs.push_back(AFX_DLGTEMPLATE{9, u"关于", 0x80C800C8, 0, 0, 0, 269, 107, u"MS Shell Dlg", 9,
                                        {AFX_DLGITEM{u"STATIC", -1, u"#128", 11, 17, 20, 20, 0x50000003, 0}}});
    r.version.fileVersion[0] = 1;
    r.version.fileVersion[3] = 1;
    r.version.wLanguage = 0x0804;
    r.version.wCodePage = 936;
    return r;
}

class ResourceTablesTest : public ::testing::Test {
protected:
    // The registered tables are global, so each test sets them afresh and TearDown removes them
    // again.
    void SetUp() override { AfxSetResources(tables()); }
    void TearDown() override { AfxClearResources(); }
};

TEST_F(ResourceTablesTest, LooksUpEachKindByNumber)
{
    // These checks for null are ASSERTs because the next lines dereference the result.
    ASSERT_NE(AfxFindMenu(7), nullptr);
    EXPECT_EQ(AfxFindMenu(8), nullptr);
    ASSERT_EQ(AfxFindMenu(7)->items.size(), 1u);
    // The conversion to u16string compares the characters; two plain pointers would be compared by
    // address.
    EXPECT_EQ(std::u16string(AfxFindMenu(7)->items[0].items[0].lpszText), u"新建\tCtrl+N(&N)");
    ASSERT_NE(AfxFindAccelTable(7), nullptr);
    EXPECT_EQ(AfxFindAccelTable(7)->entries[0].cmd, 100);
    EXPECT_EQ(AfxFindAccelTable(1), nullptr);
    ASSERT_NE(AfxFindDialogTemplate(9), nullptr);
    EXPECT_EQ(AfxFindDialogTemplate(9)->cx, 269);
    EXPECT_EQ(std::u16string(AfxFindDialogTemplate(9)->items[0].lpszText), u"#128");
    EXPECT_EQ(AfxFindDialogTemplate(10), nullptr);
    // Number 7 exists as a menu and an accelerator table, but must not be found as a toolbar or an
    // icon.
    EXPECT_EQ(AfxFindToolBar(7), nullptr);
    EXPECT_EQ(AfxFindIcon(7), nullptr);
    EXPECT_EQ(AfxGetVersionInfo().wCodePage, 936);
}

TEST_F(ResourceTablesTest, StringTableFeedsLoadString)
{
    struct Case {
        UINT id;
        BOOL found;
        const char16_t* text;
    } cases[] = {
        {1, TRUE, u"one"}, // the first entry of a number wins
        {2, TRUE, u"two\nzwei"},
        {3, TRUE, u""},
        {4, FALSE, u""},
    };
    for (const Case& c : cases) {
        // Starts with other text, so the empty result for number 3 proves that a successful load
        // replaces the old content.
        CString s(u"old");
        EXPECT_EQ(s.LoadString(c.id), c.found) << c.id;
        // For a number that is not found, just the return value is checked; what the string then
        // holds is left open.
        if (c.found) {
            EXPECT_EQ(s.str(), std::u16string(c.text)) << c.id;
        }
    }
    // Clearing drops the strings and the menus together. TearDown clears once more, so a repeated
    // clear has to work.
    AfxClearResources();
    CString s;
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_EQ(AfxFindMenu(7), nullptr);
}

TEST_F(ResourceTablesTest, TablesAreCopiedWhenRegistered)
{
    {
        // The local tables are destroyed at the end of this block, before the lookup. Had the
        // registration kept a reference to them, LoadString below would read freed memory.
        AFX_RESOURCES local;
        local.strings = {{5, u"five"}};
        AfxSetResources(local);
    }
    CString s;
    EXPECT_TRUE(s.LoadString(5));
    EXPECT_EQ(s.str(), u"five");
    EXPECT_EQ(AfxFindMenu(7), nullptr); // the earlier tables are replaced
}

class ToolBarImagesTest : public ::testing::Test {
protected:
    // Writes a silver strip of 16-pixel cells, each with one coloured pixel at (5, 7) of its cell.
    // The hue grows by 40 degrees per cell, so a mixed-up order shows in the colour. Width 48
    // gives marks at x 5, 21 and 37.
    QString writeStrip(int width, int height)
    {
        // This format has no transparency, so transparent pixels in the loaded images come from
        // the loader.
        QImage strip(width, height, QImage::Format_RGB32);
        strip.fill(QColor(0xC0, 0xC0, 0xC0));
        for (int i = 0; i * 16 < width; ++i)
            strip.setPixelColor(i * 16 + 5, 7, QColor::fromHsv((i * 40) % 360, 255, 255));
        const QString path = m_dir.filePath(QStringLiteral("strip%1.png").arg(width));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(strip.save(path));
        m_paths.push_back(path.toStdU16String());
        return path;
    }

    // A red 16-pixel and a blue 32-pixel icon file; their paths.
    std::pair<std::u16string, std::u16string> writeIcons(const QString& small, const QString& big)
    {
        QImage s(16, 16, QImage::Format_ARGB32), b(32, 32, QImage::Format_ARGB32);
        s.fill(Qt::red);
        b.fill(Qt::blue);
        const QString a = m_dir.filePath(small), c = m_dir.filePath(big);
        EXPECT_TRUE(s.save(a));
        EXPECT_TRUE(b.save(c));
        return {a.toStdU16String(), c.toStdU16String()};
    }

    QTemporaryDir m_dir;
    // Keeps the path text alive, as a layout holds just a pointer to it. Take c_str() after the
    // last writeStrip call: adding another path can move the earlier strings.
    std::vector<std::u16string> m_paths;
};

TEST_F(ToolBarImagesTest, CutsOneImagePerButtonInButtonOrder)
{
    writeStrip(48, 15);
    // The 0 is a separator and uses up no image, so the four entries need three images and command
    // 12 gets the third.
    AFX_TOOLBAR layout{1, 16, 15, {10, 11, 0, 12}, m_paths.back().c_str()};
    const QList<QImage> images = AfxLoadToolBarImages(layout);
    ASSERT_EQ(images.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(images[i].size(), QSize(16, 15));
        EXPECT_EQ(images[i].pixel(5, 7), QColor::fromHsv((i * 40) % 360, 255, 255).rgb()) << i;
        // The button face lets the toolbar show through.
        EXPECT_EQ(qAlpha(images[i].pixel(0, 0)), 0) << i;
    }
}

TEST_F(ToolBarImagesTest, RefusesAStripWithTooFewImagesOrNoFile)
{
    writeStrip(32, 15);
    // A strip of 32 pixels holds two images, one short for the three buttons.
    AFX_TOOLBAR tooMany{1, 16, 15, {10, 11, 12}, m_paths.back().c_str()};
    EXPECT_TRUE(AfxLoadToolBarImages(tooMany).isEmpty());
    // One row more than the 15 that the strip has.
    AFX_TOOLBAR tooTall{1, 16, 16, {10}, m_paths.back().c_str()};
    EXPECT_TRUE(AfxLoadToolBarImages(tooTall).isEmpty());
    AFX_TOOLBAR missing{1, 16, 15, {10}, u"/nonexistent/strip.png"};
    EXPECT_TRUE(AfxLoadToolBarImages(missing).isEmpty());
    AFX_TOOLBAR none{1, 16, 15, {10}, nullptr};
    EXPECT_TRUE(AfxLoadToolBarImages(none).isEmpty());
}

TEST_F(ToolBarImagesTest, IconsCollectEverySizeThatLoads)
{
    // These strings own the text that the icon entry points to, so they must live until the
    // resources are cleared.
    const auto [pa, pb] = writeIcons(QStringLiteral("i16.png"), QStringLiteral("i32.png"));
    AFX_RESOURCES r;
    r.icons.push_back(AFX_ICON{128, {pa.c_str(), pb.c_str(), u"/nonexistent.png"}});
    AfxSetResources(r);
    const QIcon icon = AfxLoadIcon(128);
    ASSERT_FALSE(icon.isNull());
    // The third path does not exist; it is skipped and does not spoil the other two.
    EXPECT_EQ(icon.availableSizes().size(), 2);
    EXPECT_TRUE(AfxLoadIcon(129).isNull());
    AfxClearResources();
}

TEST_F(ToolBarImagesTest, TheProgramsIconIsItsFirstIcon)
{
    const auto [pa, pb] = writeIcons(QStringLiteral("s16.png"), QStringLiteral("b32.png"));
    // Relies on the earlier tests having cleared their tables.
    EXPECT_TRUE(AfxLoadApplicationIcon().isNull());
    AFX_RESOURCES r;
    // Number 300 is registered before 128, yet the 16-pixel icon of 128 is expected below: the
    // lower number counts, not the order of registration.
    r.icons.push_back(AFX_ICON{300, {pb.c_str()}});
    r.icons.push_back(AFX_ICON{128, {pa.c_str()}});
    AfxSetResources(r);
    const QIcon icon = AfxLoadApplicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
    // This fixture has no TearDown, so the test clears the global tables itself, before the path
    // strings go.
    AfxClearResources();
}

} // namespace
