// The document's files: the stored form is an empty file; saving over a file
// with content asks first, and "no" keeps its bytes; New, Open and Save of
// empty or new files ask nothing.
#include "SlantpadAppFixture.h"

#include "CRotatedTextTool.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace apptest;

namespace {

// Runs the application's document commands on files in a temporary folder. Helpers come in two
// kinds: those that prepare and read files directly, and those that drive the program and read
// back its title and path.
class DocumentTest : public SlantpadAppTest {
protected:
    void SetUp() override
    {
        // The base class comes first, as the helpers below use the frame and the document.
        SlantpadAppTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    void Write(const QString& file, const QByteArray& bytes) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray Contents(const QString& file)
    {
        QFile f(file);
        // The marker keeps a missing or unreadable file from passing for an empty one, which is a
        // valid stored form here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    void Open(const QString& file)
    {
        // Calls the application directly, so no file dialog has to be answered on the way.
        ASSERT_NE(theApp.OpenDocumentFile(FromQString(file).GetString()), nullptr);
        queuepump::Drain();
    }
    QString Title() const { return ToQString(Doc()->GetTitle()); }
    QString PathName() const { return ToQString(Doc()->GetPathName()); }

    // What the message box looked like. If none came, shown stays false and the other members say
    // nothing.
    struct Prompt {
        bool shown = false;
        QString text;
        bool defaultIsNo = false;
        bool yesAndNo = false;
    };
    // Saves with the command and answers a message box, if one comes, with `answer`.
    Prompt SaveAnswering(UINT command, QMessageBox::StandardButton answer)
    {
        Prompt prompt;
        // SendMessage does not return while a modal box is up, so the box is examined and answered
        // in the second callback, which fills prompt by reference.
        RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, command, 0); },
                     [&] {
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         // Another kind of modal window, such as a file dialog, is closed so that
                         // the command can return; it does not count as the prompt.
                         if (!box) {
                             if (QWidget* w = QApplication::activeModalWidget())
                                 w->close();
                             return;
                         }
                         prompt.shown = true;
                         prompt.text = box->text();
                         prompt.yesAndNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
                         // With neither a default nor a No button both sides would be null and
                         // compare equal, so this is meaningful only together with yesAndNo.
                         prompt.defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
                         // Clicking closes the box, so its text and buttons are recorded first.
                         box->button(answer)->click();
                     });
        queuepump::Drain();
        return prompt;
    }

    QTemporaryDir m_dir;
};

TEST_F(DocumentTest, SaveAsToANewNameWritesAnEmptyFile)
{
    Write(Path(QStringLiteral("other")), "x"); // a neighbour the dialog must not touch
    const QString file = Path(QStringLiteral("canvas.slant"));
    QString proposed;
    bool asked = false;
    RunWithModal([&] { Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE_AS, 0); },
                 [&] {
                     auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                     if (!dialog) {
                         if (QWidget* w = QApplication::activeModalWidget())
                             w->close();
                         return;
                     }
                     asked = true;
                     // The proposed name has to be read before selectFile replaces it.
                     proposed = dialog->selectedFiles().value(0);
                     dialog->selectFile(file);
                     // QFileDialog makes accept protected, while in QDialog it is public. The call
                     // is virtual, so the file dialog's own handling still runs.
                     static_cast<QDialog*>(dialog)->accept();
                 });
    queuepump::Drain();
    // Checked only after the command has returned; without the dialog the expectations below would
    // fail for a less obvious reason.
    ASSERT_TRUE(asked);
    EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Untitled"));
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    // The document takes over the chosen path, and its title becomes the bare file name.
    EXPECT_EQ(PathName(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(Title(), QStringLiteral("canvas.slant"));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Contents(Path(QStringLiteral("other"))), QByteArray("x"));
}

TEST_F(DocumentTest, SavingOverAFileWithContentAsksAndNoKeepsTheBytes)
{
    const QString file = Path(QStringLiteral("notes.txt"));
    Write(file, "keep these bytes");
    Open(file);
    ASSERT_EQ(Title(), QStringLiteral("notes.txt"));

    // "No" must leave everything alone: the bytes, the title and the path, so the next save asks
    // about the same file again.
    const Prompt no = SaveAnswering(ID_FILE_SAVE, QMessageBox::No);
    ASSERT_TRUE(no.shown);
    EXPECT_TRUE(no.yesAndNo);
    // With No as the default, pressing Enter without reading does not erase the file.
    EXPECT_TRUE(no.defaultIsNo);
    EXPECT_TRUE(no.text.contains(file)) << no.text.toStdString();
    EXPECT_EQ(Contents(file), QByteArray("keep these bytes"));
    EXPECT_EQ(Title(), QStringLiteral("notes.txt"));
    EXPECT_EQ(PathName(), QFileInfo(file).absoluteFilePath());

    const Prompt yes = SaveAnswering(ID_FILE_SAVE, QMessageBox::Yes);
    ASSERT_TRUE(yes.shown);
    // "Yes" replaces the 16 bytes with the stored form, a file of size 0.
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(Title(), QStringLiteral("notes.txt"));

    // Now that it is empty, saving again asks nothing.
    const Prompt again = SaveAnswering(ID_FILE_SAVE, QMessageBox::No);
    // The helper was told to answer No, but there must be no box to answer: an empty file has
    // nothing to lose.
    EXPECT_FALSE(again.shown);
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(DocumentTest, NewOpenAndSaveOfEmptyFilesNeverAsk)
{
    const QString empty = Path(QStringLiteral("empty"));
    Write(empty, "");
    const QString full = Path(QStringLiteral("full"));
    Write(full, "abc");
    // The second round starts from a document that already has a path, so New has to drop the path
    // and title of the first one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(CommandShowedAModal(ID_FILE_NEW));
        EXPECT_EQ(Title(), QStringLiteral("Untitled"));
        Open(full); // any content opens, nothing is read
        EXPECT_EQ(Title(), QStringLiteral("full"));
        EXPECT_FALSE(Doc()->IsModified());
        Open(empty);
        EXPECT_EQ(Title(), QStringLiteral("empty"));
        // The file opened last is the empty one, so this save writes over it and has no content to
        // ask about.
        EXPECT_FALSE(CommandShowedAModal(ID_FILE_SAVE));
        EXPECT_EQ(QFileInfo(empty).size(), 0);
    }
    // Opened twice but never saved, so its bytes must still be there.
    EXPECT_EQ(Contents(full), QByteArray("abc"));
    // Opening starts a new text too.
    ASSERT_NE(View()->m_pTool, nullptr);
    // What a fresh tool holds: one line at 45 degrees. The view makes a new tool on each initial
    // update.
    EXPECT_EQ(View()->m_pTool->m_lines.size(), 1u);
    EXPECT_EQ(View()->m_pTool->m_nAngle, 45);
}

TEST_F(DocumentTest, SerializeReadsAndWritesNothing)
{
    const QString file = Path(QStringLiteral("direct"));
    // Calls the document directly rather than through the menu command, with a path that does not
    // exist yet.
    ASSERT_TRUE(Doc()->OnSaveDocument(FromQString(file).GetString()));
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(Doc()->OnNewDocument(), TRUE);
    // A new document forgets the path, so a later save cannot go to the previous file by itself.
    EXPECT_TRUE(Doc()->GetPathName().IsEmpty());
}

} // namespace
