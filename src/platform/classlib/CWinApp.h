// The application object: one per program, constructed before the entry
// point (it needs nothing of Qt then). It starts the program (InitInstance),
// runs the main loop with accelerators and idle updates, handles the
// application's commands and keeps the profile and the recent-file list.
#pragma once

#include "CCmdTarget.h"
#include "CCommandLineInfo.h"
#include "CString.h"
#include "CWnd.h"

#include <memory>
#include <vector>

class CCmdUI;
class CDocTemplate;
class CDocument;
class CRecentFileList;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Without a name the application takes string 57344 when it starts.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override; // frees the templates and the recent-file list

    // The start: InitApplication, then InitInstance (FALSE ends the program).
    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // The main loop until the main window is gone; returns ExitInstance().
    virtual int Run();
    // Writes the profile settings; returns the program's exit code.
    virtual int ExitInstance();
    // Idle work after the queue ran dry: count 0 updates the main window's
    // bars, count 1 frees temporary objects. TRUE to be called again.
    virtual BOOL OnIdle(LONG lCount);
    // The main loop's pre-translation: the windows of the message and their
    // parents, then the main window's accelerators.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The box every AfxMessageBox shows, with the application's name as caption.
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);
    // The file dialog: Open (bOpenFileDialog) or Save As proposing fileName.
    // FALSE when cancelled.
    virtual BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CDocTemplate* pTemplate);

    // Documents.
    void AddDocTemplate(CDocTemplate* pTemplate); // the application owns it from now on
    const std::vector<CDocTemplate*>& GetDocTemplates() const { return m_templates; }
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual void AddToRecentFileList(LPCTSTR lpszPathName);
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // The command line.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The profile: an INI file named by the registry key and the application's
    // name (AfxProfile.h). A settings file that cannot be read counts as empty.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    // Tells the user when the settings file cannot be read (bSaving false)
    // or written (true); a failed write is told once.
    void ReportProfileProblem(BOOL bSaving);
    bool m_bProfileWriteReported = false;
    bool m_bProfileWriteFailed = false; // a write of the recent-file list failed
    // Writes the recent-file list's changes, merged with what is on disk.
    void SaveRecentFileList();
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL RemoveProfileSection(LPCTSTR lpszSection);

    // Command handlers.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    BOOL OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    void OnAppExit();

    CWnd* GetMainWnd() const { return m_pMainWnd; }

    LPCTSTR m_pszAppName = nullptr;     // the application's name
    LPCTSTR m_pszRegistryKey = nullptr; // null until SetRegistryKey
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = -1;                // how InitialUpdateFrame shows the main frame; -1 normal
    CCommandLineInfo* m_pCmdInfo = nullptr; // while a shell command runs (printing)
    CRecentFileList* m_pRecentFileList = nullptr;
    UINT m_nNumPreviewPages = 0;
    std::vector<CString> m_args;        // the command line's words after the program's name
    int m_nExitCode = 0;

protected:
    std::vector<CDocTemplate*> m_templates;
    CString m_strAppName;
    CString m_strRegistryKey;

    DECLARE_MESSAGE_MAP()
};

// The application object and its main window (null before they exist).
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
