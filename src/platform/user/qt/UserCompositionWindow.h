// The input-method manager's own composition window: a small upright pop-up
// that shows the pre-edit string of an input method that leaves drawing it
// to the program. It never takes the focus, the mouse or the capture, so
// showing it cannot end editing, and nothing of it reaches the window's text.
#pragma once

#include <QFont>
#include <QInputMethodEvent>
#include <QList>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QWidget>

class UserCompositionWindow : public QWidget {
public:
    explicit UserCompositionWindow(QWidget* owner);

    // Shows the pre-edit with the input method's cursor and formats, in
    // `font`, below `exclude` (global coordinates) at its left edge, or above
    // it where the screen has no room below: the place an input method gives
    // its own windows, which the program keeps clear of the text.
    void showPreedit(const QString& text, const QList<QInputMethodEvent::Attribute>& attributes, const QFont& font,
                     const QRect& exclude);
    // Follows a moved caret.
    void place(const QRect& exclude);

    const QString& text() const { return m_text; }
    int cursorPosition() const { return m_cursor; }
    bool cursorVisible() const { return m_cursorVisible; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void layoutText();

    QString m_text;
    QList<QTextLayout::FormatRange> m_formats;
    int m_cursor = 0;
    bool m_cursorVisible = true;
    QTextLayout m_layout;
};
