// The recent-file list: at most a given number of files, most recent first,
// each file once (paths that name the same file count as one), kept in the
// application's profile and shown in the File menu in place of its
// placeholder item.
#pragma once

#include "CString.h"

#include <vector>

class CCmdUI;

class CRecentFileList {
public:
    // Entries are stored as lpszEntryFormat with 1, 2, … ("File%d") in lpszSection.
    CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize, int nMaxDispLen = 0);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return int(m_arrNames.size()); }
    CString operator[](int nIndex) const;

    // Puts the file first; an entry for the same file goes, and the oldest
    // falls off when the list is full.
    void Add(LPCTSTR lpszPathName);
    void Remove(int nIndex);

    // The menu text of an entry: "&1 name" ("&" in names doubled).
    CString GetMenuText(int nIndex) const;
    void UpdateMenu(CCmdUI* pCmdUI);

    // From the application's profile; unusable entries are skipped.
    void ReadList();
    // The changes since the last read or write, applied to the list as it
    // stands in the profile now (another instance may have written it) and
    // written in one piece; the merged list becomes this one. FALSE when the
    // profile cannot be written; the changes are then kept for the next try.
    BOOL WriteList();

    // Whether two paths name the same file.
    static BOOL IsSameFile(const CString& a, const CString& b);

    UINT m_nStart;
    CString m_strSectionName;
    CString m_strEntryFormat;

private:
    struct Change {
        bool added; // else removed
        CString path;
    };
    CString EntryName(int nIndex) const;
    void Put(std::vector<CString>& names, const CString& path) const;
    std::vector<Change> m_changes;
    int m_nSize;
    int m_nMaxDisplayLength;
    std::vector<CString> m_arrNames;
};
