// The document's file commands: New, Open, Save and Save As, with the file
// dialog answered by the test, and their failures.
#include "TestPadAppFixture.h"

#include "CFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

// Drives a document application through its menu commands and compares the files on disk, the
// title, path and recent list with what the fixture recorded. command() posts an id to the frame
// and empties the queue, so its effects are complete when it returns. A test queues the file
// dialog's answer in m_chosen beforehand; with none queued the dialog counts as cancelled.
// g_payload is what the document stores and g_loaded what it has read. Starting the application
// already makes one document, so initialUpdates stands at 1 when a test begins. The CFile and
// CArchive tests use those classes directly, without the application.
class DocFileTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Start();
        // The helpers and tests below dereference doc() without asking, so a failed start stops
        // the test here.
        ASSERT_NE(doc(), nullptr);
    }

    void command(UINT id)
    {
        ::PostMessageW(frame()->GetSafeHwnd(), WM_COMMAND, id, 0);
        queuepump::Drain();
    }
    // An unreadable file gives a marker text, not an empty array; otherwise a missing file would
    // pass as a correctly saved empty one.
    QByteArray contents(const QString& file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // Opening with WriteOnly empties an existing file first. The QFile closes at the end of the
    // function, so the bytes are on disk when the caller goes on.
    void write(const QString& file, const QByteArray& bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString title() const { return ToQString(doc()->GetTitle()); }
    QString pathName() const { return ToQString(doc()->GetPathName()); }
    // Copies the list in its own order, which has the most recently used file first.
    std::vector<QString> recent() const
    {
        std::vector<QString> out;
        for (int i = 0; i < m_app->m_pRecentFileList->GetCount(); ++i)
            out.push_back(ToQString((*m_app->m_pRecentFileList)[i]));
        return out;
    }
};

TEST_F(DocFileTest, NewDocumentIsUntitledWithoutPathAndUnmodified)
{
    EXPECT_EQ(title(), QStringLiteral("Untitled"));
    EXPECT_TRUE(pathName().isEmpty());
    EXPECT_FALSE(doc()->IsModified());
    CDocument* first = doc();
    command(ID_FILE_NEW);
    EXPECT_EQ(doc(), first); // the one document is reused
    // One update from the start of the application and one from the New command.
    EXPECT_EQ(record().initialUpdates, 2);
    EXPECT_TRUE(record().messages.empty()); // no save prompt
}

TEST_F(DocFileTest, SaveAsWritesWhatSerializeWrites)
{
    struct Case {
        const char* name;
        // A std::string, because the binary case begins with a zero byte. Its length of 4 is
        // passed explicitly, as the literal would otherwise end before its first character.
        std::string payload;
    } cases[] = {{"empty.doc", ""}, {"three.doc", "abc"}, {"binary.doc", std::string("\0\1\2\xff", 4)}};
    // The record is not reset between the rounds, so the expected number of stores grows along
    // with them.
    int stores = 0;
    for (const Case& c : cases) {
        g_payload = c.payload;
        const QString file = path(QString::fromLatin1(c.name));
        m_app->m_chosen.push_back(file);
        // Set on purpose, so that the flag being clear after the command proves that saving
        // cleared it.
        doc()->SetModifiedFlag(TRUE);
        command(ID_FILE_SAVE_AS);
        EXPECT_EQ(record().serializeStores, ++stores);
        ASSERT_TRUE(QFileInfo::exists(file)) << c.name;
        EXPECT_EQ(contents(file), QByteArray(c.payload.data(), int(c.payload.size()))) << c.name;
        EXPECT_EQ(title(), QString::fromLatin1(c.name));
        EXPECT_EQ(pathName(), QFileInfo(file).absoluteFilePath());
        EXPECT_FALSE(doc()->IsModified());
        EXPECT_EQ(recent().front(), QFileInfo(file).absoluteFilePath());
        EXPECT_EQ(mainWindow()->windowTitle(), QString::fromLatin1(c.name) + QStringLiteral(" - TestPad"));
    }
    // The first Save As proposed the title as the name, with no extension added.
    ASSERT_FALSE(m_app->m_proposed.empty());
    EXPECT_EQ(m_app->m_proposed.front(), QStringLiteral("Untitled"));
    EXPECT_TRUE(record().messages.empty());
}

TEST_F(DocFileTest, SaveAsReplacesAnExistingFileWithTheNewContent)
{
    const QString file = path(QStringLiteral("old.doc"));
    // These 31 bytes are longer than what is saved next. A save that wrote over the old file
    // without cutting it short would leave some of them behind.
    write(file, "previous content that is longer");
    m_app->m_chosen.push_back(file);
    command(ID_FILE_SAVE_AS);
    EXPECT_EQ(QFileInfo(file).size(), 0); // the empty stored form, not a leftover
}

TEST_F(DocFileTest, SaveUsesThePathWithoutAskingElseAsksLikeSaveAs)
{
    command(ID_FILE_SAVE); // no path yet: asks, and is cancelled
    // m_proposed gets one entry each time the file dialog is asked for, so its size counts the
    // questions.
    EXPECT_EQ(m_app->m_proposed.size(), 1u);
    EXPECT_EQ(record().serializeStores, 0);
    EXPECT_TRUE(pathName().isEmpty());

    const QString file = path(QStringLiteral("a.doc"));
    m_app->m_chosen.push_back(file);
    command(ID_FILE_SAVE);
    EXPECT_EQ(m_app->m_proposed.size(), 2u);
    EXPECT_EQ(pathName(), QFileInfo(file).absoluteFilePath());

    // A changed payload makes the second save visible in the file. No answer is queued, because
    // the known path must be used without a question.
    g_payload = "xyz";
    command(ID_FILE_SAVE);
    EXPECT_EQ(m_app->m_proposed.size(), 2u); // not asked again
    EXPECT_EQ(contents(file), QByteArray("xyz"));
    // The cancelled first attempt stored nothing; only the two later saves count.
    EXPECT_EQ(record().serializeStores, 2);
}

TEST_F(DocFileTest, OpenCallsSerializeOnlyForANonEmptyFile)
{
    const QString empty = path(QStringLiteral("empty.txt")), full = path(QStringLiteral("full.txt"));
    write(empty, "");
    write(full, "hello");

    m_app->m_chosen.push_back(empty);
    command(ID_FILE_OPEN);
    // An empty file has nothing to load, so Serialize is skipped. The open still succeeds: title,
    // path and view are updated as for any other file.
    EXPECT_EQ(record().serializeLoads, 0);
    EXPECT_EQ(title(), QStringLiteral("empty.txt"));
    EXPECT_EQ(pathName(), QFileInfo(empty).absoluteFilePath());
    EXPECT_FALSE(doc()->IsModified());
    EXPECT_EQ(record().initialUpdates, 2);

    m_app->m_chosen.push_back(full);
    command(ID_FILE_OPEN);
    EXPECT_EQ(record().serializeLoads, 1);
    EXPECT_EQ(g_loaded, "hello");
    EXPECT_EQ(title(), QStringLiteral("full.txt"));
    // One update from the start and one for each of the two opened files.
    EXPECT_EQ(record().initialUpdates, 3);
    EXPECT_EQ(recent(), (std::vector<QString>{QFileInfo(full).absoluteFilePath(), QFileInfo(empty).absoluteFilePath()}));
    EXPECT_TRUE(record().messages.empty());
    EXPECT_EQ(mainWindow()->windowTitle(), QStringLiteral("full.txt - TestPad"));
}

TEST_F(DocFileTest, OpenFailuresShowOneMessageAndKeepTitleAndPath)
{
    const QString good = path(QStringLiteral("good.txt"));
    write(good, "x");
    // A document opened beforehand gives the failures below a title, a path and a recent entry
    // that they could damage.
    ASSERT_NE(m_app->OpenDocumentFile(FromQString(good).GetString()), nullptr);
    // Opening a pipe for reading normally waits for a writer. There is none here, so the open has
    // to refuse the file without waiting.
    const QString fifo = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));

    const QString bad[] = {path(QStringLiteral("missing.txt")), path(QStringLiteral("folder")), fifo,
                           QStringLiteral("/dev/null"), path(QStringLiteral("no/such/folder/x.txt"))};
    for (const QString& file : bad) {
        record().messages.clear();
        // Taken anew for each file, because a failed open must not update the view.
        const int updates = record().initialUpdates;
        EXPECT_EQ(m_app->OpenDocumentFile(FromQString(file).GetString()), nullptr) << file.toStdString();
        ASSERT_EQ(record().messages.size(), 1u) << file.toStdString();
        EXPECT_NE(QString::fromStdU16String(record().messages[0]).indexOf(QStringLiteral("打开文档失败")), -1);
        EXPECT_EQ(title(), QStringLiteral("good.txt"));
        EXPECT_EQ(pathName(), QFileInfo(good).absoluteFilePath());
        EXPECT_EQ(record().initialUpdates, updates);
        // Only the good file is listed; a file that failed to open must not enter the recent list.
        EXPECT_EQ(recent().size(), 1u);
    }
}

TEST_F(DocFileTest, AFailedSaveLeavesTheExistingFileUntouched)
{
    const QString file = path(QStringLiteral("keep.doc"));
    write(file, "precious");
    ASSERT_NE(m_app->OpenDocumentFile(FromQString(file).GetString()), nullptr);
    g_payload = "new but never complete";
    g_failWhileStoring = true; // the disk fills up half-way
    // The document has to count as changed before the save, so that the check after the failure
    // means something.
    doc()->SetModifiedFlag(TRUE);
    command(ID_FILE_SAVE);
    EXPECT_EQ(contents(file), QByteArray("precious"));
    ASSERT_EQ(record().messages.size(), 1u);
    EXPECT_NE(QString::fromStdU16String(record().messages[0]).indexOf(QStringLiteral("保存文档失败")), -1);
    // The flag must survive a failed save, or the changes could later be discarded without a
    // question.
    EXPECT_TRUE(doc()->IsModified());
    EXPECT_EQ(title(), QStringLiteral("keep.doc"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QStringList{QStringLiteral("keep.doc*")}, QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(DocFileTest, SaveAsToAPlaceThatCannotHoldTheFileKeepsTitleAndPath)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("folder"));
    const QString targets[] = {path(QStringLiteral("folder")), path(QStringLiteral("no/such/folder/x.doc")),
                               QStringLiteral("/dev/null")};
    for (const QString& target : targets) {
        // Cleared for each target, so that the count below means exactly one message per failure.
        record().messages.clear();
        m_app->m_chosen.push_back(target);
        command(ID_FILE_SAVE_AS);
        EXPECT_EQ(record().messages.size(), 1u) << target.toStdString();
        EXPECT_EQ(title(), QStringLiteral("Untitled"));
        EXPECT_TRUE(pathName().isEmpty());
    }
    // The existing folder must still be a folder and not have been replaced by a file of that
    // name.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("folder"))).isDir());
}

TEST_F(DocFileTest, SaveIntoAFolderWithoutWritePermissionFailsCleanly)
{
    // Root may write regardless of the permission bits, so the save would not fail and the test
    // would prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
    const QString file = path(QStringLiteral("locked/inside.doc"));
    write(file, "old");
    // Mode 0555 forbids creating or renaming entries in the folder, while the file inside keeps
    // its own permissions. The mode is restored right after the command, before any check, so that
    // the temporary folder can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0555), 0);
    m_app->m_chosen.push_back(file);
    command(ID_FILE_SAVE_AS);
    ::chmod(QFile::encodeName(path(QStringLiteral("locked"))).constData(), 0755);
    EXPECT_EQ(record().messages.size(), 1u);
    EXPECT_EQ(contents(file), QByteArray("old"));
    EXPECT_EQ(title(), QStringLiteral("Untitled"));
}

TEST_F(DocFileTest, ModifiedDocumentAsksBeforeNewAndHonoursTheAnswer)
{
    struct Case {
        // One row per answer to the save question: Cancel keeps the document, No replaces it
        // without storing, Yes stores once and then replaces it.
        int answer;
        bool replaced;
        int stores;
    } cases[] = {{IDCANCEL, false, 0}, {IDNO, true, 0}, {IDYES, true, 1}};
    for (const Case& c : cases) {
        // A fresh record lets each row count from 0, so a replaced document shows as one initial
        // update and not as a running total.
        record() = Record{};
        doc()->SetTitle(u"draft");
        doc()->SetModifiedFlag(TRUE);
        m_app->m_nBoxAnswer = c.answer;
        // Only Yes uses this file name: the document has no path, so saving it asks for one. After
        // the other answers it is still queued, and the clear() at the end of the round keeps it
        // from the next one.
        m_app->m_chosen.push_back(path(QStringLiteral("draft%1.doc").arg(c.answer)));
        command(ID_FILE_NEW);
        EXPECT_EQ(record().messages.size(), 1u) << c.answer;
        EXPECT_EQ(record().initialUpdates, c.replaced ? 1 : 0) << c.answer;
        EXPECT_EQ(record().serializeStores, c.stores) << c.answer;
        m_app->m_chosen.clear();
    }
}

TEST(CFileTest, WritesAppearOnlyWhenClosed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.bin"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("before");
    }
    const CString name = FromQString(target);
    {
        // The inner block ends the file's life without a Close, which is the case being tested.
        CFile file;
        ASSERT_TRUE(file.Open(name.GetString(), CFile::modeCreate | CFile::modeWrite));
        file.Write("after", 5);
        // The length counts the 5 bytes written so far, while the file under the target name still
        // holds the 6 bytes of "before".
        EXPECT_EQ(file.GetLength(), 5u);
        QFile check(target);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("before"));
        // Leaving without Close abandons the write.
    }
    {
        QFile check(target);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), QByteArray("before"));
    }
    CFile file;
    ASSERT_TRUE(file.Open(name.GetString(), CFile::modeCreate | CFile::modeWrite));
    file.Write("after", 5);
    // Close is the step that puts the new content under the target name; the same write without it
    // left the old content above.
    file.Close();
    CFile reader;
    ASSERT_TRUE(reader.Open(name.GetString(), CFile::modeRead));
    char buffer[16] = {};
    // A read asks for up to 16 bytes and returns how many there were; at the end of the file it
    // returns 0.
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "after");
    EXPECT_EQ(reader.Read(buffer, sizeof buffer), 0u);
}

TEST(CFileTest, ReadingNamesWhyItCannotOpen)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case {
        QString path;
        CFileException::Cause cause;
    } cases[] = {
        {dir.filePath(QStringLiteral("none")), CFileException::fileNotFound},
        {dir.path(), CFileException::notRegularFile},
        {fifo, CFileException::notRegularFile}, // and does not wait for a writer
        {QStringLiteral("/dev/zero"), CFileException::notRegularFile},
        {QString(), CFileException::badPath},
    };
    for (const Case& c : cases) {
        CFile file;
        // Each case gets a new exception object, so a cause cannot be left over from the case
        // before. Open fills it in and returns false.
        CFileException error;
        EXPECT_FALSE(file.Open(FromQString(c.path).GetString(), CFile::modeRead, &error)) << c.path.toStdString();
        EXPECT_EQ(error.m_cause, c.cause) << c.path.toStdString();
        EXPECT_FALSE(error.GetErrorMessage().IsEmpty());
        EXPECT_FALSE(file.IsOpen());
    }
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(FromQString(dir.filePath(QStringLiteral("none"))).GetString(), CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound); // writing without modeCreate needs the file
}

TEST(CArchiveTest, GoesOneWayOnly)
{
    QTemporaryDir dir;
    const CString name = FromQString(dir.filePath(QStringLiteral("a.bin")));
    CFile file;
    ASSERT_TRUE(file.Open(name.GetString(), CFile::modeCreate | CFile::modeWrite));
    CArchive store(&file, CArchive::store);
    EXPECT_TRUE(store.IsStoring());
    EXPECT_FALSE(store.IsLoading());
    store.Write("ab", 2);
    char c;
    // An archive made for storing refuses to read, and one made for loading refuses to write; both
    // throw.
    EXPECT_THROW(store.Read(&c, 1), CFileException);
    // The archive is closed before its file, so what it wrote reaches the file while that is still
    // open. Closing the file then makes the bytes appear under its name.
    store.Close();
    EXPECT_THROW(store.Write("c", 1), CFileException);
    file.Close();

    CFile in;
    ASSERT_TRUE(in.Open(name.GetString(), CFile::modeRead));
    // Declared after its file and therefore destroyed before it.
    CArchive load(&in, CArchive::load);
    EXPECT_TRUE(load.IsLoading());
    EXPECT_THROW(load.Write("x", 1), CFileException);
    char buffer[4];
    // Four bytes are asked for and two come back: the write refused after Close left no trace in
    // the file.
    EXPECT_EQ(load.Read(buffer, 4), 2u);
}

} // namespace
