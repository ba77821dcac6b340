// Where the input method's windows open while the rotated text is edited:
// the rectangle the widget gives the input method starts at the caret's far
// end, and a candidate window opened below or above it, as IBus and fcitx5
// open theirs, covers none of the current line's ink; neither does the
// composition window, which follows the caret.
#include "EditorFixture.h"
#include "UserBridge.h"
#include "UserCompositionWindow.h"
#include "UserWidget.h"

#include <QCoreApplication>
#include <QInputMethodEvent>

#include <cmath>

namespace {

using CandidatePlacementTest = EditorTest;

// Ink of the text in `area`; the parts outside the picture count as empty.
int InkIn(const QImage& image, const QRect& area)
{
    const QRect r = area & image.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += IsDark(image.pixel(x, y));
    return n;
}

struct PlacementCase {
    int angle;
    int caretFromEnd; // arrow-left presses after typing
};

class CandidatePlacementAtAngle : public EditorTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(CandidatePlacementAtAngle, InputMethodWindowsLeaveTheCurrentLineUncovered)
{
    const PlacementCase c = GetParam();
    CRotatedTextTool tool(&m_view);
    tool.SetAngle(c.angle);
    BeginAt(tool, 500, 500);
    tool.InsertText(CString(u"First line"));
    tool.NewLine();
    tool.InsertText(CString(u"Slantpad types here"));
    for (int i = 0; i < c.caretFromEnd; ++i)
        tool.MoveCaret(VK_LEFT);
    const POINT caret = CaretPos();
    // The text alone, without the editing frame, is the ink to keep clear.
    FillCanvas();
    tool.Draw(m_dc.get());
    const QImage picture = Snapshot();
    // Only the current line's ink: the line above is not what is being typed.
    QImage currentLine = picture;
    {
        CRotatedTextTool above(&m_view);
        above.SetAngle(c.angle);
        above.m_lines = {tool.m_lines[0]};
        FillCanvas();
        above.m_ptStart = CPoint(500, 500);
        above.Draw(m_dc.get());
        const QImage first = Snapshot();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (IsDark(first.pixel(x, y)))
                    currentLine.setPixel(x, y, kSilverRgb);
    }
    ASSERT_GT(InkIn(currentLine, currentLine.rect()), 100);

    QWidget* widget = UserWindowWidget(m_hwnd);
    const QRect told = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const double a = c.angle * M_PI / 180.0;
    const QPoint farEnd(int(std::lround(caret.x + 16 * std::sin(a))), int(std::lround(caret.y + 16 * std::cos(a))));
    EXPECT_TRUE(told.adjusted(-1, -1, 1, 1).contains(farEnd))
        << "the rectangle " << told.x() << "," << told.y() << " " << told.width() << "x" << told.height()
        << " keeps the caret's far end " << farEnd.x() << "," << farEnd.y();
    // A candidate list as wide as fcitx5's and as high as IBus's.
    const QSize candidates(420, 240);
    EXPECT_EQ(InkIn(currentLine, QRect(QPoint(told.left(), told.bottom() + 1), candidates)), 0) << "below";
    EXPECT_EQ(InkIn(currentLine, QRect(QPoint(told.left(), told.top() - candidates.height()), candidates)), 0)
        << "above";

    // Composing: the composition window opens where the candidate list
    // would, and the candidate list moves beside it.
    QList<QInputMethodEvent::Attribute> attrs{QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 6, 1)};
    QInputMethodEvent preedit(QStringLiteral("ni hao"), attrs);
    QCoreApplication::sendEvent(widget, &preedit);
    auto* user = static_cast<UserWidget*>(widget);
    UserCompositionWindow* composition = user->compositionWindow();
    ASSERT_NE(composition, nullptr);
    const QRect shown(widget->mapFromGlobal(composition->pos()), composition->size());
    EXPECT_EQ(shown.topLeft(), QPoint(told.left(), told.bottom() + 1));
    EXPECT_EQ(InkIn(currentLine, shown), 0);
    const QRect withComposition = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(withComposition.contains(shown));
    EXPECT_EQ(InkIn(currentLine, QRect(QPoint(withComposition.left(), withComposition.bottom() + 1), candidates)), 0);

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你好"));
    QCoreApplication::sendEvent(widget, &commit);
    EXPECT_EQ(user->compositionWindow(), nullptr);
    DrainQueue();
}

INSTANTIATE_TEST_SUITE_P(Angles, CandidatePlacementAtAngle,
                         ::testing::Values(PlacementCase{0, 0}, PlacementCase{45, 0}, PlacementCase{90, 0},
                                           PlacementCase{135, 0}, PlacementCase{180, 0}, PlacementCase{225, 0},
                                           PlacementCase{270, 0}, PlacementCase{315, 0}, PlacementCase{0, 6},
                                           PlacementCase{135, 6}, PlacementCase{180, 6}, PlacementCase{270, 6}),
                         [](const auto& info) {
                             return "Angle" + std::to_string(info.param.angle) + "Back" +
                                    std::to_string(info.param.caretFromEnd);
                         });

TEST_F(CandidatePlacementTest, TheCompositionWindowFollowsTheCaretAndTakesNeitherFocusNorInput)
{
    CRotatedTextTool tool(&m_view);
    tool.SetAngle(0);
    BeginAt(tool, 300, 300);
    Type(tool, u"ab");
    QWidget* widget = UserWindowWidget(m_hwnd);
    auto* user = static_cast<UserWidget*>(widget);
    QInputMethodEvent preedit(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(widget, &preedit);
    UserCompositionWindow* composition = user->compositionWindow();
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(composition->text(), QStringLiteral("ni"));
    EXPECT_TRUE(composition->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(composition->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(composition->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(::GetCapture(), nullptr);
    const QPoint before = composition->pos();
    Type(tool, u"cd");
    EXPECT_GT(composition->pos().x(), before.x()) << "it follows the caret along the line";
    // Cancelling the composition takes the window away; nothing was typed.
    QInputMethodEvent cancel(QString(), {});
    QCoreApplication::sendEvent(widget, &cancel);
    EXPECT_EQ(user->compositionWindow(), nullptr);
    DrainQueue();
    EXPECT_EQ(Lines(tool), (std::vector<std::u16string>{u"abcd"}));
}

} // namespace
