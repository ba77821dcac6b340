// A stream of bytes over a CFile, in one direction: storing or loading.
#pragma once

#include "windef.h"

class CFile;
class CDocument;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* pFile, UINT nMode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsLoading() const { return m_nMode == load; }
    CFile* GetFile() const { return m_pFile; }

    // Both throw CFileException when the file fails; Read returns fewer
    // bytes than asked at the end of the file.
    void Write(const void* lpBuf, UINT nMax);
    UINT Read(void* lpBuf, UINT nMax);
    // Ends the archive; the file stays open for its owner to close.
    void Close();

    CDocument* m_pDocument = nullptr;

private:
    CFile* m_pFile;
    UINT m_nMode;
    bool m_bClosed = false;
};
