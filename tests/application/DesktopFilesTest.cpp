// The desktop entry and the AppStream metadata: both pass their validators
// and agree on the one reverse-DNS id, which names the icon too.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// The resource file names are built from this too, so renaming only one of the files makes the
// tests fail at reading it.
const QString kId = QStringLiteral("org.slantpad.slantpad");

// The value of `key` in the desktop entry's main group, or a null string.
QString EntryValue(const QString& desktop, const QString& key)
{
    // The key is escaped because keys such as "Comment[zh_CN]" contain brackets, which would
    // otherwise form a character class. The multiline option lets ^ and $ match at each line. The
    // first match in the text wins, so the main group has to come before any other group with the
    // same key.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(key) + QStringLiteral("=(.*)$"),
                           QRegularExpression::MultilineOption)
            .match(desktop);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QString ResourcePath(const QString& name)
{
    // The folder macro is joined to the path as a string literal, so the build must define it with
    // its quotes.
    return QStringLiteral(SLANTPAD_SOURCE_DIR "/resources/") + name;
}

QString Read(const QString& path)
{
    QFile f(path);
    // An unreadable file gives a null string. The tests assert that the text is not empty, so a
    // missing file stops them at once rather than failing each later check.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// One validator run. The file is a name inside the resources folder and goes last on the command
// line, after the arguments.
struct ValidatorCase {
    const char* tool;
    std::vector<const char*> arguments;
    const char* file;
};

class DesktopFilesValidate : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(DesktopFilesValidate, PassesItsValidator)
{
    const ValidatorCase c = GetParam();
    const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(c.tool));
    // A machine without the tool reports the case as skipped, so a pass there does not mean that
    // the file was validated.
    if (tool.isEmpty())
        GTEST_SKIP() << c.tool << " is not installed";
    QStringList args;
    for (const char* a : c.arguments)
        args << QString::fromLatin1(a);
    args << ResourcePath(QString::fromLatin1(c.file));
    QProcess p;
    // Hints may come on either channel. Merged, they all count as remarks below and appear in the
    // failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    // Also fails when the tool could not be started; the exit status and code below would mean
    // nothing then.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    const QString output = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
    // Not even a pedantic hint: every line but the closing verdict is one.
    QStringList remarks = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Drops the closing verdict; a validator that prints nothing on success leaves an empty list
    // from the start. Anything left over fails the test even if the exit code is 0.
    remarks.removeIf([](const QString& line) { return line.contains(QStringLiteral("Validation was successful")); });
    EXPECT_TRUE(remarks.isEmpty()) << output.toStdString();
}

// "--no-net" keeps the validator from checking web addresses, so the result does not depend on a
// connection. "--pedantic" makes it report the smallest hints, which the test then treats as
// failures.
INSTANTIATE_TEST_SUITE_P(Files, DesktopFilesValidate,
                         ::testing::Values(ValidatorCase{"desktop-file-validate", {}, "org.slantpad.slantpad.desktop"},
                                           ValidatorCase{"appstreamcli",
                                                         {"validate", "--pedantic", "--no-net"},
                                                         "org.slantpad.slantpad.metainfo.xml"}));

TEST(DesktopFiles, EntryIconAndMetadataIdAreTheOneId)
{
    const QString desktop = Read(ResourcePath(kId + QStringLiteral(".desktop")));
    ASSERT_FALSE(desktop.isEmpty());
    const QRegularExpressionMatch icon =
        QRegularExpression(QStringLiteral("^Icon=(.*)$"), QRegularExpression::MultilineOption).match(desktop);
    // Asserted, because captured(1) of a failed match would only be an empty string and hide the
    // real reason.
    ASSERT_TRUE(icon.hasMatch());
    EXPECT_EQ(icon.captured(1).trimmed(), kId);

    const QString metainfo = Read(ResourcePath(kId + QStringLiteral(".metainfo.xml")));
    ASSERT_FALSE(metainfo.isEmpty());
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("<id>([^<]*)</id>")).match(metainfo);
    ASSERT_TRUE(id.hasMatch());
    EXPECT_EQ(id.captured(1).trimmed(), kId);
    const QRegularExpressionMatch launchable =
        QRegularExpression(QStringLiteral("<launchable type=\"desktop-id\">([^<]*)</launchable>")).match(metainfo);
    ASSERT_TRUE(launchable.hasMatch());
    // The launchable names the desktop file, so unlike the icon and the id it ends in ".desktop".
    // If they drift apart, a software centre cannot tie the metadata to the program's entry.
    EXPECT_EQ(launchable.captured(1).trimmed(), kId + QStringLiteral(".desktop"));
}

TEST(DesktopFiles, EntryMatchesTheRunningWindowAndSpeaksChinese)
{
    const QString desktop = Read(ResourcePath(kId + QStringLiteral(".desktop")));
    ASSERT_FALSE(desktop.isEmpty());
    // The program's windows carry WM_CLASS "slantpad", "slantpad".
    EXPECT_EQ(EntryValue(desktop, QStringLiteral("StartupWMClass")), QStringLiteral("slantpad"));
    // "%f" stands for a single file, so a desktop that opens several files starts the program once
    // for each.
    EXPECT_EQ(EntryValue(desktop, QStringLiteral("Exec")), QStringLiteral("slantpad %f"));
    for (const char* key : {"GenericName[zh_CN]", "Comment[zh_CN]", "Keywords[zh_CN]"})
        EXPECT_FALSE(EntryValue(desktop, QString::fromLatin1(key)).isEmpty()) << key;
}

TEST(DesktopFiles, MetadataCarriesWhatSoftwareCentresShow)
{
    const QString metainfo = Read(ResourcePath(kId + QStringLiteral(".metainfo.xml")));
    ASSERT_FALSE(metainfo.isEmpty());
    // Each pattern has to match somewhere in the metadata. The release pattern takes in the
    // version macro of the build, so raising the version without adding a release entry fails
    // here. The description needs a character other than white space, so an empty paragraph does
    // not pass.
    struct Expected {
        const char* what;
        const char* pattern;
    } expected[] = {
        {"Chinese summary", "<summary xml:lang=\"zh_CN\">[^<]+</summary>"},
        {"Chinese description", "<p xml:lang=\"zh_CN\">\\s*[^<\\s][^<]*</p>"},
        {"developer", "<developer_name>[^<]+</developer_name>"},
        {"content rating", "<content_rating type=\"oars-1\\.1\"\\s*/>"},
        {"release of this version", "<release version=\"" SLANTPAD_VERSION "\" date=\"\\d{4}-\\d\\d-\\d\\d\""},
        {"screenshot of the README", "<image type=\"source\"[^>]*>https://[^<]+/docs/slantpad\\.png</image>"},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(e.pattern)).match(metainfo).hasMatch()) << e.what;

    // The screenshot's stated size is the picture's.
    const QImage shot(QStringLiteral(SLANTPAD_SOURCE_DIR "/docs/slantpad.png"));
    ASSERT_FALSE(shot.isNull());
    // The pattern expects type, width and height in this order. A new screenshot of another size
    // needs both numbers changed in the metadata.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("<image type=\"source\" width=\"(\\d+)\" height=\"(\\d+)\"")).match(metainfo);
    ASSERT_TRUE(size.hasMatch());
    EXPECT_EQ(size.captured(1).toInt(), shot.width());
    EXPECT_EQ(size.captured(2).toInt(), shot.height());
}

} // namespace
