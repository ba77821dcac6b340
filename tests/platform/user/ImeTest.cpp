// Input-method input: compositions as messages, the strings of the input
// context, the default procedure's characters and the candidate window.
#include "UserTestSupport.h"
#include "UserWidget.h"

#include <QFocusEvent>
#include <QInputMethodEvent>

#include <functional>
#include <vector>

#include <cstring>

namespace {

using ImeTest = UserTest;

// The event goes straight to the widget through sendEvent, which returns after it has been
// handled, so the resulting messages can be looked for at once. One event can hold both a commit
// and the pre-edit that follows it.
void sendCommit(HWND h, const QString& commit, const QString& preedit = {})
{
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(UserWindowWidget(h), &e);
}

// The cursor travels as an attribute whose start is its position in the pre-edit, counted in
// UTF-16 units; the length 1 marks it as visible, where 0 would hide it.
void sendPreedit(HWND h, const QString& preedit, int cursor)
{
    QList<QInputMethodEvent::Attribute> attrs;
    attrs.append(QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1));
    QInputMethodEvent e(preedit, attrs);
    QCoreApplication::sendEvent(UserWindowWidget(h), &e);
}

// Takes messages up to the next composition and returns it.
MSG takeComposition()
{
    // Whatever stands before the composition, such as WM_IME_STARTCOMPOSITION, is taken off the
    // queue and lost, so a test that cares about it must take it first. With no composition queued
    // the test is marked as failed but runs on with a message that is none.
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_IME_COMPOSITION)
            return m;
    }
    ADD_FAILURE() << "no WM_IME_COMPOSITION";
    return m;
}

// The message is taken first, then the context is read, and the message is dispatched last,
// because the characters come from its handling and not from its arrival.
TEST_F(ImeTest, CommitBecomesACompositionWithItsResultInTheContext)
{
    HWND h = makeWindow();
    drainAll();
    sendCommit(h, QString::fromUtf16(u"你好"));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_IME_STARTCOMPOSITION));
    m = takeComposition();
    EXPECT_EQ(m.hwnd, h);
    EXPECT_TRUE(m.lParam & GCS_RESULTSTR);
    EXPECT_FALSE(m.lParam & GCS_COMPSTR);

    HIMC himc = ImmGetContext(h);
    ASSERT_NE(himc, nullptr);
    // A null buffer of length 0 asks for the size: two characters of one unit each give 4 bytes.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 4) << "bytes, two per UTF-16 unit";

    char16_t buf[4];
    // The fill makes an untouched unit read as 0xABAB. The call below offers 6 bytes for a 4-byte
    // string, so there would be room for a terminator and buf[2] would show it.
    std::memset(buf, 0xAB, sizeof buf);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, buf, 6), 4);
    EXPECT_EQ(buf[0], u'你');
    EXPECT_EQ(buf[1], u'好');
    EXPECT_EQ(buf[2], char16_t(0xABAB)) << "no terminator is written";

    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, buf, 2), 2) << "a small buffer gets what fits";
    EXPECT_EQ(buf[0], u'你');
    EXPECT_EQ(buf[1], 0);
    // Three bytes hold one whole unit and half of the next, so the answer is 2.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, buf, 3), 2) << "whole units only";
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_TRUE(ImmReleaseContext(h, himc));

    g_log.clear();
    // The composition taken above is handled now. WM_IME_ENDCOMPOSITION was already queued, so it
    // comes out ahead of the characters that this dispatch posts.
    DispatchMessageW(&m);
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_IME_ENDCOMPOSITION));
    std::u16string chars;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(m.message, UINT(WM_CHAR));
        EXPECT_EQ(m.hwnd, h);
        chars.push_back(char16_t(m.wParam));
    }
    EXPECT_EQ(chars, u"你好") << "the default procedure posts the result as characters";
}

// The same context handle is read after each step, so its strings are seen to change with the
// composition messages taken.
TEST_F(ImeTest, PreeditChangesCarryNoResultAndClearingEndsTheComposition)
{
    HWND h = makeWindow();
    drainAll();
    HIMC himc = ImmGetContext(h);
    sendPreedit(h, "ni", 2);
    MSG m = takeComposition();
    EXPECT_FALSE(m.lParam & GCS_RESULTSTR);
    EXPECT_TRUE(m.lParam & GCS_COMPSTR);
    // "ni" is two units, so its length is 4 bytes, while GCS_CURSORPOS below returns the position
    // itself, 2, and no byte count.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 4);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 0);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_CURSORPOS, nullptr, 0), 2);
    DispatchMessageW(&m);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_CHAR, WM_CHAR, PM_NOREMOVE)) << "a pre-edit types nothing";

    sendPreedit(h, "", 0);
    m = takeComposition();
    // With neither GCS_RESULTSTR nor GCS_COMPSTR set, the message says that both strings are
    // empty, and the end of the composition follows it.
    EXPECT_EQ(m.lParam, 0) << "the pre-edit was cleared";
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_IME_ENDCOMPOSITION));
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 0);
    ImmReleaseContext(h, himc);
}

// The input-method messages up to the queue's end; the others are dropped.
std::vector<UINT> takeAll()
{
    // The range test works because the start, end and composition messages have consecutive
    // numbers, in that order.
    std::vector<UINT> taken;
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message >= WM_IME_STARTCOMPOSITION && m.message <= WM_IME_COMPOSITION)
            taken.push_back(m.message);
    }
    return taken;
}

// Each case starts a pre-edit, ends it in its own way and then expects the same outcome: an empty
// composition, one end message and a widget ready to start over.
TEST_F(ImeTest, APreeditNobodyStandsBehindEndsWithoutResult)
{
    const struct {
        const char* what;
        std::function<void(UserWidget*)> end;
    } cases[] = {
        {"the input method left", [](UserWidget* w) { w->inputMethodGone(); }},
        {"the input context lost the focus",
         [](UserWidget* w) {
             QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QCoreApplication::sendEvent(w, &out);
         }},
        {"the window was hidden", [](UserWidget* w) { ShowWindow(UserWidgetWindow(w), SW_HIDE); }},
    };
    for (const auto& c : cases) {
        HWND h = makeWindow();
        auto* widget = static_cast<UserWidget*>(UserWindowWidget(h));
        // The window has to be visible first, or hiding it in the last case would change nothing.
        ShowWindow(h, SW_SHOW);
        drainAll();
        HIMC himc = ImmGetContext(h);
        sendPreedit(h, "ni hao", 6);
        EXPECT_NE(widget->compositionWindow(), nullptr) << c.what;
        // This drops the messages of the pre-edit itself, so what is found below stems from the
        // way the case ends it.
        takeAll();
        c.end(widget);
        EXPECT_EQ(widget->compositionWindow(), nullptr) << c.what;
        MSG m{};
        // The filter takes the composition alone and leaves the end message queued for takeAll
        // below.
        ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_IME_COMPOSITION, WM_IME_COMPOSITION, PM_REMOVE)) << c.what;
        EXPECT_EQ(m.lParam, 0) << c.what << ": neither a result nor a pre-edit";
        EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 0) << c.what;
        EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 0) << c.what;
        EXPECT_EQ(takeAll(), std::vector<UINT>{WM_IME_ENDCOMPOSITION}) << c.what;

        // Dropping twice ends nothing more.
        widget->inputMethodGone();
        EXPECT_TRUE(takeAll().empty()) << c.what;
        // The next pre-edit, from the input method come back, begins anew.
        ShowWindow(h, SW_SHOW);
        // The window is shown again for the case that hid it, and the messages this causes are
        // cleared before the new pre-edit.
        drainAll();
        sendPreedit(h, "ni", 2);
        const std::vector<UINT> next = takeAll();
        ASSERT_FALSE(next.empty()) << c.what;
        EXPECT_EQ(next.front(), UINT(WM_IME_STARTCOMPOSITION)) << c.what;
        EXPECT_NE(widget->compositionWindow(), nullptr) << c.what;
        ImmReleaseContext(h, himc);
        DestroyWindow(h);
        // Messages left by the destroyed window would otherwise be taken by the next case.
        drainAll();
    }
}

TEST_F(ImeTest, EachCompositionMessageReadsItsOwnStrings)
{
    HWND h = makeWindow();
    drainAll();
    HIMC himc = ImmGetContext(h);
    // Both arrive before the loop reads either: the first still has "ab".
    sendCommit(h, "ab", "c");
    sendPreedit(h, "cd", 2);
    takeComposition();
    // "ab" is 4 bytes and "c" is 2. The second event has already been handled, yet the context
    // answers for the message last taken, so strings must be kept per message.
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 4);
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 2);
    takeComposition();
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 0) << "replaced by the next composition";
    EXPECT_EQ(ImmGetCompositionStringW(himc, GCS_COMPSTR, nullptr, 0), 4);
    ImmReleaseContext(h, himc);
}

TEST_F(ImeTest, DeadWindowHasNoContext)
{
    // The context is fetched while the window lives, to see how the old handle is answered once
    // the window is gone.
    HWND h = makeWindow();
    HIMC himc = ImmGetContext(h);
    DestroyWindow(h);
    EXPECT_EQ(ImmGetContext(h), nullptr);
    // An error is negative, since 0 is the valid answer for an empty string.
    EXPECT_LT(ImmGetCompositionStringW(himc, GCS_RESULTSTR, nullptr, 0), 0);
    EXPECT_FALSE(ImmReleaseContext(h, himc));
}

TEST_F(ImeTest, CandidateWindowRectangleIsWhatTheInputMethodIsTold)
{
    HWND h = makeWindow();
    QWidget* w = UserWindowWidget(h);
    EXPECT_TRUE(w->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(w->inputMethodQuery(Qt::ImEnabled).toBool());
    HIMC himc = ImmGetContext(h);
    // The right and bottom edges are exclusive: 43 - 40 gives the width 3 and 66 - 50 the height
    // 16 that Qt is told.
    CANDIDATEFORM form{0, CFS_EXCLUDE, POINT{40, 50}, RECT{40, 50, 43, 66}};
    ASSERT_TRUE(ImmSetCandidateWindow(himc, &form));
    EXPECT_EQ(w->inputMethodQuery(Qt::ImCursorRectangle).toRect(), QRect(40, 50, 3, 16));
    EXPECT_EQ(w->inputMethodQuery(Qt::ImAnchorRectangle).toRect(), QRect(40, 50, 3, 16));
    // This style gives a point and no area, so the check below looks at the top left corner and
    // leaves the size open.
    CANDIDATEFORM pos{0, CFS_CANDIDATEPOS, POINT{7, 9}, RECT{}};
    ImmSetCandidateWindow(himc, &pos);
    EXPECT_EQ(w->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(), QPoint(7, 9));
    EXPECT_EQ(w->inputMethodQuery(Qt::ImSurroundingText).toString(), QString());
    ImmReleaseContext(h, himc);
}

} // namespace
