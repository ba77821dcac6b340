// The settings file is never destroyed: a file the program cannot read is put
// aside whole and named, a line it cannot read is passed over and kept, a
// link is written through only to the program's own settings, writes keep
// the file's mode, instances that write at once lose nothing, and names that
// are not UTF-8 come back with their bytes.
#include "AfxFileLock.h"
#include "AfxPath.h"
#include "AfxProfile.h"
#include "TestPadAppFixture.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace apptest;

namespace {

// Puts exact bytes into the settings file, lets an application read and change it, and reads the
// bytes back to see what was kept, moved aside or rewritten. Paths are handled as native byte
// strings and converted to the class library's strings only at its calls, because some names are
// not valid UTF-8. Restart() ends one application and starts the next on the same file, so a test
// can check what was saved. The tests with several writers fork children that meet on the same
// settings or lock file, and those children leave through _exit or a signal, so the fixture is
// torn down only in the parent.
std::string native(const QString& path)
{
    return AfxPathToNative(FromQString(path));
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// each byte as it is.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the file or replaces its whole content; the folder must already exist.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// lstat looks at the link itself, where stat would follow it to the target. A path that does not
// exist gives false.
bool isLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class AppSettingsFileTest : public AppFixture {
protected:
    void SetUp() override
    {
        // The base class goes first. The settings folder is then made here, because the tests
        // write the file before an application exists to create it.
        AppFixture::SetUp();
        QDir().mkpath(QFileInfo(settingsFile()).path());
        m_settings = native(settingsFile());
    }
    std::string touch(const std::string& name)
    {
        const std::string path = native(m_dir.path()) + "/" + name;
        writeBytes(path, "");
        return path;
    }
    // Returns the entries as native bytes, so that names which are not UTF-8 can be compared
    // exactly.
    std::vector<std::string> recent() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_app->m_pRecentFileList->GetCount(); ++i)
            out.push_back(AfxPathToNative((*m_app->m_pRecentFileList)[i]));
        return out;
    }
    void open(const std::string& path)
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_NE(m_app->OpenDocumentFile(AfxPathFromNative(path).GetString()), nullptr) << path;
    }
    // Ends the application as the program does and makes a new one, which
    // reads what the last one left.
    void Restart()
    {
        m_app->ExitInstance();
        TearDown();
        AfxSetResources(makeResources(m_dir.path()));
        // Cleared between the two applications, so the messages seen after Restart() come from the
        // new one reading the file.
        record() = Record{};
        MakeApp();
    }
    // The order of a directory listing is not fixed, so sort the names before comparing more than
    // one.
    std::vector<std::string> folderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(QFileInfo(settingsFile()).path().toStdString()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_settings;
};

TEST_F(AppSettingsFileTest, AFileThatCannotBeReadIsSetAsideWholeAndNamed)
{
    std::string binary;
    // 131 is odd, so each run of 256 steps produces each byte value once, starting 7, 138, 13. The
    // 4096 bytes are 16 such runs, the same on each execution.
    for (int i = 0; i < 4096; ++i)
        binary += char((i * 131 + 7) % 256);
    std::string huge = "[Settings]\nPreviewPages=2\n";
    // The text begins with a setting that would be valid, so size is the one reason to refuse it.
    // Each added line is 80 bytes long, and the loop stops at the first length above the bound.
    while (huge.size() <= AfxProfile::kMaxSize)
        huge += "; " + std::string(77, 'x') + "\n";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no '='", "just some words\nand more of them\n"},
        {"an unclosed '['", "[Recent File List\nFile1=/tmp/a.txt\n"},
        {"a NUL byte", std::string("[Recent%20File%20List]\nFile1=/tmp/a\0b.txt\n", 38)},
        {"a binary file", binary},
        {"someone else's file", "export PATH=/opt/bin:$PATH\nalias ll='ls -l'\n"},
        {"over the size bound", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(m_settings, c.bytes);
        MakeApp();
        EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
        // Nothing from a refused file is used: the oversized one says PreviewPages=2, and the
        // value is still 0.
        EXPECT_EQ(m_app->m_nNumPreviewPages, 0u);
        const std::string backup = m_settings + ".bak";
        // Stops the test if the count is wrong, because the first message is read right below.
        ASSERT_EQ(record().messages.size(), 1u);
        const std::u16string shownBackup = AfxPathForDisplay(AfxPathFromNative(backup)).str();
        EXPECT_NE(record().messages[0].find(shownBackup), std::u16string::npos);
        EXPECT_EQ(readBytes(backup), c.bytes); // the whole text, byte for byte
        EXPECT_EQ(readBytes(m_settings), "");  // a fresh file in its place
        // The program goes on with the fresh file.
        const std::string opened = touch("opened.txt");
        open(opened);
        Restart();
        // The fresh file is read without complaint at the next start, and the backup is left
        // untouched by it.
        EXPECT_EQ(record().messages.size(), 0u);
        EXPECT_EQ(recent(), std::vector<std::string>{opened});
        EXPECT_EQ(readBytes(backup), c.bytes);
        // Restores the starting state for the next row. The backup has to go as well, or the next
        // one would be named .bak2 and the check for .bak would fail.
        m_app->ExitInstance();
        TearDown();
        AfxSetResources(makeResources(m_dir.path()));
        record() = Record{};
        ::unlink(backup.c_str());
    }
}

TEST_F(AppSettingsFileTest, ABackupNeverReplacesAnEarlierOne)
{
    writeBytes(m_settings + ".bak", "an earlier backup\n");
    writeBytes(m_settings, "not settings\n");
    MakeApp();
    EXPECT_EQ(readBytes(m_settings + ".bak"), "an earlier backup\n");
    // With .bak taken, the next free name is .bak2, and the message has to name the file that was
    // really used.
    EXPECT_EQ(readBytes(m_settings + ".bak2"), "not settings\n");
    ASSERT_EQ(record().messages.size(), 1u);
    EXPECT_NE(record().messages[0].find(u".bak2"), std::u16string::npos);
}

TEST_F(AppSettingsFileTest, ABadLineIsPassedOverAndEverythingElseKept)
{
    // Lines of several kinds that must survive a rewrite: some cannot be read, others can but
    // belong to a section the program does not know, and one is a comment.
    const std::string kept[] = {
        "this line has no equals sign",
        "[Unknown]",
        "Colour=blue",
        "; a comment",
        "[Broken",
        "File9=under a header that cannot be read",
        "=no key",
    };
    writeBytes(m_settings, "[Recent%20File%20List]\nFile1=/tmp/good1.txt\n" + kept[0] + "\nFile2=/tmp/good2.txt\n" +
                               kept[1] + "\n" + kept[2] + "\n" + kept[3] + "\n[Settings]\nPreviewPages=3\n" + kept[4] +
                               "\n" + kept[5] + "\n" + kept[6] + "\n");
    MakeApp();
    EXPECT_EQ(record().messages.size(), 0u);
    // The unreadable line stands between these two entries and costs neither of them.
    EXPECT_EQ(recent(), (std::vector<std::string>{"/tmp/good1.txt", "/tmp/good2.txt"}));
    EXPECT_EQ(m_app->m_nNumPreviewPages, 3u);
    EXPECT_EQ(ToQString(m_app->GetProfileString(u"Unknown", u"Colour")), QStringLiteral("blue"));
    // The entry stands below a header that could not be read, so it does not become part of a
    // section of that name, yet its line is kept.
    EXPECT_TRUE(m_app->GetProfileString(u"Broken", u"File9").IsEmpty());
    const std::string mine = touch("mine.txt");
    open(mine);
    Restart();
    EXPECT_EQ(recent(), (std::vector<std::string>{mine, "/tmp/good1.txt", "/tmp/good2.txt"}));
    const std::string text = readBytes(m_settings);
    // Searched with a line break on both sides, so the line must be whole and unchanged and not
    // merely part of another.
    for (const std::string& line : kept)
        EXPECT_TRUE(contains(text, "\n" + line + "\n")) << line << " in\n" << text;
    EXPECT_TRUE(contains(text, "PreviewPages=3\n"));
}

TEST_F(AppSettingsFileTest, ALinkIsWrittenThroughOnlyToTheProgramsOwnSettings)
{
    const std::string dotfiles = native(m_dir.path()) + "/dotfiles";
    ASSERT_EQ(::mkdir(dotfiles.c_str(), 0700), 0);
    struct Case {
        const char* what;
        std::string target;
        // Whether the target counts as the program's own settings: here a recent-file section
        // does, and so does an empty file.
        bool own;
    } cases[] = {
        {"a shell's start-up file", "export EDITOR=vi\nalias ll='ls -l'\n", false},
        {"another program's INI file", "[user]\n\tname = Someone\n\temail = someone@example.org\n", false},
        {"the program's own settings", "[Recent%20File%20List]\nFile1=/tmp/old.txt\n", true},
        {"an empty file", "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = dotfiles + "/target" + std::to_string(++n);
        writeBytes(target, c.target);
        struct stat before {};
        // Taken after the content is written, to be compared with the time stamp at the end.
        ASSERT_EQ(::stat(target.c_str(), &before), 0);
        ::unlink(m_settings.c_str());
        // symlink() fails if the name already exists, hence the removal just before.
        ASSERT_EQ(::symlink(target.c_str(), m_settings.c_str()), 0);
        MakeApp();
        const std::string opened = touch("opened" + std::to_string(n) + ".txt");
        open(opened);
        m_app->ExitInstance();
        if (c.own) {
            EXPECT_EQ(record().messages.size(), 0u);
            EXPECT_TRUE(isLink(m_settings)); // the link stays a link
            const std::string text = readBytes(target);
            EXPECT_TRUE(contains(text, "File1=" + opened + "\n")) << text;
            // The old entry moves down to File2; the empty target had none to move.
            if (!c.target.empty()) {
                EXPECT_TRUE(contains(text, "File2=/tmp/old.txt\n")) << text;
            }
        } else {
            ASSERT_EQ(record().messages.size(), 1u);
            EXPECT_NE(record().messages[0].find(u".bak"), std::u16string::npos);
            struct stat after {};
            ASSERT_EQ(::stat(target.c_str(), &after), 0);
            EXPECT_EQ(readBytes(target), c.target);
            // Seconds and nanoseconds are both compared, so even a rewrite with the same bytes
            // would be noticed.
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            // The link itself is the backup; the settings are a file of their own.
            EXPECT_TRUE(isLink(m_settings + ".bak"));
            EXPECT_FALSE(isLink(m_settings));
            EXPECT_TRUE(contains(readBytes(m_settings), "File1=" + opened + "\n"));
            ::unlink((m_settings + ".bak").c_str());
        }
        TearDown();
        AfxSetResources(makeResources(m_dir.path()));
        record() = Record{};
    }
}

TEST_F(AppSettingsFileTest, AWriteKeepsTheModeAndLeavesNothingBeside)
{
    writeBytes(m_settings, "[Recent%20File%20List]\nFile1=/tmp/old.txt\n");
    ASSERT_EQ(::chmod(m_settings.c_str(), 0640), 0);
    // What a writer killed in the middle left, and what a live one is writing.
    const std::string folder = QFileInfo(settingsFile()).path().toStdString();
    // The number in a temporary name is a process id. 999999999 is above the largest id Linux
    // gives out, so its writer must be gone, while the parent of this test is still running. The
    // write removes the first file and leaves the second alone.
    const std::string dead = ".TestPad.conf.999999999.0.tmp", live = ".TestPad.conf." + std::to_string(::getppid()) + ".0.tmp";
    writeBytes(folder + "/" + dead, "half");
    writeBytes(folder + "/" + live, "half");
    MakeApp();
    open(touch("new.txt"));
    EXPECT_TRUE(m_app->WriteProfileInt(u"Settings", u"PreviewPages", 2));
    struct stat st {};
    ASSERT_EQ(::stat(m_settings.c_str(), &st), 0);
    // The mask drops the file type and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::vector<std::string> left = folderEntries();
    std::sort(left.begin(), left.end());
    // The dot sorts before the letter T. The exact comparison also shows that no lock, backup or
    // new temporary file stays behind.
    EXPECT_EQ(left, (std::vector<std::string>{live, "TestPad.conf"}));
}

// Forked writers start together: each waits for the pipe to close.
class StartLine {
public:
    StartLine() { EXPECT_EQ(::pipe(m_fds), 0); }
    ~StartLine() { Release(); }
    // Called in the child. It closes its own copy of the write end first, since a read on a pipe
    // does not report the end while a writer is open, even the reader itself. The read returns
    // once the parent and the other children have closed theirs too.
    void Wait()
    {
        ::close(m_fds[1]);
        char c;
        [[maybe_unused]] const ssize_t n = ::read(m_fds[0], &c, 1);
    }
    // Closed ends are set to -1, so the destructor can call this again without closing a
    // descriptor that has since been reused.
    void Release()
    {
        for (int& fd : m_fds)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
    }

private:
    // The read end, then the write end, as pipe() fills them; -1 means closed.
    int m_fds[2] = {-1, -1};
};

// Waits for the children in turn and returns how many did not end with status 0; one killed by a
// signal counts as failed.
int waitAll(const std::vector<pid_t>& children)
{
    int failed = 0;
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed;
}

// Four children add one file each at about the same time to a list that holds four. The four new
// names push out those of the round before, so the list must hold exactly this round's files; one
// name fewer would mean that a writer overwrote another's entry.
TEST_F(AppSettingsFileTest, InstancesThatWriteAtOnceKeepEveryEntry)
{
    MakeApp();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> files;
        for (int i = 0; i < 4; ++i)
            files.push_back(touch("r" + std::to_string(round) + "-" + std::to_string(i) + ".txt"));
        StartLine line;
        std::vector<pid_t> children;
        for (const std::string& file : files) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                line.Wait();
                // Each its own instance: its own list, read at its start.
                CRecentFileList list(ID_FILE_MRU_FIRST, u"Recent File List", u"File%d", 4);
                // The children may all read the list before one of them has written, so
                // WriteList() has to take in what the others saved meanwhile. Its result becomes
                // the exit status that waitAll() checks.
                list.ReadList();
                list.Add(AfxPathFromNative(file).GetString());
                ::_exit(list.WriteList() ? 0 : 1);
            }
            children.push_back(child);
        }
        line.Release();
        EXPECT_EQ(waitAll(children), 0);
        m_app->m_pRecentFileList->ReadList();
        std::vector<std::string> got = recent(), want = files;
        // Which child writes first is not fixed, so both sides are sorted.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    // Many writes of many keys at once: none is lost.
    StartLine line;
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            line.Wait();
            // Each writer counts from 1 to 20 under its own key, 160 writes to one file in total.
            // A writer that saved an outdated copy of the file could set another's key back, and
            // the value would not be 20.
            const CString key = FromQString(QStringLiteral("Writer%1").arg(i));
            for (int k = 1; k <= 20; ++k)
                if (!m_app->WriteProfileInt(u"Counts", key.GetString(), k))
                    ::_exit(1);
            ::_exit(0);
        }
        children.push_back(child);
    }
    line.Release();
    EXPECT_EQ(waitAll(children), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m_app->GetProfileInt(u"Counts", FromQString(QStringLiteral("Writer%1").arg(i)).GetString(), 0), 20u)
            << i;
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TestPad.conf"});
}

TEST_F(AppSettingsFileTest, ALockLeftByAKilledProcessIsTakenOver)
{
    MakeApp();
    const std::string lockFile = m_settings + ".lock";
    // The child uses this pipe to tell the parent that it holds the lock.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AfxFileLock lock(lockFile);
        if (!lock.Lock(1000))
            ::_exit(1);
        // Reports that the lock is held and then sleeps for good, so the lock object is never
        // destroyed and only the signal ends the process.
        [[maybe_unused]] const ssize_t n = ::write(held[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(held[1]);
    char c = 0;
    // Blocks until the child has the lock. The parent has closed its own write end, so if the
    // child gives up and exits, the read returns 0 and the test fails where it would otherwise
    // hang.
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    ::close(held[0]);
    // Held now: another writer cannot have it.
    {
        AfxFileLock other(lockFile);
        EXPECT_FALSE(other.Lock(50));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL cannot be caught, so the child had no chance to remove the file. The wait above
    // ensures that the process has ended before the lock is tried again.
    ASSERT_TRUE(std::filesystem::exists(lockFile)); // left behind, holding nothing
    const std::string opened = touch("after-crash.txt");
    open(opened);
    EXPECT_FALSE(m_app->m_bProfileWriteFailed);
    Restart();
    EXPECT_EQ(recent(), std::vector<std::string>{opened});
    // After the takeover the lock is released in the normal way, and its file goes with it.
    EXPECT_FALSE(std::filesystem::exists(lockFile));
}

TEST_F(AppSettingsFileTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string raw = touch("bad\xff\xfe.txt");
    MakeApp();
    CDocument* document = m_app->OpenDocumentFile(AfxPathFromNative(raw).GetString());
    ASSERT_NE(document, nullptr);
    // Shown readably; kept as bytes.
    EXPECT_EQ(document->GetTitle().str(), u"bad\uFFFD\uFFFD.txt");
    EXPECT_EQ(AfxPathToNative(document->GetPathName()), raw);
    // Save goes to the same file; nothing new appears beside it.
    writeBytes(raw, "old content");
    ASSERT_TRUE(document->OnSaveDocument(document->GetPathName().GetString()));
    // The save must land in the file with the raw name, so its old content is replaced by the
    // payload.
    EXPECT_EQ(readBytes(raw), g_payload);
    std::vector<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(native(m_dir.path())))
        if (contains(entry.path().filename().string(), "bad"))
            named.push_back(entry.path().string());
    EXPECT_EQ(named, std::vector<std::string>{raw});

    // The settings file stays text; the entry comes back as the same bytes.
    const std::string text = readBytes(m_settings);
    EXPECT_FALSE(AfxPathHasRawBytes(AfxPathFromNative(text))) << text;
    // Each byte that is not valid UTF-8 is held as the code unit 0xDC00 plus its value and written
    // as an escape: 0xFF becomes \xdcff and 0xFE becomes \xdcfe. That keeps the settings file
    // plain text and lets the byte be recovered.
    EXPECT_TRUE(contains(text, "bad\\xdcff\\xdcfe.txt")) << text;
    EXPECT_EQ(ToQString(m_app->m_pRecentFileList->GetMenuText(0)), QStringLiteral("&1 bad\uFFFD\uFFFD.txt"));
    Restart();
    EXPECT_EQ(recent(), std::vector<std::string>{raw});

    // An entry written with the raw bytes reads as them, and stays them when
    // the list is written again.
    writeBytes(m_settings, "[Recent%20File%20List]\nFile1=" + raw + "\n");
    Restart();
    EXPECT_EQ(recent(), std::vector<std::string>{raw});
    // Opening another file makes the program write the list again, with the raw name now in second
    // place.
    open(touch("other.txt"));
    Restart();
    ASSERT_EQ(recent().size(), 2u);
    EXPECT_EQ(recent()[1], raw);
    std::filesystem::remove(raw);
}

} // namespace
