// The Qt side of a frame window: the QMainWindow that holds the frame's
// window as its central widget, the menu bar built from the menu table, the
// bars' widgets and the status prompts.
#pragma once

#include "AfxResource.h"
#include "CString.h"

#include <QMainWindow>
#include <QPointer>

class CFrameWnd;
class QAction;
class QMenu;

// The top-level window of a frame.
class AfxFrameMainWindow : public QMainWindow {
public:
    explicit AfxFrameMainWindow(CFrameWnd* frame);
    void DetachFrame() { m_pFrame = nullptr; }
    CFrameWnd* Frame() const { return m_pFrame; }

    // The frame's window is the central widget; its pane follows its size at
    // once (see eventFilter).
    void WatchCentralWidget(QWidget* widget);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CFrameWnd* m_pFrame;
};

struct CFrameWndPrivate {
    QPointer<AfxFrameMainWindow> mainWindow;
    const AFX_MENU* menu = nullptr;

    // Builds the menu bar from the table: one QMenu per popup.
    void BuildMenuBar(CFrameWnd* frame, const AFX_MENU& table);
    // Rebuilds a popup from its table entry, then updates its items'
    // states through the frame's command route.
    void UpdatePopup(CFrameWnd* frame, QMenu* menu);
};

// The command identifier a menu item or toolbar button carries (0 for none).
UINT AfxActionCommand(const QAction* action);
void AfxSetActionCommand(QAction* action, UINT nID);

// Menu items report their label and shortcut apart to screen readers.
void AfxInstallMenuAccessibility();

// The main window of a frame, or null.
QMainWindow* AfxGetFrameMainWindow(const CFrameWnd* frame);
// The label of a menu or button: "&" before the mnemonic kept, "\t" shortcut text kept.
QString AfxMenuText(LPCWSTR text);
