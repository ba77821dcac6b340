/*
 * Keeps recent paths in memory together with a journal of the additions and removals made since
 * the last read or successful write. Add and Remove change both; WriteList replays the journal
 * over what the profile holds at that moment, so entries saved by another instance survive. Put
 * enforces order, uniqueness and the size limit for both the live list and the merged one.
 * UpdateMenu turns the list into numbered menu texts and prompts.
 */
#include "CRecentFileList.h"

#include "CCmdUI.h"
#include "CStringQt.h"
#include "AfxProfile.h"
#include "CWinApp.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <functional>

namespace {

QString absolutePath(const QString& path)
{
    // Works on the text of the path alone, so the file need not exist; a relative path is taken
    // from the current directory.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The file a path names: symbolic links and "." / ".." resolved while it exists.
QString identity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist, so a deleted file is still
    // matched by its cleaned absolute path.
    return canonical.isEmpty() ? absolutePath(path) : canonical;
}

} // namespace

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
    return identity(ToQString(a)) == identity(ToQString(b));
}

// The path must not refer to an element of names, because the erasing below would change it before
// the insert.
void CRecentFileList::Put(std::vector<CString>& names, const CString& path) const
{
    // The index stays put after an erase, since the next entry has moved into that slot.
    for (size_t i = 0; i < names.size();) {
        if (IsSameFile(names[i], path))
            names.erase(names.begin() + long(i));
        else
            ++i;
    }
    names.insert(names.begin(), path);
    if (int(names.size()) > m_nSize)
        names.resize(size_t(m_nSize));
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    const CString path(lpszPathName);
    if (path.IsEmpty() || m_nSize == 0)
        return;
    // Stored as absolute, so the entry keeps its meaning when the current directory changes.
    const CString stored = FromQString(absolutePath(ToQString(path)));
    Put(m_arrNames, stored);
    m_changes.push_back({true, stored});
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount()) {
        // Recorded before the erase, while the entry still holds its path.
        m_changes.push_back({false, m_arrNames[size_t(nIndex)]});
        m_arrNames.erase(m_arrNames.begin() + nIndex);
    }
}

CString CRecentFileList::GetMenuText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    QString name = QFileInfo(ToQString(m_arrNames[size_t(nIndex)])).fileName();
    // With a limit of 10, "quarterly.doc" becomes "quarter...". Limits of 3 or less leave the name
    // whole. Cutting comes before the "&" doubling, so a doubled pair is not split or counted
    // twice.
    if (m_nMaxDisplayLength > 3 && name.size() > m_nMaxDisplayLength)
        name = name.left(m_nMaxDisplayLength - 3) + QStringLiteral("...");
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int number = nIndex + 1;
    QString prefix;
    // Entries 1 to 9 use their digit as the mnemonic, entry 10 uses its 0, and later entries have
    // none: "&1", "1&0", "11".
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
        prompt.LoadString(m_nStart + UINT(i));
        const int end = prompt.Find(u'\n');
        prompts.push_back(end < 0 ? prompt : prompt.Left(end));
    }
    pCmdUI->SetMenuItems(m_nStart, texts, prompts);
}

CString CRecentFileList::EntryName(int nIndex) const
{
    QString format = ToQString(m_strEntryFormat);
    // Names count from 1: index 0 with "File%d" gives "File1".
    format.replace(QStringLiteral("%d"), QString::number(nIndex + 1));
    return FromQString(format);
}

namespace {

// The entries as the profile holds them: text only, each file once.
std::vector<CString> storedNames(QSettings& settings, const CString& section, int size,
                                 const std::function<CString(int)>& entryName)
{
    std::vector<CString> names;
    for (int i = 0; i < size; ++i) {
        const QVariant value =
            settings.value(ToQString(section) + QLatin1Char('/') + ToQString(entryName(i)));
        // A missing value, or one that is not a string, is skipped, and later entries close the
        // gap.
        if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
            continue;
        const CString path = FromQString(value.toString());
        bool duplicate = false;
        for (const CString& known : names)
            duplicate = duplicate || CRecentFileList::IsSameFile(known, path);
        // The first occurrence stays, which is the more recent one.
        if (!duplicate)
            names.push_back(path);
    }
    return names;
}

} // namespace

// Drops unsaved changes even when no profile can be opened, so call WriteList first to keep them.
void CRecentFileList::ReadList()
{
    m_arrNames.clear();
    m_changes.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    auto settings = AfxOpenProfile(CString(app->m_pszRegistryKey ? app->m_pszRegistryKey : u""),
                                   CString(app->m_pszAppName ? app->m_pszAppName : u""));
    if (!settings)
        return;
    m_arrNames = storedNames(*settings, m_strSectionName, m_nSize, [this](int i) { return EntryName(i); });
}

BOOL CRecentFileList::WriteList()
{
    if (m_changes.empty())
        return TRUE;
    CWinApp* app = AfxGetApp();
    if (!app)
        return FALSE;
    auto settings = AfxOpenProfile(CString(app->m_pszRegistryKey ? app->m_pszRegistryKey : u""),
                                   CString(app->m_pszAppName ? app->m_pszAppName : u""));
    if (!settings)
        return FALSE;
    std::vector<CString> names =
        storedNames(*settings, m_strSectionName, m_nSize, [this](int i) { return EntryName(i); });
    // Replayed in the order they were made: a profile of A, B with "add C, remove A" ends as C, B.
    for (const Change& change : m_changes) {
        if (change.added) {
            Put(names, change.path);
        } else {
            for (size_t i = 0; i < names.size(); ++i)
                if (IsSameFile(names[i], change.path)) {
                    names.erase(names.begin() + long(i));
                    // One match is enough, because storedNames and Put keep each file once.
                    break;
                }
        }
    }
    const QString section = ToQString(m_strSectionName);
    // Clears the old entries first, or a shorter list would leave stale higher numbers behind.
    settings->remove(section);
    for (size_t i = 0; i < names.size(); ++i)
        settings->setValue(section + QLatin1Char('/') + ToQString(EntryName(int(i))), ToQString(names[i]));
    settings->sync(); // one replacement of the file
    // The merged list is taken over even if the write failed; the journal then stays and is
    // replayed on the next call.
    m_arrNames = names;
    if (settings->status() != QSettings::NoError || !settings->isWritable())
        return FALSE;
    m_changes.clear();
    return TRUE;
}
