/*
 * Makes printable copies of a font family. The face's Unicode character map is read, each CJK or
 * Kangxi radical whose glyph an ordinary character also uses is removed, and a new OpenType file
 * is written from the face's own tables with that map and a name table carrying the new family.
 * PrintableFamily registers such copies with Qt under the family plus " Print", weight by weight,
 * and caches per family which name to print with; a family needing no change, or one that cannot
 * be copied, keeps its own name.
 */
#include "report/PrintFaces.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The tables a face may carry that a stand-alone copy keeps as they are. The character map and
// the name table are written anew; a digital signature would no longer match and is left out.
constexpr const char* kCopiedTables[] = {
    "BASE", "CBDT", "CBLC", "CFF ", "CFF2", "COLR", "CPAL", "EBDT", "EBLC", "EBSC", "GDEF",
    "GPOS", "GSUB", "HVAR", "JSTF", "LTSH", "MATH", "MVAR", "OS/2", "STAT", "VDMX", "VORG",
    "VVAR", "avar", "cvt ", "fpgm", "fvar", "gasp", "glyf", "gvar", "hdmx", "head", "hhea",
    "hmtx", "kern", "loca", "maxp", "post", "prep", "sbix", "vhea", "vmtx"};

using CharacterMap = std::map<char32_t, quint32>;

bool isRadical(char32_t codePoint)
{
    return (codePoint >= 0x2E80 && codePoint <= 0x2EFF) || // CJK radicals supplement
           (codePoint >= 0x2F00 && codePoint <= 0x2FDF);   // Kangxi radicals
}

// Reads big-endian numbers from a table, every read checked against its end.
class TableReader
{
public:
    // Holds a reference, so the array must outlive the reader. Each read returns nullopt when the
    // offset is negative or its bytes run past the end, and a 16-bit value comes back widened to
    // 32 bits.
    explicit TableReader(const QByteArray& data) : m_data(data) {}
    std::optional<quint32> u16(qsizetype offset) const { return read<quint16>(offset); }
    std::optional<quint32> u32(qsizetype offset) const { return read<quint32>(offset); }
    qsizetype size() const { return m_data.size(); }

private:
    template <typename T> std::optional<quint32> read(qsizetype offset) const
    {
        if (offset < 0 || offset + qsizetype(sizeof(T)) > m_data.size())
            return std::nullopt;
        return qFromBigEndian<T>(m_data.constData() + offset);
    }
    const QByteArray& m_data;
};

void appendU16(QByteArray& out, quint32 value)
{
    char bytes[2];
    qToBigEndian<quint16>(quint16(value), bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

bool readFormat12(const TableReader& cmap, qsizetype at, CharacterMap& map)
{
    const auto groups = cmap.u32(at + 12);
    // The group count is checked against the bytes after the subtable start, so every record read
    // below is in range; 3 groups need 16 + 36 = 52 bytes.
    if (!groups || qsizetype(*groups) * 12 + 16 > cmap.size() - at)
        return false;
    for (quint32 group = 0; group < *groups; ++group) {
        const qsizetype record = at + 16 + qsizetype(group) * 12;
        const quint32 first = *cmap.u32(record);
        // Clamping last to U+10FFFF stops codePoint <= last from staying true forever at the
        // 32-bit maximum.
        const quint32 last = std::min<quint32>(*cmap.u32(record + 4), 0x10FFFF);
        const quint32 glyph = *cmap.u32(record + 8);
        // A group with first 0x4E00, last 0x4E02 and glyph 100 maps those three code points to
        // glyphs 100, 101 and 102; a group whose first is above its last adds nothing.
        for (quint32 codePoint = first; codePoint <= last && first <= last; ++codePoint)
            map[codePoint] = glyph + (codePoint - first);
    }
    return true;
}

bool readFormat4(const TableReader& cmap, qsizetype at, CharacterMap& map)
{
    const auto doubledSegments = cmap.u16(at + 6);
    if (!doubledSegments)
        return false;
    // The header stores twice the segment count. End codes start 14 bytes in; start codes follow
    // after one 16-bit reserved word, then deltas and range offsets, each a segment count of
    // entries long.
    const qsizetype segments = *doubledSegments / 2;
    const qsizetype ends = at + 14;
    const qsizetype starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments;
    const qsizetype rangeOffsets = deltas + 2 * segments;
    for (qsizetype segment = 0; segment < segments; ++segment) {
        const auto last = cmap.u16(ends + 2 * segment);
        const auto first = cmap.u16(starts + 2 * segment);
        const auto delta = cmap.u16(deltas + 2 * segment);
        const auto rangeOffset = cmap.u16(rangeOffsets + 2 * segment);
        if (!last || !first || !delta || !rangeOffset)
            return false;
        // 0xFFFF itself is never mapped, so the closing segment adds nothing for it.
        for (quint32 codePoint = *first; codePoint <= *last && codePoint < 0xFFFF; ++codePoint) {
            quint32 glyph = codePoint;
            if (*rangeOffset != 0) {
                const auto indexed =
                    cmap.u16(rangeOffsets + 2 * segment + *rangeOffset + 2 * (codePoint - *first));
                if (!indexed)
                    return false;
                glyph = *indexed;
                if (glyph == 0)
                    continue;
            }
            // The delta is added modulo 65536: glyph 65530 with delta 10 gives 4.
            glyph = (glyph + *delta) & 0xFFFF;
            if (glyph != 0)
                map[codePoint] = glyph;
        }
    }
    return true;
}

// The face's Unicode character map: the full-range subtable when there is one, else the
// basic-plane one.
std::optional<CharacterMap> readCharacterMap(const QByteArray& table)
{
    const TableReader cmap(table);
    const auto count = cmap.u16(2);
    if (!count)
        return std::nullopt;
    std::optional<qsizetype> fullRange;
    std::optional<qsizetype> basicPlane;
    for (quint32 index = 0; index < *count; ++index) {
        const auto platform = cmap.u16(4 + 8 * index);
        const auto encoding = cmap.u16(6 + 8 * index);
        const auto offset = cmap.u32(8 + 8 * index);
        if (!platform || !encoding || !offset)
            return std::nullopt;
        // Platform 0 with any encoding, and platform 3 with encoding 1 or 10, count as Unicode;
        // among those, a later subtable of the same format replaces an earlier one.
        const bool unicode =
            *platform == 0 || (*platform == 3 && (*encoding == 1 || *encoding == 10));
        const auto format = cmap.u16(*offset);
        if (!unicode || !format)
            continue;
        if (*format == 12)
            fullRange = *offset;
        else if (*format == 4)
            basicPlane = *offset;
    }
    CharacterMap map;
    if (fullRange && readFormat12(cmap, *fullRange, map))
        return map;
    // A format 12 subtable that fails its size check falls back to format 4, which starts from an
    // empty map.
    map.clear();
    if (basicPlane && readFormat4(cmap, *basicPlane, map))
        return map;
    return std::nullopt;
}

// Leaves out each radical whose glyph another character also maps to; false when none does.
bool dropSharedRadicals(CharacterMap& map)
{
    QHash<quint32, int> charactersPerGlyph;
    for (const auto& [codePoint, glyph] : map) {
        if (!isRadical(codePoint))
            ++charactersPerGlyph[glyph];
    }
    const auto before = map.size();
    // If U+2F00 and U+4E00 both map to glyph 57, U+2F00 is erased and U+4E00 stays. A radical with
    // a glyph of its own stays, and radicals sharing a glyph only with each other stay, because
    // radicals are not counted.
    std::erase_if(map, [&](const auto& entry) {
        return isRadical(entry.first) && charactersPerGlyph.value(entry.second) > 0;
    });
    return map.size() != before;
}

// A character map with one format 12 subtable, listed for Unicode and for Windows full range.
QByteArray writeCharacterMap(const CharacterMap& map)
{
    struct Group
    {
        quint32 first, last, glyph;
    };
    std::vector<Group> groups;
    for (const auto& [codePoint, glyph] : map) {
        // The map iterates in ascending code point order, so a run grows while code point and
        // glyph both rise by one: 0x41 to 36, 0x42 to 37 and 0x44 to 39 give the groups 0x41-0x42
        // at 36 and 0x44-0x44 at 39.
        if (!groups.empty() && groups.back().last + 1 == codePoint &&
            groups.back().glyph + (codePoint - groups.back().first) == glyph)
            groups.back().last = codePoint;
        else
            groups.push_back({codePoint, codePoint, glyph});
    }
    QByteArray subtable;
    appendU16(subtable, 12);
    appendU16(subtable, 0);
    appendU32(subtable, quint32(16 + 12 * groups.size()));
    appendU32(subtable, 0);
    appendU32(subtable, quint32(groups.size()));
    for (const Group& group : groups) {
        appendU32(subtable, group.first);
        appendU32(subtable, group.last);
        appendU32(subtable, group.glyph);
    }
    QByteArray cmap;
    appendU16(cmap, 0);
    appendU16(cmap, 2);
    // Both encoding records point at the one subtable, which starts after the 4-byte header and
    // two 8-byte records, at offset 20.
    constexpr quint32 kSubtableOffset = 4 + 2 * 8;
    for (const auto& [platform, encoding] : {std::pair{0, 4}, std::pair{3, 10}}) {
        appendU16(cmap, platform);
        appendU16(cmap, encoding);
        appendU32(cmap, kSubtableOffset);
    }
    return cmap + subtable;
}

struct NameRecord
{
    quint16 platform, encoding, language, nameId;
    QByteArray text;
};

// The face's Windows names with the family names replaced by `family`; the PostScript name,
// style, copyright and licence stay.
QByteArray writeNames(const QByteArray& table, const QString& family, const QString& style)
{
    const TableReader name(table);
    std::vector<NameRecord> records;
    const quint32 count = name.u16(2).value_or(0);
    const quint32 strings = name.u16(4).value_or(0);
    constexpr quint16 kFamilyIds[] = {1, 3, 4, 16, 17, 18, 21, 22};
    for (quint32 index = 0; index < count; ++index) {
        const qsizetype at = 6 + 12 * index;
        const auto length = name.u16(at + 8);
        const auto offset = name.u16(at + 10);
        // Reading stops at the first record whose string would run past the table; records before
        // it are kept, and a missing name table yields only the three added below.
        if (!length || !offset || strings + *offset + *length > quint32(table.size()))
            break;
        const NameRecord record{quint16(*name.u16(at)), quint16(*name.u16(at + 2)),
                                quint16(*name.u16(at + 4)), quint16(*name.u16(at + 6)),
                                table.mid(strings + *offset, *length)};
        // Only Windows records in encoding 1 survive, and only when their name id is not in
        // kFamilyIds; names on every other platform are dropped.
        if (record.platform == 3 && record.encoding == 1 &&
            std::find(std::begin(kFamilyIds), std::end(kFamilyIds), record.nameId) ==
                std::end(kFamilyIds))
            records.push_back(record);
    }
    const auto utf16 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar unit : text)
            appendU16(bytes, unit.unicode());
        return bytes;
    };
    constexpr quint16 kEnglish = 0x409;
    records.push_back({3, 1, kEnglish, 1, utf16(family)});
    records.push_back({3, 1, kEnglish, 3, utf16(family + u';' + style)});
    records.push_back({3, 1, kEnglish, 4, utf16(family + u' ' + style)});
    std::sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.nameId) <
               std::tie(b.platform, b.encoding, b.language, b.nameId);
    });
    QByteArray out;
    appendU16(out, 0);
    appendU16(out, quint32(records.size()));
    appendU16(out, quint32(6 + 12 * records.size()));
    QByteArray storage;
    for (const NameRecord& record : records) {
        for (const quint32 field :
             {quint32(record.platform), quint32(record.encoding), quint32(record.language),
              quint32(record.nameId), quint32(record.text.size()), quint32(storage.size())})
            appendU16(out, field);
        storage += record.text;
    }
    return out + storage;
}

quint32 tableChecksum(const QByteArray& padded)
{
    quint32 sum = 0;
    // Sums big-endian 32-bit words with unsigned wrap-around; a tail shorter than four bytes is
    // not counted, which is why callers pass padded data.
    for (qsizetype at = 0; at + 4 <= padded.size(); at += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + at);
    return sum;
}

QByteArray padded(QByteArray table)
{
    table.append((4 - table.size() % 4) % 4, '\0');
    return table;
}

// An OpenType file holding `tables` (tag to contents), with its directory and checksums.
QByteArray writeFont(const std::map<QByteArray, QByteArray>& tables)
{
    const quint32 count = quint32(tables.size());
    quint32 power = 1;
    quint32 exponent = 0;
    // power ends as the largest power of two not above count: 20 tables give power 16 and exponent
    // 4, so the header holds 256, 4 and 64.
    while (power * 2 <= count) {
        power *= 2;
        ++exponent;
    }
    QByteArray font;
    // The sfnt version marks CFF outlines when a CFF or CFF2 table is present, and TrueType
    // outlines otherwise.
    appendU32(font, tables.count("CFF ") || tables.count("CFF2") ? 0x4F54544F : 0x00010000);
    appendU16(font, count);
    appendU16(font, power * 16);
    appendU16(font, exponent);
    appendU16(font, count * 16 - power * 16);
    QByteArray bodies;
    qsizetype headAt = -1;
    const qsizetype bodyStart = 12 + 16 * qsizetype(count);
    // std::map orders tags bytewise, so the directory entries come out in ascending tag order.
    // Each body is padded to four bytes, but its recorded length is the unpadded size, and offsets
    // count from the file start.
    for (const auto& [tag, contents] : tables) {
        const QByteArray body = padded(contents);
        if (tag == "head")
            headAt = bodyStart + bodies.size();
        font.append(tag);
        appendU32(font, tableChecksum(body));
        appendU32(font, quint32(bodyStart + bodies.size()));
        appendU32(font, quint32(contents.size()));
        bodies += body;
    }
    font += bodies;
    if (headAt >= 0 && headAt + 12 <= font.size())
        qToBigEndian<quint32>(0xB1B0AFBA - tableChecksum(font), font.data() + headAt + 8);
    return font;
}

} // namespace

QByteArray FaceWithoutSharedRadicals(const QRawFont& face, const QString& family)
{
    if (!face.isValid())
        return QByteArray();
    std::optional<CharacterMap> map = readCharacterMap(face.fontTable("cmap"));
    // An empty result, leaving the face as it is, comes from an invalid face, a character map that
    // cannot be read, no shared radical to drop, or a missing head or maxp table.
    if (!map || !dropSharedRadicals(*map))
        return QByteArray();
    std::map<QByteArray, QByteArray> tables;
    for (const char* tag : kCopiedTables) {
        const QByteArray contents = face.fontTable(tag);
        if (!contents.isEmpty())
            tables[QByteArray(tag)] = contents;
    }
    if (!tables.count("head") || !tables.count("maxp"))
        return QByteArray();
    tables["head"].replace(8, 4, QByteArray(4, '\0')); // checksum adjustment, set last
    tables["cmap"] = writeCharacterMap(*map);
    tables["name"] = writeNames(face.fontTable("name"), family, face.styleName());
    return writeFont(tables);
}

QString PrintableFamily(const QString& family)
{
    static QMutex mutex;
    static QHash<QString, QString> printable;
    const QMutexLocker lock(&mutex);
    const auto known = printable.constFind(family);
    // A cached result is returned even when it is the original family, so a failed copy is never
    // retried.
    if (known != printable.constEnd())
        return *known;

    // The copy is registered weight by weight, so bold text keeps the face's own bold.
    const QString copyFamily = family + u" Print"_s;
    QString chosen = family;
    QStringList registeredStyles;
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont font(family);
        font.setWeight(weight);
        const QRawFont face = QRawFont::fromFont(font);
        // fromFont may resolve to another family, which is skipped. A style already registered, as
        // when both weights resolve to one face, is not added again.
        if (face.familyName() != family || registeredStyles.contains(face.styleName()))
            continue;
        const QByteArray copy = FaceWithoutSharedRadicals(face, copyFamily);
        if (copy.isEmpty() || QFontDatabase::addApplicationFontFromData(copy) < 0)
            continue;
        registeredStyles << face.styleName();
        // One registered weight is enough to switch the whole family to the copy's name.
        chosen = copyFamily;
    }
    printable.insert(family, chosen);
    return chosen;
}
