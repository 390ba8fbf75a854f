/*
 * Reads the selected sheet of an .xlsx or .xls file into a sparse map of cell texts plus the used
 * row and column counts. The public constructor runs read in a child process and serializes either
 * the result or an OfficeError reason and text back through a QDataStream. read picks a reader
 * from the file's first bytes. readXlsx walks the OOXML package through Package: the workbook,
 * shared strings, styles and then the sheet XML. readXls uses FreeXL together with the
 * compound-file streams. Both readers store cells through put, which also grows the used range.
 */
#include "runtime/exchange/excelreader.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <freexl.h>
#include <optional>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "common/childprocess.h"
#include "runtime/exchange/celltext.h"
#include "runtime/exchange/compound.h"
#include "runtime/exchange/officefile.h"

namespace tess {

namespace {

// Any reason other than Protected or NotWorkbook is reported as Unreadable, each with the
// native-style path in the message.
[[noreturn]] void fail(OfficeError::Reason reason, const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    switch (reason) {
    case OfficeError::Protected: throw OfficeError(reason, QStringLiteral("工作簿有密码保护：%1").arg(file));
    case OfficeError::NotWorkbook: throw OfficeError(reason, QStringLiteral("不是Excel工作簿：%1").arg(file));
    default: throw OfficeError(OfficeError::Unreadable, QStringLiteral("文件无法读取：%1").arg(file));
    }
}

// The largest sheet a workbook can have; references beyond it are damage.
constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;   // XFD
// No part of a workbook we read is bigger than this once unpacked.
constexpr qint64 kMaxPartBytes = qint64(256) << 20;

// "BN31" -> row 31, column 66.
bool parseReference(QStringView ref, int& row, int& column)
{
    // Letters build the column in base 26 with A = 1: for "BN31", B gives 2, then 2 * 26 + 14 (N)
    // = 66.
    int c = 0;
    qsizetype i = 0;
    // At most three letters are read, enough for column XFD; a fourth letter ends up in the row
    // part and fails the integer parse.
    for (; i < ref.size() && i < 3; ++i) {
        const char16_t ch = ref.at(i).toUpper().unicode();
        if (ch < u'A' || ch > u'Z')
            break;
        c = c * 26 + (ch - u'A' + 1);
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    // On failure row and column are left as the caller had them, which readXlsx relies on to keep
    // the positions it counted.
    if (c <= 0 || c > kMaxColumn || !ok || r <= 0 || r > kMaxRow)
        return false;
    row = r;
    column = c;
    return true;
}

// The text of a rich-text string (<si> or <is>): its <t> pieces, without the
// phonetic guides. Leaves the reader on the end of the element it started on.
QString richText(QXmlStreamReader& x)
{
    QString out;
    // depth starts at 1 for the element the caller has already entered; phonetic counts open rPh
    // elements, whose text is left out.
    int depth = 1, phonetic = 0;
    while (depth > 0 && !x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            ++depth;
            if (x.name() == u"rPh") {
                ++phonetic;
            } else if (x.name() == u"t" && phonetic == 0) {
                out += x.readElementText();
                // readElementText consumes the end tag of <t>, so the depth it added is taken back
                // here.
                --depth;
            }
        } else if (x.isEndElement()) {
            --depth;
            if (x.name() == u"rPh")
                --phonetic;
        }
    }
    return out;
}

QString relationId(const QXmlStreamAttributes& attributes)
{
    // Only a namespaced id attribute counts, as with r:id on <sheet>; a plain id is passed over.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// An OOXML package: parts by name and the relationships between them.
class Package {
public:
    explicit Package(const QString& path) : path_(path), zip_(path) {}
    bool open() { return zip_.open(QuaZip::mdUnzip); }

    // No entry by that name gives nullopt; an entry that exists but cannot be opened or read
    // throws. Names match case-insensitively.
    std::optional<QByteArray> part(const QString& name)
    {
        // An empty name (no such relationship) is no part; QuaZip would
        // accept it and then fail to open it.
        if (name.isEmpty() || !zip_.setCurrentFile(name, QuaZip::csInsensitive))
            return std::nullopt;
        QuaZipFile file(&zip_);
        if (!file.open(QIODevice::ReadOnly))
            fail(OfficeError::Unreadable, path_);
        // Read in pieces, whatever size the entry claims: a small file may
        // unpack to gigabytes.
        QByteArray bytes;
        char buf[65536];
        for (;;) {
            const qint64 n = file.read(buf, sizeof buf);
            if (n <= 0)
                break;
            // The running size is checked before each append, so no more than kMaxPartBytes is
            // ever held for one part.
            if (bytes.size() + n > kMaxPartBytes)
                throw OfficeError(OfficeError::Unreadable,
                                  QStringLiteral("文件无法读取：%1（其中“%2”解压后超过%3MB）")
                                      .arg(QDir::toNativeSeparators(path_), name)
                                      .arg(kMaxPartBytes >> 20));
            bytes.append(buf, n);
        }
        file.close();
        // An error the zip layer reports after closing the entry also makes the file unreadable.
        if (file.getZipError() != UNZ_OK)
            fail(OfficeError::Unreadable, path_);
        return bytes;
    }

    struct Relation { QString type, target; };
    // The relationships of a part by id, targets resolved to part names;
    // an empty source names the package itself.
    QHash<QString, Relation> relations(const QString& source)
    {
        // For "xl/workbook.xml" this reads "xl/_rels/workbook.xml.rels"; for an empty source,
        // slash is -1 and it reads "_rels/.rels".
        const qsizetype slash = source.lastIndexOf(QLatin1Char('/'));
        const QString dir = source.left(slash + 1);
        QHash<QString, Relation> out;
        const auto bytes = part(dir + QStringLiteral("_rels/") + source.mid(slash + 1)
                                + QStringLiteral(".rels"));
        if (!bytes)
            return out;
        QXmlStreamReader x(*bytes);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship")
                continue;
            const auto a = x.attributes();
            // Links to outside the package name no part and are left out.
            if (a.value(QLatin1String("TargetMode")) == u"External")
                continue;
            const QString target = a.value(QLatin1String("Target")).toString();
            out.insert(a.value(QLatin1String("Id")).toString(),
                       {a.value(QLatin1String("Type")).toString(),
                        target.startsWith(QLatin1Char('/')) ? target.mid(1)
                                                            : QDir::cleanPath(dir + target)});
        }
        return out;
    }

private:
    QString path_;
    QuaZip zip_;
};

QString targetOfType(const QHash<QString, Package::Relation>& relations, QStringView typeEnd)
{
    // Returns the first relation whose type ends with typeEnd in hash order, so with several
    // matches any one may be returned; with none, the empty name makes Package::part return
    // nullopt.
    for (const auto& r : relations)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return {};
}

} // namespace

ExcelReader::ExcelReader(const QString& path)
{
    // The file is read in a child process: FreeXL trusts what it reads, and a
    // damaged workbook must cost the child only.
    QByteArray bytes;
    try {
        bytes = runInChild(
            [&] {
                QByteArray out;
                QDataStream s(&out, QIODevice::WriteOnly);
                try {
                    ExcelReader r;
                    r.read(path);
                    s << qint32(-1) << QString() << r.sheetName_ << qint32(r.rows_) << qint32(r.columns_) << r.cells_;
                } catch (const OfficeError& e) {
                    s << qint32(e.reason()) << e.text();
                }
                return out;
            },
            {60, qint64(2) << 30});
    } catch (const OfficeError&) {
        // An OfficeError passes through unchanged; any other Error from running the child becomes
        // Unreadable, with its text added to the message.
        throw;
    } catch (const Error& e) {
        throw OfficeError(OfficeError::Unreadable,
                          QStringLiteral("文件无法读取：%1（%2）").arg(QDir::toNativeSeparators(path), e.text()));
    }
    QDataStream s(bytes);
    qint32 reason = -1;
    QString text;
    s >> reason >> text;
    // A reason of 0 or more means the child failed, and the same error is rethrown here.
    if (reason >= 0)
        throw OfficeError(OfficeError::Reason(reason), text);
    qint32 rows = 0, columns = 0;
    s >> sheetName_ >> rows >> columns >> cells_;
    rows_ = rows;
    columns_ = columns;
}

void ExcelReader::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(OfficeError::Unreadable, path);
    // peek does not advance the file, so readAll below still returns the whole file.
    const QByteArray head = file.peek(8);
    if (head.startsWith("PK\x03\x04")) {
        // The zip reader opens the file by path, so this handle is closed first.
        file.close();
        readXlsx(path);
    } else if (CompoundFile::isCompound(head)) {
        readXls(path, file.readAll());
    } else {
        fail(OfficeError::NotWorkbook, path);
    }
}

QString ExcelReader::cell(int row, int column) const
{
    // Positions below 1 give an empty text without a lookup; positions with no stored text also
    // read as empty.
    return row > 0 && column > 0 ? cells_.value(cells::cellKey(row, column)) : QString();
}

void ExcelReader::put(int row, int column, const QString& text)
{
    // Empty texts are not stored, so rows_ and columns_ end at the last cell that shows something.
    if (text.isEmpty())
        return;
    cells_.insert(cells::cellKey(row, column), text);
    rows_ = qMax(rows_, row);
    columns_ = qMax(columns_, column);
}

void ExcelReader::readXlsx(const QString& path)
{
    Package package(path);
    if (!package.open())
        fail(OfficeError::Unreadable, path);
    // The workbook part is found through the package relationships; without one, the usual default
    // name is tried.
    QString bookPart = targetOfType(package.relations(QString()), u"/officeDocument");
    if (bookPart.isEmpty())
        bookPart = QStringLiteral("xl/workbook.xml");
    const auto book = package.part(bookPart);
    if (!book)
        fail(OfficeError::NotWorkbook, path);
    const auto relations = package.relations(bookPart);

    // The workbook: date system, selected tab, sheets in tab order.
    bool date1904 = false;
    // -1 marks that no workbookView has been seen yet, so only the first view sets the tab; a view
    // with no activeTab attribute gives 0.
    int activeTab = -1;
    QList<std::pair<QString, QString>> sheets;   // name, relation id
    QXmlStreamReader x(*book);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == u"workbookPr")
            date1904 = a.value(QLatin1String("date1904")) == u"1" || a.value(QLatin1String("date1904")) == u"true";
        else if (x.name() == u"workbookView" && activeTab < 0)
            activeTab = a.value(QLatin1String("activeTab")).toInt();
        else if (x.name() == u"sheet")
            sheets.append(std::make_pair(a.value(QLatin1String("name")).toString(), relationId(a)));
    }
    if (x.hasError())
        fail(OfficeError::Unreadable, path);
    if (sheets.isEmpty())
        fail(OfficeError::NotWorkbook, path);
    // Clamping turns a missing view (-1) into the first sheet and a too-large tab into the last.
    const auto& sheet = sheets.at(qBound(0, activeTab, int(sheets.size()) - 1));
    sheetName_ = sheet.first;

    QStringList shared;
    if (const auto sst = package.part(targetOfType(relations, u"/sharedStrings"))) {
        QXmlStreamReader s(*sst);
        while (!s.atEnd())
            if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"si")
                shared << richText(s);
        if (s.hasError())
            fail(OfficeError::Unreadable, path);
    }

    // Which cell formats show dates: numFmtId of each <xf> in <cellXfs>.
    QList<bool> dateStyle;
    if (const auto styles = package.part(targetOfType(relations, u"/styles"))) {
        QHash<int, QString> codes;
        QList<int> formatIds;
        QXmlStreamReader s(*styles);
        // Only <xf> elements inside <cellXfs> are counted, so a cell's s attribute indexes
        // formatIds directly; <xf> elements outside it are skipped.
        bool cellXfs = false;
        while (!s.atEnd()) {
            s.readNext();
            // The end tag is checked before the start-element filter, which would otherwise skip
            // it.
            if (s.isEndElement() && s.name() == u"cellXfs")
                cellXfs = false;
            if (!s.isStartElement())
                continue;
            const auto a = s.attributes();
            if (s.name() == u"numFmt")
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (s.name() == u"cellXfs")
                cellXfs = true;
            else if (s.name() == u"xf" && cellXfs)
                formatIds << a.value(QLatin1String("numFmtId")).toInt();
        }
        for (int id : std::as_const(formatIds))
            dateStyle << cells::isDateFormat(id, codes.value(id));
    }

    // The sheet's relation id leads to its part name; an unknown id gives an empty name and so no
    // part.
    const auto data = package.part(relations.value(sheet.second).target);
    if (!data)
        fail(OfficeError::Unreadable, path);
    QXmlStreamReader w(*data);
    int row = 0, column = 0;
    bool inData = false;
    while (!w.atEnd()) {
        w.readNext();
        if (w.isEndElement() && w.name() == u"sheetData")
            break;
        if (!w.isStartElement())
            continue;
        if (w.name() == u"sheetData") {
            inData = true;
            continue;
        }
        if (!inData)
            continue;
        const auto a = w.attributes();
        if (w.name() == u"row") {
            const int r = a.value(QLatin1String("r")).toInt();
            // A row without a valid r attribute is taken as the one after the previous row.
            row = r > 0 && r <= kMaxRow ? r : row + 1;
            column = 0;
            continue;
        }
        if (w.name() != u"c")
            continue;
        ++column;
        // The counted column (one past the previous cell) stands unless the cell's own reference
        // parses, which then sets both row and column.
        parseReference(a.value(QLatin1String("r")), row, column);
        // Cells beyond the sheet limits are skipped together with their children.
        if (row > kMaxRow || column > kMaxColumn) {
            w.skipCurrentElement();
            continue;
        }
        const QStringView type = a.value(QLatin1String("t"));
        const int style = a.value(QLatin1String("s")).toInt();
        QString value, inlineText;
        // Reads only the children of <c> and stops at its end tag, leaving the outer loop on the
        // next cell.
        while (w.readNextStartElement()) {
            if (w.name() == u"v")
                value = w.readElementText();
            else if (w.name() == u"is")
                inlineText = richText(w);
            else
                w.skipCurrentElement();
        }
        QString text;
        // An index outside the shared list gives an empty text through value().
        if (type == u"s")
            text = shared.value(value.toInt());
        else if (type == u"inlineStr")
            text = inlineText;
        else if (type == u"str" || type == u"e")
            text = value;
        else if (type == u"b")
            text = value.isEmpty() ? QString() : value == u"0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE");
        else if (type == u"d") {
            const QDateTime at = QDateTime::fromString(value, Qt::ISODate);
            const QDate day = at.isValid() ? at.date() : QDate::fromString(value, Qt::ISODate);
            if (day.isValid())
                text = cells::serialText(QDate(1899, 12, 30).daysTo(day)
                                         + (at.isValid() ? at.time().msecsSinceStartOfDay() / 86400000.0 : 0));
        } else if (!value.isEmpty()) {
            bool ok = false;
            const double number = value.toDouble(&ok);
            // A value that is not a number is shown as written; a number whose style index is a
            // date format is shown as a date (honouring date1904), and any other number as a
            // General cell would show it.
            text = !ok ? value
                   : dateStyle.value(style) ? cells::serialText(number, date1904)
                                            : cells::numberText(number);
        }
        put(row, column, text);
    }
    if (w.hasError())
        fail(OfficeError::Unreadable, path);
}

void ExcelReader::readXls(const QString& path, const QByteArray& data)
{
    const CompoundFile compound(data);
    // A compound file holding EncryptedPackage is a password-encrypted .xlsx, reported as
    // Protected before FreeXL is tried.
    if (compound.stream(QStringLiteral("EncryptedPackage")))
        fail(OfficeError::Protected, path);   // a password-encrypted .xlsx

    const void* handle = nullptr;
    // The guard closes the FreeXL handle on every exit, including the throws from fail.
    const auto closer = qScopeGuard([&] { freexl_close(handle); });
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK)
        fail(rc == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? OfficeError::NotWorkbook : OfficeError::Unreadable, path);
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        fail(OfficeError::Protected, path);
    unsigned int sheetCount = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (sheetCount == 0)
        fail(OfficeError::NotWorkbook, path);

    // FreeXL does not say which sheet was selected; the workbook globals do.
    auto stream = compound.stream(QStringLiteral("Workbook"));
    if (!stream)
        stream = compound.stream(QStringLiteral("Book"));
    const BiffSheets globals = stream ? biffSheets(*stream) : BiffSheets{};
    int index = globals.selectedTab;
    // Example: sheetTypes [0, 2, 0] with selectedTab 2 and sheetCount 2 differ in size, so the
    // index becomes the number of 0 entries before tab 2, which is 1; a selected tab that is not
    // of type 0 gives 0.
    if (globals.sheetTypes.size() != qsizetype(sheetCount)) {
        // FreeXL lists worksheets only: count those before the selected tab.
        index = globals.sheetTypes.value(globals.selectedTab, -1) == 0
                    ? int(globals.sheetTypes.mid(0, globals.selectedTab).count(0))
                    : 0;
    }
    index = qBound(0, index, int(sheetCount) - 1);

    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, index) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        fail(OfficeError::Unreadable, path);
    // Failing to get the name leaves sheetName_ empty instead of failing the read.
    if (freexl_get_worksheet_name(handle, index, &name) == FREEXL_OK)
        sheetName_ = QString::fromUtf8(name);

    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK)
                fail(OfficeError::Unreadable, path);
            QString text;
            switch (v.type) {
            case FREEXL_CELL_INT: text = QString::number(v.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = cells::numberText(v.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_TIME: text = QString::fromUtf8(v.value.text_value); break;
            case FREEXL_CELL_DATETIME:
                // Midnight shows as the date alone, as for .xlsx.
                text = QString::fromUtf8(v.value.text_value);
                // " 00:00:00" is 9 characters, so only the date is left.
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                break;
            default: break;
            }
            // FreeXL counts rows and columns from 0; cells are stored from 1.
            put(int(r) + 1, int(c) + 1, text);
        }
    }
}

} // namespace tess
