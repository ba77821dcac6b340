/*
 * Passes bytes straight to the CFile without buffering, and throws when a call goes against the
 * archive's direction or comes after Close.
 */
#include "CArchive.h"

#include "CFile.h"

// A mode other than load counts as store, so the direction is one of the two.
CArchive::CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode == load ? load : store) {}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (m_bClosed || !IsStoring() || !m_pFile)
        throw CFileException(CFileException::genericException, m_pFile ? m_pFile->GetFilePath() : CString());
    m_pFile->Write(lpBuf, nMax);
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (m_bClosed || !IsLoading() || !m_pFile)
        throw CFileException(CFileException::genericException, m_pFile ? m_pFile->GetFilePath() : CString());
    return m_pFile->Read(lpBuf, nMax);
}

void CArchive::Close()
{
    m_bClosed = true;
}
