#include "AfxStartEnvironment.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>

namespace {

QString programName(const char* argv0)
{
    const char* slash = argv0 ? std::strrchr(argv0, '/') : nullptr;
    const char* name = slash ? slash + 1 : argv0;
    return QString::fromLocal8Bit(name && *name ? name : "slantpad");
}

void say(const QString& sentence)
{
    const QByteArray line = sentence.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QByteArray environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

// Qt's own scale factors: at or below 0 nothing is drawn, and far from 1 the
// screen's geometry in device-independent pixels no longer fits in ints.
constexpr double kLargestScale = 16.0;
constexpr double kSmallestScale = 1.0 / kLargestScale;

bool saneScale(const QByteArray& text)
{
    bool ok = false;
    const double factor = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(factor) && factor >= kSmallestScale && factor <= kLargestScale;
}

// "2", or per screen "1.5;2" or "DP-1=2;HDMI-1=1.5".
bool saneScreenScales(const QByteArray& text)
{
    for (const QByteArray& entry : text.split(';')) {
        if (entry.trimmed().isEmpty())
            continue;
        const qsizetype eq = entry.lastIndexOf('=');
        if (!saneScale(eq < 0 ? entry : entry.mid(eq + 1)))
            return false;
    }
    return true;
}

bool hasDisplay()
{
    return !environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty();
}

// The platforms that draw on an X or Wayland display: the default one, and
// xcb named outright. Any other choice (offscreen, vnc, a Wayland socket found
// on its own) is left to the toolkit.
bool platformNeedsDisplay()
{
    const QByteArray platform = environment("QT_QPA_PLATFORM").trimmed();
    return platform.isEmpty() || platform == "xcb" || platform.startsWith("xcb:");
}

// Messages of the toolkit while it starts, held back until it has started:
// when it cannot, one sentence of ours says so instead.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
// Process-wide: a message handler has no other place to keep them.
std::vector<HeldMessage>* g_held = nullptr;
QString g_startFailure;

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        say(g_startFailure);
        std::_Exit(1);
    }
    if (g_held)
        g_held->push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

// Process-wide: chosen once, before the toolkit starts.
bool g_noDisplay = false;

// Where the window system was to start: the display, and the platform when
// one was named.
QString startTarget()
{
    QString display = QString::fromLocal8Bit(environment("DISPLAY"));
    if (display.isEmpty())
        display = QString::fromLocal8Bit(environment("WAYLAND_DISPLAY"));
    const QString platform = QString::fromLocal8Bit(environment("QT_QPA_PLATFORM"));
    if (platform.isEmpty())
        return QStringLiteral("显示“%1”").arg(display);
    if (display.isEmpty())
        return QStringLiteral("Qt 平台“%1”").arg(platform);
    return QStringLiteral("显示“%1”（Qt 平台“%2”）").arg(display, platform);
}

} // namespace

int AfxCheckFileDescriptors(const char* argv0)
{
    // The program keeps about 20 open (the display's connection, the event
    // loop's wake-ups, the file dialog's watcher); with fewer than that the
    // toolkit freezes or traps instead of failing.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= rlim_t(kAfxMinimumFileDescriptors))
        return -1;
    // Up to 1024, not beyond: code that waits with select() copes only with
    // descriptors below that.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(1024) : std::min(limit.rlim_max, rlim_t(1024));
    if (wanted >= rlim_t(kAfxMinimumFileDescriptors)) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            return -1;
    }
    say(QStringLiteral("%1：可同时打开的文件只有 %2 个，至少需要 %3 个（可用“ulimit -n %3”提高上限）。")
            .arg(programName(argv0))
            .arg(qulonglong(std::max(limit.rlim_cur, wanted)))
            .arg(kAfxMinimumFileDescriptors));
    return 1;
}

void AfxCheckDisplayScale(const char* argv0)
{
    struct Variable {
        const char* name;
        bool (*sane)(const QByteArray&);
    };
    static constexpr Variable variables[] = {
        {"QT_SCALE_FACTOR", saneScale},
        {"QT_SCREEN_SCALE_FACTORS", saneScreenScales},
    };
    for (const Variable& v : variables) {
        const char* value = std::getenv(v.name);
        if (!value || !*value || v.sane(QByteArray(value)))
            continue;
        say(QStringLiteral("%1：忽略 %2=“%3”（显示缩放须在 1/16 到 16 之间），按 1 倍显示。")
                .arg(programName(argv0), QString::fromLatin1(v.name), QString::fromLocal8Bit(value)));
        ::unsetenv(v.name);
    }
}

int AfxCheckDisplay(const char* argv0, bool printing)
{
    if (hasDisplay() || !platformNeedsDisplay())
        return -1;
    if (printing) {
        // Nothing is shown while printing.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        g_noDisplay = true;
        return -1;
    }
    say(QStringLiteral("%1：没有显示（DISPLAY 和 WAYLAND_DISPLAY 都未设置），无法打开窗口。").arg(programName(argv0)));
    return 1;
}

bool AfxNoDisplay()
{
    return g_noDisplay;
}

std::unique_ptr<QApplication> AfxStartToolkit(int& argc, char** argv)
{
    std::vector<HeldMessage> held;
    g_held = &held;
    g_startFailure = QStringLiteral("%1：无法在%2上启动窗口系统，无法打开窗口。")
                         .arg(programName(argc > 0 ? argv[0] : nullptr), startTarget());
    const QtMessageHandler previous = qInstallMessageHandler(holdMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_held = nullptr;
    for (const HeldMessage& m : held) {
        const QMessageLogger logger(nullptr, 0, nullptr, m.category.constData());
        switch (m.type) {
        case QtDebugMsg: logger.debug("%s", qUtf8Printable(m.text)); break;
        case QtInfoMsg: logger.info("%s", qUtf8Printable(m.text)); break;
        case QtWarningMsg: logger.warning("%s", qUtf8Printable(m.text)); break;
        default: logger.critical("%s", qUtf8Printable(m.text)); break;
        }
    }
    return app;
}
