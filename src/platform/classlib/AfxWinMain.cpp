#include "AfxWinMain.h"

#include "AfxEndSignals.h"
#include "AfxIds.h"
#include "AfxPath.h"
#include "AfxResource.h"
#include "AfxResourceImages.h"
#include "AfxStartEnvironment.h"
#include "CStringQt.h"
#include "CWinApp.h"
#include "GdiFontSystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QThreadPool>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include <strings.h>
#include <sys/stat.h>

namespace {
// Process-wide: the one application instance, between its start and its end.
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
        "  -h, --help        显示此帮助并退出\n"
        "  --version         显示版本并退出\n"
        "  --                其后的词都是文件名，即使以“-”开头\n"
        "\n"
        "以“-”开头的词是选项，不分大小写；以“/”开头而不含别的“/”、又不是已有文件的词\n"
        "也是选项（“/p”即“-p”）。-dde、-Embedding、-Automation、-Register、-Regserver、\n"
        "-Unregister 和 -Unregserver 也被接受，但不起作用。其他选项是错误，退出状态为 2。\n"
        "没有显示时，-p 和 -pt 照常打印，其他启动以状态 1 结束。\n").arg(QString::fromLocal8Bit(name)).toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
}

void reportUnknownOption(const char* argv0, const char* word)
{
    const QString name = QString::fromLocal8Bit(programName(argv0));
    const QByteArray message = QStringLiteral("%1：未知的选项“%2”\n"
                                              "用法：%1 [文件] | -p 文件 | -pt 文件 打印机 [驱动程序 端口]；"
                                              "“%1 --help”显示全部用法。\n")
                                   .arg(name, QString::fromLocal8Bit(word))
                                   .toUtf8();
    std::fwrite(message.constData(), 1, size_t(message.size()), stderr);
}

// As the class library reads the line: a word that begins with "-" is a
// flag; so is one that begins with "/" when it is a bare name ("/p") that
// names no existing file.
bool isFlagWord(const char* word)
{
    if (word[0] == '-')
        return true;
    if (word[0] != '/' || std::strchr(word + 1, '/'))
        return false;
    struct stat st;
    return ::stat(word, &st) != 0;
}

bool isOneOf(const char* flag, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (::strcasecmp(flag, name) == 0)
            return true;
    return false;
}

// The class library's flags: "p" and "pt" print; the others are taken and
// have no effect here.
bool isStandardFlag(const char* flag)
{
    return isOneOf(flag, {"p", "pt", "dde", "Embedding", "Automation", "Register", "Regserver", "Unregister",
                          "Unregserver"});
}

struct StartOptions {
    int exitCode = -1; // >= 0: answered, the program ends with it
    bool printing = false;
};

// The two informational options every program answers, and every word that
// is not an option of the program, are handled before the window system is
// touched.
StartOptions handleInformationalOptions(int argc, char** argv)
{
    StartOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!word || !isFlagWord(word))
            continue;
        if (std::strcmp(word, "--") == 0)
            break; // what follows are names, not options
        if (std::strcmp(word, "--help") == 0 || isOneOf(word + 1, {"h", "?", "help"})) {
            printUsage(argv[0]);
            return {0, false};
        }
        if (std::strcmp(word, "--version") == 0) {
            const QByteArray line = applicationTitle() + ' ' + versionText() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            return {0, false};
        }
        if (std::strncmp(word, "--", 2) == 0 || !isStandardFlag(word + 1)) {
            reportUnknownOption(argv[0], word);
            return {2, false};
        }
        if (isOneOf(word + 1, {"p", "pt"}))
            options.printing = true;
    }
    return options;
}
} // namespace

void AfxSetDesktopFileName(LPCTSTR lpszName)
{
    desktopFileName() = CString(lpszName);
}

int AfxWinMain(int argc, char** argv)
{
    if (const StartOptions options = handleInformationalOptions(argc, argv); options.exitCode >= 0) {
        std::fflush(stdout);
        return options.exitCode;
    } else if (!QCoreApplication::instance()) {
        if (const int code = AfxCheckFileDescriptors(argv[0]); code >= 0)
            return code;
        AfxCheckDisplayScale(argv[0]);
        if (const int code = AfxCheckDisplay(argv[0], options.printing); code >= 0)
            return code;
    }
    GdiStartFontSystem();
    // A QApplication that exists already (a test's) is used as it is. Qt sees
    // the program's name alone: every other word is the program's.
    int toolkitArgc = 1;
    std::unique_ptr<QApplication> ownApp;
    if (!QCoreApplication::instance())
        ownApp = AfxStartToolkit(toolkitArgc, argv);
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

    const AfxEndSignals endSignals;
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
