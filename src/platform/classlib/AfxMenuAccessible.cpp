// Menu items as screen readers see them: the label without the shortcut
// text that follows its tab, and the shortcut as the item's accelerator.
// The items keep their text as the resources give it (Qt draws the part
// after the tab as the shortcut column), so only what is reported changes.
#include "CFrameWndPrivate.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Turns "&File" into "File" and "A&&B" into "A&B"; a lone "&" at the very end is kept.
QString stripMnemonics(QString text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" is a literal "&"; "&x" underlines x
        out += text[i];
    }
    return out;
}

// Answers for one action in one menu, reading both afresh on each call so that changed text or
// state shows at once. Both are held by QPointer, which turns null when the object dies; a screen
// reader may keep the interface longer than that, so the methods that use them check first.
class AfxMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AfxMenuItemAccessible(QMenu* menu, QAction* action) : m_menu(menu), m_action(action) {}

    bool isValid() const override { return m_menu && m_action; }
    QObject* object() const override { return m_action; }
    QWindow* window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        const QString full = m_action->text();
        const qsizetype tab = full.indexOf(QLatin1Char('\t'));
        switch (t) {
        case QAccessible::Name:
            return stripMnemonics(tab < 0 ? full : full.left(tab));
        case QAccessible::Accelerator:
            return accelerator();
        case QAccessible::Description:
            return m_action->statusTip();
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid() || !m_menu->isVisible())
            return QRect();
        // actionGeometry is relative to the menu, while accessibility clients expect screen
        // coordinates.
        return m_menu->actionGeometry(m_action).translated(m_menu->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        // An item counts as invisible when its menu is closed, even if the action itself is shown.
        if (!m_menu->isVisible() || !m_action->isVisible())
            s.invisible = true;
        // The highlighted item of a menu is reported as the focused one, which lets a screen
        // reader follow the arrow keys.
        if (m_menu->activeAction() == m_action) {
            s.focused = true;
            s.active = true;
        }
        if (!m_action->isEnabled())
            s.disabled = true;
        if (m_action->isCheckable())
            s.checkable = true;
        if (m_action->isChecked())
            s.checked = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the result is a void pointer: the action interface is the
        // second base class, and its address differs from that of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // A disabled action is left alone, as it would be under a mouse click.
        if (name == pressAction() && isValid() && m_action->isEnabled())
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        const QString key = name == pressAction() ? accelerator() : QString();
        return key.isEmpty() ? QStringList() : QStringList{key};
    }

private:
    // The shortcut text after the tab ("Ctrl+N(&N)" gives "Ctrl+N"); without
    // one, the mnemonic, as Qt reports it for its own items.
    QString accelerator() const
    {
        const QString full = m_action->text();
        const qsizetype tab = full.indexOf(QLatin1Char('\t'));
        // Text with a tab never falls back to the mnemonic, even when nothing follows the tab.
        if (tab >= 0) {
            QString keys = full.mid(tab + 1);
            keys.remove(QRegularExpression(QStringLiteral("\\(&[^)]\\)")));
            keys = stripMnemonics(keys).trimmed();
            const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
            // A shortcut that Qt can read is given in Qt's portable spelling; any other text is
            // reported as it stands.
            return sequence.isEmpty() ? keys : sequence.toString(QKeySequence::PortableText);
        }
        const QString label = full;
        for (qsizetype i = 0; i + 1 < label.size(); ++i) {
            if (label[i] != QLatin1Char('&'))
                continue;
            // Both characters of "&&" are skipped, so "A&&B &Copy" finds the C and gives Alt+C.
            if (label[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return QKeySequence(Qt::ALT).toString(QKeySequence::PortableText) + label[i + 1].toUpper();
        }
        return QString();
    }

    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
};

// Qt offers a class name and its object to each installed factory; a null result leaves the object
// to the others. Separators, submenu items and actions without a command number are passed over
// this way. Qt takes ownership of the interface returned.
QAccessibleInterface* menuItemFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    if (!action || action->isSeparator() || action->menu() || AfxActionCommand(action) == 0)
        return nullptr;
    // The first menu that holds the action becomes its parent; an action found only on a tool bar
    // gets no interface here.
    for (QObject* owner : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return new AfxMenuItemAccessible(menu, action);
    return nullptr;
}

} // namespace

void AfxInstallMenuAccessibility()
{
    // The static's initializer runs on the first call only, so calling this again is harmless.
    static const bool installed = [] {
        QAccessible::installFactory(menuItemFactory);
        return true;
    }();
    (void)installed;
}
