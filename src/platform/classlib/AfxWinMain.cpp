#include "AfxWinMain.h"

#include "CStringQt.h"
#include "CWinApp.h"
#include "GdiFontSystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QThreadPool>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
bool g_instanceRunning = false;

// Qt ends the process with exit() from inside any event loop (the main one, a
// message box's during start-up) when the display connection breaks. The
// static application object's destructor would then take windows down on a
// display that is gone, through registries that static destruction has
// already taken apart; the process ends at once instead.
void endWithoutTeardown()
{
    if (g_instanceRunning) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

CString& desktopFileName()
{
    static CString name;
    return name;
}
} // namespace

void AfxSetDesktopFileName(LPCTSTR lpszName)
{
    desktopFileName() = CString(lpszName);
}

int AfxWinMain(int argc, char** argv)
{
    GdiStartFontSystem();
    // A QApplication that exists already (a test's) is used as it is.
    std::unique_ptr<QApplication> ownApp;
    if (!QCoreApplication::instance())
        ownApp = std::make_unique<QApplication>(argc, argv);
    // Qt's raster engine shares a fill of many rows (a scroll bar's gradient)
    // out among pool threads; for the small fills of controls, starting and
    // waking those threads costs more than the fill (1.9 vs 1.1 ms for the
    // first scroll bar). One thread keeps that hand-off cheap.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    if (!desktopFileName().IsEmpty())
        QGuiApplication::setDesktopFileName(ToQString(desktopFileName()));

    // Qt's own dialogs and buttons speak the program's language.
    QTranslator qtCatalogue;
    if (qtCatalogue.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtCatalogue);

    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_args.clear();
    for (int i = 1; i < argc; ++i)
        app->m_args.push_back(FromQString(QString::fromLocal8Bit(argv[i])));

    static const bool registered = std::atexit(endWithoutTeardown) == 0;
    g_instanceRunning = registered;
    int code = 0;
    if (!app->InitApplication() || !app->InitInstance()) {
        if (CWnd* main = app->m_pMainWnd)
            main->DestroyWindow(); // no window stays
        // The destroyed main window asked the loop to end; there is no loop now.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        code = app->ExitInstance();
    } else {
        code = app->Run();
    }
    g_instanceRunning = false;
    QCoreApplication::removeTranslator(&qtCatalogue);
    return code;
}
