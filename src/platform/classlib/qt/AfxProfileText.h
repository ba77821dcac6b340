// The text of a profile file in the INI layout of Qt's own settings, so that
// files written before stay readable both ways. It is kept line by line as it
// stood: what is read is looked up, what is changed is rewritten, and every
// other line (comments, unknown sections, lines that cannot be read) goes back
// to the file byte for byte.
//
// Every value is read as text: nothing in the file is ever turned into typed
// data, so a crafted value cannot make the reader allocate or build objects.
// Values that are not plain text (lists, "@Type(...)" data) read as absent.
// Bytes that are not UTF-8 read as the lone surrogates of AfxPath.h and are
// written as "\x" escapes of those units.
#pragma once

#include "CString.h"

#include <QString>

#include <string>
#include <vector>

class AfxProfileText {
public:
    // False, leaving the text empty, when the bytes are no profile: they hold
    // bytes no text holds (NUL and other control characters), or the first
    // line that says something is not a section header. Lines past that
    // which cannot be read are kept but not read.
    BOOL Parse(const std::string& bytes);

    // Nothing but blank lines and comments.
    BOOL IsBlank() const;
    BOOL HasSection(const CString& section) const;
    // The entry's value when it is text.
    BOOL GetValue(const CString& section, const CString& entry, CString& value) const;
    void SetValue(const CString& section, const CString& entry, const CString& value);
    void RemoveValue(const CString& section, const CString& entry);
    void RemoveSection(const CString& section);
    // Lines kept that could not be read.
    int GetUnreadLineCount() const;

    std::string GetBytes() const;

private:
    enum class Kind { blank, header, entry, unread };
    struct Line {
        std::string raw; // without its line break
        Kind kind = Kind::blank;
        int header = -1;  // the index of the header line it stands under; -1 for none
        QString name;     // a header's section, an entry's key
        QString value;    // an entry's value when it is text
        bool text = false;
        bool breaks = false; // a header without "]": no section until the next header
    };
    int FindEntry(const QString& section, const QString& key) const;
    QString SectionOf(const Line& line) const;
    void Renumber();

    std::string m_bom;
    std::vector<Line> m_lines;
};
