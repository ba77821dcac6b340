/*
 * Turns Enter, Esc, the close box and reject() into WM_COMMAND messages for m_hWndDialog, all sent
 * through PostCommand. Nothing is posted until that handle names a living window. Other keys go on
 * to QDialog.
 */
#include "AfxDialogWidget.h"

#include "UserBridge.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

AfxDialogWidget::AfxDialogWidget(QWidget* owner) : QDialog(owner)
{
}

void AfxDialogWidget::PostCommand(int id, HWND control)
{
    // Posting lets the Qt event handler return before the command runs, which may destroy this
    // widget.
    if (m_hWndDialog && ::IsWindow(m_hWndDialog))
        ::PostMessageW(m_hWndDialog, WM_COMMAND, MAKEWPARAM(WORD(id), 0), LPARAM(control));
}

void AfxDialogWidget::keyPressEvent(QKeyEvent* event)
{
    // Without the keypad flag, Enter on the numeric keypad counts as a plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A focused push button acts as the default one.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            if (HWND hwnd = UserWidgetWindow(button)) {
                // A disabled focused button still uses up the key, so the default button does not
                // run in its place.
                if (button->isEnabled())
                    PostCommand(::GetDlgCtrlID(hwnd), hwnd);
                event->accept();
                return;
            }
        }
        HWND control = ::GetDlgItem(m_hWndDialog, m_nDefaultID);
        // A default ID without a control is posted all the same; only a disabled control holds it
        // back.
        if (!control || ::IsWindowEnabled(control))
            PostCommand(m_nDefaultID, control);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        PostCommand(IDCANCEL, ::GetDlgItem(m_hWndDialog, IDCANCEL));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AfxDialogWidget::closeEvent(QCloseEvent* event)
{
    // The dialog ends only through EndDialog.
    event->ignore();
    PostCommand(IDCANCEL, ::GetDlgItem(m_hWndDialog, IDCANCEL));
}

void AfxDialogWidget::reject()
{
    PostCommand(IDCANCEL, ::GetDlgItem(m_hWndDialog, IDCANCEL));
}
