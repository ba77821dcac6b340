#include "AfxMessageBox.h"

#include "AfxStartEnvironment.h"
#include "CStringQt.h"
#include "CWinApp.h"
#include "UserBridge.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <xcb/xcb.h>

#include <cstdio>

namespace {

// A main window that is missing or hidden is no use as a parent, so the active window stands in;
// that may be null, which leaves the box without a parent.
QWidget* messageBoxParent()
{
    if (CWnd* main = AfxGetMainWnd()) {
        if (QWidget* widget = UserWindowWidget(main->GetSafeHwnd())) {
            QWidget* top = widget->window();
            if (top && top->isVisible())
                return top;
        }
    }
    return QApplication::activeWindow();
}

// Another client may destroy the box's window (a tool, a broken window
// manager); the box would then wait for an answer that can never come. Its
// end counts as a dismissal.
class DestroyedBoxWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyedBoxWatch(QMessageBox* box) : m_box(box) { qApp->installNativeEventFilter(this); }
    ~DestroyedBoxWatch() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !m_box)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, so it is masked off before the type is
        // compared.
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        // internalWinId only reads the handle and is 0 before the window exists, whereas winId
        // would create one.
        if (m_box->internalWinId() != 0 && destroyed->window == xcb_window_t(m_box->internalWinId()))
            m_box->done(-1);
        return false;
    }

private:
    QPointer<QMessageBox> m_box;
};

} // namespace

int AfxShowMessageBox(LPCTSTR lpszText, UINT nType, LPCTSTR lpszCaption)
{
    if (!QApplication::instance())
        return 0;
    const UINT buttons = nType & 0x0F;
    UINT icon = nType & 0xF0;
    if (icon == 0) // the class library's choice when the caller names none
        icon = buttons == MB_OK ? MB_ICONEXCLAMATION : MB_ICONQUESTION;

    // Without a display (printing from the command line) no one could
    // answer: the message goes to standard error, answered as Esc would.
    if (AfxNoDisplay()) {
        const QString caption = lpszCaption ? QString::fromUtf16(lpszCaption) : QString();
        const QString text = lpszText ? QString::fromUtf16(lpszText) : QString();
        const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral("：") + text).toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        if (buttons == MB_OKCANCEL || buttons == MB_YESNOCANCEL)
            return IDCANCEL;
        return buttons == MB_YESNO ? IDNO : IDOK;
    }

    QMessageBox box(messageBoxParent());
    box.setWindowTitle(lpszCaption ? QString::fromUtf16(lpszCaption) : QString());
    box.setText(lpszText ? QString::fromUtf16(lpszText) : QString());
    box.setTextFormat(Qt::PlainText);
    switch (icon) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::Warning);
        break;
    }

    struct Choice {
        QMessageBox::StandardButton button;
        int result;
    };
    std::vector<Choice> choices;
    switch (buttons) {
    case MB_OKCANCEL:
        choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        break;
    default:
        choices = {{QMessageBox::Ok, IDOK}};
        break;
    }
    QMessageBox::StandardButtons all;
    for (const Choice& c : choices)
        all |= c.button;
    box.setStandardButtons(all);
    const size_t defaultIndex = (nType & 0xF00) >> 8;
    box.setDefaultButton(choices[defaultIndex < choices.size() ? defaultIndex : 0].button);
    // Esc means Cancel when there is one, else the only button (OK).
    if (all & QMessageBox::Cancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (choices.size() == 1)
        box.setEscapeButton(choices[0].button);

    const DestroyedBoxWatch watch(&box);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const Choice& c : choices)
        if (clicked && clicked == box.button(c.button))
            return c.result;
    // Closed without a button: what Esc would have chosen.
    if (all & QMessageBox::Cancel)
        return IDCANCEL;
    return choices.size() == 1 ? choices[0].result : IDNO;
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText ? lpszText : u"", nType, nIDHelp);
    return AfxShowMessageBox(lpszText ? lpszText : u"", nType, nullptr);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString prompt;
    prompt.LoadString(nIDPrompt); // none: the box shows an empty message
    // The -1 is replaced here because the text overload passes its help ID on unchanged and no
    // longer knows the prompt's ID.
    if (nIDHelp == UINT(-1))
        nIDHelp = nIDPrompt;
    return AfxMessageBox(prompt.GetString(), nType, nIDHelp);
}
