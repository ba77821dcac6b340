// The desktop entry and the AppStream metadata: both pass their validators
// and agree on the one reverse-DNS id, which names the icon too.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

const QString kId = QStringLiteral("org.slantpad.Slantpad");

QString ResourcePath(const QString& name)
{
    return QStringLiteral(SLANTPAD_SOURCE_DIR "/resources/") + name;
}

QString Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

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
    if (tool.isEmpty())
        GTEST_SKIP() << c.tool << " is not installed";
    QStringList args;
    for (const char* a : c.arguments)
        args << QString::fromLatin1(a);
    args << ResourcePath(QString::fromLatin1(c.file));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, DesktopFilesValidate,
                         ::testing::Values(ValidatorCase{"desktop-file-validate", {}, "org.slantpad.Slantpad.desktop"},
                                           ValidatorCase{"appstreamcli",
                                                         {"validate", "--no-net"},
                                                         "org.slantpad.Slantpad.metainfo.xml"}));

TEST(DesktopFiles, EntryIconAndMetadataIdAreTheOneId)
{
    const QString desktop = Read(ResourcePath(kId + QStringLiteral(".desktop")));
    ASSERT_FALSE(desktop.isEmpty());
    const QRegularExpressionMatch icon =
        QRegularExpression(QStringLiteral("^Icon=(.*)$"), QRegularExpression::MultilineOption).match(desktop);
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
    EXPECT_EQ(launchable.captured(1).trimmed(), kId + QStringLiteral(".desktop"));
}

} // namespace
