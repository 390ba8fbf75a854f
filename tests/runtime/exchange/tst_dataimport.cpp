// Database-file import: Paradox, dBase/FoxPro and Access files from other
// programs opened through the window and imported by clicks on both
// engines (read back through a second connection); ranges, 自动匹配, the
// own-type refusal, the Access password and table chooser, a value the
// table refuses, and damaged files that must give a message, not a crash.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlQueryModel>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "common/dataset.h"
#include "common/sqlmemostore.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/loaddataform.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

// The open table the records go to.
struct Target {
    // Declared before ds, so the test database exists when ds is built on its connection;
    // reordering these members would hand ds a connection not yet constructed.
    TestDb db;
    DataSet ds;
    // The ImportTarget given to TLoadDataForm: the dataset plus parallel lists of field names,
    // type names and captions, all in the table's field order.
    ImportTarget t;
    QString table;
    // The constructor creates the table, then opens the dataset before reading fields, since
    // fieldCount is only meaningful once open. The aliases must be given in column order, because
    // they line up with t.names by index.
    Target(const QString& engine, const QString& name, const QString& columns, const QStringList& aliases)
        : db(engine), ds(&db.conn()), table(name)
    {
        db.conn().exec(QStringLiteral("Create Table %1(%2)").arg(name, columns));
        ds.setTableName(name);
        ds.open();
        t.dataSet = &ds;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            t.names << ds.fieldName(i);
            t.typeNames << fieldKindName(ds.fieldKind(i));
        }
        t.aliases = aliases;
    }
    // The rows as another user reads them, ordered by the given columns.
    QList<QStringList> rows(const QString& columns, const QString& order)
    {
        Connection other;
        other.open(db.params());
        QList<QStringList> out;
        QSqlQuery q = other.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns, table, order));
        const int n = columns.count(QLatin1Char(',')) + 1;
        while (q.next()) {
            QStringList r;
            for (int c = 0; c < n; ++c)
                r << (q.value(c).isNull() ? QString() : q.value(c).toString());
            out << r;
        }
        return out;
    }
    qint64 count()
    {
        // The count is taken through a separate connection, for the same reason as rows.
        Connection other;
        other.open(db.params());
        return other.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
};

QRadioButton* kindButton(TLoadDataForm& f, SourceKind k)
{
    // Access and any kind not listed fall through to RadioButton4.
    switch (k) {
    case SourceKind::Paradox: return f.RadioButton1;
    case SourceKind::Dbase: return f.RadioButton2;
    case SourceKind::Foxpro: return f.RadioButton3;
    default: return f.RadioButton4;
    }
}

// 打开 as a user does it: the kind, the button, the file, for Access the password.
void openByClicks(TLoadDataForm& f, ScriptedPrompts& p, SourceKind k, const QString& path, const QString& password = {})
{
    QTest::mouseClick(kindButton(f, k), Qt::LeftButton);
    QVERIFY(kindButton(f, k)->isChecked());
    // The planned answers are used in order: the path for the file dialog, then, for Access only,
    // the text for the password input.
    p.plan(path);
    if (k == SourceKind::Access)
        p.plan(password);
    QTest::mouseClick(f.openButton, Qt::LeftButton);
}

// Picks a caption for a mapping row through the chooser laid over the cell.
void mapRow(TLoadDataForm& f, int row, const QString& alias)
{
    // Column 2 of the mapping grid holds the chosen caption. The cell is scrolled into view so
    // that visualRect gives an on-screen point, and the click makes ComboBox1 appear over it. The
    // caption is selected in the popup and confirmed with Return. A caption not in the list gives
    // findText -1 and an invalid index, which fails the test.
    QTableWidget* g = f.StringGrid2;
    g->scrollTo(g->model()->index(row, 2));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 2)).center());
    QVERIFY(f.ComboBox1->isVisible());
    f.ComboBox1->showPopup();
    QAbstractItemView* view = f.ComboBox1->view();
    const QModelIndex at = view->model()->index(f.ComboBox1->findText(alias), 0);
    QVERIFY(at.isValid());
    view->setCurrentIndex(at);
    QTest::keyClick(view, Qt::Key_Return);
}

void typeInto(QLineEdit* e, const QString& text)
{
    // Clearing first keeps the typed text from being appended to what the edit already holds.
    e->clear();
    QTest::keyClicks(e, text);
}

QString cell(const QTableWidget* g, int r, int c)
{
    // A cell never filled has no item, so it reads as an empty string, the same as a cleared cell.
    const QTableWidgetItem* it = g->item(r, c);
    return it ? it->text() : QString();
}

// A dBase III table of character fields, text in GBK (language driver 0x4D).
QByteArray dbf(const QList<QPair<QByteArray, int>>& fields, const QList<QStringList>& rows)
{
    // The record size is one status byte plus the field widths; fields of 6 and 20 give 27. The
    // header is 32 bytes, 32 per field descriptor, and one 0x0D terminator, so two fields give 97.
    QStringEncoder gbk("GB18030");
    int recordSize = 1;
    for (const auto& f : fields)
        recordSize += f.second;
    const int headerSize = 32 + 32 * int(fields.size()) + 1;
    QByteArray d(32, '\0');
    // 0x03 marks a dBase III table without memo; offsets 4, 8 and 10 hold the record count, header
    // size and record size as little-endian integers.
    d[0] = 0x03;
    qToLittleEndian<quint32>(quint32(rows.size()), d.data() + 4);
    qToLittleEndian<quint16>(quint16(headerSize), d.data() + 8);
    qToLittleEndian<quint16>(quint16(recordSize), d.data() + 10);
    d[29] = 0x4D;
    for (const auto& f : fields) {
        QByteArray desc(32, '\0');
        const QByteArray name = gbk.encode(QString::fromUtf8(f.first));
        // The GBK-encoded name goes into the first 10 bytes of the descriptor. 编号 encodes to 4
        // bytes, so it fits with room to spare.
        desc.replace(0, std::min<int>(int(name.size()), 10), name.left(10));
        desc[11] = 'C';
        desc[16] = char(f.second);
        d += desc;
    }
    d += '\x0D';
    for (const QStringList& r : rows) {
        // A leading space marks a record as not deleted. Each value is cut to its field's byte
        // width, then padded with spaces up to that width.
        d += ' ';
        for (int c = 0; c < fields.size(); ++c) {
            QByteArray v = gbk.encode(r.value(c));
            v = v.left(fields.at(c).second);
            d += v + QByteArray(fields.at(c).second - v.size(), ' ');
        }
    }
    // 0x1A is the end-of-file marker after the last record.
    d += '\x1A';
    return d;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    // The returned path is the one passed to the file dialog. Callers reuse one name across data
    // rows, so each row overwrites the previous file.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Ten records: 编号 1 … 10 and a name.
QByteArray tenRecords()
{
    QList<QStringList> rows;
    // With widths of 6 and 20 every value fits: 货物10 is 4 GBK bytes for the two characters plus 2
    // for the digits.
    for (int i = 1; i <= 10; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("货物%1").arg(i)};
    return dbf({{"编号", 6}, {"名称", 20}}, rows);
}

} // namespace

// Registering SourceKind lets it be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(SourceKind)

class TestDataImport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

private slots:
    // Each data row carries the expected shape of one fixture. A record of 0 skips the
    // single-record step. Values are compared with the first values.size() of f1..f3. A field
    // written "#n" means mapping row n rather than a field name. A longest of 0 leaves the memo
    // length unchecked.
    void fixtures_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("file");
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<QString>("table");       // Access: the table chosen
        QTest::addColumn<qint64>("records");
        QTest::addColumn<QStringList>("fields");   // source fields to the three text columns
        QTest::addColumn<int>("record");           // the record whose values are checked
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("memo");         // source field to the memo column
        QTest::addColumn<int>("memos");            // records with a memo
        QTest::addColumn<int>("longest");          // longest memo in characters
        for (const QString& e : engines()) {
            // The lambda returns the QTestData& from newRow with the engine already pushed, so
            // each row below continues the chain in column order.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(name))) << e;
            };
            row("dBase III") << "dbf/dbase_03.dbf" << SourceKind::Dbase << "" << qint64(14)
                              << QStringList{"Point_ID", "Type", "Shape"} << 1 << QStringList{"0507121", "CMP", "circular"}
                              << "" << 0 << 0;
            row("dBase III+ memo") << "dbf/dbase_83.dbf" << SourceKind::Dbase << "" << qint64(67)
                                    << QStringList{"ID", "TAXABLE", "PRICE"} << 1 << QStringList{"87"} << "DESC"
                                    << 67 << 0;
            row("deleted record") << "dbf/stations_with_deleted.dbf" << SourceKind::Dbase << "" << qint64(5)
                                   << QStringList{"name", "marker-col"} << 0 << QStringList{} << "" << 0 << 0;
            row("cp936") << "dbf/cp936.dbf" << SourceKind::Foxpro << "" << qint64(1) << QStringList{"TEST"} << 1
                          << QStringList{"测试中文"} << "" << 0 << 0;
            row("ESRI cp936") << "dbf/chinese.dbf" << SourceKind::Foxpro << "" << qint64(1) << QStringList{"NAME"} << 1
                               << QStringList{"简体"} << "" << 0 << 0;
            row("Paradox 7 memo") << "paradox/CUSTOMER.DB" << SourceKind::Paradox << "" << qint64(20)
                                   << QStringList{"CustNo", "LastName", "DateEntered"} << 1
                                   << QStringList{"1", "Justice", "1996-02-02"} << "Comments" << 5 << 56864;
            row("Paradox 7") << "paradox/ORDERS.DB" << SourceKind::Paradox << "" << qint64(224)
                              << QStringList{"#0", "#1", "#2"} << 1 << QStringList{"1001", "1221", "1988-04-03"} << "" << 0
                              << 0;
            row("Paradox 5 cp936") << "paradox/GENERAL.DB" << SourceKind::Paradox << "" << qint64(3)
                                    << QStringList{"#0", "#1", "#2"} << 3 << QStringList{"333333333", "Elizabet", "75"}
                                    << "" << 0 << 0;
            row("Jet 3") << "mdb/testV1997.mdb" << SourceKind::Access << "Table1" << qint64(2)
                          << QStringList{"A", "B", "G"} << 2 << QStringList{"abcdefg", "hijklmnop", "1974-09-21"} << ""
                          << 0 << 0;
            row("Jet 4 compressed") << "mdb/testUnicodeCompV2003.mdb" << SourceKind::Access << "Table" << qint64(8)
                                     << QStringList{"ID", "Unicode"} << 5 << QStringList{"5", "漢字仮名交じり文"} << "" << 0 << 0;
        }
    }
    // Each file opens through the window, shows its records and imports
    // with its values: first one record by range, then all of them.
    void fixtures()
    {
        QFETCH(QString, engine);
        QFETCH(QString, file);
        QFETCH(SourceKind, kind);
        QFETCH(QString, table);
        QFETCH(qint64, records);
        QFETCH(QStringList, fields);
        QFETCH(int, record);
        QFETCH(QStringList, values);
        QFETCH(QString, memo);
        QFETCH(int, memos);
        QFETCH(int, longest);
        if (!QFile::exists(fixture(file)))
            QSKIP("shared fixtures not found");
        // Three text columns and a Text memo take the mapped fields. The captions follow column
        // order, so 字段一 goes to f1 and 备注 goes to m1.
        Target t(engine, QStringLiteral("导入表"), QStringLiteral("f1 Varchar(255),f2 Varchar(255),f3 Varchar(255),m1 Text"),
                 {"字段一", "字段二", "字段三", "备注"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        openByClicks(f, *p, kind, fixture(file));
        // On failure the last prompt text is shown, which holds the open error message.
        QVERIFY2(f.source(), qPrintable(p->lastText()));
        if (kind == SourceKind::Access) {
            QVERIFY(f.cbTableName->isEnabled());
            // setCurrentIndex does not emit activated, which is the signal the form reacts to, so
            // the test emits it itself to make the form load the chosen table.
            if (f.cbTableName->currentText() != table) {
                const int i = f.cbTableName->findText(table);
                QVERIFY(i >= 0);
                f.cbTableName->setCurrentIndex(i);
                emit f.cbTableName->activated(i);
            }
        }
        QCOMPARE(f.source()->recordCount(), records);
        QCOMPARE(f.panel1->text(), QStringLiteral("打开的数据库的记录总数为：%1").arg(records));
        const QStringList names = f.source()->fieldNames();
        // The mapping grid has one row per source field: a 1-based number in column 0 and the
        // field name in column 1.
        QCOMPARE(f.StringGrid2->rowCount(), names.size());
        for (int r = 0; r < names.size(); ++r) {
            QCOMPARE(cell(f.StringGrid2, r, 0), QString::number(r + 1));
            QCOMPARE(cell(f.StringGrid2, r, 1), names.at(r));
        }
        for (int c = 0; c < names.size(); ++c)
            QVERIFY(f.DBGrid1->columnWidth(c) <= 100);
        auto rowOf = [&](const QString& field) {
            // "#2" selects grid row 2 directly; any other text is looked up among the field names,
            // and a name not found gives -1, caught by the check below.
            return field.startsWith(QLatin1Char('#')) ? field.mid(1).toInt() : int(names.indexOf(field));
        };
        const QStringList aliases{"字段一", "字段二", "字段三"};
        for (int i = 0; i < fields.size(); ++i) {
            QVERIFY2(rowOf(fields.at(i)) >= 0, qPrintable(fields.at(i) + QStringLiteral(" in ") + names.join(',')));
            mapRow(f, rowOf(fields.at(i)), aliases.at(i));
        }
        if (!memo.isEmpty())
            mapRow(f, rowOf(memo), QStringLiteral("备注"));
        // Mapping to text columns must raise no prompt at all, such as a duplicate warning or a
        // date question.
        QVERIFY(p->texts().isEmpty());
        shot(&f, QStringLiteral("dataimport-") + QFileInfo(file).baseName() + QLatin1Char('-') + engine);

        // An equal start and end imports exactly that one record; for record 2 both edits read
        // "2". The table is then emptied and the dataset refreshed, so the full import that
        // follows starts from zero and can be counted exactly.
        if (record > 0) {
            typeInto(f.Editz1, QString::number(record));
            typeInto(f.Editz2, QString::number(record));
            QTest::mouseClick(f.importButton, Qt::LeftButton);
            QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
            const QList<QStringList> got = t.rows(QStringLiteral("f1,f2,f3"), QStringLiteral("f1"));
            QCOMPARE(got.size(), 1);
            QCOMPARE(got.first().mid(0, values.size()), values);
            t.db.conn().exec(QStringLiteral("DELETE FROM 导入表"));
            t.ds.refresh();
        }
        // Both edits empty means from the first record to the last.
        typeInto(f.Editz1, QString());
        typeInto(f.Editz2, QString());
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
        QCOMPARE(t.count(), records);
        const QList<QStringList> all = t.rows(QStringLiteral("f1,f2,f3,m1"), QStringLiteral("f1"));
        // with counts the rows whose memo column is not empty, and most is the longest memo. For
        // the Paradox 7 row these are 5 of 20 records and 56864 characters.
        if (!memo.isEmpty()) {
            int with = 0, most = 0;
            for (const QStringList& r : all) {
                with += r.at(3).isEmpty() ? 0 : 1;
                most = std::max(most, int(r.at(3).size()));
            }
            QCOMPARE(with, memos);
            if (longest > 0)
                QCOMPARE(most, longest);
        }
        // The fixture holds a record marked deleted; its name must not come through the import.
        if (file.contains(QLatin1String("deleted")))
            for (const QStringList& r : all)
                QVERIFY(r.first() != QStringLiteral("Van Dorn Street"));
        // Every string of every row is pooled, so these texts may arrive in any of the four
        // columns.
        if (file.contains(QLatin1String("Unicode"))) {
            QStringList texts;
            for (const QStringList& r : all)
                texts << r;
            for (const char* s : {"漢字仮名交じり文", "Мир", "ääkkösiä"})
                QVERIFY2(texts.contains(QString::fromUtf8(s)), qPrintable(texts.join('|')));
        }
        if (file.contains(QLatin1String("V1997"))) {
            QStringList texts;
            for (const QStringList& r : all)
                texts << r;
            for (const char* s : {"abcdefg", "hijklmnop"})
                QVERIFY2(texts.contains(QString::fromUtf8(s)), qPrintable(texts.join('|')));
        }
    }

    void ranges_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("numbers");
        for (const QString& e : engines()) {
            // The expected numbers are sorted as text, because the rows are ordered by a Varchar
            // column. A range starting at 8 therefore lists "10" before "8" and "9".
            QTest::newRow(qPrintable(e + " 3..5")) << e << "3" << "5" << QStringList{"3", "4", "5"};
            QTest::newRow(qPrintable(e + " 8..")) << e << "8" << "" << QStringList{"10", "8", "9"};
            QTest::newRow(qPrintable(e + " ..2")) << e << "" << "2" << QStringList{"1", "2"};
            // An end before the start imports nothing, but the import still reports success.
            QTest::newRow(qPrintable(e + " 5..2")) << e << "5" << "2" << QStringList{};
            QTest::newRow(qPrintable(e + " all")) << e << "" << ""
                                                  << QStringList{"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"};
        }
    }
    // Records are numbered from 1 in file order; an empty edit means from
    // the first or to the last; an end before the start imports nothing and
    // still reports.
    void ranges()
    {
        QFETCH(QString, engine);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, numbers);
        Target t(engine, QStringLiteral("货物"), QStringLiteral("编号 Varchar(10),名称 Varchar(30)"), {"货号", "品名"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        // Only 编号 is mapped below; 名称 stays unmapped.
        openByClicks(f, *p, SourceKind::Dbase, writeFile(tmp, "ten.dbf", tenRecords()));
        QVERIFY(f.source());
        mapRow(f, 0, "货号");
        typeInto(f.Editz1, start);
        typeInto(f.Editz2, end);
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
        QStringList got;
        for (const QStringList& r : t.rows(QStringLiteral("编号,名称"), QStringLiteral("编号"))) {
            got << r.at(0);
            // The unmapped field is not read.
            QCOMPARE(r.at(1), QString());
        }
        QCOMPARE(got, numbers);
    }

    // 自动匹配 maps by equal field names whatever the captions and types,
    // asking nothing; a later pick by caption is a duplicate only where
    // caption and name are equal; 删除 clears a row; the import without a
    // source or a mapping is refused.
    void autoMatchAndChecks()
    {
        // Two captions differ from their field names (品名 for 名称, 进货日期 for 日期) and one equals its
        // name (数量); the test relies on this difference.
        Target t(QStringLiteral("sqlite"), QStringLiteral("货物"), QStringLiteral("名称 Varchar(30),数量 Float,日期 Date"),
                 {"品名", "数量", "进货日期"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("导入数据库"));
        // Before anything is opened, the Access kind is selected and the table chooser is
        // disabled.
        QVERIFY(f.RadioButton4->isChecked());
        QVERIFY(!f.cbTableName->isEnabled());
        QCOMPARE(f.panel1->text(), QStringLiteral("“导入”数据前，应先备份好数据库（包括空的数据库）"));
        // An import with no source opened is refused with this message and caption. Both keep
        // their trailing spaces.
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("应首先打开数据库！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有打开数据库  "));

        // The source field order (日期, 备用, 名称, 数量) differs from the table's order, so automatic
        // matching has to go by name rather than position.
        const QString path = writeFile(tmp, "auto.dbf",
                                       dbf({{"日期", 10}, {"备用", 8}, {"名称", 10}, {"数量", 8}},
                                           {{"2024-05-06", "x", "螺丝", "12.5"}, {"2024-05-07", "y", "螺母", "3"}}));
        openByClicks(f, *p, SourceKind::Dbase, path);
        QVERIFY(f.source());
        QCOMPARE(p->calls.last().kind, QStringLiteral("open"));
        QCOMPARE(p->calls.last().text, QStringLiteral("DbaseIII、IV(*.dbf)|*.dbf"));
        // A source that is open but has no mapped field is refused as well.
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("没有设置对应字段！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有设置对应字段  "));

        p->clear();
        // The prompt log is cleared so that an empty log proves automatic matching asked nothing,
        // not even the date question. After matching, column 2 shows the table's field name and
        // column 3 its index in the table: 名称 is 0, 数量 is 1, 日期 is 2. The unmatched 备用 stays
        // empty.
        QTest::mouseClick(f.autoButton, Qt::LeftButton);
        QVERIFY(p->calls.isEmpty());
        QCOMPARE(cell(f.StringGrid2, 0, 2), QStringLiteral("日期"));
        QCOMPARE(cell(f.StringGrid2, 0, 3), QStringLiteral("2"));
        QCOMPARE(cell(f.StringGrid2, 1, 2), QString());
        QCOMPARE(cell(f.StringGrid2, 2, 2), QStringLiteral("名称"));
        QCOMPARE(cell(f.StringGrid2, 2, 3), QStringLiteral("0"));
        QCOMPARE(cell(f.StringGrid2, 3, 2), QStringLiteral("数量"));
        QCOMPARE(cell(f.StringGrid2, 3, 3), QStringLiteral("1"));

        // 品名 differs from its field's name: not found as taken; 数量 is.
        mapRow(f, 1, "数量");
        // Row 3 already shows 数量, and 数量 is also that field's caption, so the pick is caught as a
        // duplicate.
        QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
        QCOMPARE(cell(f.StringGrid2, 1, 2), QString());
        // Row 2 shows 名称 while the caption is 品名, so no duplicate is found; the row takes 品名 with
        // index 0.
        mapRow(f, 1, "品名");
        QCOMPARE(cell(f.StringGrid2, 1, 2), QStringLiteral("品名"));
        QCOMPARE(cell(f.StringGrid2, 1, 3), QStringLiteral("0"));
        // 删除 clears the row last clicked.
        QTest::mouseClick(f.deleteButton, Qt::LeftButton);
        QCOMPARE(cell(f.StringGrid2, 1, 2), QString());
        QCOMPARE(cell(f.StringGrid2, 1, 3), QString());
        // The date question has no "?" in this window; No keeps the row empty.
        QTest::mouseClick(f.deleteButton, Qt::LeftButton);
        p->plan(Answer::No);
        mapRow(f, 1, "进货日期");
        QCOMPARE(p->lastText(), QStringLiteral("原表此字段内容是日期吗？并且格式类似为\"2000-10-12\"吗  "));
        QCOMPARE(cell(f.StringGrid2, 1, 2), QString());

        // Row 1 is empty again, so 名称 and 数量 come from the automatic mapping. 日期 was matched
        // automatically without the date question. Only its first 10 characters are compared,
        // since an engine may add a time part.
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
        const QList<QStringList> rows = t.rows(QStringLiteral("名称,数量"), QStringLiteral("名称"));
        QCOMPARE(rows, (QList<QStringList>{{"螺丝", "12.5"}, {"螺母", "3"}}));
        QCOMPARE(t.rows(QStringLiteral("日期"), QStringLiteral("日期")).first().first().left(10), QStringLiteral("2024-05-06"));
    }

    void ownType_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("refused");
        // The refused row repeats the open table's names after a first field of "No". A different
        // last name, a different first name, or one field more each lets the file open.
        QTest::newRow("own table") << QStringList{"No", "NAME", "QTY"} << true;
        QTest::newRow("last name differs") << QStringList{"No", "NAME", "QTY2"} << false;
        QTest::newRow("first not No") << QStringList{"ID", "NAME", "QTY"} << false;
        QTest::newRow("one field more") << QStringList{"No", "NAME", "QTY", "MORE"} << false;
    }
    // A Paradox table with "No" first and then the open table's field names
    // is this system's own kind and is refused; any difference opens it.
    void ownType()
    {
        QFETCH(QStringList, columns);
        QFETCH(bool, refused);
        Target t(QStringLiteral("sqlite"), QStringLiteral("own"), QStringLiteral("ID Varchar(10),NAME Varchar(30),QTY Varchar(10)"),
                 {"编号", "名称", "数量"});
        // Each column is 20 wide, and the single row holds each name in lower case.
        QList<ParadoxColumn> cols;
        QStringList row;
        for (const QString& c : columns) {
            cols << ParadoxColumn{c, 20};
            row << c.toLower();
        }
        // The file name comes from the data tag without spaces, so "own table" gives
        // OWNowntable.DB and each row writes its own file.
        const QString path = tmp.filePath(QStringLiteral("OWN%1.DB").arg(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        writeParadoxRows(path, cols, {row});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        openByClicks(f, *p, SourceKind::Paradox, path);
        // The first prompt is the file dialog, showing the Paradox filter.
        QCOMPARE(p->calls.first().text, QStringLiteral("Paradox(*.db)|*.db"));
        if (refused) {
            QVERIFY(!f.source());
            QCOMPARE(p->lastText(), QStringLiteral("这是本系统数据库类型，请选择本系统类型！  "));
            QCOMPARE(p->lastCaption(), QStringLiteral("请选择本系统类型  "));
            // A refused file leaves no source and an empty mapping grid.
            QCOMPARE(f.StringGrid2->rowCount(), 0);
        } else {
            QVERIFY(f.source());
            QCOMPARE(f.source()->fieldNames(), columns);
            QCOMPARE(f.StringGrid2->rowCount(), columns.size());
        }
    }

    // The password is asked with the input dialog; the chooser lists the
    // user tables; choosing another table rebuilds the mapping and the count.
    void accessTables()
    {
        if (!QFile::exists(fixture("mdb/testV1997.mdb")))
            QSKIP("shared fixtures not found");
        Target t(QStringLiteral("sqlite"), QStringLiteral("acc"), QStringLiteral("a Varchar(250)"), {"甲"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        // The password is planned as the second answer and must be taken from the input dialog
        // described below, with an empty preset.
        openByClicks(f, *p, SourceKind::Access, fixture("mdb/testV1997.mdb"), QStringLiteral("secret"));
        QVERIFY(f.source());
        QCOMPARE(p->calls.at(0).text, QStringLiteral("ACCESS(*.mdb)|*.mdb"));
        QCOMPARE(p->calls.at(1).kind, QStringLiteral("input"));
        QCOMPARE(p->calls.at(1).caption, QStringLiteral("数据库密码"));
        QCOMPARE(p->calls.at(1).text, QStringLiteral("输入数据库密码"));
        QCOMPARE(p->calls.at(1).preset, QString());
        QVERIFY(f.cbTableName->isEnabled());
        QStringList tables;
        for (int i = 0; i < f.cbTableName->count(); ++i)
            tables << f.cbTableName->itemText(i);
        // The chooser lists the user tables in file order and starts on the first one.
        QCOMPARE(tables, (QStringList{"Table1", "Table2", "Table3", "Table4"}));
        QCOMPARE(f.cbTableName->currentText(), QStringLiteral("Table1"));
        mapRow(f, 0, "甲");
        QCOMPARE(cell(f.StringGrid2, 0, 2), QStringLiteral("甲"));
        // Switching to Table2 rebuilds the grid for its 89 fields. This drops the 甲 mapping made
        // for Table1 and shows a record count of 0.
        f.cbTableName->setCurrentIndex(1);
        emit f.cbTableName->activated(1);
        QCOMPARE(f.StringGrid2->rowCount(), 89);
        QCOMPARE(cell(f.StringGrid2, 0, 2), QString());
        QCOMPARE(f.panel1->text(), QStringLiteral("打开的数据库的记录总数为：0"));
        // A click on a record names its number.
        f.cbTableName->setCurrentIndex(0);
        emit f.cbTableName->activated(0);
        // After switching back to Table1, a click on the second record row shows its 1-based
        // number, 2, in panel2.
        const QModelIndex second = f.DBGrid1->model()->index(1, 0);
        QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, f.DBGrid1->visualRect(second).center());
        QCOMPARE(f.panel2->text(), QStringLiteral("当前记录序号为：2"));
        shot(&f, QStringLiteral("dataimport-access"));
    }

    void rejected_data()
    {
        addEngineRows();
    }
    // A value the field does not take stops the import with the record and
    // the value named; the records before it stay.
    void rejected()
    {
        QFETCH(QString, engine);
        // 数量 is a Float column, so the third record's "x12" cannot be stored in it.
        Target t(engine, QStringLiteral("货物"), QStringLiteral("名称 Varchar(30),数量 Float"), {"品名", "数量"});
        const QString path = writeFile(tmp, "bad.dbf",
                                       dbf({{"名称", 10}, {"数量", 8}}, {{"甲", "1"}, {"乙", "2"}, {"丙", "x12"}, {"丁", "4"}}));
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        openByClicks(f, *p, SourceKind::Dbase, path);
        // Automatic matching maps both fields by their equal names, with no prompt.
        QTest::mouseClick(f.autoButton, Qt::LeftButton);
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        // The message names the record by its 1-based position, the value and the field, and
        // counts the records already written. These two records remain in the table: the failure
        // does not undo them.
        QVERIFY2(p->lastText().startsWith(QStringLiteral("第3条记录的值“x12”不能写入字段“数量”")), qPrintable(p->lastText()));
        QVERIFY(p->lastText().contains(QStringLiteral("已导入2条记录")));
        QCOMPARE(t.rows(QStringLiteral("名称"), QStringLiteral("数量")), (QList<QStringList>{{"甲"}, {"乙"}}));
        // 关闭 closes the source with the window.
        QTest::mouseClick(f.closeButton, Qt::LeftButton);
        QVERIFY(!f.isVisible());
        QVERIFY(!f.source());
    }

    void damaged_data()
    {
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray ten = tenRecords();
        // Twenty bytes stop inside the 32-byte dBase header, before the counts and sizes are
        // complete.
        QTest::newRow("dbf header only") << SourceKind::Dbase << "a.dbf" << ten.left(20);
        QTest::newRow("dbf garbage") << SourceKind::Dbase << "b.dbf" << QByteArray(4096, '\xff');
        QTest::newRow("empty dbf") << SourceKind::Foxpro << "c.dbf" << QByteArray();
        QTest::newRow("db garbage") << SourceKind::Paradox << "d.db" << QByteArray(8192, '\x5a');
        QTest::newRow("mdb garbage") << SourceKind::Access << "e.mdb" << QByteArray(8192, '\x01');
        // Rows built from shared fixtures are added only when those fixtures can be read, so
        // missing files leave just the synthetic rows.
        QFile customer(fixture("paradox/CUSTOMER.DB"));
        if (customer.open(QIODevice::ReadOnly)) {
            const QByteArray c = customer.readAll();
            QTest::newRow("db cut in half") << SourceKind::Paradox << "HALF.DB" << c.left(c.size() / 2);
            QTest::newRow("db header only") << SourceKind::Paradox << "HEAD.DB" << c.left(100);
        }
        QFile mdb(fixture("mdb/testV1997.mdb"));
        if (mdb.open(QIODevice::ReadOnly))
            QTest::newRow("mdb cut") << SourceKind::Access << "cut.mdb" << mdb.readAll().left(6000);
    }
    // A damaged or truncated file gives "文件打开出错！" with the reason and
    // leaves the window without a source; the program lives on.
    void damaged()
    {
        QFETCH(SourceKind, kind);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        Target t(QStringLiteral("sqlite"), QStringLiteral("d"), QStringLiteral("a Varchar(250)"), {"甲"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        const QString path = writeFile(tmp, name, bytes);
        openByClicks(f, *p, kind, path);
        // A truncated file can still open on the part that remains; then only a non-negative
        // record count is required.
        if (f.source()) {
            // A truncated file may still hold a readable part.
            QVERIFY(f.source()->recordCount() >= 0);
            return;
        }
        // The fixed prefix "文件打开出错！  \n" is 10 characters, so a length above 10 means a reason
        // follows it.
        QVERIFY2(p->lastText().startsWith(QStringLiteral("文件打开出错！  \n")), qPrintable(p->lastText()));
        QVERIFY(p->lastText().size() > 10);
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        QCOMPARE(f.StringGrid2->rowCount(), 0);
        // After a failed open the chooser stays disabled, and the import gives the same refusal as
        // before anything was opened.
        QVERIFY(!f.cbTableName->isEnabled());
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("应首先打开数据库！  "));
    }

    void mutatedParadox_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seed");
        for (const char* file : {"paradox/CUSTOMER.DB", "paradox/ORDERS.DB"})
            for (int seed = 1; seed <= 6; ++seed)
                QTest::newRow(qPrintable(QStringLiteral("%1 #%2").arg(file).arg(seed))) << QString(file) << seed;
    }
    // Bytes of real Paradox files set to telling values: each opens with
    // its records or gives a message.
    void mutatedParadox()
    {
        QFETCH(QString, file);
        QFETCH(int, seed);
        QFile in(fixture(file));
        if (!in.open(QIODevice::ReadOnly))
            QSKIP("shared fixtures not found");
        QByteArray bytes = in.readAll();
        QRandomGenerator g{quint32(seed)};
        const quint8 values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
        // Odd turns change a byte in the first 0x80 bytes (or the whole file, if it is shorter);
        // even turns change any byte. That makes 24 changes in total.
        for (int i = 0; i < 24; ++i) {
            // The header (field count, sizes, blocks) and anywhere else.
            const qsizetype at = i % 2 ? g.bounded(std::min<qsizetype>(bytes.size(), 0x80)) : g.bounded(bytes.size());
            bytes[at] = char(values[g.bounded(5)]);
        }
        QTemporaryDir d;
        const QString path = d.filePath(QFileInfo(file).fileName());
        // This writes to the same path computed above, in the per-test temporary directory.
        writeFile(d, QFileInfo(file).fileName(), bytes);
        // CUSTOMER.MB is copied next to the mutated table, so a memo file of that name is present
        // in the directory; for ORDERS.DB it is simply an extra file.
        QFile::copy(fixture("paradox/CUSTOMER.MB"), d.filePath("CUSTOMER.MB"));
        Target t(QStringLiteral("sqlite"), QStringLiteral("d"), QStringLiteral("a Varchar(250)"), {"甲"});
        PromptGuard p;
        TLoadDataForm f(t.t);
        f.show();
        openByClicks(f, *p, SourceKind::Paradox, path);
        // Opening successfully is accepted as well; only a failed open has to give the error
        // message.
        if (!f.source())
            QVERIFY(p->lastText().startsWith(QStringLiteral("文件打开出错！  ")));
    }
};

// QTEST_MAIN rather than the GUI-less variant, because the form and its widgets need a widget
// application.
QTEST_MAIN(TestDataImport)
#include "tst_dataimport.moc"
