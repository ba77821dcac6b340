#include "CWinApp.h"

#include "AfxIds.h"
#include "AfxMessageBox.h"
#include "AfxPath.h"
#include "AfxPrinting.h"
#include "AfxProfile.h"
#include "CCmdUI.h"
#include "CDocTemplate.h"
#include "CFrameWnd.h"
#include "CHandleMap.h"
#include "CRecentFileList.h"
#include "CStringQt.h"
#include "CView.h"
#include "UserBridge.h"

#include <QCoreApplication>
#include <QFileDialog>

#include <algorithm>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

namespace {

// Set by the constructor: the application object is a process-wide object
// made before the entry point, so this is plain data, constant-initialised.
CWinApp* g_pApp = nullptr;

constexpr const WCHAR* kRecentSection = u"Recent File List";
constexpr const WCHAR* kRecentEntry = u"File%d";
constexpr const WCHAR* kSettingsSection = u"Settings";
constexpr const WCHAR* kPreviewEntry = u"PreviewPages";

// Finds the parent for file dialogs. The climb to window() matters because a dialog belongs to a
// top-level widget; a null result leaves the dialog without a parent.
QWidget* mainWindowWidget(CWnd* main)
{
    if (!main)
        return nullptr;
    QWidget* widget = UserWindowWidget(main->GetSafeHwnd());
    return widget ? widget->window() : nullptr;
}

// On this platform an absolute path begins with "/": such a word is a file,
// unless it is a bare flag name ("/p") that names no existing file.
bool isFlagWord(const QString& word)
{
    if (word.size() < 1)
        return false;
    if (word.startsWith(QLatin1Char('-')))
        return true;
    if (!word.startsWith(QLatin1Char('/')))
        return false;
    return word.indexOf(QLatin1Char('/'), 1) < 0 && !AfxPathExists(FromQString(word));
}

} // namespace

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

// m_pszAppName points into the buffer of m_strAppName, so the pointer must be taken again whenever
// that string changes, as InitApplication does. Without a name both stay empty until
// InitApplication runs.
CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    if (lpszAppName) {
        m_strAppName = CString(lpszAppName);
        m_pszAppName = m_strAppName.GetString();
    }
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    for (CDocTemplate* t : m_templates)
        delete t;
    m_templates.clear();
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    // A later application object may have taken over the global pointer, so it is cleared only
    // while it still names this one.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitApplication()
{
    // A name given to the constructor stands. Otherwise the string resource is tried, then Qt's
    // application name. The test also makes repeated calls harmless, which matters because the
    // profile methods and DoMessageBox call this on demand.
    if (m_strAppName.IsEmpty()) {
        CString name;
        if (name.LoadString(AFX_IDS_APP_TITLE) && !name.IsEmpty())
            m_strAppName = name;
        else if (QCoreApplication::instance())
            m_strAppName = FromQString(QCoreApplication::applicationName());
        m_pszAppName = m_strAppName.GetString();
    }
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    if (!m_pMainWnd)
        ::PostQuitMessage(0); // nothing would ever end the loop
    // The loop's result replaces whatever m_nExitCode held before, including a 1 left by
    // ProcessShellCommand. ExitInstance then returns that member.
    m_nExitCode = UserRunMessageLoop([this](MSG* msg) { return PreTranslateMessage(msg) != FALSE; },
                                     [this](long count) { return OnIdle(LONG(count)) != FALSE; });
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    // An override that does not call this one skips the last save of the settings and the report
    // of a failed write.
    SaveStdProfileSettings();
    return m_nExitCode;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Two rounds make one idle period: count 0 updates the bars and returns TRUE, count 1 releases
    // temporaries and returns FALSE, which ends the round of calls.
    if (lCount <= 0) {
        CWnd* main = m_pMainWnd;
        if (main && main->GetSafeHwnd() && main->IsWindowVisible()) {
            // The main window is not among its own descendants, so it gets the message separately.
            // Both calls reach only windows with a permanent object.
            AfxCallWndProc(main, main->GetSafeHwnd(), WM_IDLEUPDATECMDUI, TRUE, 0);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else if (lCount == 1) {
        // The lock and unlock pair leaves the lock count as it was; its purpose is the release. A
        // CWnd pointer obtained from FromHandle for a window without its own object must therefore
        // not be kept across idle time.
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    return lCount < 1;
}

// Offers the message to its window and the parents up to the main window. The main window gets a
// separate try only when the message's window lies outside its family, since the walk has already
// asked it otherwise. Messages without a window are left to normal dispatch.
BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || !pMsg->hwnd)
        return FALSE;
    CWnd* main = m_pMainWnd;
    HWND mainHwnd = main ? main->GetSafeHwnd() : nullptr;
    if (CWnd::WalkPreTranslateTree(mainHwnd, pMsg))
        return TRUE;
    // A window outside the main window's family still gets its accelerators.
    if (mainHwnd && pMsg->hwnd != mainHwnd && !::IsChild(mainHwnd, pMsg->hwnd))
        return main->PreTranslateMessage(pMsg);
    return FALSE;
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    // A box may be wanted before the start has named the application, so the caption is resolved
    // here.
    if (m_strAppName.IsEmpty())
        InitApplication();
    return AfxShowMessageBox(lpszPrompt, nType, m_strAppName.GetString());
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT, DWORD, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    if (!QCoreApplication::instance())
        return FALSE;
    QStringList filters;
    CString name, ext;
    if (pTemplate && pTemplate->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
        pTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
        QString e = ToQString(ext);
        if (!e.startsWith(QLatin1Char('.')))
            e.prepend(QLatin1Char('.'));
        filters << ToQString(name) + QStringLiteral(" (*") + e + QLatin1Char(')');
    }
    // Any file, with or without an extension: Qt's own label, in Chinese through its catalogue.
    filters << QCoreApplication::translate("QFileDialog", "All Files (*)");
    QWidget* parent = mainWindowWidget(m_pMainWnd);
    QString chosen;
    if (bOpenFileDialog) {
        chosen = QFileDialog::getOpenFileName(parent, QStringLiteral("打开"), ToQString(AfxPathForDisplay(fileName)),
                                              filters.join(QStringLiteral(";;")));
    } else {
        // The dialog asks before it replaces an existing file.
        chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("另存为"), ToQString(AfxPathForDisplay(fileName)),
                                              filters.join(QStringLiteral(";;")));
    }
    if (chosen.isEmpty())
        return FALSE;
    // The dialog shows names as text: bytes that are not text come back as
    // U+FFFD, and are found again on disk.
    fileName = AfxPathFromShown(FromQString(chosen));
    return TRUE;
}

// ---- documents ----

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    // A template listed twice would be deleted twice by the destructor, so null and repeated
    // pointers are ignored.
    if (!pTemplate || std::find(m_templates.begin(), m_templates.end(), pTemplate) != m_templates.end())
        return;
    pTemplate->LoadTemplate();
    m_templates.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    // An empty name is refused here because a template reads a null name as a request for a new
    // document, which is how OnFileNew uses it. Only the first template is asked to open files.
    if (m_templates.empty() || !lpszFileName || !lpszFileName[0])
        return nullptr;
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList) {
        m_pRecentFileList->Add(lpszPathName);
        SaveRecentFileList();
    }
}

// Saved when it changes, so that a session that ends without an orderly exit
// (a signal, a lost display) keeps its files. A failure is told once, at exit.
void CWinApp::SaveRecentFileList()
{
    // Each write replaces the flag, so a later success clears an earlier failure.
    if (m_pRecentFileList)
        m_bProfileWriteFailed = !m_pRecentFileList->WriteList();
}

// Stops at the first template that answers FALSE and asks no further ones. Without templates the
// answer is TRUE.
BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* t : m_templates)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

// ---- the command line ----

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    // "--" ends the flags: later words are names even when they begin with
    // "-" or "/". It is not a word of its own for the command-line object.
    struct Word {
        CString param;
        bool flag;
    };
    std::vector<Word> words;
    bool flagsEnded = false;
    for (const CString& arg : m_args) {
        const QString word = ToQString(arg);
        if (!flagsEnded && word == QLatin1String("--")) {
            flagsEnded = true;
            continue;
        }
        const bool flag = !flagsEnded && isFlagWord(word);
        words.push_back({FromQString(flag ? word.mid(1) : word), flag});
    }
    for (size_t i = 0; i < words.size(); ++i)
        rCmdInfo.ParseParam(words[i].param.GetString(), words[i].flag ? TRUE : FALSE, i + 1 == words.size());
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    BOOL bResult = TRUE;
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Sent as a command first, so that a derived application's message map can supply its own
        // handler; OnFileNew is the fallback when none takes it.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        // Neither route returns a document, so the existence of a main window is the measure of
        // success.
        if (!m_pMainWnd)
            bResult = FALSE;
        break;
    case CCommandLineInfo::FileOpen:
        if (!OpenDocumentFile(rCmdInfo.m_strFileName.GetString()))
            bResult = FALSE;
        break;
    case CCommandLineInfo::FilePrint:
    // Every path through this case returns FALSE, even after a successful print. Only m_nExitCode
    // tells them apart: it is set to 1 on failure and left alone otherwise.
    case CCommandLineInfo::FilePrintTo: {
        // Printed without being shown; the program ends afterwards.
        m_nCmdShow = SW_HIDE;
        if (rCmdInfo.m_strFileName.IsEmpty()) {
            AfxMessageBox(u"打印命令需要一个文件名。", MB_OK | MB_ICONEXCLAMATION);
            m_nExitCode = 1;
            return FALSE;
        }
        AfxSetDirectPrinterName(rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo
                                    ? rCmdInfo.m_strPrinterName
                                    : CString());
        if (!OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) || !m_pMainWnd) {
            m_nExitCode = 1;
            return FALSE;
        }
        // SendMessage returns after the print command has been handled, so m_pCmdInfo is set just
        // for that time. It must be cleared because rCmdInfo belongs to the caller.
        m_pCmdInfo = &rCmdInfo;
        // Cleared first, so that the check after the command speaks of this job and not of an
        // earlier one.
        AfxSetLastPrintFailed(FALSE);
        m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
        m_pCmdInfo = nullptr;
        if (AfxLastPrintFailed())
            m_nExitCode = 1;
        return FALSE;
    }
    case CCommandLineInfo::FileNothing:
    default:
        break;
    }
    if (!bResult)
        m_nExitCode = 1;
    return bResult;
}

// ---- the profile ----

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    // The key takes part in choosing the settings file, so changing it later sends subsequent
    // reads and writes elsewhere. An empty key is published as a null m_pszRegistryKey.
    m_strRegistryKey = CString(lpszRegistryKey);
    m_pszRegistryKey = m_strRegistryKey.IsEmpty() ? nullptr : m_strRegistryKey.GetString();
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    const CString text = GetProfileString(lpszSection, lpszEntry, nullptr);
    bool ok = false;
    const int value = ToQString(text).toInt(&ok);
    return UINT(ok ? value : nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    const CString value = FromQString(QString::number(nValue));
    return WriteProfileString(lpszSection, lpszEntry, value.GetString());
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    if (m_strAppName.IsEmpty())
        InitApplication();
    AfxProfileText text;
    CString value;
    // Only text counts: a damaged file may hold lists or other types here.
    if (AfxGetAppProfile().Read(text) != AfxProfile::own || !text.GetValue(CString(lpszSection), CString(lpszEntry), value))
        return CString(lpszDefault);
    return value;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (m_strAppName.IsEmpty())
        InitApplication();
    const CString section(lpszSection), entry(lpszEntry);
    return AfxGetAppProfile().Update([&](AfxProfileText& text) {
        if (lpszValue)
            text.SetValue(section, entry, CString(lpszValue));
        else
            text.RemoveValue(section, entry);
    });
}

BOOL CWinApp::RemoveProfileSection(LPCTSTR lpszSection)
{
    if (m_strAppName.IsEmpty())
        InitApplication();
    const CString section(lpszSection);
    return AfxGetAppProfile().Update([&](AfxProfileText& text) { text.RemoveSection(section); });
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    // Each list position needs a command ID of its own, so the reserved ID range limits the
    // length.
    if (nMaxMRU > ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1)
        nMaxMRU = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1;
    // Told by the first look at the file: Qt keeps a file it has read for
    // later settings objects, which then report no error.
    ReportProfileProblem(FALSE);
    if (nMaxMRU != 0) {
        m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FIRST, kRecentSection, kRecentEntry, int(nMaxMRU));
        m_pRecentFileList->ReadList();
    }
    // Zero stands for "not set": it is neither applied here nor written back by
    // SaveStdProfileSettings.
    m_nNumPreviewPages = GetProfileInt(kSettingsSection, kPreviewEntry, 0);
    if (m_nNumPreviewPages != 0)
        AfxSetPreviewPages(m_nNumPreviewPages);
}

void CWinApp::SaveStdProfileSettings()
{
    // Written before the report, so that the failure flag describes this last attempt.
    SaveRecentFileList();
    if (m_nNumPreviewPages != 0)
        WriteProfileInt(kSettingsSection, kPreviewEntry, int(m_nNumPreviewPages));
    ReportProfileProblem(TRUE);
}

// A settings file that cannot be read or written costs the recent-file list,
// not the session, and never the file: the user is told once which file,
// what became of it and what was lost.
void CWinApp::ReportProfileProblem(BOOL bSaving)
{
    if (m_strAppName.IsEmpty())
        InitApplication();
    AfxProfile profile = AfxGetAppProfile();
    const QString file = ToQString(AfxPathForDisplay(profile.GetPath()));
    QString text;
    if (bSaving) {
        if (!m_pRecentFileList || m_bProfileWriteReported || !m_bProfileWriteFailed)
            return;
        text = QStringLiteral("无法保存设置文件：%1\n最近使用的文件列表没有保存。").arg(file);
    } else {
        AfxProfileText read;
        switch (profile.Read(read)) {
        case AfxProfile::absent:
        case AfxProfile::own:
            return; // a line that cannot be read is kept and passed over
        case AfxProfile::notRegular:
            text = QStringLiteral("无法读取设置文件：%1\n它不是普通文件，将保持原样；最近使用的文件列表从空开始，不会保存。")
                       .arg(file);
            break;
        case AfxProfile::foreign:
        case AfxProfile::unreadable: {
            CString backup;
            if (!profile.SetAside(backup)) {
                text = QStringLiteral("无法读取设置文件：%1\n该文件将保持原样；最近使用的文件列表从空开始，不会保存。")
                           .arg(file);
                break;
            }
            if (backup.IsEmpty())
                return; // another instance put it aside just now
            text = QStringLiteral("无法读取设置文件：%1\n原来的文件已原样改名为：%2\n最近使用的文件列表从空开始。")
                       .arg(file, ToQString(AfxPathForDisplay(backup)));
            AfxMessageBox(FromQString(text).GetString(), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        }
    }
    // Said once: a list that cannot be saved is not told again at exit.
    m_bProfileWriteReported = true;
    AfxMessageBox(FromQString(text).GetString(), MB_OK | MB_ICONEXCLAMATION);
}

// ---- commands ----

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString name;
    if (!DoPromptFileName(name, 0, 0, TRUE, m_templates.empty() ? nullptr : m_templates.front()))
        return;
    OpenDocumentFile(name.GetString());
}

void CWinApp::OnFilePrintSetup()
{
    AfxPrintSetupDialog(m_pMainWnd);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return FALSE;
    // IDs map to positions by subtraction: ID_FILE_MRU_FIRST + 2 is index 2. The range can be
    // longer than the list, hence the check against GetCount.
    const int index = int(nID) - int(ID_FILE_MRU_FIRST);
    if (index < 0 || index >= m_pRecentFileList->GetCount())
        return FALSE;
    // A copy, because opening a document may reorder the list. For the same reason a failed path
    // is searched for again instead of being removed at the old index.
    const CString path = (*m_pRecentFileList)[index];
    // A file that cannot be opened (gone, say) has been reported and leaves the list.
    if (!OpenDocumentFile(path.GetString())) {
        for (int i = 0; i < m_pRecentFileList->GetCount(); ++i)
            if ((*m_pRecentFileList)[i] == path) {
                m_pRecentFileList->Remove(i);
                SaveRecentFileList();
                break;
            }
    }
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (!m_pRecentFileList) {
        pCmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(pCmdUI);
}

void CWinApp::OnAppExit()
{
    // Only asks the main window to close; its WM_CLOSE handling decides whether the program really
    // ends.
    if (m_pMainWnd)
        m_pMainWnd->SendMessage(WM_CLOSE);
}
