// Dialogs made from templates: control positions from dialog units of the
// dialog's font, the keys and the close box as commands, the focus after
// initialisation, tab order, window decorations and failure to make one.
#include "AfxResource.h"
#include "CDialog.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Runs modal dialogs built from templates held in memory and checks the Qt widgets behind them and
// the value DoModal returns. The fixture installs the templates before each test and clears them
// afterwards, so a ProbeDialog needs no more than a template id. RunDialog blocks in DoModal while
// a driver runs the test's lambda inside the dialog's loop; there the test sends keys, reads
// widgets and ends the dialog. The window is gone once DoModal returns, so lambdas copy what they
// see into locals and most checks follow the RunDialog call.
constexpr UINT kFormDialog = 900;    // caption, system menu; static, edit, OK, Other
constexpr UINT kAngleLike = 901;     // caption, no system menu; OK first, then an edit
constexpr UINT kUnknownControl = 902;
constexpr UINT kIconDialog = 903;
// No template in TestResources has this id, so a dialog made with it has nothing to be built from.
constexpr UINT kMissing = 999;
constexpr int kEdit = 1001;
constexpr int kOther = 1002;
constexpr UINT kIcon = 77;

QString g_iconPath; // a picture made for the icon test, kept for the program's life

// Positions and sizes in these templates are dialog units, not pixels. The order of the controls
// matters too: it sets the tab order and decides which control a label's mnemonic leads to.
AFX_RESOURCES TestResources()
{
    AFX_RESOURCES r;
    // OK is listed before Other although both stand at y 30 and Other is further left (x 7 against
    // 123). A tab order taken from positions would therefore differ from one taken from the
    // template, and the tab order test can tell them apart.
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kFormDialog, u"表单", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 180, 60,
        u"MS Shell Dlg", 9,
        {
            {u"STATIC", -1, u"&Name:", 7, 9, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
            {u"EDIT", kEdit, u"start", 50, 7, 80, 14,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
            {u"BUTTON", IDOK, u"确定", 123, 30, 50, 14,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"BUTTON", kOther, u"&Other", 7, 30, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
            {u"STATIC", -1, u"A&&B", 7, 48, 40, 8, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0},
        }});
    // The style is given as a raw number here. It contains the bits of WS_POPUP (0x80000000) and
    // WS_CAPTION (0x00C00000) but not WS_SYSMENU (0x00080000), which is what the close box test
    // relies on.
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kAngleLike, u"请输入角度", 0x80C000C8, 0, 0, 0, 181, 27, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"EDIT", kEdit, u"", 7, 7, 110, 14,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        }});
    // The button is an ordinary control, so the SysListView32 entry alone makes this template
    // fail.
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kUnknownControl, u"x", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 40, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"OK", 4, 4, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
            {u"SysListView32", 5, u"", 4, 20, 40, 14, WS_CHILD | WS_VISIBLE, 0},
        }});
    // The text "#77" names the icon by its resource number and has to agree with kIcon.
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kIconDialog, u"icon", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 120, 50,
        u"MS Shell Dlg", 9,
        {
            {u"STATIC", -1, u"#77", 11, 17, 20, 20, WS_CHILD | WS_VISIBLE | SS_ICON, 0},
            {u"BUTTON", IDOK, u"确定", 60, 30, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        }});
    // The icon entry is given a character pointer, so the text sits in static storage to stay
    // alive after this function returns. A later call assigns the string again and may invalidate
    // the earlier pointer; by then TearDown has cleared the resources of the test before.
    static std::u16string iconPath;
    iconPath = g_iconPath.toStdU16String();
    r.icons.push_back(AFX_ICON{kIcon, {iconPath.c_str()}});
    return r;
}

// A dialog whose OK command goes through its own map entry.
class ProbeDialog : public CDialog {
public:
    explicit ProbeDialog(UINT id, CWnd* parent = nullptr) : CDialog(id, parent) {}

    // Optional hook that runs at the end of OnInitDialog; left empty, it is skipped.
    std::function<void(ProbeDialog&)> onInit;
    // Returned from OnInitDialog. TRUE asks for the focus to go to the first tab stop, FALSE keeps
    // the focus the hook has set.
    BOOL initResult = TRUE;
    int okCommands = 0;
    int otherCommands = 0;
    int initCalls = 0;

    // The base class runs first, so the hook works on an initialised dialog and has the last word
    // on the focus or on ending it. The base's own result is dropped in favour of initResult.
    // Counting the calls lets the failure tests show that initialisation was never reached.
    BOOL OnInitDialog() override
    {
        ++initCalls;
        CDialog::OnInitDialog();
        if (onInit)
            onInit(*this);
        return initResult;
    }
    // Counts the command, then lets OnOK end the dialog with IDOK. Without that call the modal
    // loop would go on after OK.
    void OnClickedOk()
    {
        ++okCommands;
        OnOK();
    }
    void OnOther() { ++otherCommands; }

    // Call this only while the dialog's window exists, which in these tests means inside the
    // lambda given to RunDialog.
    QWidget* Widget() const { return UserWindowWidget(GetSafeHwnd()); }
    // Gives null for an id the dialog has no control for, so a null handle is never passed on to
    // the widget lookup.
    QWidget* Control(int id) const
    {
        HWND hwnd = ::GetDlgItem(GetSafeHwnd(), id);
        return hwnd ? UserWindowWidget(hwnd) : nullptr;
    }

    DECLARE_MESSAGE_MAP()
};

// IDOK is mapped here so that okCommands shows whether a key or click really travelled as a
// command. IDCANCEL has no entry and is left to CDialog.
BEGIN_MESSAGE_MAP(ProbeDialog, CDialog)
    ON_COMMAND(IDOK, &ProbeDialog::OnClickedOk)
    ON_COMMAND(kOther, &ProbeDialog::OnOther)
END_MESSAGE_MAP()

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // On a null target this returns from the helper only: the test is marked as failed, but the
    // caller's lambda carries on.
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, mods);
    // The event goes straight to the widget, so the test does not depend on the desktop giving the
    // window the keyboard. Delivery is finished when sendEvent returns, but a command it caused
    // may still wait in the queue.
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
}

// Runs the dialog; `inside` runs once its loop has started.
INT_PTR RunDialog(ProbeDialog& dlg, std::function<void()> inside)
{
    // No test expects -100, so this value in a failure message means that DoModal never delivered
    // a result.
    INT_PTR result = -100;
    RunInMainLoop([&] {
        // The driver has to exist before DoModal, which does not return until the dialog has
        // ended. The second callable is its means of ending the dialog from outside, with -99, a
        // result no test expects.
        ModalDriver driver(std::move(inside), [&dlg] { dlg.EndDialog(-99); });
        result = dlg.DoModal();
    });
    return result;
}

// The picture is made per suite and the templates per test. The parameterised fixtures derive from
// this class, so their suites run SetUpTestSuite again and write the same picture to the same
// place.
class DialogTemplateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QTemporaryDir deletes its folder when destroyed. Being static, it keeps the picture on
        // disk for the later suites as well.
        static QTemporaryDir dir;
        g_iconPath = dir.filePath(QStringLiteral("icon.png"));
        // The picture is larger than the 32 by 32 pixels the icon test expects, so that test also
        // covers the scaling. A single colour stays the same when scaled.
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 255));
        image.save(g_iconPath);
    }
    // TestResources reads g_iconPath, which is already set because SetUpTestSuite runs before the
    // first SetUp.
    void SetUp() override { AfxSetResources(TestResources()); }
    void TearDown() override { AfxClearResources(); }
};

TEST_F(DialogTemplateTest, ControlsStandAtTheDialogUnitPositionsOfTheFont)
{
    ProbeDialog dlg(kFormDialog);
    QFont font;
    std::vector<std::pair<int, QRect>> geometries;
    QSize size;
    // The edit's template rectangle written as corners: 50 + 80 = 130 and 7 + 14 = 21.
    // MapDialogRect must turn it into the same pixels the edit itself occupies.
    CRect mapped(50, 7, 130, 21);
    const INT_PTR result = RunDialog(dlg, [&] {
        QWidget* w = dlg.Widget();
        font = w->font();
        size = w->size();
        for (int id : {kEdit, int(IDOK), kOther})
            geometries.emplace_back(id, dlg.Control(id)->geometry());
        dlg.MapDialogRect(&mapped);
        dlg.EndDialog(IDCANCEL);
    });
    // If the dialog did not run as planned, the font and the rectangles were never filled in, so
    // the test stops here.
    ASSERT_EQ(result, IDCANCEL);

    // "MS Shell Dlg" is the desktop's sans-serif face at the template's size.
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(font.pointSize(), 9);

    const QFontMetrics fm(font);
    // The advance of 52 letters divided by 26 is twice the average width; adding 1 and halving
    // rounds it to the nearest pixel. An advance of 390 gives 15, then 16 / 2 = 8.
    const int avgWidth = (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int height = fm.height();
    ASSERT_GT(avgWidth, 0);
    auto px = [&](int x, int y, int cx, int cy) {
        // A horizontal unit is a quarter of the average width, a vertical one an eighth of the
        // font height. Both edges are mapped and then subtracted, because mapping the size by
        // itself can round differently. With a height of 15, a button at y 30 and 14 units high
        // runs from 56 to 83, which is 27 pixels, while 14 units alone would give 26.
        const int l = MulDiv(x, avgWidth, 4), t = MulDiv(y, height, 8);
        return QRect(l, t, MulDiv(x + cx, avgWidth, 4) - l, MulDiv(y + cy, height, 8) - t);
    };
    // The template's size is that of the dialog's inner area; the window frame is not part of it.
    EXPECT_EQ(size, px(0, 0, 180, 60).size());
    const std::vector<std::pair<int, QRect>> expected = {
        {kEdit, px(50, 7, 80, 14)}, {IDOK, px(123, 30, 50, 14)}, {kOther, px(7, 30, 50, 14)}};
    EXPECT_EQ(geometries, expected);
    const QRect editPx = px(50, 7, 80, 14);
    // QRect::right() is left + width - 1, whereas a CRect's right edge lies just outside, so the
    // corners are computed from width and height.
    EXPECT_EQ(mapped, CRect(editPx.left(), editPx.top(), editPx.left() + editPx.width(), editPx.top() + editPx.height()));
}

TEST_F(DialogTemplateTest, EnterRunsTheDefaultButtonsCommand)
{
    ProbeDialog dlg(kFormDialog);
    const INT_PTR result = RunDialog(dlg, [&] {
        // The edit has the focus; Enter there is the default button's command.
        SendKey(dlg.Widget()->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    // The count shows that Enter went through the message map and did not merely end the dialog
    // with IDOK.
    EXPECT_EQ(dlg.okCommands, 1);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(DialogTemplateTest, EnterOnTheFocusedDefaultButtonReturnsOk)
{
    ProbeDialog dlg(kAngleLike);
    // OK is the first control of this template and so has the focus. The keypad's Enter is a
    // separate key code in Qt from Key_Return and must work the same way.
    const INT_PTR result = RunDialog(dlg, [&] { SendKey(dlg.Widget()->focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.okCommands, 1);
}

TEST_F(DialogTemplateTest, EnterOnAnotherFocusedButtonRunsThatButton)
{
    ProbeDialog dlg(kFormDialog);
    // Starting at -1 tells a lambda that never ran from a command that was not counted.
    int otherSeen = -1;
    const INT_PTR result = RunDialog(dlg, [&] {
        QWidget* other = dlg.Control(kOther);
        other->setFocus();
        SendKey(other, Qt::Key_Return);
        // The command may still be queued when SendKey returns, so the queue is emptied before the
        // counter is read.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        otherSeen = dlg.otherCommands;
        // Enter on Other would run Other again. Back in the edit, it runs the default button,
        // which ends the dialog.
        dlg.Control(kEdit)->setFocus();
        SendKey(dlg.Control(kEdit), Qt::Key_Return);
    });
    EXPECT_EQ(otherSeen, 1);
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTemplateTest, EscReturnsCancel)
{
    ProbeDialog dlg(kFormDialog);
    // Escape must not pass through the OK command on its way out, hence the check that okCommands
    // stays 0.
    const INT_PTR result = RunDialog(dlg, [&] { SendKey(dlg.Widget()->focusWidget(), Qt::Key_Escape); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dlg.okCommands, 0);
}

TEST_F(DialogTemplateTest, CloseBoxReturnsCancel)
{
    ProbeDialog dlg(kFormDialog);
    // QWidget::close() sends the close event that a click on the close box would send. It has to
    // end the modal loop as a cancel, not just hide the widget.
    const INT_PTR result = RunDialog(dlg, [&] { dlg.Widget()->close(); });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTemplateTest, ButtonClicksAreCommandsOfTheDialogsMap)
{
    ProbeDialog dlg(kFormDialog);
    int otherSeen = -1;
    const INT_PTR result = RunDialog(dlg, [&] {
        // click() needs neither mouse events nor focus. The cast relies on BUTTON controls being
        // QPushButtons.
        static_cast<QPushButton*>(dlg.Control(kOther))->click();
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        otherSeen = dlg.otherCommands;
        static_cast<QPushButton*>(dlg.Control(IDOK))->click();
    });
    EXPECT_EQ(otherSeen, 1);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.okCommands, 1);
}

struct FocusCase {
    UINT templateId;
    BOOL initResult;
    int focusSetByInit; // 0: none
    int expectedFocus;
};

class DialogFocus : public DialogTemplateTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(DialogFocus, FollowsOnInitDialogsResult)
{
    const FocusCase c = GetParam();
    ProbeDialog dlg(c.templateId);
    dlg.initResult = c.initResult;
    // An id of 0 leaves the hook empty, so the focus is decided by the dialog alone.
    if (c.focusSetByInit)
        dlg.onInit = [&](ProbeDialog& d) { d.GetDlgItem(c.focusSetByInit)->SetFocus(); };
    bool focusRight = false;
    const INT_PTR result = RunDialog(dlg, [&] {
        // focusWidget() names the child that holds the focus within this window even when the
        // window is not the active one. The pointers are compared here because the widgets do not
        // outlive the dialog.
        focusRight = dlg.Widget()->focusWidget() == dlg.Control(c.expectedFocus);
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(focusRight);
}

// The last two rows set the focus to Other in the same way and differ only in the result: TRUE
// sends it back to the edit, FALSE leaves it on Other.
INSTANTIATE_TEST_SUITE_P(Focus, DialogFocus,
                         ::testing::Values(FocusCase{kFormDialog, TRUE, 0, kEdit},      // first tab stop
                                           FocusCase{kAngleLike, TRUE, 0, IDOK},        // the OK button comes first
                                           FocusCase{kFormDialog, TRUE, kOther, kEdit}, // TRUE moves it anyway
                                           FocusCase{kFormDialog, FALSE, kOther, kOther}));

TEST_F(DialogTemplateTest, TabOrderFollowsTheTemplate)
{
    ProbeDialog dlg(kFormDialog);
    std::vector<int> seen;
    RunDialog(dlg, [&] {
        QWidget* w = dlg.Widget();
        // The focus is recorded before each Tab, so three tab stops need four rounds to show the
        // wrap back to the first.
        for (int i = 0; i < 4; ++i) {
            // Without a focused widget 0 is recorded, which matches none of the expected ids.
            HWND focused = w->focusWidget() ? UserWidgetWindow(w->focusWidget()) : nullptr;
            seen.push_back(focused ? ::GetDlgCtrlID(focused) : 0);
            SendKey(w->focusWidget(), Qt::Key_Tab);
        }
        dlg.EndDialog(IDCANCEL);
    });
    // Statics take no focus; Tab wraps from the last control to the first.
    EXPECT_EQ(seen, (std::vector<int>{kEdit, IDOK, kOther, kEdit}));
}

TEST_F(DialogTemplateTest, NoCloseBoxWithoutTheSystemMenuBit)
{
    // Plain copies of the window's properties, since each dialog is gone before the next one is
    // made.
    struct Seen {
        Qt::WindowFlags flags;
        QString title;
        bool fixedSize;
    };
    std::vector<Seen> seen;
    for (UINT id : {kAngleLike, kFormDialog}) {
        ProbeDialog dlg(id);
        RunDialog(dlg, [&] {
            QWidget* w = dlg.Widget();
            // A modal frame does not resize.
            seen.push_back({w->windowFlags(), w->windowTitle(), w->minimumSize() == w->maximumSize()});
            dlg.EndDialog(IDCANCEL);
        });
    }
    // The lambda adds one entry per dialog that really ran; indexing below would be out of range
    // if one had failed.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(seen[0].flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(seen[0].flags & Qt::WindowTitleHint);
    EXPECT_FALSE(seen[0].flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_EQ(seen[0].title, QStringLiteral("请输入角度"));
    EXPECT_TRUE(seen[0].fixedSize);
    EXPECT_TRUE(seen[1].fixedSize);
    EXPECT_TRUE(seen[1].flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(seen[1].flags & Qt::WindowTitleHint);
    EXPECT_EQ(seen[1].title, QStringLiteral("表单"));
}

TEST_F(DialogTemplateTest, RunsModallyOverItsParentsWindow)
{
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                               nullptr));
    ProbeDialog dlg(kFormDialog, &owner);
    QWidget* parentWidget = nullptr;
    bool modal = false;
    RunDialog(dlg, [&] {
        parentWidget = dlg.Widget()->parentWidget();
        modal = QApplication::activeModalWidget() == dlg.Widget() &&
                dlg.Widget()->windowModality() == Qt::ApplicationModal;
        dlg.EndDialog(IDCANCEL);
    });
    // The dialog's widget hangs on the owner's top-level widget, which is why window() is applied
    // before comparing.
    EXPECT_EQ(parentWidget, UserWindowWidget(owner.GetSafeHwnd())->window());
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The owner goes last, after the dialog that was its child has already ended.
    owner.DestroyWindow();
}

TEST_F(DialogTemplateTest, StaticTextMnemonicsLeadToTheNextControlUnlessTheNoPrefixBitIsSet)
{
    ProbeDialog dlg(kFormDialog);
    QString prefixed, plain;
    bool buddyIsEdit = false;
    // Both flags start at the value that fails the test, so a label that is never found cannot
    // pass unnoticed.
    bool plainHasBuddy = true;
    RunDialog(dlg, [&] {
        QWidget* edit = dlg.Control(kEdit);
        for (QLabel* label : dlg.Widget()->findChildren<QLabel*>()) {
            // The first character tells the two labels apart: "&Name:" begins with an ampersand,
            // "A&&B" does not.
            if (label->text().startsWith(u'&')) {
                prefixed = label->text();
                buddyIsEdit = label->buddy() == edit;
            } else {
                plain = label->text();
                plainHasBuddy = label->buddy() != nullptr;
            }
        }
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(prefixed, QStringLiteral("&Name:"));
    EXPECT_TRUE(buddyIsEdit);
    // Without a buddy QLabel shows ampersands as they are, so the unchanged text appears with both
    // of them.
    EXPECT_EQ(plain, QStringLiteral("A&&B"));
    EXPECT_FALSE(plainHasBuddy);
}

TEST_F(DialogTemplateTest, IconControlShowsTheIconResource)
{
    ProbeDialog dlg(kIconDialog);
    QSize pixmapSize;
    RunDialog(dlg, [&] {
        const auto labels = dlg.Widget()->findChildren<QLabel*>();
        if (!labels.isEmpty()) {
            const QPixmap p = labels.first()->pixmap();
            pixmapSize = p.size();
            // A wrong colour is turned into a size that fails the check below. A null pixmap fails
            // by its own empty size, and a missing label leaves the QSize at its invalid default.
            if (!p.isNull() && p.toImage().pixel(10, 10) != qRgb(0, 128, 255))
                pixmapSize = QSize(-1, -1);
        }
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(pixmapSize, QSize(32, 32));
}

TEST_F(DialogTemplateTest, EditKeepsItsTemplateTextAndAnyCharacters)
{
    ProbeDialog dlg(kFormDialog);
    CString initial, typed;
    RunDialog(dlg, [&] {
        initial = dlg.GetDlgItemText(kEdit);
        auto* edit = static_cast<QLineEdit*>(dlg.Control(kEdit));
        edit->clear();
        for (QChar c : QStringLiteral("a-1 ?你")) {
            // With key code 0 the character travels only as the event's text, which is what a line
            // edit inserts. Characters without a key of their own, such as the Chinese one, can be
            // typed this way.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        typed = dlg.GetDlgItemText(kEdit);
        dlg.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(initial, CString(u"start"));
    EXPECT_EQ(typed, CString(u"a-1 ?你"));
}

TEST_F(DialogTemplateTest, EndDialogInOnInitDialogEndsWithoutRunningTheLoop)
{
    ProbeDialog dlg(kFormDialog);
    dlg.onInit = [](ProbeDialog& d) { d.EndDialog(42); };
    bool loopRan = false;
    // The dialog is ended before its loop starts, so the lambda never runs, yet DoModal must still
    // return the 42 and remove the window.
    const INT_PTR result = RunDialog(dlg, [&] { loopRan = true; });
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(DialogTemplateTest, TheSameObjectRunsAgain)
{
    ProbeDialog dlg(kAngleLike);
    // Each round needs a fresh window from the same object, so the handle must be null again after
    // each one. The object itself is not reset, which is why initCalls adds up to 3.
    for (int round = 0; round < 3; ++round) {
        const INT_PTR result = RunDialog(dlg, [&] { SendKey(dlg.Widget()->focusWidget(), Qt::Key_Escape); });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    }
    EXPECT_EQ(dlg.initCalls, 3);
}

struct FailureCase {
    UINT templateId;
};

class DialogFailure : public DialogTemplateTest, public ::testing::WithParamInterface<FailureCase> {};

// Covers a template that does not exist and one with a control that cannot be made. In both cases
// the dialog must fail before OnInitDialog and leave neither a window nor a modal state behind.
TEST_P(DialogFailure, ReturnsMinusOneAndLeavesNoWindow)
{
    ProbeDialog dlg(GetParam().templateId);
    bool loopRan = false;
    const INT_PTR result = RunDialog(dlg, [&] { loopRan = true; });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dlg.initCalls, 0);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(loopRan);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Failures, DialogFailure,
                         ::testing::Values(FailureCase{kMissing}, FailureCase{kUnknownControl}));

// A Qt message handler is a plain function pointer and cannot capture, so the texts are collected
// in a global.
std::vector<std::string> g_warnings;

void CaptureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings.push_back(text.toStdString());
}

TEST_F(DialogTemplateTest, AControlItCannotMakeIsNamedInAWarning)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CaptureWarnings);
    ProbeDialog dlg(kUnknownControl);
    const INT_PTR result = RunDialog(dlg, [] {});
    // The old handler is put back before the checks, so messages from other tests do not end up in
    // g_warnings.
    qInstallMessageHandler(previous);
    EXPECT_EQ(result, -1);
    // One and the same warning has to name both the template id and the control's class.
    const bool named = std::any_of(g_warnings.begin(), g_warnings.end(), [](const std::string& w) {
        return w.find("902") != std::string::npos && w.find("SysListView32") != std::string::npos;
    });
    EXPECT_TRUE(named) << (g_warnings.empty() ? std::string("no warning") : g_warnings.front());
}

} // namespace
