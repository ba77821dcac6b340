#include "AfxWinMain.h"

#include "AfxResourceImages.h"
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
bool g_loopRunning = false;

// Qt ends the process with exit() from inside the loop when the display
// connection breaks. The static application object's destructor would then
// take windows down on a display that is gone; the process ends at once instead.
void endWithoutTeardown()
{
    if (g_loopRunning) {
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
    // Every window and message box carries the program's icon, those shown
    // before the main window included.
    if (const QIcon icon = AfxLoadApplicationIcon(); !icon.isNull())
        QGuiApplication::setWindowIcon(icon);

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

    int code = 0;
    if (!app->InitApplication() || !app->InitInstance()) {
        if (CWnd* main = app->m_pMainWnd)
            main->DestroyWindow(); // no window stays
        // The destroyed main window asked the loop to end; there is no loop now.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        code = app->ExitInstance();
    } else {
        static const bool registered = std::atexit(endWithoutTeardown) == 0;
        g_loopRunning = registered;
        code = app->Run();
        g_loopRunning = false;
    }
    QCoreApplication::removeTranslator(&qtCatalogue);
    return code;
}
