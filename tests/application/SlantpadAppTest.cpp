// The program as it starts: one main frame with the menu, toolbar and status
// bar of its resources, the canvas view and the empty document; the view's
// commands through the real menus and the document template; the About box.
#include "SlantpadAppFixture.h"

#include "CFrameWndPrivate.h"
#include "CRotatedTextTool.h"
#include "RotatedCaretRegistry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using namespace apptest;

namespace {

// Copies the tool's lines as UTF-16 with their explicit lengths, so they compare directly with u""
// literals and stay valid when the tool changes.
std::vector<std::u16string> Lines(const CRotatedTextTool& tool)
{
    std::vector<std::u16string> out;
    for (const CString& line : tool.m_lines)
        out.emplace_back(line.GetString(), size_t(line.GetLength()));
    return out;
}

class FrameTest : public SlantpadAppTest {
protected:
    // Emits aboutToShow, the signal Qt sends before a menu opens, so the handlers that refresh the
    // items run without a popup on screen. An index past the last menu gives null.
    QMenu* OpenPopup(int index) const
    {
        const QList<QAction*> top = MainWindow()->menuBar()->actions();
        if (index >= top.size())
            return nullptr;
        QMenu* menu = top[index]->menu();
        if (menu)
            emit menu->aboutToShow();
        return menu;
    }
    static QAction* ActionFor(QMenu* menu, UINT id)
    {
        for (QAction* a : menu->actions())
            if (AfxActionCommand(a) == id)
                return a;
        return nullptr;
    }
    // The keys are posted but the click is sent, so the click at (x, y) is handled first while the
    // keys still wait in the queue, with Escape as the last of them. A newline in the text becomes
    // a Return key press. A failed assert leaves only this helper, not the calling test.
    void Edit(const std::u16string& text, int x, int y)
    {
        const HWND hwnd = View()->GetSafeHwnd();
        for (char16_t unit : text)
            ASSERT_TRUE(unit == u'\n' ? ::PostMessageW(hwnd, WM_KEYDOWN, VK_RETURN, 1)
                                      : ::PostMessageW(hwnd, WM_CHAR, unit, 1));
        ASSERT_TRUE(::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 1));
        View()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(x), WORD(y)));
        queuepump::Drain();
        View()->UpdateWindow();
    }
    // Counts dark pixels from 1 to 998 in both directions, so on a 1000 by 1000 canvas the
    // outermost rows and columns are left out. A smaller window image ends the loops earlier.
    int DarkOnCanvas() const
    {
        const QImage shown = WindowImage(View());
        int n = 0;
        for (int y = 1; y < std::min(999, shown.height()); ++y)
            for (int x = 1; x < std::min(999, shown.width()); ++x)
                n += IsDark(PixelOf(shown, x, y));
        return n;
    }
};

TEST_F(FrameTest, StartsWithOneUntitledFrameOfTheProgramsClasses)
{
    EXPECT_EQ(AfxGetApp(), &theApp);
    EXPECT_EQ(std::u16string(theApp.m_pszAppName), u"Slantpad");
    ASSERT_NE(View(), nullptr);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_STREQ(Frame()->GetRuntimeClass()->m_lpszClassName, "CMainFrame");
    EXPECT_STREQ(View()->GetRuntimeClass()->m_lpszClassName, "CSlantpadView");
    EXPECT_STREQ(Doc()->GetRuntimeClass()->m_lpszClassName, "CSlantpadDoc");
    EXPECT_EQ(View()->GetDocument(), Doc());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    // This is a second File > New after the one in SetUp; the title must still be plain
    // "Untitled", with no number added.
    ASSERT_TRUE(CommandShowedAModal(ID_FILE_NEW) == false);
    EXPECT_EQ(ToQString(Frame()->GetWindowText()), QStringLiteral("Untitled - Slantpad"));
    EXPECT_EQ(ToQString(Frame()->m_wndStatusBar.GetPaneText(0)), QStringLiteral("就绪"));
    ASSERT_NE(View()->m_pTool, nullptr);
    EXPECT_EQ(View()->GetTotalSize(), CSize(1000, 1000));
}

TEST_F(FrameTest, MenuBarShowsTheFivePopupsWithSettingsLast)
{
    QStringList titles;
    for (QAction* a : MainWindow()->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("编辑(&E)"), QStringLiteral("视图(&V)"),
                                   QStringLiteral("帮助(&H)"), QStringLiteral("设置(&S)")}));
    QStringList settings;
    for (QAction* a : OpenPopup(4)->actions())
        settings << a->text();
    EXPECT_EQ(settings, (QStringList{QStringLiteral("角度(&A)"), QStringLiteral("字体(&F)")}));
}

TEST_F(FrameTest, CommandStatesFollowWhoHandlesThem)
{
    // The only commands expected to be disabled are the four in popup 1, the edit menu. In popup
    // 4, 32772 opens the angle dialog and 32773 is the font command.
    struct Case {
        int popup;
        UINT id;
        bool enabled;
    } cases[] = {
        {0, 57600, true},  {0, 57601, true},  {0, 57603, true},  {0, 57604, true},  {0, 57607, true},
        {0, 57609, true},  {0, 57606, true},  {0, 57665, true},  {1, 57643, false}, {1, 57635, false},
        {1, 57634, false}, {1, 57637, false}, {2, 59392, true},  {2, 59393, true},  {3, 57664, true},
        {4, 32772, true},  {4, 32773, true},
    };
    for (const Case& c : cases) {
        // The popup is opened again for each case, so the state read is the one refreshed just
        // before.
        QMenu* menu = OpenPopup(c.popup);
        ASSERT_NE(menu, nullptr);
        QAction* a = ActionFor(menu, c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.id;
    }
}

TEST_F(FrameTest, ToolBarHasTheButtonsOfResource128WithTheirImages)
{
    CToolBar& bar = Frame()->m_wndToolBar;
    QToolBar* toolbar = bar.GetToolBarWidget();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(MainWindow()->toolBarArea(toolbar), Qt::TopToolBarArea);
    // A 0 stands for a separator. It counts as an item, which is why Cut (57635) sits at index 4
    // and About (57664) at index 9, but it has no icon to check.
    const UINT ids[] = {57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
    ASSERT_EQ(bar.GetCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
        if (ids[i]) {
            EXPECT_FALSE(bar.GetButtonAction(i)->icon().isNull()) << i;
        }
    }
    EXPECT_EQ(bar.GetButtonAction(0)->toolTip(), QStringLiteral("新建"));
    // The buttons have no opening moment as a menu has, so an idle pass is run before their
    // enabled state is read.
    theApp.OnIdle(0);
    EXPECT_FALSE(bar.GetButtonAction(4)->isEnabled()); // Cut: nobody handles it
    EXPECT_TRUE(bar.GetButtonAction(9)->isEnabled());  // About
}

TEST_F(FrameTest, FontCommandIsEnabledAndDoesNothing)
{
    // Text is put on the canvas first, so that a changed font would show up in the image
    // comparison at the end.
    Edit(u"font", 300, 400);
    CRotatedTextTool* tool = View()->m_pTool;
    const QImage before = WindowImage(View());
    QAction* font = ActionFor(OpenPopup(4), 32773);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isEnabled());
    font->trigger();
    queuepump::Drain();
    View()->UpdateWindow();
    // The same pointer shows that the command did not replace the tool; 45 is the angle a new text
    // starts with.
    EXPECT_EQ(View()->m_pTool, tool);
    EXPECT_EQ(Lines(*tool), std::vector<std::u16string>{u"font"});
    EXPECT_EQ(tool->m_nAngle, 45);
    EXPECT_EQ(WindowImage(View()), before);
}

TEST_F(FrameTest, FileNewStartsAnEmptyTextAt45WhileTheDialogKeepsItsAngle)
{
    ASSERT_FALSE(CommandShowedAModal(ID_FILE_NEW));
    // The angle is set to 30 through the dialog, so that the tool's later return to 45 can be told
    // apart from an angle that never changed.
    RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, 32772, 0); },
                 [&] {
                     TypeInto(AngleEdit(View()->m_dlgAngle), QStringLiteral("30"));
                     OkButton(View()->m_dlgAngle)->click();
                 });
    ASSERT_EQ(View()->m_pTool->m_nAngle, 30);
    Edit(u"Hello\nWorld", 300, 400);
    ASSERT_EQ(Lines(*View()->m_pTool), (std::vector<std::u16string>{u"Hello", u"World"}));
    // Makes sure there is text to lose; without it the count of 0 after File > New would prove
    // nothing.
    ASSERT_GT(DarkOnCanvas(), 0);

    CSlantpadDoc* doc = Doc();
    EXPECT_FALSE(CommandShowedAModal(ID_FILE_NEW)); // no save prompt
    View()->UpdateWindow();
    // The document object is reused, while the text is reset to a single empty line.
    EXPECT_EQ(Doc(), doc);
    ASSERT_NE(View()->m_pTool, nullptr);
    EXPECT_EQ(Lines(*View()->m_pTool), std::vector<std::u16string>{u""});
    EXPECT_EQ(View()->m_pTool->m_nAngle, 45);
    // The dialog and the tool hold separate angles: File > New resets the tool to 45 and leaves
    // the dialog at 30.
    EXPECT_EQ(View()->m_dlgAngle.m_nAngle, 30);
    EXPECT_EQ(DarkOnCanvas(), 0);

    // The next use of the dialog offers the last confirmed angle.
    QString shown;
    RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, 32772, 0); },
                 [&] {
                     shown = AngleEdit(View()->m_dlgAngle)->text();
                     // Escape cancels the dialog, so the 30 it shows must not reach the tool,
                     // which is still at 45 below.
                     SendKey(AngleEdit(View()->m_dlgAngle), Qt::Key_Escape);
                 });
    EXPECT_EQ(shown, QStringLiteral("30"));
    EXPECT_EQ(View()->m_pTool->m_nAngle, 45);
}

TEST_F(FrameTest, AboutBoxShowsModallyAndChangesNothing)
{
    Edit(u"about", 300, 400);
    const QImage before = WindowImage(View());
    QString caption;
    bool modal = false;
    RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, 57664, 0); },
                 [&] {
                     QWidget* box = QApplication::activeModalWidget();
                     modal = box != nullptr;
                     // Without a box there is nothing to close; the test then fails on the modal
                     // flag instead of using a null pointer.
                     if (!box)
                         return;
                     caption = box->windowTitle();
                     // The key goes to the control with the focus, as a real key press would, or
                     // to the box itself when no control has it.
                     SendKey(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
                 });
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, QStringLiteral("关于 Slantpad"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    queuepump::Drain();
    View()->UpdateWindow();
    EXPECT_EQ(Lines(*View()->m_pTool), std::vector<std::u16string>{u"about"});
    EXPECT_EQ(WindowImage(View()), before);
}

} // namespace
