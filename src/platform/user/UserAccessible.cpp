// What screen readers see of a window: a window whose client reports a value
// is editable text, read through WM_GETTEXT and EM_GETSEL when asked, with
// changes announced as they are reported; F10 takes the keyboard to the menu
// bar, as the window system's menu key does.
#include "UserWidget.h"
#include "UserWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenuBar>

#include <algorithm>

namespace {

// Asks the window itself by message, so its window procedure runs during the call and may do
// anything, even destroy the window. Empty when the window reports no length.
QString windowText(HWND hwnd)
{
    const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return QString();
    // One extra unit for the terminating null, which the size passed with WM_GETTEXT includes.
    std::u16string buffer(size_t(length) + 1, u'\0');
    const LRESULT got = SendMessageW(hwnd, WM_GETTEXT, WPARAM(buffer.size()), LPARAM(buffer.data()));
    // The copied count may differ from the length reported a moment ago; clamping keeps the read
    // inside the buffer and turns a negative answer into an empty string.
    return QString::fromUtf16(buffer.data(), qsizetype(std::clamp<LRESULT>(got, 0, length)));
}

// Takes the end of the selection as the caret. A window that does not fill in the two values
// leaves them at 0, giving offset 0.
int caretOffset(HWND hwnd, int length)
{
    DWORD start = 0, end = 0;
    SendMessageW(hwnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // The minimum is taken while the value is still unsigned: 0xFFFFFFFF becomes length, where
    // converting it to int first would give -1 and then 0.
    return std::clamp(int(std::min<DWORD>(end, DWORD(length))), 0, length);
}

// Keeps no copy of the text or caret; each query asks the window again, so positions and text come
// from its present state. Until the window has reported a value it behaves as an ordinary client
// widget.
class UserWindowAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit UserWindowAccessible(UserWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    HWND hwnd() const { return static_cast<UserWidget*>(widget())->hwnd(); }
    bool isText() const
    {
        // Looked up afresh on each call, so a handle no longer in the registry simply counts as
        // not being text.
        const UserWindow* w = UserRegistry::find(hwnd());
        return w && w->reportsText;
    }

    QAccessible::Role role() const override
    {
        return isText() ? QAccessible::EditableText : QAccessibleWidget::role();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (isText()) {
            s.editable = true;
            s.multiLine = true;
            s.focusable = true;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base must happen here: it adjusts the pointer, and once that is a
        // void* the caller cannot correct it.
        if (type == QAccessible::TextInterface && isText())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Needed beside the offset form of text() below, which would otherwise hide this one from
    // callers using the class.
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }

    // The text interface; there is never a selection.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override
    {
        const HWND h = hwnd();
        return caretOffset(h, int(windowText(h).size()));
    }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        const QString all = windowText(hwnd());
        // Offsets from a screen reader may be stale or reversed. For a five-character text, (2,
        // 99) gives the last three characters, (4, 1) gives nothing, and a negative end means up
        // to the end.
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(windowText(hwnd()).size()); }
    QRect characterRect(int) const override { return QRect(); }
    // No character positions are known, so no point matches a character, and characterRect is
    // empty likewise.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }
};

// Plain widgets have this class name too, so the dynamic_cast decides. Returning null lets Qt go
// on to its other factories.
QAccessibleInterface* userAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget"))
        return nullptr;
    if (auto* widget = dynamic_cast<UserWidget*>(object))
        return new UserWindowAccessible(widget);
    return nullptr;
}

// What changed between two texts, as one replaced run.
void announceChange(QWidget* widget, const QString& before, const QString& after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // The suffix may not reach into the prefix. From "aaa" to "aa" the prefix is 2 and the limit
    // 0, so one "a" is reported as removed; without the limit the run's length would be negative.
    // From "cat" to "cart" only an inserted "r" is reported.
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    QAccessibleTextUpdateEvent event(widget, int(prefix), before.mid(prefix, before.size() - prefix - suffix),
                                     after.mid(prefix, after.size() - prefix - suffix));
    QAccessible::updateAccessibility(&event);
}

} // namespace

namespace UserWindows {

void installAccessibility()
{
    // A static local runs its initializer once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(userAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void enterMenuBar(HWND hwnd)
{
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->widget)
        return;
    QWidget* top = w->widget->window();
    // Direct children only, so a menu bar nested deeper in the window is not picked up.
    auto* bar = top ? top->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!bar || !bar->isVisible())
        return;
    // Qt's menu bar has no public way to highlight an entry without opening
    // it; the first menu opens, with the keyboard in it.
    for (QAction* action : bar->actions())
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            bar->setActiveAction(action);
            return;
        }
}

} // namespace UserWindows

// Entry point for changes reported by windows. Events for child elements, and for windows without
// a widget of this layer, are dropped. The first client value change marks the window as text,
// after which value and caret changes are passed on to Qt.
void NotifyWinEvent(DWORD event, HWND hwnd, LONG idObject, LONG idChild)
{
    if (idChild != CHILDID_SELF)
        return;
    UserWindow* w = UserRegistry::find(hwnd);
    if (!w || !w->userWidget)
        return;
    // Set before the test for a listener and not cleared here, so a screen reader started later
    // still finds the window to be editable text.
    if (event == EVENT_OBJECT_VALUECHANGE && idObject == OBJID_CLIENT)
        w->reportsText = true;
    // Nothing is read while no screen reader listens.
    if (!w->reportsText || !QAccessible::isActive())
        return;
    QWidget* widget = w->userWidget;
    if (event == EVENT_OBJECT_VALUECHANGE && idObject == OBJID_CLIENT) {
        const QString now = windowText(hwnd);
        // The window may have gone while it answered.
        w = UserRegistry::find(hwnd);
        // A report that leaves the text unchanged announces nothing.
        if (!w || now == w->reportedText)
            return;
        const QString before = w->reportedText;
        // Stored before the event goes out, so a report arriving during the announcement is
        // compared with the new text. While no reader listens it is not updated, and the first
        // change afterwards covers everything since.
        w->reportedText = now;
        announceChange(widget, before, now);
    } else if (event == EVENT_OBJECT_LOCATIONCHANGE && idObject == OBJID_CARET) {
        const QString now = windowText(hwnd);
        // The text is fetched for its length, which bounds the caret offset.
        QAccessibleTextCursorEvent moved(widget, caretOffset(hwnd, int(now.size())));
        QAccessible::updateAccessibility(&moved);
    }
}
