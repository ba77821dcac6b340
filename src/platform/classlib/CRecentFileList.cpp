#include "CRecentFileList.h"

#include "CCmdUI.h"
#include "CStringQt.h"
#include "CWinApp.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The file a path names: symbolic links and "." / ".." resolved while it exists.
QString identity(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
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

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    const CString path(lpszPathName);
    if (path.IsEmpty() || m_nSize == 0)
        return;
    const CString stored = FromQString(absolutePath(ToQString(path)));
    for (size_t i = 0; i < m_arrNames.size();) {
        if (IsSameFile(m_arrNames[i], stored))
            m_arrNames.erase(m_arrNames.begin() + long(i));
        else
            ++i;
    }
    m_arrNames.insert(m_arrNames.begin(), stored);
    if (int(m_arrNames.size()) > m_nSize)
        m_arrNames.resize(size_t(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_arrNames.erase(m_arrNames.begin() + nIndex);
}

CString CRecentFileList::GetMenuText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    QString name = QFileInfo(ToQString(m_arrNames[size_t(nIndex)])).fileName();
    if (m_nMaxDisplayLength > 3 && name.size() > m_nMaxDisplayLength)
        name = name.left(m_nMaxDisplayLength - 3) + QStringLiteral("...");
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int number = nIndex + 1;
    QString prefix;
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
    format.replace(QStringLiteral("%d"), QString::number(nIndex + 1));
    return FromQString(format);
}

void CRecentFileList::ReadList()
{
    m_arrNames.clear();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        const CString path = app->GetProfileString(m_strSectionName.GetString(), EntryName(i).GetString(), u"");
        if (path.IsEmpty())
            continue;
        bool duplicate = false;
        for (const CString& known : m_arrNames)
            duplicate = duplicate || IsSameFile(known, path);
        if (!duplicate)
            m_arrNames.push_back(path);
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->RemoveProfileSection(m_strSectionName.GetString());
    for (int i = 0; i < GetCount(); ++i)
        app->WriteProfileString(m_strSectionName.GetString(), EntryName(i).GetString(), m_arrNames[size_t(i)].GetString());
}
