// The Qt window of a template dialog. It turns the keys and the close box of
// a dialog into the dialog's commands, posted to its window: Enter runs the
// focused push button, else the default button; Esc and the close box run
// IDCANCEL.
#pragma once

#include "winuser.h"

#include <QDialog>

class AfxDialogWidget : public QDialog {
public:
    explicit AfxDialogWidget(QWidget* owner);

    HWND m_hWndDialog = nullptr;
    int m_nDefaultID = IDOK;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void PostCommand(int id, HWND control);
};
