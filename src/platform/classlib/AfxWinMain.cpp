#include "AfxWinMain.h"

#include "AfxIds.h"
#include "AfxPath.h"
#include "AfxResource.h"
#include "AfxResourceImages.h"
#include "CStringQt.h"
#include "CRecentFileList.h"
#include "CWinApp.h"
#include "GdiFontSystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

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

// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the
// program as File > Exit would, minus the questions: nothing is asked, since
// no one may be there to answer. The document holds no data; the recent-file
// list is written, then the process ends without taking windows down, which
// could be under way in a nested loop (a dialog, editing).
int g_signalPipe[2] = {-1, -1};
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndSignal(int sig)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

class EndSignals {
public:
    EndSignals()
    {
        if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] { endOnSignal(); });
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            m_installed[i] = ::sigaction(kEndSignals[i], &action, &m_previous[i]) == 0;
    }
    ~EndSignals()
    {
        for (size_t i = 0; i < std::size(kEndSignals); ++i)
            if (m_installed[i])
                ::sigaction(kEndSignals[i], &m_previous[i], nullptr);
        m_notifier.reset();
        for (int& fd : g_signalPipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

private:
    static void endOnSignal()
    {
        if (CWinApp* app = AfxGetApp())
            if (app->m_pRecentFileList)
                app->m_pRecentFileList->WriteList();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[std::size(kEndSignals)] = {};
    bool m_installed[std::size(kEndSignals)] = {};
};

CString& desktopFileName()
{
    static CString name;
    return name;
}

QByteArray programName(const char* argv0)
{
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    const char* name = slash ? slash + 1 : argv0;
    return QByteArray(name && *name ? name : "slantpad");
}

QByteArray applicationTitle()
{
    LPCWSTR title = AfxFindString(AFX_IDS_APP_TITLE);
    return title && *title ? QString::fromUtf16(title).toUtf8() : QByteArray("Slantpad");
}

QByteArray versionText()
{
    const AFX_VERSIONINFO& v = AfxGetVersionInfo();
    return QByteArray::number(v.productVersion[0]) + '.' + QByteArray::number(v.productVersion[1]) + '.' +
           QByteArray::number(v.productVersion[2]) + '.' + QByteArray::number(v.productVersion[3]);
}

void printUsage(const char* argv0)
{
    const QByteArray name = programName(argv0);
    const QByteArray text = QStringLiteral(
        "用法：%1 [文件]\n"
        "      %1 -p 文件\n"
        "      %1 -pt 文件 打印机 [驱动程序 端口]\n"
        "\n"
        "  文件              打开此文档（不写文件名则新建一个文档）\n"
        "  -p 文件           不显示窗口，把文档打印到默认打印机后退出\n"
        "  -pt 文件 打印机   同上，打印到指定的打印机\n"
        "  --help            显示此帮助并退出\n"
        "  --version         显示版本并退出\n"
        "\n"
        "以“-”或“/”开头的词是选项。\n").arg(QString::fromLocal8Bit(name)).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

// The two informational options every program answers, and any other word
// that begins with "--", are handled before the window system is touched.
// Returns the exit code, or -1 when the program is to start.
int handleInformationalOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word || std::strncmp(word, "--", 2) != 0)
            continue;
        if (word[2] == '\0')
            break; // "--": what follows are names, not options
        if (std::strcmp(word, "--help") == 0) {
            printUsage(argv[0]);
            return 0;
        }
        if (std::strcmp(word, "--version") == 0) {
            const QByteArray line = applicationTitle() + ' ' + versionText() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            return 0;
        }
        const QByteArray message = QStringLiteral("%1：未知的选项“%2”\n请用“%1 --help”查看用法。\n")
                                       .arg(QString::fromLocal8Bit(programName(argv[0])),
                                            QString::fromLocal8Bit(word))
                                       .toUtf8();
        std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
        return 2;
    }
    return -1;
}
} // namespace

void AfxSetDesktopFileName(LPCTSTR lpszName)
{
    desktopFileName() = CString(lpszName);
}

int AfxWinMain(int argc, char** argv)
{
    if (const int code = handleInformationalOptions(argc, argv); code >= 0) {
        std::fflush(stdout);
        return code;
    }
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
        app->m_args.push_back(AfxPathFromNative(argv[i], std::strlen(argv[i]))); // names keep their bytes

    const EndSignals endSignals;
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
