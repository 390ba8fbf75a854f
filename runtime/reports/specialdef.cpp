/*
 * Reads a special report file through IniFile into a SpecialDefinition. Page size and margins come
 * from the ReportSetup and PageSetup sections; each of the six page bands is read only when its
 * flag in the Band section is set, and three numbered lists of detail sub-bands follow.
 * readElements gathers every band's elements by walking each family in enum order and, within a
 * family, the names listed for that band, reading one section per element. Page bands use the
 * fixed numbers 1 to 6 in those section names, and sub-bands use their BandID. Every read names
 * its own default, so a missing file gives a definition with all page bands absent.
 */
#include "runtime/reports/specialdef.h"

#include <QFileInfo>

#include "common/inifile.h"

namespace tess::reports {

// Indexes the table by the enum's value, so the table's order and length must match Family and
// kFamilyCount. For example, Family::Stat (8) gives "Stat".
QString familyPrefix(Family f)
{
    // Function-local static array of string literals, built once and never freed.
    static const char* const names[kFamilyCount] = {"Text", "PMemo", "Label", "HLine", "VLine", "BLine",
                                                    "Rect", "Ellipse", "Stat", "SysData", "Pic"};
    return QString::fromLatin1(names[int(f)]);
}

// drawElements uses this to decide whether a band needs its statistics fetched at all.
bool SpecialBand::hasStat() const
{
    for (const SpecialElement& e : elements)
        if (e.family == Family::Stat)
            return true;
    return false;
}

const SpecialBand* SpecialDefinition::headerOf(const SpecialBand& t) const
{
    // headerNo is a 0-based index into detailHeaders. Both bounds are checked, so a negative
    // number read from the file also gives null.
    return t.hasHeader && t.headerNo >= 0 && t.headerNo < detailHeaders.size() ? &detailHeaders.at(t.headerNo) : nullptr;
}

const SpecialBand* SpecialDefinition::endOf(const SpecialBand& t) const
{
    return t.hasFooter && t.endNo >= 0 && t.endNo < detailEnds.size() ? &detailEnds.at(t.endNo) : nullptr;
}

namespace {

// These five families carry a pen and no font or field.
bool isFigure(Family f)
{
    return f == Family::HLine || f == Family::VLine || f == Family::BLine || f == Family::Rect || f == Family::Ellipse;
}

// The name a figure or picture gets when its section has none.
QString defaultName(Family f, int position)
{
    QString word;
    switch (f) {
    case Family::HLine: word = QStringLiteral("横线"); break;
    case Family::VLine: word = QStringLiteral("竖线"); break;
    case Family::BLine: word = QStringLiteral("斜线"); break;
    case Family::Rect: word = QStringLiteral("矩形"); break;
    case Family::Ellipse: word = QStringLiteral("圆形"); break;
    case Family::Pic: word = QStringLiteral("图片"); break;
    default: return {};
    }
    // position is the element's 1-based place in its family's name list, so the second unnamed
    // rectangle becomes "矩形2". Text families get an empty default.
    return word + QString::number(position);
}

SpecialPen readPen(const IniFile& ini, const QString& s)
{
    SpecialPen p;
    // Defaults match SpecialPen's member initialisers, so a missing key and a missing section read
    // the same.
    p.width = ini.readInteger(s, QStringLiteral("PenWidth"), 1);
    p.style = ini.readInteger(s, QStringLiteral("PenStyle"), 0);
    p.color = ini.readInteger(s, QStringLiteral("PenColor"), 0);
    return p;
}

// Appends to band.elements every element of every family for band number bandNo. A family's names
// come from section "<prefix><bandNo>Name", and each element's keys from section
// "<prefix><bandNo><name>".
void readElements(const IniFile& ini, const SpecialDefinition& def, int bandNo, SpecialBand& band)
{
    for (int fi = 0; fi < kFamilyCount; ++fi) {
        const Family f = Family(fi);
        // For example, Text in band 4 gives stem "Text4", the name list "Text4Name", and for a
        // name "A" the element section "Text4A".
        const QString stem = familyPrefix(f) + QString::number(bandNo);
        const QStringList names = ini.readSection(stem + QStringLiteral("Name"));
        for (int i = 0; i < names.size(); ++i) {
            const QString s = stem + names.at(i);
            SpecialElement e;
            e.family = f;
            e.name = ini.readString(s, QStringLiteral("Name"), defaultName(f, i + 1));
            // Geometry defaults match SpecialElement's, so a section missing a key keeps the
            // header's default box.
            e.left = ini.readInteger(s, QStringLiteral("Left"), 15);
            e.top = ini.readInteger(s, QStringLiteral("Top"), 15);
            e.right = ini.readInteger(s, QStringLiteral("Right"), 100);
            e.bottom = ini.readInteger(s, QStringLiteral("Bottom"), 60);
            if (isFigure(f)) {
                e.pen = readPen(ini, s);
            } else if (f == Family::Pic) {
                e.source = ini.readString(s, QStringLiteral("Source"));
                e.fileName = ini.readString(s, QStringLiteral("FileName"));
                // A picture's table defaults to the report's own table.
                e.tableName = ini.readString(s, QStringLiteral("TableName"), def.tableName);
                e.fieldName = ini.readString(s, QStringLiteral("FieldName"));
                // The case-sensitive comparison decides which row drawElements reads: equal means
                // the master row, anything else means the detail row.
                e.master = e.tableName == def.tableName;
            } else {
                e.fontName = ini.readString(s, QStringLiteral("FontName"), QStringLiteral("宋体"));
                e.fontSize = ini.readInteger(s, QStringLiteral("FontSize"), 9);
                e.fontColor = ini.readInteger(s, QStringLiteral("FontColor"), 0);
                e.bold = ini.readBool(s, QStringLiteral("fsBold"), false);
                e.italic = ini.readBool(s, QStringLiteral("fsItalic"), false);
                e.underline = ini.readBool(s, QStringLiteral("fsUnderline"), false);
                e.alignment = ini.readInteger(s, QStringLiteral("Alignment"), 0);
                switch (f) {
                case Family::Text:
                case Family::PMemo:
                    e.tableName = ini.readString(s, QStringLiteral("TableName"), def.tableName);
                    e.fieldName = ini.readString(s, QStringLiteral("FieldName"));
                    e.master = e.tableName == def.tableName;
                    break;
                case Family::Label:
                    e.text = ini.readString(s, QStringLiteral("Text"));
                    break;
                case Family::SysData:
                    e.dataType = ini.readString(s, QStringLiteral("DataType"));
                    e.prefix = ini.readString(s, QStringLiteral("Prefix"));
                    e.postfix = ini.readString(s, QStringLiteral("Postfix"));
                    e.format = ini.readString(s, QStringLiteral("Format"));
                    break;
                case Family::Stat:
                    e.statType = ini.readString(s, QStringLiteral("StatType"));
                    e.fieldName = ini.readString(s, QStringLiteral("FieldName"));
                    // A Stat element's table has no default, and its master flag is left at its
                    // initial value.
                    e.tableName = ini.readString(s, QStringLiteral("TableName"));
                    break;
                default:
                    break;
                }
            }
            // Family-major then name order, which is the order drawElements draws them.
            band.elements << e;
        }
    }
}

// Frame flags plus the pen for the band's frame lines, read from the band's own section.
void readFrame(const IniFile& ini, const QString& s, SpecialBand& b)
{
    b.leftFrame = ini.readBool(s, QStringLiteral("HasLeftFrame"), false);
    b.rightFrame = ini.readBool(s, QStringLiteral("HasRightFrame"), false);
    b.topFrame = ini.readBool(s, QStringLiteral("HasTopFrame"), false);
    b.bottomFrame = ini.readBool(s, QStringLiteral("HasBottomFrame"), false);
    b.pen.width = ini.readInteger(s, QStringLiteral("PenWidth"), 1);
    b.pen.style = ini.readInteger(s, QStringLiteral("PenStyle"), 0);
    b.pen.color = ini.readInteger(s, QStringLiteral("PenColor"), 0);
}

// Reads one of the six fixed bands. bandNo picks the element section prefix number.
SpecialBand readPageBand(const IniFile& ini, const SpecialDefinition& def, const QString& flag,
                         const QString& section, const QString& heightKey, int bandNo)
{
    SpecialBand b;
    // Width is set even when the band is absent, so it always holds the usable page width by
    // default.
    b.width = def.usableWidth();
    // The flag lives in the shared Band section; an unset flag returns a non-present band and
    // reads nothing more.
    if (!ini.readBool(QStringLiteral("Band"), flag, false))
        return b;
    b.present = true;
    b.height = ini.readInteger(section, heightKey, 0);
    readFrame(ini, section, b);
    // Only the detail band (number 4) may have its own width.
    if (bandNo == 4)
        b.width = ini.readInteger(section, QStringLiteral("DetailW"), def.usableWidth());
    readElements(ini, def, bandNo, b);
    return b;
}

} // namespace

SpecialDefinition readSpecialReport(const QString& path)
{
    SpecialDefinition d;
    d.fileName = path;
    // Existence is only recorded; reading goes on either way, so a missing file yields defaults.
    d.fileFound = QFileInfo(path).isFile();
    const IniFile ini(path);
    const QString setup = QStringLiteral("ReportSetup"), page = QStringLiteral("PageSetup");
    d.sysName = ini.readString(setup, QStringLiteral("SysName"));
    d.tableName = ini.readString(setup, QStringLiteral("TableName"));
    // 794 × 1123 px at 96 per inch is about 210 × 297 mm, and each 38 px margin is about 10 mm.
    d.pageWidth = ini.readInteger(page, QStringLiteral("PageWidth"), 794);
    d.pageHeight = ini.readInteger(page, QStringLiteral("PageHeight"), 1123);
    d.leftMargin = ini.readInteger(page, QStringLiteral("LeftMargins"), 38);
    d.rightMargin = ini.readInteger(page, QStringLiteral("RightMargins"), 38);
    d.topMargin = ini.readInteger(page, QStringLiteral("TopMargins"), 38);
    d.bottomMargin = ini.readInteger(page, QStringLiteral("BottomMargins"), 38);
    d.hasFirstPageHeader = ini.readBool(QStringLiteral("Band"), QStringLiteral("HasFirstPageHeader"), false);

    // Must come after the page size and margins: readPageBand uses d.usableWidth() for band
    // widths.
    d.pageHeader = readPageBand(ini, d, QStringLiteral("HasPageHeader"), QStringLiteral("PageHeaderBand"),
                                QStringLiteral("PageHeaderH"), 1);
    d.title = readPageBand(ini, d, QStringLiteral("HasTitle"), QStringLiteral("TitleBand"), QStringLiteral("TitleH"), 2);
    d.columnHeader = readPageBand(ini, d, QStringLiteral("HasColumnHeader"), QStringLiteral("ColumnHeaderBand"),
                                  QStringLiteral("ColumnHeaderH"), 3);
    d.detail = readPageBand(ini, d, QStringLiteral("HasDetail"), QStringLiteral("DetailBand"), QStringLiteral("DetailH"), 4);
    d.summary = readPageBand(ini, d, QStringLiteral("HasSummary"), QStringLiteral("SummaryBand"),
                             QStringLiteral("SummaryH"), 5);
    d.pageFooter = readPageBand(ini, d, QStringLiteral("HasPageFooter"), QStringLiteral("PageFooterBand"),
                                QStringLiteral("PageFooterH"), 6);
    // The column-header band shows no word-wrapped memos.
    d.columnHeader.elements.removeIf([](const SpecialElement& e) { return e.family == Family::PMemo; });

    // Reads a count from ReportSetup, then sections word1 … wordN, with N capped at 1000. Only
    // detail-table bands read the table link and the header and end numbers.
    auto subBands = [&](const QString& countKey, const QString& word, const QString& heightKey, const QString& widthKey,
                        int widthDefault) {
        QList<SpecialBand> list;
        const int n = ini.readInteger(setup, countKey, 0);
        for (int i = 1; i <= n && i <= 1000; ++i) {
            const QString s = word + QString::number(i);
            SpecialBand b;
            b.present = true;
            b.height = ini.readInteger(s, heightKey, 0);
            b.width = ini.readInteger(s, widthKey, widthDefault);
            readFrame(ini, s, b);
            b.bandId = ini.readInteger(s, QStringLiteral("BandID"), 0);
            if (word == QLatin1String("DetailTableBand")) {
                b.tableName = ini.readString(s, QStringLiteral("TableName"));
                b.hasHeader = ini.readBool(s, QStringLiteral("HasHeader"), false);
                b.headerNo = ini.readInteger(s, QStringLiteral("HeaderNo"), 0);
                b.hasFooter = ini.readBool(s, QStringLiteral("HasFooter"), false);
                b.endNo = ini.readInteger(s, QStringLiteral("EndNo"), 0);
            }
            // Element sections are numbered by BandID, not by the band's position i, so the BandID
            // ties a sub-band to its elements.
            readElements(ini, d, b.bandId, b);
            list << b;
        }
        return list;
    };
    d.detailTables = subBands(QStringLiteral("DetailTableCount"), QStringLiteral("DetailTableBand"),
                              QStringLiteral("DetailTableH"), QStringLiteral("DetailTableW"), d.usableWidth());
    // Detail headers and ends default to width 0, while detail tables default to the usable width.
    d.detailHeaders = subBands(QStringLiteral("DetailHeaderCount"), QStringLiteral("DetailHeaderBand"),
                               QStringLiteral("DetailHeaderH"), QStringLiteral("DetailHeaderW"), 0);
    d.detailEnds = subBands(QStringLiteral("DetailEndCount"), QStringLiteral("DetailEndBand"),
                            QStringLiteral("DetailEndH"), QStringLiteral("DetailEndW"), 0);
    return d;
}

} // namespace tess::reports
