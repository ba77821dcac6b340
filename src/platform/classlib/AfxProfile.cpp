/*
 * Works out where the profile lies and opens it as a QSettings over a custom format, whose reader
 * and writer are the functions here. Reading goes from readProfile through unescapedKey and
 * parsedValue into the settings map; writeProfile goes back through escapedKey and escapedValue.
 * The QVariant type links the two directions: a QString is text to be escaped again, a QByteArray
 * is raw file text to be copied out unchanged. A change to one direction therefore needs its match
 * in the other.
 */
#include "AfxProfile.h"

#include "CStringQt.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Tests ASCII ranges by hand: QChar's letter tests would also accept letters such as é, which
// escapedKey writes as %E9.
bool isKeyChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Gives the file form of a section or key name: a space becomes %20, a real backslash %5C and
// U+4E2D becomes %U4E2D. As "=", "]", "%" and line ends are escaped too, readProfile can cut at
// the first such sign.
QString escapedKey(const QString& key)
{
    QString out;
    for (const QChar ch : key) {
        const char16_t c = ch.unicode();
        if (c == '/')
            out += QLatin1Char('\\');
        else if (isKeyChar(c))
            out += ch;
        else if (c < 0x100)
            out += QStringLiteral("%%1").arg(unsigned(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QStringLiteral("%U%1").arg(unsigned(c), 4, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Returns -1 for anything but a hex digit, because 0 is a valid result; callers must test the sign
// before using it.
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

// Reverses escapedKey. A malformed or cut-off escape is no error: its "%" is kept as an ordinary
// character, so "50%" and "%G1" come back unchanged.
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
            // Tested before the digits are read, so that the loop cannot index past the end of the
            // key.
            bool ok = from + digits <= key.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int d = hexValue(key[from + k]);
                ok = d >= 0;
                value = value * 16 + unsigned(d);
            }
            if (ok) {
                out += QChar(char16_t(value));
                // Stops on the last digit, as the loop's own ++i takes the final step: for "%20"
                // at 0, from is 1 and i becomes 2.
                i = from + digits - 1;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

QString escapedValue(const QString& value)
{
    QString body;
    bool quote = value.startsWith(QLatin1Char(' ')) || value.endsWith(QLatin1Char(' ')) ||
                 value.startsWith(QLatin1Char('\t')) || value.endsWith(QLatin1Char('\t'));
    // Line ends become two-character escapes, so that a value stays on the single line that
    // readProfile takes it from.
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '\\': body += QStringLiteral("\\\\"); break;
        case '"': body += QStringLiteral("\\\""); break;
        case '\n': body += QStringLiteral("\\n"); break;
        case '\r': body += QStringLiteral("\\r"); break;
        case '\t': body += QStringLiteral("\\t"); break;
        case '\0': body += QStringLiteral("\\0"); break;
        case ';':
        case ',':
        case '=':
        case '#':
            // Unquoted, a comma would make parsedValue take the text for a list, and a semicolon
            // would cut it off as a comment.
            quote = true;
            body += ch;
            break;
        default: body += ch; break;
        }
    }
    return quote ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

// One value as written after "=": its text, or nothing when it holds a list
// or typed data. `raw` is what stood in the file, kept for writing it back.
QVariant parsedValue(const QString& raw)
{
    QString text;
    bool inQuotes = false, list = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar ch = raw[i];
        // Quotes are dropped and only switch the state, so they may stand in mid-value: a"b,c"d
        // reads as the text ab,cd and not as a list.
        if (ch == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (ch == QLatin1Char('\\') && i + 1 < raw.size()) {
            // Consuming the next character here keeps an escaped quote from switching inQuotes. A
            // lone backslash at the end of the value does not get here and stays as text.
            const QChar e = raw[++i];
            switch (e.unicode()) {
            case 'a': text += QChar(7); break;
            case 'b': text += QChar(8); break;
            case 'f': text += QChar(12); break;
            case 'n': text += QChar(10); break;
            case 'r': text += QChar(13); break;
            case 't': text += QChar(9); break;
            case 'v': text += QChar(11); break;
            // Takes at most four hex digits, one UTF-16 unit: \x0041B gives "AB".
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                while (i + 1 < raw.size() && digits < 4 && hexValue(raw[i + 1]) >= 0) {
                    value = value * 16 + unsigned(hexValue(raw[++i]));
                    ++digits;
                }
                text += QChar(char16_t(value));
                break;
            }
            // Octal, up to three digits including this one: \101 is 1*64 + 0*8 + 1 = 65, "A".
            case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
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
            list = true;
            text += ch;
        } else if (!inQuotes && ch == QLatin1Char(';')) {
            break; // a comment follows
        } else {
            text += ch;
        }
    }
    if (!inQuotes)
        text = text.trimmed();
    // Hands back the raw text, not the decoded one, so that writeProfile can put the same
    // characters after "=" again.
    if (list)
        return QVariant(raw.toUtf8());
    // In Qt's INI layout a leading "@" announces typed data and "@@" stands for a literal one:
    // "@@home" reads as "@home", while "@Size(3 4)" stays raw.
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.startsWith(QStringLiteral("@@")))
            return QVariant(text.mid(1));
        return QVariant(raw.toUtf8());
    }
    return QVariant(text);
}

// Fills the map with "section/key" names, or the bare key under [General] and before any header. A
// malformed line is skipped and makes the result false, but reading goes on after it. Of a
// repeated key the last value stays, since insert replaces.
bool readProfile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QString all = QString::fromUtf8(device.readAll());
    QString section;
    bool ok = true;
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            const qsizetype end = trimmed.indexOf(QLatin1Char(']'));
            if (end < 0) {
                ok = false;
                // Keys under a broken header must not land in the section before it; they are
                // stored without a section.
                section.clear();
                continue;
            }
            section = unescapedKey(trimmed.mid(1, end - 1).trimmed());
            if (section.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            ok = false;
            continue;
        }
        const QString key = unescapedKey(line.left(eq).trimmed());
        if (key.isEmpty()) {
            ok = false;
            continue;
        }
        map.insert(section.isEmpty() ? key : section + QLatin1Char('/') + key, parsedValue(line.mid(eq + 1)));
    }
    return ok;
}

// Relies on the map's key order, which keeps the keys of one section together. Keys without a
// section can fall between sections: "Alpha/x", "Beta", "Delta/y" and "Echo" write [General]
// twice, and readProfile merges the two.
bool writeProfile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QString out, current;
    bool first = true;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Only the first slash divides: "View/Bar/Left" goes under [View] as Bar\Left, which
        // unescapedKey turns back.
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        const QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        if (first || section != current) {
            if (!first)
                out += QLatin1Char('\n');
            out += QLatin1Char('[') + escapedKey(section) + QStringLiteral("]\n");
            current = section;
            first = false;
        }
        const QVariant& v = it.value();
        QString text;
        if (v.typeId() == QMetaType::QByteArray)
            text = QString::fromUtf8(v.toByteArray()); // kept as it stood
        else {
            text = v.toString();
            // Doubled so that parsedValue does not take the text for typed data; it removes the
            // extra "@" again.
            if (text.startsWith(QLatin1Char('@')))
                text.prepend(QLatin1Char('@'));
            text = escapedValue(text);
        }
        out += escapedKey(key) + QLatin1Char('=') + text + QLatin1Char('\n');
    }
    const QByteArray bytes = out.toUtf8();
    return device.write(bytes) == bytes.size();
}

QSettings::Format profileFormat()
{
    // Static, because each registerFormat call would take up another of Qt's limited custom
    // formats.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("conf"), readProfile, writeProfile, Qt::CaseSensitive);
    return format;
}

} // namespace

QString AfxProfilePath(const CString& registryKey, const CString& appName)
{
    const QString app = ToQString(appName);
    // With an empty registry key the application name serves twice, as in <config>/App/App.conf.
    const QString org = registryKey.IsEmpty() ? app : ToQString(registryKey);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QLatin1Char('/') + org + QLatin1Char('/') + app + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> AfxOpenProfile(const CString& registryKey, const CString& appName)
{
    const QString path = AfxProfilePath(registryKey, appName);
    // QFileInfo follows links here, so a link to a regular file is accepted and a link to a folder
    // is refused.
    const QFileInfo info(path);
    // A dangling link counts as absent: writing replaces it.
    if (info.exists() && !info.isFile())
        return nullptr;
    return std::make_unique<QSettings>(path, profileFormat());
}
