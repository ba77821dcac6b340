// The key path's trace: with its logging category on, a key's stages are
// printed in the order the key passes them.
#include "UserTestSupport.h"

#include "GdiSurface.h"
#include "wingdi.h"

#include <QKeyEvent>
#include <QLoggingCategory>

#include <string>
#include <vector>

namespace {

// Checks that one key press logs its stages in the order the key passes them, and that nothing is
// logged while the category is off. Capture gathers that category's lines in this list, a lambda
// in the test sends the key and pumps the queue by hand, and IndexOf turns each stage's text into
// a position to compare. The list is shared by both runs, so each run clears it before typing.
std::vector<std::string> g_lines;

void Capture(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (context.category && std::string(context.category) == "slantpad.keypath")
        g_lines.push_back(text.toStdString());
}

size_t IndexOf(const char* stage)
{
    for (size_t i = 0; i < g_lines.size(); ++i)
        if (g_lines[i].find(stage) != std::string::npos)
            return i;
    return std::string::npos;
}

using KeyTraceTest = UserTest;

TEST_F(KeyTraceTest, StagesOfAKeyArePrintedInOrderOnlyWhenAskedFor)
{
    HWND h = makeWindow();
    ShowWindow(h, SW_SHOW);
    drainAll();
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    auto typeAndDraw = [&] {
        g_lines.clear();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30, 0, 0, "a");
        QCoreApplication::sendEvent(UserWindowWidget(h), &press);
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            if (m.message == WM_CHAR) {
                // Drawing while WM_CHAR is being handled puts the surface stage after the
                // character has left the queue.
                HDC dc = GetDC(h);
                PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
                ReleaseDC(h, dc);
            }
            if (m.message == WM_PAINT)
                ValidateRect(m.hwnd, nullptr);
        }
    };

    typeAndDraw();
    EXPECT_TRUE(g_lines.empty()) << "nothing is printed while the category is off";

    QLoggingCategory::setFilterRules("slantpad.keypath.debug=true");
    typeAndDraw();
    QLoggingCategory::setFilterRules("");
    qInstallMessageHandler(previous);

    const size_t queued = IndexOf("queued");
    const size_t taken = IndexOf("key-down taken off the queue");
    const size_t translated = IndexOf("translated into characters");
    const size_t character = IndexOf("WM_CHAR taken off the queue");
    const size_t drawn = IndexOf("drawn into a surface");
    ASSERT_NE(IndexOf("vk 0x41"), std::string::npos);
    // A missing stage gives npos, the largest size_t. On the left of a less-than check that fails
    // by itself, but the last stage stands only on the right, where npos would pass.
    ASSERT_NE(drawn, std::string::npos);
    EXPECT_LT(queued, taken);
    EXPECT_LT(taken, translated);
    EXPECT_LT(translated, character);
    EXPECT_LT(character, drawn);
}

} // namespace
