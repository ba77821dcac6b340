/*
 * Keeps a list of paths in memory, turns it into menu items and stores it in the application's
 * profile. Add and Remove change the list at once and also log what they did; the profile is
 * untouched until WriteList. WriteList rereads the stored list, replays the log on it through the
 * same Put that Add uses, and adopts the merged result. ReadList empties the log together with the
 * list, so changes not yet written are dropped when it runs.
 */
#include "CRecentFileList.h"

#include "AfxPath.h"
#include "AfxProfile.h"
#include "CCmdUI.h"
#include "CStringQt.h"
#include "CWinApp.h"

#include <functional>

// A negative nSize counts as 0, which makes Add do nothing. The list starts empty; the stored
// entries arrive with ReadList.
CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart), m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nSize(nSize < 0 ? 0 : nSize), m_nMaxDisplayLength(nMaxDispLen)
{
}

CString CRecentFileList::operator[](int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_arrNames[size_t(nIndex)] : CString();
}

BOOL CRecentFileList::IsSameFile(const CString& a, const CString& b)
{
    // Symbolic links and "." / ".." resolved while the file exists.
    return AfxCanonicalPath(a) == AfxCanonicalPath(b);
}

void CRecentFileList::Put(std::vector<CString>& names, const CString& path) const
{
    // The index advances only when nothing was erased, because an erase moves the next name into
    // place i.
    for (size_t i = 0; i < names.size();) {
        if (IsSameFile(names[i], path))
            names.erase(names.begin() + long(i));
        else
            ++i;
    }
    names.insert(names.begin(), path);
    // With size 2, putting C before A, B gives C, A, B and the cut leaves C, A.
    if (int(names.size()) > m_nSize)
        names.resize(size_t(m_nSize));
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    const CString path(lpszPathName);
    if (path.IsEmpty() || m_nSize == 0)
        return;
    // The list and the log get the same stored form, so the replay in WriteList puts exactly what
    // is shown here.
    const CString stored = AfxAbsolutePath(path);
    Put(m_arrNames, stored);
    m_changes.push_back({true, stored});
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount()) {
        // Logged by path, not index: in the merged list the same index may hold another file. It
        // must come before the erase, which takes the name away.
        m_changes.push_back({false, m_arrNames[size_t(nIndex)]});
        m_arrNames.erase(m_arrNames.begin() + nIndex);
    }
}

CString CRecentFileList::GetMenuText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    QString name = ToQString(AfxPathForDisplay(AfxPathFileName(m_arrNames[size_t(nIndex)])));
    // With a limit of 10, "quarterly.xlsx" becomes "quarter...": 7 units plus the dots. Limits of
    // 3 or less, the default 0 included, leave names whole.
    if (m_nMaxDisplayLength > 3 && name.size() > m_nMaxDisplayLength)
        name = name.left(m_nMaxDisplayLength - 3) + QStringLiteral("...");
    // Doubled after the cut, so that a pair is not split and the limit counts visible characters.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int number = nIndex + 1;
    QString prefix;
    // Index 0 gives "&1", index 9 gives "1&0" with the 0 as access key, and index 10 gives a plain
    // "11".
    if (number < 10)
        prefix = QStringLiteral("&%1").arg(number);
    else if (number == 10)
        prefix = QStringLiteral("1&0");
    else
        prefix = QString::number(number);
    return FromQString(prefix + QLatin1Char(' ') + name);
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    if (!pCmdUI)
        return;
    if (m_arrNames.empty()) {
        pCmdUI->Enable(FALSE); // the greyed placeholder stays
        return;
    }
    std::vector<CString> texts, prompts;
    for (int i = 0; i < GetCount(); ++i) {
        texts.push_back(GetMenuText(i));
        // The entry's own prompt string; the menu text already names the file.
        CString prompt;
        // An identifier without a string leaves the prompt empty but still adds an element, so
        // texts and prompts stay the same length.
        prompt.LoadString(m_nStart + UINT(i));
        const int end = prompt.Find(u'\n');
        prompts.push_back(end < 0 ? prompt : prompt.Left(end));
    }
    pCmdUI->SetMenuItems(m_nStart, texts, prompts);
}

CString CRecentFileList::EntryName(int nIndex) const
{
    QString format = ToQString(m_strEntryFormat);
    // Index 0 with "File%d" gives "File1". A format without "%d" would give every entry the same
    // name.
    format.replace(QStringLiteral("%d"), QString::number(nIndex + 1));
    return FromQString(format);
}

namespace {

// The entries as the profile holds them: text only, each file once.
std::vector<CString> storedNames(const AfxProfileText& text, const CString& section, int size,
                                 const std::function<CString(int)>& entryName)
{
    std::vector<CString> names;
    for (int i = 0; i < size; ++i) {
        CString path;
        // A gap does not end the reading: with File1 and File3 stored, both are returned, next to
        // each other.
        if (!text.GetValue(section, entryName(i), path) || path.IsEmpty())
            continue;
        bool duplicate = false;
        for (const CString& known : names)
            duplicate = duplicate || CRecentFileList::IsSameFile(known, path);
        if (!duplicate)
            names.push_back(path);
    }
    return names;
}

} // namespace

void CRecentFileList::ReadList()
{
    m_arrNames.clear();
    m_changes.clear();
    if (!AfxGetApp())
        return;
    AfxProfileText text;
    if (AfxGetAppProfile().Read(text) != AfxProfile::own)
        return;
    m_arrNames = storedNames(text, m_strSectionName, m_nSize, [this](int i) { return EntryName(i); });
}

BOOL CRecentFileList::WriteList()
{
    if (m_changes.empty())
        return TRUE;
    if (!AfxGetApp())
        return FALSE;
    std::vector<CString> names;
    // Read, merged and written under the profile's lock: an instance that
    // writes meanwhile waits, and its entry is in what the next one reads.
    const BOOL written = AfxGetAppProfile().Update([&](AfxProfileText& text) {
        names = storedNames(text, m_strSectionName, m_nSize, [this](int i) { return EntryName(i); });
        // Replayed in the order they were made, since adding and then removing a file ends
        // differently from the reverse.
        for (const Change& change : m_changes) {
            if (change.added) {
                Put(names, change.path);
            } else {
                for (size_t i = 0; i < names.size(); ++i)
                    if (IsSameFile(names[i], change.path)) {
                        names.erase(names.begin() + long(i));
                        // Stopping at the first match is enough, because storedNames and Put leave
                        // each file once.
                        break;
                    }
            }
        }
        // Runs over all m_nSize entries, so that a list that became shorter leaves no old names
        // behind it.
        for (int i = 0; i < m_nSize; ++i) {
            if (size_t(i) < names.size())
                text.SetValue(m_strSectionName, EntryName(i), names[size_t(i)]);
            else
                text.RemoveValue(m_strSectionName, EntryName(i));
        }
    });
    if (!written)
        return FALSE; // the changes stay for the next try
    m_arrNames = names;
    m_changes.clear();
    return TRUE;
}
