#include "AfxPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kRawFirst = 0xDC80, kRawLast = 0xDCFF;

bool isRaw(char16_t unit)
{
    return unit >= kRawFirst && unit <= kRawLast;
}

// The length of the valid UTF-8 sequence at p (1..4), or 0.
size_t sequenceLength(const unsigned char* p, size_t left, char32_t& code)
{
    const unsigned char b = p[0];
    if (b < 0x80) {
        code = b;
        return 1;
    }
    size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        code = b & 0x0F;
        if (b == 0xE0)
            low = 0xA0; // overlong
        else if (b == 0xED)
            high = 0x9F; // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        code = b & 0x07;
        if (b == 0xF0)
            low = 0x90; // overlong
        else if (b == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    return n;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::u16string cleaned(const std::u16string& path)
{
    const bool absolute = !path.empty() && path[0] == u'/';
    std::vector<std::u16string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = path.find(u'/', i);
        if (end == std::u16string::npos)
            end = path.size();
        const std::u16string part = path.substr(i, end - i);
        if (part == u"..") {
            if (!parts.empty() && parts.back() != u"..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        i = end + 1;
    }
    std::u16string out = absolute ? u"/" : u"";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out += u'/';
        out += parts[k];
    }
    return out.empty() ? u"." : out;
}

CString currentFolder()
{
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20))
            return CString(u"/");
        buf.resize(buf.size() * 2);
    }
    return AfxPathFromNative(std::string(buf.data()));
}

bool exists(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0;
}

} // namespace

CString AfxPathFromNative(const char* bytes, size_t length)
{
    std::u16string out;
    out.reserve(length);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length) {
        char32_t code = 0;
        const size_t n = sequenceLength(p + i, length - i, code);
        if (n == 0) {
            out += char16_t(0xDC00 + p[i]); // a byte >= 0x80: ASCII is always valid
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += char16_t(0xD800 + (code >> 10));
            out += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            out += char16_t(code);
        }
        i += n;
    }
    const size_t count = out.size() > size_t(INT_MAX) ? size_t(INT_MAX) : out.size();
    return CString(reinterpret_cast<const WCHAR*>(out.data()), int(count));
}

CString AfxPathFromNative(const std::string& bytes)
{
    return AfxPathFromNative(bytes.data(), bytes.size());
}

std::string AfxPathToNative(const CString& path)
{
    const std::u16string& units = path.str();
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (isRaw(u)) {
            out += char(u - 0xDC00);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                   units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement); // no byte stands behind it
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

BOOL AfxPathHasRawBytes(const CString& path)
{
    const std::u16string& units = path.str();
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            return TRUE;
    }
    return FALSE;
}

CString AfxPathForDisplay(const CString& path)
{
    std::u16string units = path.str();
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            units[i] = kReplacement;
    }
    return CString(reinterpret_cast<const WCHAR*>(units.data()), int(units.size()));
}

CString AfxAbsolutePath(const CString& path)
{
    std::u16string units = path.str();
    if (units.empty() || units[0] != u'/')
        units = currentFolder().str() + u"/" + units;
    const std::u16string out = cleaned(units);
    return CString(reinterpret_cast<const WCHAR*>(out.data()), int(out.size()));
}

CString AfxCanonicalPath(const CString& path)
{
    const std::string native = AfxPathToNative(AfxAbsolutePath(path));
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(native.c_str(), nullptr), &std::free);
    return real ? AfxPathFromNative(std::string(real.get())) : AfxAbsolutePath(path);
}

CString AfxPathFileName(const CString& path)
{
    const std::u16string& units = path.str();
    const size_t slash = units.rfind(u'/');
    const std::u16string name = slash == std::u16string::npos ? units : units.substr(slash + 1);
    return CString(reinterpret_cast<const WCHAR*>(name.data()), int(name.size()));
}

BOOL AfxPathExists(const CString& path)
{
    return exists(AfxPathToNative(path));
}

CString AfxPathFromShown(const CString& shown)
{
    if (shown.IsEmpty() || shown.Find(WCHAR(kReplacement)) < 0 || AfxPathExists(shown))
        return shown;
    const std::u16string& units = shown.str();
    // Rebuilt one component at a time; a component without U+FFFD is taken
    // as it is, one with it from the folder's listing.
    std::string native = units[0] == u'/' ? "/" : "";
    size_t i = units[0] == u'/' ? 1 : 0;
    while (i < units.size()) {
        size_t end = units.find(u'/', i);
        if (end == std::u16string::npos)
            end = units.size();
        const std::u16string part = units.substr(i, end - i);
        const CString partText(reinterpret_cast<const WCHAR*>(part.data()), int(part.size()));
        const std::string exact = AfxPathToNative(partText);
        std::string chosen = exact;
        if (part.find(kReplacement) != std::u16string::npos && !exists(native + exact)) {
            DIR* dir = ::opendir(native.empty() ? "." : native.c_str());
            if (!dir)
                return shown;
            int matches = 0;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (AfxPathForDisplay(AfxPathFromNative(name)) == partText) {
                    chosen = name;
                    ++matches;
                }
            }
            ::closedir(dir);
            // A name not found is a new one (Save As): taken as it was written.
            if (matches != 1 && (end < units.size() || matches > 1))
                return shown;
            if (matches == 0)
                chosen = exact;
        }
        native += chosen;
        if (end < units.size())
            native += '/';
        i = end + 1;
    }
    return AfxPathFromNative(native);
}
