#pragma once
// Special report files (".prn" in the data directory): a free-form page of
// bands (page header, title, column header, detail, summary, page footer)
// and detail sub-bands for related tables, each holding positioned
// elements. The report designer writes these files; the runtime only reads
// them. Positions are screen pixels at 96 per inch; a missing key takes its
// default, a missing file reads as a report of defaults only.
#include <QList>
#include <QString>

namespace tess {
class IniFile;
}

namespace tess::reports {

// Element families in the order a band draws them.
enum class Family { Text, PMemo, Label, HLine, VLine, BLine, Rect, Ellipse, Stat, SysData, Pic };
constexpr int kFamilyCount = 11;
// "Text", "PMemo", … as section names begin.
QString familyPrefix(Family f);

struct SpecialPen {
    int width = 1;
    int style = 0;        // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside frame
    int color = 0;        // 0x00BBGGRR
};

struct SpecialElement {
    Family family = Family::Label;
    QString name;
    int left = 15, top = 15, right = 100, bottom = 60;
    // Text families.
    QString fontName = QStringLiteral("宋体");
    int fontSize = 9;
    int fontColor = 0;
    bool bold = false, italic = false, underline = false;
    int alignment = 0;    // 0 left, 1 centre, 2 right
    QString tableName;    // Text, PMemo, Pic, Stat
    QString fieldName;
    bool master = true;   // Text, PMemo, Pic: the table is the report's own
    QString text;         // Label
    QString dataType, prefix, postfix, format;   // SysData
    QString statType;     // Stat
    // Figures.
    SpecialPen pen;
    // Pictures.
    QString source;       // "文件" or "数据库"
    QString fileName;
};

struct SpecialBand {
    bool present = false;
    int height = 0;
    int width = 0;
    bool leftFrame = false, rightFrame = false, topFrame = false, bottomFrame = false;
    SpecialPen pen;
    // Detail-table bands.
    QString tableName;
    bool hasHeader = false;
    int headerNo = 0;
    bool hasFooter = false;
    int endNo = 0;
    int bandId = 0;
    // Elements family by family, each family in the order of its name section.
    QList<SpecialElement> elements;
    bool hasStat() const;
};

struct SpecialDefinition {
    QString fileName;
    bool fileFound = false;
    QString sysName, tableName;
    int pageWidth = 794, pageHeight = 1123;
    int leftMargin = 38, rightMargin = 38, topMargin = 38, bottomMargin = 38;
    bool hasFirstPageHeader = false;
    SpecialBand pageHeader, title, columnHeader, detail, summary, pageFooter;
    QList<SpecialBand> detailTables, detailHeaders, detailEnds;

    int usableWidth() const { return pageWidth - leftMargin - rightMargin; }
    // The detail-header / detail-end band a detail-table band points at;
    // null when it has none or points past the list.
    const SpecialBand* headerOf(const SpecialBand& table) const;
    const SpecialBand* endOf(const SpecialBand& table) const;
};

// Reads a report file (UTF-8 or GB18030).
SpecialDefinition readSpecialReport(const QString& path);

} // namespace tess::reports
