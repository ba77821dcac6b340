// The document of the single-document window. It holds no data: the text
// lives in the view's tool, so the stored form is an empty file.
#pragma once

#include "CDocument.h"

class CSlantpadDoc : public CDocument {
    DECLARE_DYNCREATE(CSlantpadDoc)
public:
    CSlantpadDoc();
    ~CSlantpadDoc() override;

    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;

    DECLARE_MESSAGE_MAP()
};
