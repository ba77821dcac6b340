// The file a print job writes its PDF into. A regular file is written as a
// new file beside it (AfxSaveFile) that takes its place only once the whole
// document is in, so a failed job leaves the old file as it was and two jobs printing
// to one file at once each leave a whole document, never a mix of the two.
// A device or a pipe is written straight. The first system error is kept,
// so that a failure can say why.
#pragma once

#include "AfxSaveFile.h"
#include "CFile.h"

#include <QIODevice>
#include <QString>

class AfxPrintFile : public QIODevice {
public:
    explicit AfxPrintFile(const QString& path);
    ~AfxPrintFile() override; // without a commit the target stays as it was

    // Opens for writing; false with the cause in GetError().
    bool open(OpenMode mode) override;
    // Puts the written document in place: false, and nothing replaced, when
    // a write failed or the document did not end.
    bool commit();
    // Stops writing and takes away what was written.
    void cancel();

    // The device is given to a PDF writer, which may close it when done:
    // the file stays open until commit or cancel.
    void close() override;

    const CFileException& GetError() const { return m_error; }
    QString targetPath() const { return m_target; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    void fail(CFileException::Cause cause, int osError);
    void discard();
    void keepTail(const char* data, qint64 size);

    QString m_target; // as given
    QByteArray m_nativeTarget;
    AfxSaveFile m_replacement; // a regular file's new content, beside it
    int m_fd = -1;             // a device or pipe, written straight
    QByteArray m_tail;   // the last bytes written, for the document's end mark
    CFileException m_error;
};
