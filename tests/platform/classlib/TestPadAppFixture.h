// A small document program for the frame, application and document tests:
// its own resources, a document that counts its Serialize calls, a frame with
// a toolbar and a status bar, a view, and an application whose dialogs and
// message boxes are answered by the test.
#pragma once

#include "AfxIds.h"
#include "AfxResource.h"
#include "CArchive.h"
#include "CCmdUI.h"
#include "CDocument.h"
#include "CFrameWnd.h"
#include "CFrameWndPrivate.h"
#include "CRecentFileList.h"
#include "CSingleDocTemplate.h"
#include "CStatusBar.h"
#include "CStringQt.h"
#include "CToolBar.h"
#include "CView.h"
#include "CWinApp.h"
#include "QueuePump.h"

#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace apptest {

constexpr UINT IDR_TEST = 128;
constexpr UINT ID_TEST_VIEWCMD = 32800;  // handled by the view
constexpr UINT ID_TEST_DOCCMD = 32801;   // handled by the document
constexpr UINT ID_TEST_FRAMECMD = 32802; // handled by the frame
constexpr UINT ID_TEST_APPCMD = 32803;   // handled by the application
constexpr UINT ID_TEST_NOBODY = 32804;   // handled by nobody

// Everything the tests counted.
struct Record {
    int serializeStores = 0;
    int serializeLoads = 0;
    int initialUpdates = 0;
    std::vector<UINT> commands; // in the order they ran, by whoever ran them
    std::vector<std::u16string> messages;
    int deleteContents = 0;
    std::vector<UINT> viewKeyDowns; // keys that reached the view as WM_KEYDOWN
};
Record& record();

// What the document writes when stored; what it read when loaded.
extern std::string g_payload;
extern std::string g_loaded;
// Makes the next Serialize that stores throw after writing what it wrote.
extern bool g_failWhileStoring;
// Called when a key-up reaches the view.
extern std::function<void(UINT)> g_onViewKeyUp;
// Run by the frame's command handler (a modal loop, say).
extern std::function<void()> g_onFrameCmd;
// Called whenever the view draws.
extern std::function<void()> g_onViewDraw;

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    void Serialize(CArchive& ar) override;
    void DeleteContents() override;
    void OnDocCmd();
    DECLARE_MESSAGE_MAP()
};

class TestView : public CView {
    DECLARE_DYNCREATE(TestView)
public:
    void OnDraw(CDC*) override;
    void OnInitialUpdate() override;
    void OnViewCmd();
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()
};

class TestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnFrameCmd();

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    DECLARE_MESSAGE_MAP()
};

class TestApp : public CWinApp {
public:
    TestApp() = default;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;
    void OnAppCmd();

    // The paths the file dialog "chooses", in order; none left: cancelled.
    std::deque<QString> m_chosen;
    // What the dialog was asked to propose.
    std::vector<QString> m_proposed;
    int m_nBoxAnswer = IDOK;
    DECLARE_MESSAGE_MAP()
};

// The tables of the test program; the toolbar strip and icon are written to dir.
AFX_RESOURCES makeResources(const QString& dir);

// The application started as the program would be: template, profile, a
// new document in a shown frame.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the application object and its template; Start() then runs File > New.
    void MakeApp();
    void Start();
    TestFrame* frame() const;
    QMainWindow* mainWindow() const;
    TestDoc* doc() const;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString settingsFile() const;

    QTemporaryDir m_dir;
    std::unique_ptr<TestApp> m_app;
};

} // namespace apptest
