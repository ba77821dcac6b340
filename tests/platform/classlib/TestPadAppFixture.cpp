/*
 * Builds a small document program in code, with its resources, document, view, frame and
 * application, and starts and ends it around a test. SetUp clears the shared Record and the g_
 * hooks and installs the resource tables; a test then calls MakeApp, or Start to go on to a shown
 * frame. Handlers add to that one Record and call the hooks, so a test sets hooks and payload
 * first, drives the program, then reads the counts. TearDown undoes this in reverse: window,
 * application, then resources.
 */
#include "TestPadAppFixture.h"

#include <QApplication>
#include <QPainter>

#include "CFile.h"

namespace apptest {

// The local static is made on first use and stays the same object, so a reference kept by a test
// remains valid when SetUp assigns an empty Record to it.
Record& record()
{
    static Record r;
    return r;
}

std::string g_payload;
std::string g_loaded;
bool g_failWhileStoring = false;
std::function<void(UINT)> g_onViewKeyUp;
std::function<void()> g_onFrameCmd;
std::function<void()> g_onViewDraw;

// ---- document ----

IMPLEMENT_DYNCREATE(TestDoc, CDocument)

BEGIN_MESSAGE_MAP(TestDoc, CDocument)
    ON_COMMAND(ID_TEST_DOCCMD, &TestDoc::OnDocCmd)
END_MESSAGE_MAP()

void TestDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ++record().serializeStores;
        // An empty payload writes nothing, so storing is still counted but adds no bytes.
        if (!g_payload.empty())
            ar.Write(g_payload.data(), UINT(g_payload.size()));
        if (g_failWhileStoring) {
            // Cleared before the throw, since nothing after it runs: one failed save, and the next
            // one succeeds. The payload has already gone to the archive by then.
            g_failWhileStoring = false;
            throw CFileException(CFileException::diskFull, ar.GetFile()->GetFilePath());
        }
    } else {
        ++record().serializeLoads;
        // Without this a second load would append to the text of the first.
        g_loaded.clear();
        char buffer[256];
        // Read returns the bytes it got and 0 at the end, so 600 bytes can arrive as 256, 256 and
        // 88. Appending by count keeps zero bytes, which a C string would stop at.
        for (UINT n; (n = ar.Read(buffer, sizeof buffer)) > 0;)
            g_loaded.append(buffer, n);
    }
}

void TestDoc::DeleteContents()
{
    ++record().deleteContents;
}

void TestDoc::OnDocCmd()
{
    record().commands.push_back(ID_TEST_DOCCMD);
}

// ---- view ----

IMPLEMENT_DYNCREATE(TestView, CView)

BEGIN_MESSAGE_MAP(TestView, CView)
    ON_COMMAND(ID_TEST_VIEWCMD, &TestView::OnViewCmd)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

void TestView::OnInitialUpdate()
{
    // Counted before the base call, so anything that call sets off already sees the new number.
    ++record().initialUpdates;
    CView::OnInitialUpdate();
}

void TestView::OnViewCmd()
{
    record().commands.push_back(ID_TEST_VIEWCMD);
}

void TestView::OnDraw(CDC*)
{
    // Calling an empty std::function throws std::bad_function_call, and SetUp leaves the hooks
    // empty.
    if (g_onViewDraw)
        g_onViewDraw();
}

// The base handler is not called, so the view does nothing with the key beyond noting it.
void TestView::OnKeyDown(UINT nChar, UINT, UINT)
{
    record().viewKeyDowns.push_back(nChar);
}

void TestView::OnKeyUp(UINT nChar, UINT, UINT)
{
    if (g_onViewKeyUp)
        g_onViewKeyUp(nChar);
}

// ---- frame ----

IMPLEMENT_DYNCREATE(TestFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_TEST_FRAMECMD, &TestFrame::OnFrameCmd)
END_MESSAGE_MAP()

int TestFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // The first entry is the message pane, the rest the key indicators. The 4 passed to
    // SetIndicators must follow the length of this array.
    static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    // The frame's own creation comes first because the bars become its children. Returning -1
    // makes the window's creation fail.
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, 0x50402834, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_TEST))
        return -1;
    if (!m_wndStatusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR) || !m_wndStatusBar.SetIndicators(indicators, 4))
        return -1;
    // Docking has to be enabled on both the bar and the frame before DockControlBar can place the
    // bar.
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

void TestFrame::OnFrameCmd()
{
    // Recorded before the hook runs, so a modal loop inside the hook already finds the command in
    // the list.
    record().commands.push_back(ID_TEST_FRAMECMD);
    if (g_onFrameCmd)
        g_onFrameCmd();
}

// ---- application ----

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
    ON_COMMAND(ID_TEST_APPCMD, &TestApp::OnAppCmd)
END_MESSAGE_MAP()

int TestApp::DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT)
{
    // Nothing is shown, so a test does not block here. A null prompt is recorded as an empty
    // string, because a std::u16string cannot be built from null.
    record().messages.push_back(std::u16string(lpszPrompt ? lpszPrompt : u""));
    return m_nBoxAnswer;
}

// Takes one answer from the front of m_chosen per call. With two paths queued, a third call
// returns FALSE and leaves fileName alone, yet m_proposed has three entries, as the proposal is
// noted before the choice.
BOOL TestApp::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL, CDocTemplate*)
{
    m_proposed.push_back(ToQString(fileName));
    if (m_chosen.empty())
        return FALSE;
    fileName = FromQString(m_chosen.front());
    m_chosen.pop_front();
    return TRUE;
}

void TestApp::OnAppCmd()
{
    record().commands.push_back(ID_TEST_APPCMD);
}

// ---- resources ----

namespace {

AFX_MENUITEM item(LPCWSTR text, UINT id, UINT flags = MF_STRING)
{
    return AFX_MENUITEM{text, id, flags, {}};
}
AFX_MENUITEM separator()
{
    return AFX_MENUITEM{nullptr, 0, MF_SEPARATOR, {}};
}
AFX_MENUITEM popup(LPCWSTR text, std::vector<AFX_MENUITEM> items)
{
    return AFX_MENUITEM{text, 0, MF_POPUP, std::move(items)};
}

// Paths handed to the tables must outlive them.
std::vector<std::u16string>& keptPaths()
{
    // A static list lasts until the process ends, so the pointers handed out outlast the tables.
    // Each makeResources call adds its paths and none are removed.
    static std::vector<std::u16string> paths;
    return paths;
}

LPCWSTR keep(const QString& s)
{
    keptPaths().push_back(s.toStdU16String());
    return keptPaths().back().c_str();
}

} // namespace

// Writes the two images into dir first, then fills tables that refer to them by path. The tables
// hold raw pointers to literals and to the strings in keptPaths.
AFX_RESOURCES makeResources(const QString& dir)
{
    // Four button images on silver: red, green, blue, black squares.
    QImage strip(64, 15, QImage::Format_RGB32);
    strip.fill(QColor(0xC0, 0xC0, 0xC0));
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
    // Each image is 16 pixels wide, so image i starts at x = 16 * i. The blue square (i = 2)
    // covers x 35 to 44 and y 3 to 11, leaving a silver border.
    for (int i = 0; i < 4; ++i)
        for (int y = 3; y < 12; ++y)
            for (int x = 3; x < 13; ++x)
                strip.setPixelColor(i * 16 + x, y, colours[i]);
    const QString stripPath = dir + QStringLiteral("/strip.png");
    strip.save(stripPath);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    const QString iconPath = dir + QStringLiteral("/icon32.png");
    icon.save(iconPath);
    // Room for eight more strings keeps the calls to keep() below from reallocating the vector,
    // which could move a short string's characters and break a pointer already handed out. Raise
    // it if more than eight paths are kept.
    keptPaths().reserve(keptPaths().size() + 8);

    AFX_RESOURCES r;
    r.menus.push_back(AFX_MENU{
        IDR_TEST,
        {popup(u"文件(&F)", {item(u"新建\tCtrl+N(&N)", ID_FILE_NEW), item(u"打开...\tCtrl+O(&O)", ID_FILE_OPEN),
                             item(u"保存\tCtrl+S(&S)", ID_FILE_SAVE), item(u"另存为(&A)...", ID_FILE_SAVE_AS),
                             separator(), item(u"最近的文件", ID_FILE_MRU_FILE1, MF_GRAYED), separator(),
                             item(u"退出(&X)", ID_APP_EXIT)}),
         popup(u"编辑(&E)", {item(u"撤消\tCtrl+Z(&U)", ID_EDIT_UNDO), separator(),
                             item(u"复制\tCtrl+C(&C)", ID_EDIT_COPY)}),
         popup(u"视图(&V)", {item(u"工具栏(&T)", ID_VIEW_TOOLBAR), item(u"状态栏(&S)", ID_VIEW_STATUS_BAR)}),
         popup(u"测试(&T)", {item(u"视图命令", ID_TEST_VIEWCMD), item(u"文档命令", ID_TEST_DOCCMD),
                             item(u"框架命令", ID_TEST_FRAMECMD), item(u"程序命令", ID_TEST_APPCMD),
                             item(u"无人处理", ID_TEST_NOBODY)})}});
    // FVIRTKEY makes the key a virtual-key code; for letters that code equals the capital letter,
    // hence 'N' and 'Z'.
    constexpr BYTE C = FVIRTKEY | FCONTROL, A = FVIRTKEY | FALT, S = FVIRTKEY | FSHIFT;
    r.accelerators.push_back(AFX_ACCELTABLE{IDR_TEST,
                                            {{C, 'N', WORD(ID_FILE_NEW)},
                                             {C, 'Z', WORD(ID_EDIT_UNDO)},
                                             {A, VK_BACK, WORD(ID_EDIT_UNDO)},
                                             {C, 'T', WORD(ID_TEST_VIEWCMD)},
                                             {S, VK_F6, WORD(ID_PREV_PANE)},
                                             {FVIRTKEY, VK_F6, WORD(ID_NEXT_PANE)}}});
    // The IDR_TEST string is the document template's, seven fields split by newlines; the empty
    // ones leave out the document name, filter and extension. In the command strings the status
    // bar text comes before the newline and the tooltip after it.
    r.strings = {
        {IDR_TEST, u"TestPad\n\nTestPad\n\n\nTestPad.Document\nTestPad.Document"},
        {AFX_IDS_APP_TITLE, u"TestPad"},
        {AFX_IDS_IDLEMESSAGE, u"就绪"},
        {ID_FILE_NEW, u"创建新文档\n新建"},
        {ID_FILE_OPEN, u"打开现有文档\n打开"},
        {ID_FILE_SAVE, u"保存活动文档\n保存"},
        {ID_FILE_SAVE_AS, u"用新名称保存活动文档\n另存为"},
        {ID_FILE_MRU_FILE1, u"打开此文档"},
        {ID_FILE_MRU_FILE1 + 1, u"打开此文档"},
        {ID_FILE_MRU_FILE1 + 2, u"打开此文档"},
        {ID_FILE_MRU_FILE1 + 3, u"打开此文档"},
        {ID_EDIT_COPY, u"复制选定内容并将其放到剪贴板上\n复制"},
        {ID_EDIT_UNDO, u"撤消上一操作\n撤消"},
        {ID_APP_EXIT, u"退出应用程序；提示保存文档\n退出"},
        {ID_INDICATOR_CAPS, u"CAP"},
        {ID_INDICATOR_NUM, u"NUM"},
        {ID_INDICATOR_SCRL, u"SCRL"},
        {ID_VIEW_TOOLBAR, u"显示或隐藏工具栏\n切换工具栏"},
        {ID_VIEW_STATUS_BAR, u"显示或隐藏状态栏\n切换状态栏"},
    };
    // The four non-zero ids go with the four images in the strip, so another button needs a wider
    // strip as well.
    r.toolbars.push_back(AFX_TOOLBAR{IDR_TEST, 16, 15, {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_EDIT_UNDO},
                                     keep(stripPath)});
    r.icons.push_back(AFX_ICON{IDR_TEST, {keep(iconPath)}});
    return r;
}

// ---- fixture ----

void AppFixture::SetUp()
{
    // A fatal failure here makes gtest skip the test body but still run TearDown, which copes with
    // a null m_app.
    ASSERT_TRUE(m_dir.isValid());
    // The profile lives in this test's own folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    record() = Record{};
    g_failWhileStoring = false;
    g_onViewKeyUp = nullptr;
    g_onFrameCmd = nullptr;
    g_onViewDraw = nullptr;
    g_payload.clear();
    g_loaded.clear();
    AfxSetResources(makeResources(m_dir.path()));
}

void AppFixture::MakeApp()
{
    m_app = std::make_unique<TestApp>();
    m_app->InitApplication();
    // The key has to be set before the settings are loaded, as it decides where they are read
    // from. settingsFile() repeats this name as a folder.
    m_app->SetRegistryKey(u"应用程序向导生成的本地应用程序");
    // Four recent files, matching the four strings from ID_FILE_MRU_FILE1 on.
    m_app->LoadStdProfileSettings(4);
    m_app->AddDocTemplate(
        new CSingleDocTemplate(IDR_TEST, RUNTIME_CLASS(TestDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(TestView)));
}

// A failed ASSERT_ leaves only this function; the calling test carries on.
void AppFixture::Start()
{
    MakeApp();
    CCommandLineInfo info;
    m_app->ParseCommandLine(info);
    ASSERT_TRUE(m_app->ProcessShellCommand(info));
    ASSERT_NE(m_app->m_pMainWnd, nullptr);
    m_app->m_pMainWnd->ShowWindow(SW_SHOW);
    m_app->m_pMainWnd->UpdateWindow();
    // No message loop runs in a test, so the queue is emptied and the first idle pass made by
    // hand.
    queuepump::Drain();
    m_app->OnIdle(0);
}

void AppFixture::TearDown()
{
    if (m_app) {
        // A test may have closed the window itself. If it is still there, it goes while the
        // application object exists.
        if (CWnd* main = m_app->m_pMainWnd)
            main->DestroyWindow();
        // The quit the closing posted has no loop to end.
        queuepump::Drain({.quit = queuepump::QuitMessage::Drop});
        m_app.reset();
    }
    queuepump::Drain();
    AfxClearResources();
}

TestFrame* AppFixture::frame() const
{
    // The cast is unchecked and relies on MakeApp registering TestFrame as the frame class. Before
    // MakeApp the result is null.
    return m_app ? static_cast<TestFrame*>(m_app->m_pMainWnd) : nullptr;
}

QMainWindow* AppFixture::mainWindow() const
{
    return AfxGetFrameMainWindow(frame());
}

TestDoc* AppFixture::doc() const
{
    if (!m_app || m_app->GetDocTemplates().empty())
        return nullptr;
    auto* t = static_cast<CSingleDocTemplate*>(m_app->GetDocTemplates().front());
    return static_cast<TestDoc*>(t->GetOnlyDocument());
}

QString AppFixture::settingsFile() const
{
    // Relative to the folder that SetUp puts in XDG_CONFIG_HOME; the first part must stay equal to
    // the key set in MakeApp.
    return m_dir.filePath(QStringLiteral("应用程序向导生成的本地应用程序/TestPad.conf"));
}

} // namespace apptest
