// The program's command line and what it does before and without a window
// system. By default each run has a display that does not exist and a
// platform plugin that cannot reach it, so any attempt to open a window
// fails the case.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// What one run left behind. The defaults describe a run that had to be killed after the timeout:
// not ended, code -1, no output.
struct ProgramRun {
    bool ended = false;   // ended by itself (no crash, no hang)
    int exitCode = -1;
    QString out;
    QString err;
};

using EnvironmentChange = std::function<void(QProcessEnvironment&)>;

// Neither DISPLAY nor WAYLAND_DISPLAY, and the toolkit's default platform.
void NoDisplay(QProcessEnvironment& env)
{
    // Run has already set a dead display and the xcb platform when this is applied, so both must
    // be taken out again, not just left unset.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
}

// Gives each test a temporary folder of its own. Run uses it as the working directory and as the
// place of the configuration, so settings of the user running the tests do not leak in.
class CommandLineOptions : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Creates an empty file, or empties an existing one, and returns its full path. The file is
    // closed on return, so the program can open it.
    QString touch(const QString& name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }

    // Runs the program to its end and collects its output. The environment is built in layers: the
    // caller's, then the dead display, then the test's own change. With softFiles 0 the child
    // keeps the inherited file limits; otherwise both limits are set.
    ProgramRun Run(const QStringList& args, const EnvironmentChange& change = {}, rlim_t softFiles = 0,
                   rlim_t hardFiles = 0) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":65001"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // A scale inherited from the caller's session could add a warning to standard error and
        // upset the line counts in the tests below.
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        // Applied last, so a test can override the defaults above: NoDisplay removes DISPLAY and
        // the platform, and the scale test puts back a variable that was just removed.
        if (change)
            change(env);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        if (softFiles) {
            // The modifier runs in the child before the program starts, so the low limit never
            // touches the test process itself, which needs its own files and pipes.
            p.setChildProcessModifier([softFiles, hardFiles] {
                const rlimit limit{softFiles, hardFiles};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        p.start(QStringLiteral(SLANTPAD_PROGRAM), args);
        ProgramRun r;
        if (!p.waitForFinished(60000)) {
            // The second wait lets the killed process be reaped before QProcess is destroyed. The
            // result keeps its defaults, so a hang shows up as ended == false.
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.ended = p.exitStatus() == QProcess::NormalExit;
        // The exit code means something only after a normal exit. A crash gives -1, which matches
        // none of the codes the tests expect.
        r.exitCode = r.ended ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The lines of standard error, without the toolkit's notes about its
    // run-time folder (root without a session has none).
    static QStringList Lines(const QString& err)
    {
        // Empty lines are dropped as well, so tests can compare the size of the list with the
        // number of messages they expect.
        QStringList lines;
        for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QStringLiteral("QStandardPaths:")))
                lines << line;
        return lines;
    }

    static bool IsPdf(const QString& file)
    {
        // Looks at the signature only, not at the pages. A file that is missing or shorter than
        // five bytes gives false, so callers need no separate check that it exists.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
    }

    // Deleted with its contents when the fixture goes, so files made by one test are not seen by
    // the next.
    QTemporaryDir m_dir;
};

TEST_F(CommandLineOptions, HelpShowsEveryFormOnStandardOutput)
{
    // Placed anywhere on the line, after other words too; -h and /? too.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("some.txt"), QStringLiteral("--help")},
          QStringList{QStringLiteral("-h")}, QStringList{QStringLiteral("-H")}, QStringList{QStringLiteral("/?")},
          QStringList{QStringLiteral("-help")}}) {
        // Run's default display cannot answer, so exit code 0 also shows that help is given before
        // the program needs a window system.
        const ProgramRun r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << r.err.toStdString();
        // The raw text is checked here rather than Lines, so even a note from the toolkit would
        // fail the case.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：slantpad [文件]"))) << r.out.toStdString();
        for (const char* form : {"slantpad -p 文件", "slantpad -pt 文件 打印机", "--version", "-h, --help", "--  "})
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(form))) << form << "\n" << r.out.toStdString();
    }
}

TEST_F(CommandLineOptions, VersionIsTheProgramsNameAndVersion)
{
    const ProgramRun r = Run({QStringLiteral("--version")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Compared whole, with the line end: scripts that read the version get this one line and
    // nothing around it.
    EXPECT_EQ(r.out, QStringLiteral("Slantpad 1.0.0.1\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

TEST_F(CommandLineOptions, UnknownOptionIsAnErrorWithCodeTwoAndAUsageLine)
{
    // The toolkit's own options ("-platform", "-style") are not the
    // program's; "/zz" names no file, so it is a flag.
    for (const char* option : {"--verbose", "--help=all", "--versions", "-x", "-X", "/zz", "-", "-platform",
                               "-style", "-pp", "-print"}) {
        // A real file follows the option, so the error must come from the option and not from a
        // missing argument. "--versions", "--help=all" and "-print" show that a known option
        // followed by more characters does not count as that option.
        const ProgramRun r = Run({QString::fromLatin1(option), touch(QStringLiteral("a.txt"))});
        EXPECT_EQ(r.exitCode, 2) << option << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << option << r.out.toStdString();
        const QStringList lines = Lines(r.err);
        // Two lines exactly: the first quotes the option as typed, so "-X" must not come back as
        // "-x", and the second gives the usage and points to --help. The assertion also protects
        // the indexing below.
        ASSERT_EQ(lines.size(), 2) << option << r.err.toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("“%1”").arg(QString::fromLatin1(option)))) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("用法：slantpad [文件]"))) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("--help"))) << lines[1].toStdString();
    }
}

TEST_F(CommandLineOptions, StandardFlagsAndWordsAfterDoubleDashAreNotErrors)
{
    // Not answered early: the program goes on to the window system, which
    // does not answer here, so it ends as a start on such a display does.
    const QString file = touch(QStringLiteral("a.txt"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--"), QStringLiteral("--help")}, QStringList{QStringLiteral("--"), QStringLiteral("-x")},
          QStringList{QStringLiteral("-Embedding"), file}, QStringList{QStringLiteral("/dde")},
          QStringList{QStringLiteral("-REGSERVER")}, QStringList{file, QStringLiteral("--"), QStringLiteral("-h")}}) {
        const ProgramRun r = Run(args);
        // Code 1 tells this outcome from the other two: 0 would mean that a word after "--" was
        // answered as help, 2 that a flag was refused as unknown.
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("用法"))) << args.join(' ').toStdString();
    }
}

TEST_F(CommandLineOptions, DisplayThatDoesNotAnswerEndsWithOneSentence)
{
    // No arguments and no environment change, so the program meets the display set in Run. A
    // program that waits for it forever ends in the timeout there, with ended false.
    const ProgramRun r = Run({});
    EXPECT_TRUE(r.ended) << "crashed or hung: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    // The sentence must name the display it tried, which is the value Run put in DISPLAY.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("“:65001”"))) << lines[0].toStdString();
}

TEST_F(CommandLineOptions, StartWithoutDisplayEndsWithOneSentence)
{
    // With and without a file to open, since neither start can show a window. NoDisplay also
    // removes the platform plugin setting, so the program has to cope without being told which one
    // to use.
    for (const QStringList& args : {QStringList{}, QStringList{touch(QStringLiteral("a.txt"))}}) {
        const ProgramRun r = Run(args, NoDisplay);
        EXPECT_TRUE(r.ended) << "crashed or hung: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1);
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        // Both variables have to be named, as setting either one could give the program a display.
        EXPECT_TRUE(lines[0].contains(QStringLiteral("DISPLAY"))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("WAYLAND_DISPLAY"))) << lines[0].toStdString();
    }
}

TEST_F(CommandLineOptions, PrintingNeedsNoDisplay)
{
    const QString doc = touch(QStringLiteral("doc.txt"));
    const QString pdf = path(QStringLiteral("page.pdf"));
    // Holds pdf by reference, which is fine because Run calls it and returns while pdf is still
    // alive.
    const EnvironmentChange toFile = [&pdf](QProcessEnvironment& env) {
        NoDisplay(env);
        env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), pdf);
    };
    // "/P" covers the slash and the upper case. "-pt" also takes a printer name, yet its output
    // must still go to the file named in the environment.
    for (const QStringList& args : {QStringList{QStringLiteral("-p"), doc}, QStringList{QStringLiteral("/P"), doc},
                                    QStringList{QStringLiteral("-pt"), doc, QStringLiteral("lp0")}}) {
        // Otherwise the PDF of the previous round would satisfy the check even if this run wrote
        // nothing.
        QFile::remove(pdf);
        const ProgramRun r = Run(args, toFile);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(IsPdf(pdf)) << args.join(' ').toStdString();
        EXPECT_TRUE(Lines(r.err).isEmpty()) << r.err.toStdString();
    }
}

TEST_F(CommandLineOptions, PrintingWithoutDisplaySaysWhatFailedInsteadOfWaiting)
{
    // No one could answer a message box: the message goes to standard error.
    const EnvironmentChange toFile = [this](QProcessEnvironment& env) {
        NoDisplay(env);
        env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), path(QStringLiteral("page.pdf")));
    };
    // On Linux /dev/full can be opened but refuses every write as if the disk were full, so this
    // failure comes while the output is written, not before.
    const EnvironmentChange toFullDisk = [](QProcessEnvironment& env) {
        NoDisplay(env);
        env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), QStringLiteral("/dev/full"));
    };
    // One way to fail per row, each with the environment that brings it about and a text that
    // standard error must contain. The printer case sets no output file, so the printer name is
    // really looked up.
    struct Case {
        QStringList args;
        EnvironmentChange env;
        const char* what;
    } cases[] = {
        {{QStringLiteral("-p"), path(QStringLiteral("missing.txt"))}, toFile, "missing.txt"},
        {{QStringLiteral("-p")}, toFile, "文件名"},
        {{QStringLiteral("-p"), touch(QStringLiteral("doc.txt"))}, toFullDisk, ""},
        {{QStringLiteral("-pt"), touch(QStringLiteral("doc.txt")), QStringLiteral("no-such-printer-here")}, NoDisplay,
         "no-such-printer-here"},
    };
    for (const Case& c : cases) {
        const ProgramRun r = Run(c.args, c.env);
        EXPECT_TRUE(r.ended) << "crashed or hung: " << c.args.join(' ').toStdString();
        // A missing file name after "-p" is also code 1: the option itself is known, so it is not
        // the code 2 of an unknown option.
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_FALSE(Lines(r.err).isEmpty());
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.what))) << r.err.toStdString();
    }
    // The rows that aim at page.pdf must not leave a file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("page.pdf"))));
}

TEST_F(CommandLineOptions, TooFewFileDescriptorsEndWithOneSentence)
{
    // The sentence names the most the program could have had: the hard limit.
    struct Case {
        // In the last row the soft limit can be raised from 14 to 40, which is still too few, so
        // the sentence must say 40 and not 14.
        rlim_t soft, hard;
    } cases[] = {{8, 8}, {14, 14}, {63, 63}, {14, 40}};
    for (const Case& c : cases) {
        const ProgramRun r = Run({}, NoDisplay, c.soft, c.hard);
        EXPECT_TRUE(r.ended) << c.soft << '/' << c.hard << " crashed or hung: " << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 1) << c.soft << '/' << c.hard;
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1) << c.soft << '/' << c.hard << r.err.toStdString();
        // The spaces around the number keep 14 from being found inside a longer number such as
        // 140.
        EXPECT_TRUE(lines[0].contains(QStringLiteral(" %1 ").arg(c.hard))) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("ulimit -n"))) << lines[0].toStdString();
    }
}

TEST_F(CommandLineOptions, LowSoftFileLimitIsRaisedToTheHardOne)
{
    const QString doc = touch(QStringLiteral("doc.txt"));
    const QString pdf = path(QStringLiteral("page.pdf"));
    // With both limits at 8 the program gives up, as the test above shows. Here only the hard
    // limit differs, so success means that the program raised the soft limit by itself.
    const ProgramRun r = Run({QStringLiteral("-p"), doc},
                             [&pdf](QProcessEnvironment& env) {
                                 NoDisplay(env);
                                 env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), pdf);
                             },
                             8, 1024);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(IsPdf(pdf));
}

TEST_F(CommandLineOptions, DisplayScaleOutOfRangeIsIgnoredWithAWarning)
{
    const QString doc = touch(QStringLiteral("doc.txt"));
    const QString pdf = path(QStringLiteral("page.pdf"));
    // Covers zero, negative, non-finite, tiny, huge and non-numeric values. In the list variable
    // one bad entry is enough ("1;nan"), also when it is given as name=factor.
    struct Case {
        const char* variable;
        const char* value;
    } cases[] = {
        {"QT_SCALE_FACTOR", "0"},   {"QT_SCALE_FACTOR", "nan"},  {"QT_SCALE_FACTOR", "inf"},
        {"QT_SCALE_FACTOR", "1e9"}, {"QT_SCALE_FACTOR", "-2"},   {"QT_SCALE_FACTOR", "1e-9"},
        {"QT_SCALE_FACTOR", "17"},  {"QT_SCALE_FACTOR", "two"},  {"QT_SCREEN_SCALE_FACTORS", "0"},
        {"QT_SCREEN_SCALE_FACTORS", "1;nan"}, {"QT_SCREEN_SCALE_FACTORS", "Virtual1=inf"},
    };
    for (const Case& c : cases) {
        // Each round must produce its own PDF: a bad scale costs a warning, not the printout.
        QFile::remove(pdf);
        const ProgramRun r = Run({QStringLiteral("-p"), doc}, [&](QProcessEnvironment& env) {
            NoDisplay(env);
            env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), pdf);
            env.insert(QString::fromLatin1(c.variable), QString::fromLatin1(c.value));
        });
        EXPECT_EQ(r.exitCode, 0) << c.variable << '=' << c.value << r.err.toStdString();
        EXPECT_TRUE(IsPdf(pdf)) << c.variable << '=' << c.value;
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1) << c.variable << '=' << c.value << r.err.toStdString();
        // The warning repeats the variable and its whole value, for example QT_SCALE_FACTOR=“17”.
        EXPECT_TRUE(lines[0].contains(QStringLiteral("%1=“%2”").arg(QString::fromLatin1(c.variable),
                                                                   QString::fromLatin1(c.value))))
            << lines[0].toStdString();
    }
    // Sane factors pass without a word.
    for (const char* value : {"1", "2", "0.5", "16"}) {
        // 16 passes here while 17 is refused above, so these values fix where the upper limit lies
        // between whole numbers.
        const ProgramRun r = Run({QStringLiteral("-p"), doc}, [&](QProcessEnvironment& env) {
            NoDisplay(env);
            env.insert(QStringLiteral("SLANTPAD_PRINT_TO_FILE"), pdf);
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(value));
        });
        EXPECT_EQ(r.exitCode, 0) << value;
        EXPECT_TRUE(Lines(r.err).isEmpty()) << value << r.err.toStdString();
    }
}

} // namespace
