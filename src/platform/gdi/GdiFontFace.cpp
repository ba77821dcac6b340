/*
 * Turns a logical font and a device height into a Qt font with measured metrics, once per distinct
 * request. resolve() normalises the structure and uses its bytes as the key into a table shared by
 * the whole process. On a miss it asks familyFor() for a family, fits the pixel size and stores
 * the face. Family answers are kept in the same table, so a font installed later does not change a
 * name already asked for. The table has no lock, so calls must not overlap between threads.
 */
#include "GdiFontFace.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

bool isSongFace(const QString& name)
{
    static const QString names[] = {
        QString::fromUtf16(u"\u5B8B\u4F53"),       // 宋体
        QString::fromUtf16(u"\u65B0\u5B8B\u4F53"), // 新宋体
        QStringLiteral("SimSun"),
        QStringLiteral("NSimSun"),
    };
    for (const QString& n : names)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The hints are the outer loop, so a "Ming" family beats a "Song" one wherever they stand in the
// list. Without a match the first Simplified Chinese family is taken; an empty result means there
// is none.
QString chineseSerifFamily()
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (families.contains(QStringLiteral("AR PL UMing CN")))
        return QStringLiteral("AR PL UMing CN");
    static const char* serifHints[] = {"Ming", "Song", "Serif"};
    for (const char* hint : serifHints)
        for (const QString& f : families)
            if (f.contains(QLatin1String(hint), Qt::CaseInsensitive) && !f.contains(QLatin1String("Sans"), Qt::CaseInsensitive))
                return f;
    return families.isEmpty() ? QString() : families.first();
}

struct FaceTable {
    std::unordered_map<std::string, std::unique_ptr<GdiFontFace>> faces;
    QHash<QString, QString> families;
    int nextId = 1;
};

FaceTable& table()
{
    static auto* t = new FaceTable; // kept to the end: faces are referenced by pointer
    return *t;
}

// Leaves f at the size it tried, so the caller has to set the final size again.
int cellOf(QFont& f, int pixelSize)
{
    f.setPixelSize(pixelSize);
    const QFontMetrics m(f);
    return m.ascent() + m.descent();
}

} // namespace

QString GdiFontFace::familyFor(const QString& faceName)
{
    FaceTable& t = table();
    auto it = t.families.find(faceName);
    if (it != t.families.end())
        return *it;
    QString family;
    if (isSongFace(faceName))
        family = chineseSerifFamily();
    else if (!faceName.isEmpty() && QFontDatabase::hasFamily(faceName))
        family = faceName;
    // An empty answer is stored too; resolve() then sets no family and Qt picks its default.
    t.families.insert(faceName, family);
    return family;
}

const GdiFontFace& GdiFontFace::resolve(const LOGFONTW& lfIn, int deviceHeight)
{
    LOGFONTW lf = lfIn;
    lf.lfEscapement = 0;  // turning is applied when drawing
    lf.lfOrientation = 0;
    // The caller's lfHeight drops out of the key: fonts that differ only there share a face at
    // equal device height.
    lf.lfHeight = deviceHeight;
    // The face name is compared up to its terminator only.
    int faceLen = 0;
    while (faceLen < LF_FACESIZE && lf.lfFaceName[faceLen])
        ++faceLen;
    // The key covers the whole array, so leftovers behind the terminator would give equal fonts
    // separate faces.
    for (int i = faceLen; i < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = 0;
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);

    FaceTable& t = table();
    auto it = t.faces.find(key);
    if (it != t.faces.end())
        return *it->second;

    auto face = std::make_unique<GdiFontFace>();
    QFont f;
    const QString family = familyFor(QString::fromUtf16(lf.lfFaceName, faceLen));
    if (!family.isEmpty())
        f.setFamilies({family});
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    f.setWeight(QFont::Weight(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setKerning(false);
    face->antialiased = lf.lfQuality != NONANTIALIASED_QUALITY;
    if (!face->antialiased)
        f.setStyleStrategy(QFont::NoAntialias);

    constexpr int kMaxPixels = 2048;
    int target = deviceHeight == 0 ? 16 : deviceHeight;
    if (target > 0) {
        // The cell height is asked for: take the largest pixel size whose
        // ascent + descent does not exceed it.
        target = std::min(target, kMaxPixels);
        int p = target;
        // If pixel sizes 13 and 14 gave cells of 16 and 17, a target of 16 would walk down from 16
        // to 13. The second loop matters for fonts whose cell is smaller than their pixel size.
        // Size 1 is accepted even if its cell is too tall.
        while (p > 1 && cellOf(f, p) > target)
            --p;
        while (p < kMaxPixels && cellOf(f, p + 1) <= target)
            ++p;
        f.setPixelSize(p);
    } else {
        // A height of -13 gives 13 pixels directly, with no search.
        f.setPixelSize(std::clamp(-target, 1, kMaxPixels));
    }

    const QFontMetrics m(f);
    face->font = f;
    face->ascent = m.ascent();
    face->descent = m.descent();
    face->internalLeading = std::max(0, face->cellHeight() - f.pixelSize());
    face->externalLeading = std::max(0, m.leading());
    face->avgCharWidth = m.averageCharWidth();
    face->maxCharWidth = m.maxWidth();
    face->weight = weight;
    face->id = t.nextId++;
    // Taken before the move: the face stays at its heap address while the pointer goes into the
    // table.
    const GdiFontFace& ref = *face;
    t.faces.emplace(std::move(key), std::move(face));
    return ref;
}
