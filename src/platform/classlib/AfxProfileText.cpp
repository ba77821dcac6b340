/*
 * Keeps an INI file as a list of lines, so that an edit touches the lines concerned and the rest
 * goes back byte for byte. Parse() gives each line a kind, its raw bytes and the index of the
 * header it stands under. Lookups decode nothing again but compare the names stored there.
 * SetValue(), RemoveValue() and RemoveSection() change the list and then call Renumber(), because
 * the header indexes are positions in it. GetBytes() joins the raw bytes again.
 */
#include "AfxProfileText.h"

#include "AfxPath.h"
#include "CStringQt.h"

namespace {

bool isKeyChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A half of a surrogate pair without its partner: D83D followed by DE00 is whole, D83D at the end
// of the text is alone.
bool isLoneSurrogate(const QString& s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    if (c >= 0xD800 && c <= 0xDBFF)
        return !(i + 1 < s.size() && s[i + 1].unicode() >= 0xDC00 && s[i + 1].unicode() <= 0xDFFF);
    if (c >= 0xDC00 && c <= 0xDFFF)
        return !(i > 0 && s[i - 1].unicode() >= 0xD800 && s[i - 1].unicode() <= 0xDBFF);
    return false;
}

// A width of 0 means no padding, so 1 gives "1"; with width 2 it gives "01".
QString hex(unsigned value, int width = 0)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

// "a b/c" becomes "a%20b\c", and U+0416 becomes "%U0416". The digit counts are fixed at two and
// four, so the reader knows where an escape ends without a closing mark. A character beyond U+FFFF
// is two units and gets two escapes.
QString escapedKey(const QString& key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c == '/')
            out += QLatin1Char('\\');
        else if (isKeyChar(c))
            out += key[i];
        else if (c < 0x100)
            out += QLatin1Char('%') + hex(c, 2).toUpper();
        else
            out += QStringLiteral("%U") + hex(c, 4).toUpper();
    }
    return out;
}

// The -1 for anything but a hex digit is what ends the digit loops of the callers.
int hexValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes escapedKey(). A percent sign without enough hex digits after it is kept as it stands, so
// "50%" stays "50%".
QString unescapedKey(const QString& key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar ch = key[i];
        if (ch == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (ch == QLatin1Char('%')) {
            const bool wide = i + 1 < key.size() && key[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2, from = i + (wide ? 2 : 1);
            unsigned value = 0;
            // The length is checked before any digit is read, so a key that ends inside an escape
            // is not read past its end.
            bool ok = from + digits <= key.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int d = hexValue(key[from + k]);
                ok = d >= 0;
                value = value * 16 + unsigned(d);
            }
            if (ok) {
                out += QChar(char16_t(value));
                // Stops on the last digit, as the loop steps on by itself. For "%20" the value is
                // 2 * 16 + 0 = 32, a space.
                i = from + digits - 1;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

// As Qt writes a value: control characters and units that stand for raw
// bytes as "\x" escapes, and a hex digit right after such an escape escaped
// too, since a reader takes every hex digit that follows "\x".
QString escapedValue(const QString& value)
{
    QString body;
    bool quote = value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' ')) ||
                 value.startsWith(QLatin1Char('\t')) || value.endsWith(QLatin1Char('\t'));
    // Example: U+0001 followed by "b" would be written "\x1b" and read back as one unit, 0x1B. The
    // "b" is therefore escaped too, giving "\x1\x62", and the flag is set again for the character
    // after it.
    bool afterHex = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        const bool hexBefore = afterHex;
        afterHex = false;
        switch (c) {
        case '\\': body += QStringLiteral("\\\\"); continue;
        case '"': body += QStringLiteral("\\\""); continue;
        case '\n': body += QStringLiteral("\\n"); continue;
        case '\r': body += QStringLiteral("\\r"); continue;
        case '\t': body += QStringLiteral("\\t"); continue;
        case ';':
        case ',':
        case '=':
        case '#':
            // Outside quotes parsedValue() takes a comma for a list and a semicolon for the start
            // of a comment.
            quote = true;
            body += value[i];
            continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F || isLoneSurrogate(value, i) || (hexBefore && isHexDigit(c))) {
            body += QStringLiteral("\\x") + hex(c);
            afterHex = true;
        } else {
            body += value[i];
        }
    }
    return quote ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

// One value as written after "=": its text, or false when it holds a list or
// typed data.
bool parsedValue(const QString& raw, QString& text)
{
    text.clear();
    bool inQuotes = false, list = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar ch = raw[i];
        if (ch == QLatin1Char('"')) {
            // A quote switches the state and is not stored. Quotes may open and close anywhere
            // within a value.
            inQuotes = !inQuotes;
        } else if (ch == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar e = raw[++i];
            switch (e.unicode()) {
            case 'a': text += QChar(7); break;
            case 'b': text += QChar(8); break;
            case 'f': text += QChar(12); break;
            case 'n': text += QChar(10); break;
            case 'r': text += QChar(13); break;
            case 't': text += QChar(9); break;
            case 'v': text += QChar(11); break;
            case 'x': {
                // At most four digits are taken, so the number fits one UTF-16 unit; a fifth hex
                // digit is ordinary text.
                unsigned value = 0;
                int digits = 0;
                while (i + 1 < raw.size() && digits < 4 && hexValue(raw[i + 1]) >= 0) {
                    value = value * 16 + unsigned(hexValue(raw[++i]));
                    ++digits;
                }
                text += QChar(char16_t(value));
                break;
            }
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                // Octal, up to three digits with the first already read: "\101" runs 1, 8, 65 and
                // gives "A".
                unsigned value = unsigned(e.unicode() - '0');
                int digits = 1;
                while (i + 1 < raw.size() && digits < 3 && raw[i + 1] >= QLatin1Char('0') &&
                       raw[i + 1] <= QLatin1Char('7')) {
                    value = value * 8 + unsigned(raw[++i].unicode() - '0');
                    ++digits;
                }
                text += QChar(char16_t(value));
                break;
            }
            default: text += e; break;
            }
        } else if (!inQuotes && ch == QLatin1Char(',')) {
            // The scan goes on after a list is found, and the result is turned down at the end.
            list = true;
            text += ch;
        } else if (!inQuotes && ch == QLatin1Char(';')) {
            // Leaves the loop, so the rest of the line is not read as part of the value.
            break; // a comment follows
        } else {
            text += ch;
        }
    }
    if (!inQuotes)
        text = text.trimmed();
    if (list)
        return false;
    // A leading "@" marks typed data and is refused. A doubled one stands for a plain "@":
    // "@@home" reads as "home" with one "@" before it.
    if (text.startsWith(QLatin1Char('@'))) {
        if (!text.startsWith(QStringLiteral("@@")))
            return false;
        text.remove(0, 1);
    }
    return true;
}

// The top level and "General" are one section, as in Qt's layout.
QString normalSection(const QString& section)
{
    // "", "general" and "GENERAL" all give "General". Other names keep their case and are later
    // compared exactly.
    if (section.isEmpty() || section.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    return section;
}

// Bytes that no text file holds: NUL and the other control characters but
// tab, line feed and carriage return.
bool isText(const std::string& bytes)
{
    for (const char b : bytes) {
        // Made unsigned first: where char is signed, the bytes of UTF-8 letters are negative and
        // would count as control characters.
        const auto c = static_cast<unsigned char>(b);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
            return false;
    }
    return true;
}

std::string native(const QString& text)
{
    return AfxPathToNative(FromQString(text));
}

} // namespace

// Refuses bytes that are not text and files whose first line of substance is not a section header.
// m_lines is filled at the very end, so a refusal leaves no lines behind. An empty file or one
// with comments alone is accepted.
BOOL AfxProfileText::Parse(const std::string& bytes)
{
    m_bom.clear();
    m_lines.clear();
    std::string rest = bytes;
    // The byte order mark is kept apart, so that it does not become part of the first line, and
    // GetBytes() puts it back in front.
    if (rest.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        m_bom = rest.substr(0, 3);
        rest.erase(0, 3);
    }
    if (!isText(rest))
        return FALSE;
    std::vector<Line> lines;
    int header = -1;
    bool broken = false, significant = false;
    size_t from = 0;
    while (from < rest.size()) {
        size_t end = rest.find('\n', from);
        if (end == std::string::npos)
            end = rest.size();
        Line line;
        line.raw = rest.substr(from, end - from);
        from = end + 1;
        std::string body = line.raw;
        // The carriage return is dropped for reading alone; line.raw still has it and keeps the
        // file's line ends.
        if (!body.empty() && body.back() == '\r')
            body.pop_back();
        const QString decoded = ToQString(AfxPathFromNative(body));
        const QString trimmed = decoded.trimmed();
        // After a broken header a line gets -1, not the section before it, as it may have been
        // meant for another one.
        line.header = broken ? -1 : header;
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
            line.kind = Kind::blank;
        } else if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
            if (close < 0) {
                // A "[" without "]" on the first line of substance means that this is no profile.
                // Further down it is kept as an unread line that ends the current section.
                if (!significant)
                    return FALSE;
                line.kind = Kind::unread;
                line.breaks = true;
                broken = true; // what follows belongs to no section that can be named
                line.header = -1;
            } else {
                line.kind = Kind::header;
                // Whatever follows the "]" is ignored: "[a%20b] x" names the section "a b".
                line.name = normalSection(unescapedKey(trimmed.mid(1, close - 1).trimmed()));
                header = int(lines.size());
                line.header = header;
                broken = false;
            }
            significant = true;
        } else {
            if (!significant)
                return FALSE;
            // The first "=" ends the key, so later ones belong to the value. A key that holds one
            // has it written as "%3D".
            const qsizetype eq = decoded.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? QString() : unescapedKey(decoded.left(eq).trimmed());
            if (key.isEmpty() || line.header < 0) {
                // Kept for writing back, but no lookup will find it.
                line.kind = Kind::unread;
            } else {
                line.kind = Kind::entry;
                line.name = key;
                // A list or typed data is still an entry, with text set to false: it can be found,
                // replaced and removed, but GetValue() reports it as absent.
                line.text = parsedValue(decoded.mid(eq + 1), line.value);
            }
        }
        lines.push_back(std::move(line));
    }
    m_lines = std::move(lines);
    return TRUE;
}

BOOL AfxProfileText::IsBlank() const
{
    for (const Line& line : m_lines)
        if (line.kind != Kind::blank)
            return FALSE;
    return TRUE;
}

// The empty name for a line without a header matches no request, since normalSection() turns an
// empty name into "General".
QString AfxProfileText::SectionOf(const Line& line) const
{
    return line.header < 0 ? QString() : m_lines[size_t(line.header)].name;
}

BOOL AfxProfileText::HasSection(const CString& section) const
{
    const QString name = normalSection(ToQString(section));
    for (const Line& line : m_lines)
        if (line.kind == Kind::header && line.name == name)
            return TRUE;
    return FALSE;
}

// Expects a section name that has been through normalSection(), as the stored header names have.
int AfxProfileText::FindEntry(const QString& section, const QString& key) const
{
    // The last one counts, as in Qt's reader.
    for (size_t i = m_lines.size(); i-- > 0;) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::entry && line.name == key && SectionOf(line) == section)
            return int(i);
    }
    return -1;
}

// The caller's value is left untouched on FALSE, so it may hold a default beforehand. If the last
// copy is not plain text, an earlier one that is does not stand in for it.
BOOL AfxProfileText::GetValue(const CString& section, const CString& entry, CString& value) const
{
    const int i = FindEntry(normalSection(ToQString(section)), ToQString(entry));
    if (i < 0 || !m_lines[size_t(i)].text)
        return FALSE;
    value = FromQString(m_lines[size_t(i)].value);
    return TRUE;
}

void AfxProfileText::Renumber()
{
    int header = -1;
    bool broken = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        Line& line = m_lines[i];
        if (line.kind == Kind::header) {
            header = int(i);
            broken = false;
        } else if (line.breaks) {
            broken = true;
        }
        line.header = broken ? -1 : header;
    }
}

// Replaces the entry that counts, if there is one; otherwise adds it to the section, and makes the
// section at the end of the file when it is missing too.
void AfxProfileText::SetValue(const CString& section, const CString& entry, const CString& value)
{
    const QString name = normalSection(ToQString(section)), key = ToQString(entry), text = ToQString(value);
    Line line;
    line.kind = Kind::entry;
    line.name = key;
    line.value = text;
    line.text = true;
    line.raw = native(escapedKey(key) + QLatin1Char('=') + escapedValue(text));
    const int found = FindEntry(name, key);
    if (found >= 0) {
        // The replacement stands under the same header, and its index has to be right before the
        // earlier copies are looked for.
        line.header = m_lines[size_t(found)].header;
        m_lines[size_t(found)] = std::move(line);
        // Earlier copies were hidden by this one; they go, so none can surface.
        for (size_t i = size_t(found); i-- > 0;)
            if (m_lines[i].kind == Kind::entry && m_lines[i].name == key && SectionOf(m_lines[i]) == name)
                m_lines.erase(m_lines.begin() + long(i));
        Renumber();
        return;
    }
    // After the last line that says something under the section's last header.
    int at = -1;
    // A section may occur several times. The last block is used, in keeping with the rule that the
    // last entry counts.
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Kind::header && m_lines[i].name == name)
            at = int(i);
    if (at >= 0) {
        const int header = at;
        // The header index ends the walk at the next section or at a broken header. With the
        // header at 4, an entry at 5 and an empty line at 6, the new line goes in at 6, ahead of
        // the empty one. Comments count as blank, so those closing a section end up below the new
        // entry.
        for (size_t i = size_t(header) + 1; i < m_lines.size() && m_lines[i].header == header; ++i)
            if (m_lines[i].kind != Kind::blank)
                at = int(i);
    } else {
        // Sets the new section off from the text before it, unless the file already ends in a
        // blank line or comment.
        if (!m_lines.empty() && m_lines.back().kind != Kind::blank)
            m_lines.push_back(Line());
        Line head;
        head.kind = Kind::header;
        head.name = name;
        head.raw = native(QLatin1Char('[') + escapedKey(name) + QLatin1Char(']'));
        m_lines.push_back(std::move(head));
        at = int(m_lines.size()) - 1;
    }
    m_lines.insert(m_lines.begin() + at + 1, std::move(line));
    Renumber();
}

// Removes each copy of the entry, since an earlier one would otherwise come to light. The header
// stays even if nothing is left under it.
void AfxProfileText::RemoveValue(const CString& section, const CString& entry)
{
    const QString name = normalSection(ToQString(section)), key = ToQString(entry);
    // Going from the end keeps the header indexes usable without renumbering each time: the lines
    // still to be visited stand before the gap, and so do their headers.
    for (size_t i = m_lines.size(); i-- > 0;)
        if (m_lines[i].kind == Kind::entry && m_lines[i].name == key && SectionOf(m_lines[i]) == name)
            m_lines.erase(m_lines.begin() + long(i));
    Renumber();
}

// Drops each block with this name, including its header, comments and unread lines. Lines that
// belong to no section are kept.
void AfxProfileText::RemoveSection(const CString& section)
{
    const QString name = normalSection(ToQString(section));
    // Copied to a second list because SectionOf() looks up headers by their old positions, which
    // must hold until the loop ends.
    std::vector<Line> kept;
    for (const Line& line : m_lines)
        if (SectionOf(line) != name || line.header < 0)
            kept.push_back(line);
    m_lines = std::move(kept);
    Renumber();
}

// Counts the lines that could not be understood, such as one without "=" or an entry below a
// broken header; they are still written back.
int AfxProfileText::GetUnreadLineCount() const
{
    int count = 0;
    for (const Line& line : m_lines)
        count += line.kind == Kind::unread;
    return count;
}

// Each line gets a line feed, so a file whose last line had none gains one.
std::string AfxProfileText::GetBytes() const
{
    std::string out = m_bom;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += '\n';
    }
    return out;
}
