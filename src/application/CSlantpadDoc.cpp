#include "CSlantpadDoc.h"

#include "AfxMessageBox.h"
#include "AfxPath.h"
#include "CArchive.h"
#include "winuser.h"

#include <filesystem>
#include <system_error>

IMPLEMENT_DYNCREATE(CSlantpadDoc, CDocument)

BEGIN_MESSAGE_MAP(CSlantpadDoc, CDocument)
END_MESSAGE_MAP()

CSlantpadDoc::CSlantpadDoc() = default;

CSlantpadDoc::~CSlantpadDoc() = default;

void CSlantpadDoc::Serialize(CArchive&)
{
}

BOOL CSlantpadDoc::OnNewDocument()
{
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

BOOL CSlantpadDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    // Nothing was read when the file was opened, so saving over a file with
    // content would silently empty it: ask first, keeping the file by default.
    std::error_code ec;
    // The system's bytes: a name that is not UTF-8 converts to no wide string.
    const std::filesystem::path path(AfxPathToNative(CString(lpszPathName)));
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec) {
        CString prompt(u"文件“");
        prompt += AfxPathForDisplay(CString(lpszPathName));
        prompt += CString(u"”中已有内容。Slantpad 不保存文字，保存后该文件将变为空文件。\n仍要保存吗？");
        if (AfxMessageBox(prompt, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return FALSE;
    }
    return CDocument::OnSaveDocument(lpszPathName);
}
