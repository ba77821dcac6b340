// The informational options are answered before the window system is needed:
// the program runs with a display that does not exist and a platform plugin
// that would abort on it, so any attempt to open a window fails the case.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun RunProgram(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65001"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SLANTPAD_PROGRAM), args);
    ProgramRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(CommandLineOptions, HelpShowsEveryFormOnStandardOutput)
{
    // Placed anywhere on the line, after other words too.
    for (const QStringList& args : {QStringList{QStringLiteral("--help")},
                                    QStringList{QStringLiteral("some.txt"), QStringLiteral("--help")}}) {
        const ProgramRun r = RunProgram(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：slantpad [文件]"))) << r.out.toStdString();
        for (const char* form : {"slantpad -p 文件", "slantpad -pt 文件 打印机", "--version"})
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(form))) << form << "\n" << r.out.toStdString();
    }
}

TEST(CommandLineOptions, VersionIsTheProgramsNameAndVersion)
{
    const ProgramRun r = RunProgram({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Slantpad 1.0.0.1\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST(CommandLineOptions, UnknownDoubleDashOptionIsAnErrorWithCodeTwo)
{
    for (const char* option : {"--verbose", "--help=all", "--versions"}) {
        const ProgramRun r = RunProgram({QString::fromLatin1(option)});
        EXPECT_EQ(r.exitCode, 2) << option;
        EXPECT_TRUE(r.out.isEmpty()) << option << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(option))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--help"))) << r.err.toStdString();
    }
}

TEST(CommandLineOptions, WordsAfterDoubleDashAreNotOptions)
{
    // Not answered early: the program goes on to the window system, which
    // does not exist here, so it fails the way a start without display does.
    const ProgramRun r = RunProgram({QStringLiteral("--"), QStringLiteral("--help")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.out.contains(QStringLiteral("用法")));
}

} // namespace
