// The recent-file list: order, cap, one entry per file, the File menu entries
// that replace the placeholder, persistence through the profile, and entries
// whose file has gone.
#include "TestPadAppFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

// Opens documents through a test application and follows the recent-file list through memory, the
// File menu and the settings file. The settings are read while MakeApp() runs, so tests that
// prepare a settings file write it before that call. A restart within a test is ExitInstance(),
// TearDown(), the resources set again and then MakeApp(), in that order. The last test needs no
// application and works on CRecentFileList objects of its own.
class AppRecentFilesTest : public AppFixture {
protected:
    // Creates the file, empty, and returns its absolute path, the form in which the tests expect
    // to find it in the list. The file is closed on return.
    QString touch(const QString& name)
    {
        const QString file = path(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return QFileInfo(file).absoluteFilePath();
    }
    // Copies the list in its own order, the most recent first.
    std::vector<QString> recent() const
    {
        std::vector<QString> out;
        for (int i = 0; i < m_app->m_pRecentFileList->GetCount(); ++i)
            out.push_back(ToQString((*m_app->m_pRecentFileList)[i]));
        return out;
    }
    QMenu* fileMenu() const
    {
        QMenu* menu = mainWindow()->menuBar()->actions().front()->menu();
        // The menu is never popped up here, so the signal that makes it refresh its entries is
        // sent by hand. Call fileMenu() again after the list has changed.
        emit menu->aboutToShow();
        return menu;
    }
};

// Opening a, b, c gives c, b, a. Opening a again moves it to the front, and the link to b moves b
// there without a fourth entry. Then d and e make five candidates for four places, and c, by now
// the oldest, drops out.
TEST_F(AppRecentFilesTest, MostRecentFirstNoDuplicatesAtMostFour)
{
    Start();
    const QString a = touch("a.txt"), b = touch("b.txt"), c = touch("c.txt"), d = touch("d.txt"), e = touch("e.txt");
    for (const QString& f : {a, b, c})
        ASSERT_NE(m_app->OpenDocumentFile(FromQString(f).GetString()), nullptr);
    EXPECT_EQ(recent(), (std::vector<QString>{c, b, a}));
    // The same file under another spelling, and through a link, counts once.
    ASSERT_NE(m_app->OpenDocumentFile(FromQString(path("./a.txt")).GetString()), nullptr);
    EXPECT_EQ(recent(), (std::vector<QString>{a, c, b}));
    const QString link = path("link-to-b.txt");
    ASSERT_EQ(::symlink(QFile::encodeName(b).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_NE(m_app->OpenDocumentFile(FromQString(link).GetString()), nullptr);
    EXPECT_EQ(recent().size(), 3u);
    // Compared as files and not as text, since the entry may carry the link's name or the
    // target's.
    EXPECT_TRUE(CRecentFileList::IsSameFile(FromQString(recent().front()), FromQString(b)));
    for (const QString& f : {d, e})
        ASSERT_NE(m_app->OpenDocumentFile(FromQString(f).GetString()), nullptr);
    ASSERT_EQ(recent().size(), 4u);
    EXPECT_EQ(recent()[0], e);
    EXPECT_EQ(recent()[1], d);
}

TEST_F(AppRecentFilesTest, MenuEntriesReplaceThePlaceholder)
{
    Start();
    QMenu* menu = fileMenu();
    QStringList before;
    for (QAction* act : menu->actions())
        if (AfxActionCommand(act) == ID_FILE_MRU_FILE1)
            before << act->text();
    // With an empty list exactly one action has the first recent-file command, and it shows the
    // placeholder text.
    EXPECT_EQ(before, QStringList{QStringLiteral("最近的文件")});

    const QString one = touch("one.txt"), two = touch("R&D.txt");
    m_app->OpenDocumentFile(FromQString(one).GetString());
    m_app->OpenDocumentFile(FromQString(two).GetString());
    menu = fileMenu();
    QStringList texts, tips;
    for (QAction* act : menu->actions()) {
        const UINT id = AfxActionCommand(act);
        if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
            texts << act->text();
            tips << act->statusTip();
            EXPECT_TRUE(act->isEnabled());
        }
    }
    // The single & marks the digit as the shortcut. The one in the file name is doubled, because
    // Qt would otherwise take it as a shortcut mark and not draw it.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&1 R&&D.txt"), QStringLiteral("&2 one.txt")}));
    // Each entry shows its own prompt; its text names the file.
    EXPECT_EQ(tips, (QStringList{QStringLiteral("打开此文档"), QStringLiteral("打开此文档")}));

    // Choosing the second entry opens it.
    for (QAction* act : menu->actions())
        if (AfxActionCommand(act) == ID_FILE_MRU_FILE1 + 1)
            act->trigger();
    // Lets what the choice has queued run before the document is looked at.
    queuepump::Drain();
    EXPECT_EQ(ToQString(doc()->GetPathName()), one);
    EXPECT_EQ(recent().front(), one);
}

TEST_F(AppRecentFilesTest, AGoneFileIsReportedAndRemovedWhenChosen)
{
    Start();
    const QString kept = touch("kept.txt"), gone = touch("gone.txt");
    m_app->OpenDocumentFile(FromQString(kept).GetString());
    m_app->OpenDocumentFile(FromQString(gone).GetString());
    ASSERT_TRUE(QFile::remove(gone));
    // The file was opened last, so it is the first entry, the one ID_FILE_MRU_FILE1 stands for.
    // Clearing the messages here means that the count below covers just the report about choosing
    // it.
    record().messages.clear();
    ::PostMessageW(frame()->GetSafeHwnd(), WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    queuepump::Drain();
    EXPECT_EQ(record().messages.size(), 1u);
    EXPECT_EQ(recent(), std::vector<QString>{kept});
}

TEST_F(AppRecentFilesTest, ListIsWrittenAtExitAndReadAtStart)
{
    Start();
    const QString a = touch("a.txt"), b = touch("b.txt");
    m_app->OpenDocumentFile(FromQString(a).GetString());
    m_app->OpenDocumentFile(FromQString(b).GetString());
    m_app->ExitInstance();
    // Called by hand to end the first application; the test framework calls it once more at the
    // end, so TearDown() must bear a second call.
    TearDown();

    QSettings stored(settingsFile(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), b);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File2")).toString(), a);
    EXPECT_FALSE(stored.contains(QStringLiteral("Recent File List/File3")));

    // The resources have to be set again after TearDown() and before the new application starts.
    AfxSetResources(makeResources(m_dir.path()));
    MakeApp();
    EXPECT_EQ(recent(), (std::vector<QString>{b, a}));
}

TEST_F(AppRecentFilesTest, ProfileValuesUnderTheRegistryKeyAndApplicationName)
{
    MakeApp();
    EXPECT_EQ(std::u16string(m_app->m_pszRegistryKey), u"应用程序向导生成的本地应用程序");
    EXPECT_EQ(std::u16string(m_app->m_pszAppName), u"TestPad");
    EXPECT_EQ(m_app->m_nNumPreviewPages, 0u); // absent
    EXPECT_TRUE(m_app->WriteProfileInt(u"Settings", u"PreviewPages", 2));
    EXPECT_TRUE(QFileInfo::exists(settingsFile()));
    EXPECT_EQ(m_app->GetProfileInt(u"Settings", u"PreviewPages", 0), 2u);
    // The first application is destroyed before the second is made, so the value read next can
    // only come from the settings file.
    m_app.reset();
    MakeApp();
    EXPECT_EQ(m_app->m_nNumPreviewPages, 2u);
    EXPECT_EQ(ToQString(m_app->GetProfileString(u"Settings", u"Missing", u"fallback")), QStringLiteral("fallback"));
}

// Each row may lose its settings but must leave a usable program: at most four entries, none of
// them empty, a page count of 0 even where the text is "lots", and a start with a new document
// that succeeds.
TEST_F(AppRecentFilesTest, ADamagedSettingsFileNeverStopsTheProgram)
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"binary", QByteArray("\x00\xff\xfe[[[\n\x01=\x02\n", 12)},
        {"half section", QByteArray("[Recent File List\nFile1=")},
        {"wrong types", QByteArray("[Recent%20File%20List]\nFile1=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1\\xff)\nFile2=a, b, c\n"
                                   "[Settings]\nPreviewPages=lots\n")},
    };
    for (const Case& c : cases) {
        {
            // The inner scope closes the file, so its bytes are on disk before MakeApp() reads
            // them.
            QFile f(settingsFile());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        MakeApp();
        EXPECT_LE(m_app->m_pRecentFileList->GetCount(), 4) << c.name;
        for (int i = 0; i < m_app->m_pRecentFileList->GetCount(); ++i)
            EXPECT_FALSE((*m_app->m_pRecentFileList)[i].IsEmpty()) << c.name;
        EXPECT_EQ(m_app->m_nNumPreviewPages, 0u) << c.name;
        CCommandLineInfo info;
        EXPECT_TRUE(m_app->ProcessShellCommand(info)) << c.name;
        m_app->ExitInstance();
        TearDown();
        AfxSetResources(makeResources(m_dir.path()));
    }
}

TEST_F(AppRecentFilesTest, AnUnreadableSettingsFileCountsAsEmpty)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    QDir().mkpath(QFileInfo(settingsFile()).path());
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Recent%20File%20List]\nFile1=/x\n");
    }
    // The mode is taken away only after the content is written and the file closed.
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0), 0);
    MakeApp();
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
    m_app->ExitInstance();
    ::chmod(QFile::encodeName(settingsFile()).constData(), 0600);
}

// Memory holds only a when another writer leaves c, b, a in the file. Opening mine reads that list
// first and puts the new name before it, which gives mine, c, b, a: four entries, with a counted
// once.
TEST_F(AppRecentFilesTest, SavedWhenItChangesMergedWithWhatAnotherInstanceWrote)
{
    Start();
    const QString a = touch("a.txt"), b = touch("b.txt"), c = touch("c.txt"), mine = touch("mine.txt");
    m_app->OpenDocumentFile(FromQString(a).GetString());
    {
        // Saved at once, before any exit.
        QSettings stored(settingsFile(), QSettings::NativeFormat);
        EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), a);
    }
    {
        // Another instance opened b and c since.
        QSettings other(settingsFile(), QSettings::NativeFormat);
        // QSettings writes its changes out at the latest when it is destroyed, so the block has to
        // end before the next document is opened.
        other.setValue(QStringLiteral("Recent File List/File1"), c);
        other.setValue(QStringLiteral("Recent File List/File2"), b);
        other.setValue(QStringLiteral("Recent File List/File3"), a);
    }
    m_app->OpenDocumentFile(FromQString(mine).GetString());
    EXPECT_EQ(recent(), (std::vector<QString>{mine, c, b, a}));
    m_app->ExitInstance();
    TearDown();
    QSettings stored(settingsFile(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), mine);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File4")).toString(), a);
}

TEST_F(AppRecentFilesTest, EntriesAreReadAsTextAndOtherValuesKeptAsTheyStood)
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    // A list that claims 2^31 elements, and names that need quoting.
    const QByteArray crafted = "@Variant(\0\0\0\t\x7f\xff\xff\xff)";
    {
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nBlob=" + crafted + "\n[Recent%20File%20List]\nFile1=" + crafted +
                "\nFile2=\"/tmp/a, b;c=d.txt\"\nFile3=@@at.txt\n");
    }
    MakeApp();
    // File1 begins with "@Variant(" and is left out of the list without stopping the entries after
    // it. The quotes around File2 are syntax and not part of the name, and a doubled @ stands for
    // a single one, so "@@at.txt" reads as "@at.txt".
    EXPECT_EQ(recent(), (std::vector<QString>{QStringLiteral("/tmp/a, b;c=d.txt"), QStringLiteral("@at.txt")}));
    const QString spaced = touch(" spaced, odd \"name\" .txt");
    m_app->OpenDocumentFile(FromQString(spaced).GetString());
    m_app->ExitInstance();
    TearDown();
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The list was rewritten, yet the line in the other section must still be there byte for byte.
    EXPECT_TRUE(f.readAll().contains("Blob=" + crafted + "\n"));
    // Qt's own reader reads the names back.
    QSettings stored(settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File1")).toString(), spaced);
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File2")).toString(), QStringLiteral("/tmp/a, b;c=d.txt"));
    EXPECT_EQ(stored.value(QStringLiteral("Recent File List/File3")).toString(), QStringLiteral("@at.txt"));
}

// A settings path that is a pipe gives one message and an empty list; after that writes return
// FALSE and reads give the caller's default, here 7. The pipe itself is left in place and not
// replaced by a file.
TEST_F(AppRecentFilesTest, ASettingsFileThatIsNotARegularFileIsNeverOpened)
{
    QDir().mkpath(QFileInfo(settingsFile()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(settingsFile()).constData(), 0600), 0);
    // Opening the pipe for reading would wait for a writer for ever.
    MakeApp();
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
    EXPECT_EQ(record().messages.size(), 1u);
    EXPECT_FALSE(m_app->WriteProfileInt(u"Settings", u"PreviewPages", 2));
    EXPECT_EQ(m_app->GetProfileInt(u"Settings", u"PreviewPages", 7), 7u);
    QFileInfo info(settingsFile());
    EXPECT_FALSE(info.isFile());
}

TEST(RecentFileListTest, MenuTextNumbersAndCap)
{
    // Room for 12 entries, with names shown in at most 10 units. Adding file0 to file13 drops the
    // two oldest, so index 0 is file13 and index 9 is file4.
    CRecentFileList list(ID_FILE_MRU_FIRST, u"Recent File List", u"File%d", 12, 10);
    for (int i = 0; i < 14; ++i)
        list.Add(FromQString(QStringLiteral("/tmp/file%1.txt").arg(i)).GetString());
    ASSERT_EQ(list.GetCount(), 12);
    EXPECT_EQ(ToQString(list[0]), QStringLiteral("/tmp/file13.txt"));
    EXPECT_EQ(ToQString(list.GetMenuText(0)), QStringLiteral("&1 file13.txt"));
    // The tenth entry has 0 as its shortcut digit, and later ones have none.
    EXPECT_EQ(ToQString(list.GetMenuText(9)), QStringLiteral("1&0 file4.txt"));
    EXPECT_EQ(ToQString(list.GetMenuText(10)), QStringLiteral("11 file3.txt"));
    // The dots count towards the limit: seven units of the name and three dots make ten, while
    // "file13.txt" fits exactly and stays whole.
    list.Add(u"/tmp/a-very-long-file-name.txt");
    EXPECT_EQ(ToQString(list.GetMenuText(0)), QStringLiteral("&1 a-very-...")); // at most 10 units
    list.Remove(0);
    // An index outside the list is ignored: only the Remove(0) above lowers the count, from 12 to
    // 11. Index 11 is then past the end and has an empty menu text.
    list.Remove(99);
    EXPECT_EQ(list.GetCount(), 11);
    EXPECT_TRUE(list.GetMenuText(11).IsEmpty());
    // A list of size 0 accepts Add() and keeps nothing.
    CRecentFileList none(ID_FILE_MRU_FIRST, u"R", u"F%d", 0);
    none.Add(u"/tmp/x");
    EXPECT_EQ(none.GetCount(), 0);
}

} // namespace
