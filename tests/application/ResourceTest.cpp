// The program's resource tables: menu, accelerators, strings, toolbar and its
// image strip, icon, the two dialog templates and the version information.
#include "AfxResourceImages.h"
#include "CSlantpadApp.h"
#include "SlantpadResources.h"
#include "resource.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Looks up each resource by its number and compares it, field by field, with tables written out in
// the tests. The fixture registers the program's resources before each test, and the lookups then
// work without a window being created. Resource strings pass through one conversion so that they
// compare by content and not by pointer. Images are also loaded through the resource path, which
// covers the files behind the tables as well as their names.
std::u16string Text(LPCWSTR s)
{
    // Building a string from a null pointer is undefined, so null becomes an empty string. A
    // separator's null label therefore compares equal to an empty one.
    return s ? std::u16string(s) : std::u16string();
}

class ResourceTest : public ::testing::Test {
protected:
    // The lookups search the registered tables, so this has to run before the first Find call of a
    // test.
    void SetUp() override { AfxSetResources(SlantpadResources()); }
};

TEST_F(ResourceTest, MainMenuHasItsFivePopupsWithEveryLabelAndCommand)
{
    struct Item {
        const char16_t* label; // null: a separator
        UINT id;
        UINT flags;
    };
    struct Popup {
        const char16_t* title;
        std::vector<Item> items;
    };
    // Order matters at both levels, because popups and items are compared by position.
    const std::vector<Popup> expected = {
        {u"文件(&F)",
         {{u"新建\tCtrl+N(&N)", 57600, MF_STRING},
          {u"打开...\tCtrl+O(&O)", 57601, MF_STRING},
          {u"保存\tCtrl+S(&S)", 57603, MF_STRING},
          {u"另存为(&A)...", 57604, MF_STRING},
          {nullptr, 0, MF_SEPARATOR},
          {u"打印...\tCtrl+P(&P)", 57607, MF_STRING},
          {u"打印预览(&V)", 57609, MF_STRING},
          {u"打印设置(&R)...", 57606, MF_STRING},
          {nullptr, 0, MF_SEPARATOR},
          {u"最近的文件", 57616, MF_GRAYED},
          {nullptr, 0, MF_SEPARATOR},
          {u"退出(&X)", 57665, MF_STRING}}},
        {u"编辑(&E)",
         {{u"撤消\tCtrl+Z(&U)", 57643, MF_STRING},
          {nullptr, 0, MF_SEPARATOR},
          {u"剪切\tCtrl+X(&T)", 57635, MF_STRING},
          {u"复制\tCtrl+C(&C)", 57634, MF_STRING},
          {u"粘贴\tCtrl+V(&P)", 57637, MF_STRING}}},
        {u"视图(&V)", {{u"工具栏(&T)", 59392, MF_STRING}, {u"状态栏(&S)", 59393, MF_STRING}}},
        {u"帮助(&H)", {{u"关于 Slantpad(&A)...", 57664, MF_STRING}}},
        {u"设置(&S)", {{u"角度(&A)", 32772, MF_STRING}, {u"字体(&F)", 32773, MF_STRING}}},
    };
    const AFX_MENU* menu = AfxFindMenu(128);
    ASSERT_NE(menu, nullptr);
    // Equal sizes are required before the loop, since it indexes the actual menu with the expected
    // table's positions. The same holds for the items of each popup.
    ASSERT_EQ(menu->items.size(), expected.size());
    for (size_t p = 0; p < expected.size(); ++p) {
        const AFX_MENUITEM& popup = menu->items[p];
        EXPECT_EQ(Text(popup.lpszText), Text(expected[p].title)) << "popup " << p;
        // The flags must equal MF_POPUP exactly, so a popup that is also grayed would fail.
        EXPECT_EQ(popup.nFlags, MF_POPUP) << "popup " << p;
        ASSERT_EQ(popup.items.size(), expected[p].items.size()) << "popup " << p;
        for (size_t i = 0; i < popup.items.size(); ++i) {
            const AFX_MENUITEM& got = popup.items[i];
            const Item& want = expected[p].items[i];
            EXPECT_EQ(Text(got.lpszText), Text(want.label)) << "popup " << p << " item " << i;
            EXPECT_EQ(got.nID, want.id) << "popup " << p << " item " << i;
            EXPECT_EQ(got.nFlags, want.flags) << "popup " << p << " item " << i;
            // The menu is only two levels deep: no item may open a further submenu.
            EXPECT_TRUE(got.items.empty());
        }
    }
}

TEST_F(ResourceTest, AcceleratorTableHasItsFourteenVirtualKeyEntries)
{
    // Each shorthand includes FVIRTKEY, so the key field is a virtual-key code and not a
    // character. 'N' in a C entry therefore means the N key with Ctrl held.
    constexpr BYTE C = FVIRTKEY | FCONTROL, A = FVIRTKEY | FALT, S = FVIRTKEY | FSHIFT;
    struct Entry {
        BYTE fVirt;
        WORD key;
        WORD cmd;
        // The defaulted comparison covers all three fields and lets whole vectors be compared in
        // one step.
        bool operator==(const Entry&) const = default;
    };
    const std::vector<Entry> expected = {
        {C, 'N', 57600},         {C, 'O', 57601},       {C, 'S', 57603},       {C, 'P', 57607},
        {C, 'Z', 57643},         {C, 'X', 57635},       {C, 'C', 57634},       {C, 'V', 57637},
        {A, VK_BACK, 57643},     {S, VK_DELETE, 57635}, {C, VK_INSERT, 57634}, {S, VK_INSERT, 57637},
        {FVIRTKEY, VK_F6, 57680}, {S, VK_F6, 57681},
    };
    const AFX_ACCELTABLE* table = AfxFindAccelTable(128);
    ASSERT_NE(table, nullptr);
    std::vector<Entry> got;
    // The entries are copied field by field into the local type, because the comparison is defined
    // there and not on ACCEL.
    for (const ACCEL& a : table->entries)
        got.push_back({a.fVirt, a.key, a.cmd});
    // Vector equality checks count and order too, so an extra, missing or moved accelerator fails.
    EXPECT_EQ(got, expected);
}

TEST_F(ResourceTest, StringTableHoldsEveryText)
{
    struct Case {
        UINT id;
        const char16_t* text;
    };
    // The line break inside a command's text separates the status bar prompt from the tooltip. In
    // 57600, the part after it is what the New button shows when hovered.
    const Case cases[] = {
        {128, u"Slantpad\n\nSlantpad\n\n\nSlantpad.Document\nSlantpad.Document"},
        {57344, u"Slantpad"},
        {57345, u"就绪"},
        {57600, u"创建新文档\n新建"},
        {57601, u"打开现有文档\n打开"},
        {57602, u"关闭活动文档\n关闭"},
        {57603, u"保存活动文档\n保存"},
        {57604, u"用新名称保存活动文档\n另存为"},
        {57605, u"更改打印选项\n页面设置"},
        {57606, u"更改打印机选项和打印选项\n打印设置"},
        {57607, u"打印活动文档\n打印"},
        {57609, u"显示整页\n打印预览"},
        {57616, u"打开此文档"},
        {57623, u"打开此文档"},
        {57631, u"打开此文档"},
        {57632, u"清除选定内容\n清除"},
        {57633, u"清除全部内容\n全部清除"},
        {57634, u"复制选定内容并将其放到剪贴板上\n复制"},
        {57635, u"剪切选定内容并将其放到剪贴板上\n剪切"},
        {57636, u"查找指定的文本\n查找"},
        {57637, u"插入剪贴板内容\n粘贴"},
        {57640, u"重复上一操作\n重复"},
        {57641, u"用其他文本替换特定的文本\n替换"},
        {57642, u"选定整个文档\n全选"},
        {57643, u"撤消上一操作\n撤消"},
        {57644, u"恢复上次撤消的操作\n重做"},
        {57653, u"将活动窗口拆分为多个窗格\n拆分"},
        {57664, u"显示程序信息、版本号和版权\n关于"},
        {57665, u"退出应用程序；提示保存文档\n退出"},
        {57680, u"切换到下一个窗格\n下一窗格"},
        {57681, u"切换回上一个窗格\n上一窗格"},
        {59136, u"EXT"},
        {59137, u"CAP"},
        {59138, u"NUM"},
        {59139, u"SCRL"},
        {59140, u"OVR"},
        {59141, u"REC"},
        {59392, u"显示或隐藏工具栏\n切换工具栏"},
        {59393, u"显示或隐藏状态栏\n切换状态栏"},
        {61184, u"更改窗口大小"},
        {61185, u"更改窗口位置"},
        {61186, u"将窗口缩小为图标"},
        {61187, u"使窗口最大化显示"},
        {61188, u"切换到下一个文档窗口"},
        {61189, u"切换到前一个文档窗口"},
        {61190, u"关闭活动窗口并提示保存文档"},
        {61202, u"将窗口恢复到正常大小"},
        {61203, u"激活任务列表"},
        {61445, u"关闭打印预览模式\n取消预览"},
    };
    for (const Case& c : cases) {
        // Every text is read twice: straight from the table, then through CString::LoadString, the
        // route that ordinary class library code takes.
        EXPECT_EQ(Text(AfxFindString(c.id)), Text(c.text)) << c.id;
        CString loaded;
        EXPECT_TRUE(loaded.LoadString(c.id)) << c.id;
        EXPECT_EQ(Text(loaded.GetString()), Text(c.text)) << c.id;
    }
    // Every recent-file entry has the same prompt.
    for (UINT id = 57616; id <= 57631; ++id)
        EXPECT_EQ(Text(AfxFindString(id)), u"打开此文档") << id;
    // Identifiers the table leaves out stay out.
    for (UINT id : {57608u, 57638u, 57639u, 59142u})
        EXPECT_EQ(AfxFindString(id), nullptr) << id;
    // The start-up failure's prompt says, in Chinese, that initialisation failed.
    const std::u16string prompt100 = Text(AfxFindString(100));
    // Only a fragment is required, so the rest of the wording may change without breaking this
    // test.
    EXPECT_NE(prompt100.find(u"初始化"), std::u16string::npos);
}

TEST_F(ResourceTest, ToolBarButtonsAndTheirSixteenColourStrip)
{
    const AFX_TOOLBAR* bar = AfxFindToolBar(128);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->cxButton, 16);
    EXPECT_EQ(bar->cyButton, 15);
    // A zero is a separator and takes no image. Ten entries minus two separators leave eight
    // buttons, and eight images of 16 pixels give the strip width of 128 checked below.
    EXPECT_EQ(bar->buttons, (std::vector<UINT>{57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664}));

    const QImage strip(AfxResourceImagePath(bar->lpszImage));
    // A failed load gives a null image, so this assertion comes before any pixel is read.
    ASSERT_FALSE(strip.isNull()) << "the strip does not load through the resource path";
    EXPECT_EQ(strip.size(), QSize(128, 15));
    QSet<QRgb> colours;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            colours.insert(strip.pixel(x, y));
    // The set keeps one entry per distinct colour, so its size is the number of colours used.
    // Fewer than sixteen is also accepted.
    EXPECT_LE(colours.size(), 16);
    // Each of the eight images draws something besides its background.
    for (int i = 0; i < 8; ++i) {
        QSet<QRgb> inImage;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                inImage.insert(strip.pixel(i * 16 + x, y));
        // One colour would mean a blank button, so at least two are needed.
        EXPECT_GE(inImage.size(), 2) << "image " << i;
    }
    // The class library cuts it into the eight button images.
    const QList<QImage> images = AfxLoadToolBarImages(*bar);
    // The count must match the non-zero buttons, since separators consume no image.
    ASSERT_EQ(images.size(), 8);
    for (const QImage& image : images)
        EXPECT_EQ(image.size(), QSize(16, 15));
}

TEST_F(ResourceTest, IconComesInItsThreeSmallSizes)
{
    const AFX_ICON* icon = AfxFindIcon(128);
    ASSERT_NE(icon, nullptr);
    // Only the width is stored, which is enough because each image is first checked to be square.
    std::set<int> sizes;
    for (LPCWSTR path : icon->images) {
        const QImage image(AfxResourceImagePath(path));
        ASSERT_FALSE(image.isNull()) << QString::fromUtf16(path).toStdString();
        EXPECT_EQ(image.width(), image.height());
        sizes.insert(image.width());
    }
    // All three sizes must be present, while further sizes would not fail the test.
    for (int size : {16, 32, 48})
        EXPECT_TRUE(sizes.count(size)) << size;
    const QIcon loaded = AfxLoadIcon(128);
    EXPECT_FALSE(loaded.isNull());
    // QIcon may hand back a smaller pixmap than requested, so an exact 32 by 32 result shows that
    // a large enough image was loaded.
    EXPECT_EQ(loaded.pixmap(QSize(32, 32)).size(), QSize(32, 32));
}

// One expected dialog control, in the order of the template's own items. Position and size are in
// dialog units, as in the template, and not in pixels.
struct ControlRow {
    const char16_t* cls;
    int id;
    const char16_t* text; // null: any text
    short x, y, cx, cy;
    DWORD style;
};

// Compares a whole dialog template with its expected header and controls. Fatal assertions return
// from this helper only and the calling test goes on, so callers that read the template again
// repeat the null check. Controls are matched by position, which also fixes their tab order.
void ExpectTemplate(UINT id, const char16_t* caption, DWORD style, short cx, short cy, WORD points,
                    const std::vector<ControlRow>& controls)
{
    const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(id);
    ASSERT_NE(t, nullptr) << id;
    EXPECT_EQ(Text(t->lpszCaption), Text(caption));
    EXPECT_EQ(t->dwStyle, style);
    EXPECT_EQ(t->cx, cx);
    EXPECT_EQ(t->cy, cy);
    EXPECT_EQ(Text(t->lpszFontName), u"MS Shell Dlg");
    EXPECT_EQ(t->wPointSize, points);
    // The counts must agree before the loop indexes both lists with the same position.
    ASSERT_EQ(t->items.size(), controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        const AFX_DLGITEM& got = t->items[i];
        const ControlRow& want = controls[i];
        EXPECT_EQ(Text(got.lpszClass), Text(want.cls)) << i;
        EXPECT_EQ(got.nID, want.id) << i;
        // A null text means the wording is left open here, unlike u"", which demands an empty
        // text. The About box uses this for its third row and checks that row's words separately.
        if (want.text) {
            EXPECT_EQ(Text(got.lpszText), Text(want.text)) << i;
        }
        EXPECT_EQ(got.x, want.x) << i;
        EXPECT_EQ(got.y, want.y) << i;
        EXPECT_EQ(got.cx, want.cx) << i;
        EXPECT_EQ(got.cy, want.cy) << i;
        EXPECT_EQ(got.dwStyle, want.style) << i;
    }
}

TEST_F(ResourceTest, AboutBoxTemplate)
{
    constexpr DWORD CV = WS_CHILD | WS_VISIBLE;
    ExpectTemplate(100, u"关于 Slantpad", 0x80C800C8, 269, 107, 9,
                   {
                       {u"STATIC", -1, u"#128", 11, 17, 20, 20, CV | SS_ICON},
                       {u"STATIC", -1, u"Slantpad Version 1.0", 40, 10, 119, 8, CV | WS_GROUP | SS_LEFT | SS_NOPREFIX},
                       {u"STATIC", -1, nullptr, 40, 25, 119, 8, CV | WS_GROUP | SS_LEFT},
                       {u"BUTTON", IDOK, u"确定", 203, 77, 50, 16, CV | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
                   });
    // The second line is a copyright line for the program.
    const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(100);
    ASSERT_NE(t, nullptr);
    // Index 2 is the row passed with a null text above, so this is where its content gets checked.
    const std::u16string second = Text(t->items[2].lpszText);
    EXPECT_NE(second.find(u"Slantpad"), std::u16string::npos);
    EXPECT_NE(second.find(u"Copyright"), std::u16string::npos);
}

TEST_F(ResourceTest, AngleDialogTemplate)
{
    constexpr DWORD CV = WS_CHILD | WS_VISIBLE;
    // The edit box comes after the button in the template although it lies to its left: x is 7
    // against 124. The rows must keep the template's order, not the visual one.
    ExpectTemplate(132, u"请输入角度", 0x80C000C8, 181, 27, 8,
                   {
                       {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14, CV | WS_TABSTOP | BS_DEFPUSHBUTTON},
                       {u"EDIT", 1003, u"", 7, 7, 110, 14, CV | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
                   });
    // A caption but no system menu: no close box.
    const AFX_DLGTEMPLATE* t = AfxFindDialogTemplate(132);
    ASSERT_NE(t, nullptr);
    // The system menu bit is 0x00080000, and 0x80C000C8 has it clear. The About box style,
    // 0x80C800C8, has it set.
    EXPECT_EQ(t->dwStyle & WS_SYSMENU, 0u);
    // WS_CAPTION consists of two bits, one of which is WS_BORDER. Comparing with the full mask is
    // needed because a non-zero result could come from a border alone.
    EXPECT_EQ(t->dwStyle & WS_CAPTION, WS_CAPTION);
}

TEST_F(ResourceTest, VersionInformation)
{
    const AFX_VERSIONINFO& v = AfxGetVersionInfo();
    // The four parts run from major to build number, so this reads 1.0.0.1. File and product
    // version must both match it.
    const WORD version[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v.fileVersion[i], version[i]) << i;
        EXPECT_EQ(v.productVersion[i], version[i]) << i;
    }
    EXPECT_EQ(v.wLanguage, 0x0804);
    EXPECT_EQ(v.wCodePage, 936);
    // Names must match exactly, and the first match wins. A marker is returned for an absent name,
    // so that it can be told apart from an entry whose value is empty.
    auto field = [&](const char16_t* name) {
        for (const AFX_VERSIONSTRING& s : v.strings)
            if (Text(s.lpszName) == name)
                return Text(s.lpszValue);
        return std::u16string(u"<missing>");
    };
    EXPECT_EQ(field(u"InternalName"), u"Slantpad.exe");
    EXPECT_EQ(field(u"OriginalFilename"), u"Slantpad.exe");
    // These values are not pinned: each one only has to exist and hold some text.
    for (const char16_t* name : {u"CompanyName", u"FileDescription", u"ProductName", u"LegalCopyright"}) {
        const std::u16string value = field(name);
        EXPECT_NE(value, u"<missing>");
        EXPECT_FALSE(value.empty());
    }
}

} // namespace
