/*
 * Shows an input method's unfinished text in a small framed window beside a given rectangle,
 * without taking focus or input. Each showPreedit call replaces the text, formats and caret, lays
 * them out as a single line, sizes the window to fit and then positions it. Painting draws from
 * that stored layout, so text, font or format changes need a new layout first.
 */
#include "UserCompositionWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadding = 3; // between the frame and the text
constexpr int kCursorWidth = 1;

} // namespace

// The flags and attributes together keep keyboard focus and mouse input with the windows
// underneath, so that showing the pre-edit does not interrupt the typing that feeds it.
UserCompositionWindow::UserCompositionWindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                         Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("slantpad-composition"));
}

void UserCompositionWindow::showPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes,
                                        const QFont& font, const QRect& exclude)
{
    m_text = text;
    m_formats.clear();
    // Caret at the end and visible, unless a Cursor attribute says otherwise.
    m_cursor = int(text.size());
    m_cursorVisible = true;
    bool formatted = false;
    for (const QInputMethodEvent::Attribute& a : attributes) {
        if (a.type == QInputMethodEvent::Cursor) {
            m_cursor = std::clamp(a.start, 0, int(text.size()));
            // A cursor attribute of length 0 asks for a hidden caret.
            m_cursorVisible = a.length != 0;
        } else if (a.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (a.length > 0 && format.isValid()) {
                m_formats.append(QTextLayout::FormatRange{a.start, a.length, format});
                formatted = true;
            }
        }
    }
    // An input method that gives no format still expects the text marked as
    // unfinished, as an inline pre-edit is.
    if (!formatted && !text.isEmpty()) {
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::DashUnderline);
        m_formats.append(QTextLayout::FormatRange{0, int(text.size()), underline});
    }
    // The order matters: layoutText reads the font set here, and place needs the height that
    // layoutText gives the window.
    setFont(font);
    layoutText();
    place(exclude);
    if (!isVisible())
        show();
    update();
}

void UserCompositionWindow::layoutText()
{
    m_layout.clearLayout();
    m_layout.setText(m_text);
    m_layout.setFont(font());
    m_layout.setFormats(m_formats);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(kPadding, kPadding));
    m_layout.endLayout();
    // Measured after endLayout, which completes a line that was given no width; the text is
    // therefore not wrapped.
    const int textWidth = line.isValid() ? int(std::ceil(line.naturalTextWidth())) : 0;
    const int textHeight = line.isValid() ? int(std::ceil(line.height())) : fontMetrics().height();
    // Text 40 wide and 16 high gives a window of 48 by 22; the extra width leaves room for a caret
    // after the last character.
    resize(textWidth + 2 * kPadding + kCursorWidth + 1, textHeight + 2 * kPadding);
}

void UserCompositionWindow::place(const QRect& exclude)
{
    QPoint at(exclude.left(), exclude.bottom() + 1);
    QScreen* screen = QGuiApplication::screenAt(exclude.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // bottom() is the last row inside the area, hence the + 1. With rows 0 to 1079, a
        // rectangle at 1050 to 1069 and a height of 22, below would end at 1092, so the window
        // goes up to 1028. If neither side has room it stays below.
        if (at.y() + height() > area.bottom() + 1 && exclude.top() - height() >= area.top())
            at.setY(exclude.top() - height());
    }
    if (pos() != at)
        move(at);
}

void UserCompositionWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    // A one-pixel outline extends one past the rectangle's size, so the right and bottom edges are
    // pulled in to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // Drawn at the origin because the line's own position already includes the padding.
    m_layout.draw(&p, QPointF(0, 0));
    if (m_cursorVisible)
        m_layout.drawCursor(&p, QPointF(0, 0), m_cursor, kCursorWidth);
}
