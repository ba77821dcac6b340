/*
 * Starts the application in two stages. The constructor runs while the global theApp is being
 * built and only hands over the resource tables and the desktop name. InitInstance does the rest,
 * up to a visible main window, and returns FALSE when OLE, the template or the command line fails.
 * The message map sends File commands to CWinApp and About to this class.
 */
#include "CSlantpadApp.h"

#include "AfxIds.h"
#include "AfxMessageBox.h"
#include "AfxResource.h"
#include "AfxWinMain.h"
#include "CAboutDlg.h"
#include "CMainFrame.h"
#include "CSingleDocTemplate.h"
#include "CSlantpadDoc.h"
#include "CSlantpadView.h"
#include "SlantpadResources.h"
#include "gdiplus.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CSlantpadApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, &CSlantpadApp::OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CSlantpadApp::CSlantpadApp()
{
    AfxSetResources(SlantpadResources());
    AfxSetDesktopFileName(u"org.slantpad.slantpad");
}

CSlantpadApp::~CSlantpadApp() = default;

BOOL CSlantpadApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED, MB_OK, UINT(-1));
        return FALSE;
    }
    AfxEnableControlContainer();
    SetRegistryKey(u"应用程序向导生成的本地应用程序");
    LoadStdProfileSettings(4);

    CSingleDocTemplate* pDocTemplate = new CSingleDocTemplate(
        IDR_MAINFRAME, RUNTIME_CLASS(CSlantpadDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CSlantpadView));
    if (!pDocTemplate)
        return FALSE;
    AddDocTemplate(pDocTemplate);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // Carrying out the command creates the main window, so m_pMainWnd below may be used only after
    // it succeeds.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    ::UpdateWindow(m_pMainWnd->m_hWnd);
    return TRUE;
}

void CSlantpadApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
