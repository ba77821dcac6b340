// The angle dialog in a real modal loop: what it shows when it opens, what OK
// reads back from the typed text, and that Esc keeps the old angle.
#include "CanvasTestSupport.h"

#include <QAccessible>

using namespace canvastest;

namespace {

// Tests hand Run a callback that acts on the open dialog and closes it. The DoModal result comes
// back in Use, while the angle is read from the dialog object itself, which outlives its window.
// SetUp registers the template anew for each test, so a test may clear it without affecting the
// next one.
class AngleDlgTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(AngleResources()); }
    void TearDown() override { AfxClearResources(); }

    struct Use {
        // Differs from IDOK, IDCANCEL, the -1 of a failed DoModal and the -99 used below, so a
        // result that was never assigned can be recognised.
        INT_PTR result = -100;
        QString shown;  // the edit's text when the dialog opened
        bool okHadFocus = false;
    };

    // One use of the dialog: `act` runs inside the modal loop after the
    // opening state has been read.
    Use Run(CAngleDlg& dlg, const std::function<void(CAngleDlg&)>& act)
    {
        // Both lambdas write to this local by reference. That works because RunWithModal runs its
        // message loop to the end before it returns.
        Use use;
        RunWithModal([&] { use.result = dlg.DoModal(); },
                     [&] {
                         QLineEdit* edit = AngleEdit(dlg);
                         QPushButton* ok = OkButton(dlg);
                         if (!edit || !ok) {
                             ADD_FAILURE() << "the dialog's controls are missing";
                             // ADD_FAILURE only records the failure, so the dialog has to be ended
                             // here. Otherwise the modal loop would wait for the ten-second guard.
                             // Returning also keeps `act` from using null controls.
                             dlg.EndDialog(-99);
                             return;
                         }
                         // The opening state must be read before `act`, which may retype the text
                         // or end the dialog.
                         use.shown = edit->text();
                         use.okHadFocus = DialogFocus(dlg) == ok;
                         act(dlg);
                     });
        return use;
    }

    static void TypeAndClickOk(CAngleDlg& dlg, const QString& text)
    {
        // TypeInto clears the old text first, so typing 30 over 77 leaves 30 and not 7730.
        TypeInto(AngleEdit(dlg), text);
        OkButton(dlg)->click();
    }
};

TEST_F(AngleDlgTest, FirstUseShowsZeroAndEnterConfirmsIt)
{
    CAngleDlg dlg;
    EXPECT_EQ(dlg.m_nAngle, 0);
    // Enter goes to whichever control has the focus. The okHadFocus check below shows that this is
    // the OK button and not the edit.
    const Use use = Run(dlg, [](CAngleDlg& d) { SendKey(DialogFocus(d), Qt::Key_Return); });
    EXPECT_EQ(use.shown, QStringLiteral("0"));
    EXPECT_TRUE(use.okHadFocus);
    EXPECT_EQ(use.result, IDOK);
    EXPECT_EQ(dlg.m_nAngle, 0);
    // The object has let go of its window after DoModal, which is what lets later tests run one
    // dialog object several times.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(AngleDlgTest, EnterWithTheOpeningTextKeepsANonZeroAngle)
{
    CAngleDlg dlg;
    // A non-zero start tells keeping the angle apart from resetting it to 0, which the first-use
    // test cannot do.
    dlg.m_nAngle = -30;
    const Use use = Run(dlg, [](CAngleDlg& d) { SendKey(DialogFocus(d), Qt::Key_Return); });
    EXPECT_EQ(use.shown, QStringLiteral("-30"));
    EXPECT_EQ(use.result, IDOK);
    EXPECT_EQ(dlg.m_nAngle, -30);
}

struct TypedCase {
    const char16_t* typed;
    int angle;
};

class AngleDlgTyped : public AngleDlgTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(AngleDlgTyped, OkReadsTheTypedNumber)
{
    const TypedCase c = GetParam();
    CAngleDlg dlg;
    dlg.m_nAngle = 77; // a value no case gives, so every case must overwrite it
    const QString typed = QString::fromUtf16(c.typed);
    const Use use = Run(dlg, [&](CAngleDlg& d) { TypeAndClickOk(d, typed); });
    // Shows that the start value really reached the edit, so the expected angle below comes from
    // the typed text.
    EXPECT_EQ(use.shown, QStringLiteral("77"));
    EXPECT_EQ(use.result, IDOK);
    // The typed text is added to the message because the struct has no printer that would show it.
    EXPECT_EQ(dlg.m_nAngle, c.angle) << typed.toStdString();
}

// Leading blanks are skipped, and text without a number, a lone minus included, gives 0. Both ends
// of the int range are kept, but 2147483648, one past the top, gives 0 instead of being clamped or
// wrapped. The lowest value is written as a subtraction because 2147483648 by itself does not fit
// an int.
INSTANTIATE_TEST_SUITE_P(Texts, AngleDlgTyped,
                         ::testing::Values(TypedCase{u"30", 30}, TypedCase{u"-15", -15}, TypedCase{u"  60", 60},
                                           TypedCase{u"abc", 0}, TypedCase{u"", 0}, TypedCase{u"90", 90},
                                           TypedCase{u"-", 0}, TypedCase{u"2147483647", 2147483647},
                                           TypedCase{u"-2147483648", -2147483647 - 1},
                                           TypedCase{u"2147483648", 0}, TypedCase{u"99999999999", 0}));

TEST_F(AngleDlgTest, ConfirmedAngleIsShownAtTheNextUse)
{
    CAngleDlg dlg;
    const Use first = Run(dlg, [](CAngleDlg& d) { TypeAndClickOk(d, QStringLiteral("30")); });
    EXPECT_EQ(first.shown, QStringLiteral("0"));
    EXPECT_EQ(dlg.m_nAngle, 30);
    // Ending with IDCANCEL reads nothing back, so this use only looks at the opening text.
    const Use second = Run(dlg, [](CAngleDlg& d) { d.EndDialog(IDCANCEL); });
    EXPECT_EQ(second.shown, QStringLiteral("30"));
    EXPECT_EQ(dlg.m_nAngle, 30);
}

TEST_F(AngleDlgTest, EscKeepsTheOldAngleAndDropsTheTypedText)
{
    CAngleDlg dlg;
    const Use confirm = Run(dlg, [](CAngleDlg& d) { TypeAndClickOk(d, QStringLiteral("-15")); });
    // Fatal, because the Esc checks below mean nothing unless -15 was stored first.
    ASSERT_EQ(confirm.result, IDOK);
    const Use esc = Run(dlg, [](CAngleDlg& d) {
        TypeInto(AngleEdit(d), QStringLiteral("120"));
        SendKey(AngleEdit(d), Qt::Key_Escape);
    });
    EXPECT_EQ(esc.shown, QStringLiteral("-15"));
    EXPECT_EQ(esc.result, IDCANCEL);
    EXPECT_EQ(dlg.m_nAngle, -15);
    // A third opening shows that 120 was not left behind for the next use either.
    const Use again = Run(dlg, [](CAngleDlg& d) { d.EndDialog(IDCANCEL); });
    EXPECT_EQ(again.shown, QStringLiteral("-15"));
}

TEST_F(AngleDlgTest, DialogIsBuiltFromTemplate132WithoutACloseBox)
{
    CAngleDlg dlg;
    QString title;
    Qt::WindowFlags flags;
    std::vector<int> tabOrder;
    QString editName;
    // The values are copied out while the dialog is open, since its widgets cannot be relied on
    // once DoModal has returned.
    Run(dlg, [&](CAngleDlg& d) {
        QWidget* w = UserWindowWidget(d.GetSafeHwnd());
        title = w->window()->windowTitle();
        if (QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(w->findChild<QLineEdit*>()))
            editName = edit->text(QAccessible::Name);
        flags = w->window()->windowFlags();
        // GW_CHILD and GW_HWNDNEXT walk the children in z-order, which is also the tab order of a
        // dialog. OK comes before the edit, in line with OK having the focus at opening.
        for (HWND child = ::GetWindow(d.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            tabOrder.push_back(::GetDlgCtrlID(child));
        d.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(title, QStringLiteral("请输入角度"));
    // The edit has no label of its own: a screen reader names it by the caption.
    EXPECT_EQ(editName, QStringLiteral("请输入角度"));
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(tabOrder, (std::vector<int>{IDOK, kAngleEdit}));
    EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CAngleDlg");
    EXPECT_EQ(dlg.GetRuntimeClass()->m_pfnCreateObject, nullptr); // not made by class name
}

TEST_F(AngleDlgTest, MissingTemplateReturnsMinusOneAndKeepsTheAngle)
{
    // Undoes SetUp's registration before DoModal looks for the template.
    AfxClearResources();
    CAngleDlg dlg;
    dlg.m_nAngle = 12;
    INT_PTR result = -100;
    // The callback is empty because no dialog opens that would need closing. RunWithModal stops
    // its timers as soon as DoModal returns.
    RunWithModal([&] { result = dlg.DoModal(); }, [] {});
    EXPECT_EQ(result, -1);
    EXPECT_EQ(dlg.m_nAngle, 12);
}

} // namespace
