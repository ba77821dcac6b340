// Shared pieces of the canvas tests: the angle dialog's template, a canvas
// view over a document inside a plain top-level window, modal loops driven
// from the test, and pixel helpers.
#pragma once

#include "AfxResource.h"
#include "CAngleDlg.h"
#include "CCreateContext.h"
#include "CDocument.h"
#include "CSlantpadView.h"
#include "GdiSurface.h"
#include "QueuePump.h"
#include "UserBridge.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace canvastest {

constexpr UINT kAngleTemplate = 132;
constexpr int kAngleEdit = 1003;
constexpr UINT kSettingsAngle = 32772;
constexpr UINT kSettingsFont = 32773;
constexpr COLORREF kSilver = RGB(192, 192, 192);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The angle dialog as the program describes it.
inline AFX_RESOURCES AngleResources()
{
    AFX_RESOURCES r;
    r.dialogs.push_back(AFX_DLGTEMPLATE{
        kAngleTemplate, u"请输入角度", 0x80C000C8, 0, 0, 0, 181, 27, u"MS Shell Dlg", 8,
        {
            {u"BUTTON", IDOK, u"确定", 124, 7, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {u"EDIT", kAngleEdit, u"", 7, 7, 110, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
             0},
        }});
    return r;
}

inline COLORREF PixelOf(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// What the window shows now (a copy of its surface).
inline QImage WindowImage(CWnd* wnd)
{
    CClientDC dc(wnd);
    return GdiDCImage(dc.GetSafeHdc()).copy();
}

inline bool IsDark(COLORREF c)
{
    return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
}

// Runs `body` from inside the main loop, as the program runs its commands,
// so that modal loops inside it keep draining the message queue. `inside`
// runs from the first turn of the modal loop that body starts; a modal
// widget still open after ten seconds is closed so a fault fails the test
// instead of hanging it.
inline void RunWithModal(const std::function<void()>& body, std::function<void()> inside)
{
    QTimer action;
    action.setSingleShot(true);
    QObject::connect(&action, &QTimer::timeout, qApp, std::move(inside));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] {
        ADD_FAILURE() << "a modal window stayed open";
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, qApp, [&] {
        action.start(0);
        guard.start(10000);
        body();
        action.stop();
        guard.stop();
        ::PostQuitMessage(0);
    });
    start.start(0);
    UserRunMessageLoop([](MSG*) { return false; }, [](long) { return false; });
}

inline void SendKey(QWidget* target, int key)
{
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// The control of an open dialog that has the focus inside it.
inline QWidget* DialogFocus(CDialog& dlg)
{
    QWidget* w = UserWindowWidget(dlg.GetSafeHwnd());
    return w ? w->focusWidget() : nullptr;
}

// The controls of the dialog that is open now.
inline QLineEdit* AngleEdit(CDialog& dlg)
{
    HWND edit = ::GetDlgItem(dlg.GetSafeHwnd(), kAngleEdit);
    return edit ? qobject_cast<QLineEdit*>(UserWindowWidget(edit)) : nullptr;
}

inline QPushButton* OkButton(CDialog& dlg)
{
    HWND ok = ::GetDlgItem(dlg.GetSafeHwnd(), IDOK);
    return ok ? qobject_cast<QPushButton*>(UserWindowWidget(ok)) : nullptr;
}

// Replaces the edit's text by typing it.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    SendKey(edit, Qt::Key_Backspace);
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

class CanvasDocument : public CDocument {
public:
    CanvasDocument() { m_bAutoDelete = FALSE; }
};

// A canvas view of the given client size over a document, in a top-level
// window, not yet initially updated.
class CanvasFixture : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(AngleResources()); }
    void TearDown() override
    {
        if (m_parent.GetSafeHwnd())
            m_parent.DestroyWindow(); // the view goes with its window
        queuepump::Drain();
        AfxClearResources();
    }

    void Make(int width, int height, bool initialUpdate = true)
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"canvas", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width + 100,
                                      height + 100, nullptr, nullptr));
        m_view = new CSlantpadView;
        CCreateContext context;
        context.m_pCurrentDoc = &m_doc;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &m_parent,
                                   0xE900, &context));
        if (initialUpdate)
            m_view->SendMessage(WM_INITIALUPDATE);
        queuepump::Drain();
        m_view->UpdateWindow();
    }

    QImage Shown() const { return WindowImage(m_view); }
    HWND Hwnd() const { return m_view->GetSafeHwnd(); }

    CWnd m_parent;
    CanvasDocument m_doc;
    CSlantpadView* m_view = nullptr;
};

} // namespace canvastest
