// Numbers in a dialog's edit: SetDlgItemInt writes signed decimal text,
// GetDlgItemInt reads what the user typed. Text after the digits is ignored
// (the leading number counts); no number, or one beyond the signed 32-bit
// range, reads as 0 and not translated.
#include "AfxResource.h"
#include "CDialog.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <climits>

namespace {

// Runs a modal dialog with an edit and an OK button for each row of a table, driving it with Qt
// key events. NumberDialog writes its initial number in OnInitDialog and reads the edit back when
// the OK command arrives, so the results sit in its fields after DoModal returns. The read table
// types over that number; the write table looks at the text first and then checks the round trip.
constexpr UINT kNumberDialog = 910;
constexpr int kEdit = 1003;

AFX_RESOURCES NumberResources()
{
    AFX_RESOURCES r;
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kNumberDialog, u"请输入角度", 0x80C000C8, 0, 0, 0, 181, 27, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"EDIT", kEdit, u"", 7, 7, 110, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        }});
    return r;
}

// Reads the edit on OK, as the angle dialog does.
class NumberDialog : public CDialog {
public:
    NumberDialog() : CDialog(kNumberDialog) {}
    // This and the -1 below are start values that no case expects, so a run in which OnClickedOk
    // never read the edit cannot pass.
    int value = 12345;
    BOOL translated = -1;
    int initial = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemInt(kEdit, UINT(initial), TRUE);
        return TRUE;
    }
    void OnClickedOk()
    {
        // Read before OnOK, which ends the dialog. The result is unsigned, so the cast turns
        // 4294967281 back into -15.
        value = int(GetDlgItemInt(kEdit, &translated, TRUE));
        OnOK();
    }
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(UserWindowWidget(::GetDlgItem(GetSafeHwnd(), kEdit))); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NumberDialog, CDialog)
    ON_COMMAND(IDOK, &NumberDialog::OnClickedOk)
END_MESSAGE_MAP()

void Type(QWidget* target, const QString& text)
{
    // The character travels in the event's text, with key code 0; sendEvent delivers it at once,
    // so the edit is complete on return.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

void PressEnter(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

struct ReadCase {
    const char16_t* typed;
    int value;
    BOOL translated;
};

class DialogItemIntRead : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { AfxSetResources(NumberResources()); }
    void TearDown() override { AfxClearResources(); }
};

TEST_P(DialogItemIntRead, ReadsTheTypedNumber)
{
    const ReadCase c = GetParam();
    NumberDialog dlg;
    auto inside = [&] {
            QLineEdit* edit = dlg.Edit();
            edit->setFocus();
            // OnInitDialog has already written 0; selecting it lets the first typed character
            // replace it.
            edit->selectAll();
            Type(edit, QString::fromUtf16(c.typed));
            // Typing nothing would leave that 0, which reads as a translated number instead of an
            // empty edit.
            if (QString::fromUtf16(c.typed).isEmpty())
                edit->clear();
            PressEnter(edit);
    };
    INT_PTR result = -100;
    RunInMainLoop([&] {
        // Distinct results: -100 means DoModal gave no value, -99 that the driver's second
        // callback ended the dialog.
        ModalDriver driver(inside, [&] { dlg.EndDialog(-99); });
        result = dlg.DoModal();
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(dlg.value, c.value);
    EXPECT_EQ(dlg.translated, c.translated);
}

// The limits come in pairs: 2147483647 is read and 2147483648 is not, -2147483648 is read and
// -2147483649 is not. The 0 row is the one where value 0 counts as translated.
INSTANTIATE_TEST_SUITE_P(Table, DialogItemIntRead,
                         ::testing::Values(ReadCase{u"45", 45, TRUE}, ReadCase{u"-15", -15, TRUE},
                                           ReadCase{u"  60", 60, TRUE}, ReadCase{u"abc", 0, FALSE},
                                           ReadCase{u"", 0, FALSE}, ReadCase{u"2147483647", INT_MAX, TRUE},
                                           ReadCase{u"2147483648", 0, FALSE},
                                           ReadCase{u"-2147483648", INT_MIN, TRUE},
                                           ReadCase{u"12abc", 12, TRUE}, ReadCase{u"-", 0, FALSE},
                                           ReadCase{u"0", 0, TRUE}, ReadCase{u"-2147483649", 0, FALSE}));

struct WriteCase {
    int value;
    const char16_t* text;
};

class DialogItemIntWrite : public ::testing::TestWithParam<WriteCase> {
protected:
    void SetUp() override { AfxSetResources(NumberResources()); }
    void TearDown() override { AfxClearResources(); }
};

TEST_P(DialogItemIntWrite, WritesSignedDecimal)
{
    const WriteCase c = GetParam();
    NumberDialog dlg;
    dlg.initial = c.value;
    QString shown;
    auto inside = [&] {
        // Taken before Enter, as the edit is usable only while the dialog is open.
        shown = dlg.Edit()->text();
        PressEnter(dlg.Edit());
    };
    INT_PTR result = -100;
    RunInMainLoop([&] {
        ModalDriver driver(inside, [&] { dlg.EndDialog(-99); });
        result = dlg.DoModal();
    });
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(shown, QString::fromUtf16(c.text));
    // What was written reads back unchanged.
    EXPECT_EQ(dlg.value, c.value);
    EXPECT_TRUE(dlg.translated);
}

// INT_MIN has no positive counterpart in int, so writing it by negating first would overflow.
INSTANTIATE_TEST_SUITE_P(Table, DialogItemIntWrite,
                         ::testing::Values(WriteCase{45, u"45"}, WriteCase{0, u"0"}, WriteCase{-30, u"-30"},
                                           WriteCase{INT_MIN, u"-2147483648"}, WriteCase{INT_MAX, u"2147483647"}));

} // namespace
