// A file of the class library: read from an open regular file, or written
// through a temporary file in the same folder that replaces the target only
// when it is closed successfully, so a failed write never leaves a truncated
// or half-written file behind.
#pragma once

#include "CString.h"
#include "windef.h"

#include <cstdint>
#include <memory>

typedef uint64_t ULONGLONG;

// Why a file operation failed. Thrown by Read, Write and Close; filled in by Open.
class CFileException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        accessDenied,
        notRegularFile, // a folder, pipe, device or socket
        diskFull,
        ioError,
        sharingViolation, // the file is in use (busy)
        quotaExceeded,
        readOnlyDisk,     // a read-only file system
    };

    CFileException() = default;
    CFileException(Cause cause, const CString& fileName, int osError = 0)
        : m_cause(cause), m_strFileName(fileName), m_lOsError(osError) {}

    // A sentence saying why, in Chinese.
    CString GetErrorMessage() const;

    // The cause that a system error number stands for.
    static Cause OsErrorToException(int osError);

    Cause m_cause = none;
    CString m_strFileName;
    int m_lOsError = 0; // errno when known
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        modeCreate = 0x1000,
        typeBinary = 0x8000,
    };

    CFile();
    ~CFile(); // a write that was not closed is abandoned, the target untouched
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Reading accepts regular files only and never waits on a pipe or device.
    // Writing (modeWrite or modeReadWrite) needs modeCreate, or an existing
    // file; the content starts empty.
    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    UINT Read(void* lpBuf, UINT nCount);
    void Write(const void* lpBuf, UINT nCount);
    ULONGLONG GetLength() const;
    // Ends a write by putting the new content in place.
    void Close();
    // Closes without putting anything in place; never throws.
    void Abort();

    BOOL IsOpen() const;
    BOOL IsWriting() const;
    CString GetFilePath() const { return m_strFileName; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    CString m_strFileName;
};
