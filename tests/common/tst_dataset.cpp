#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <mutex>
#include <thread>

#include "common/dataset.h"
#include "common/datasetmodel.h"
#include "common/fieldlink.h"
#include "common/sqltext.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

void makeOrders(Connection& c)
{
    c.exec("Create Table 订单(订单号 Varchar(20),客户 Varchar(30),日期 DateTime,金额 Money,备注 Text,照片 Image)");
    c.exec("Create Table 订单明细(订单号 Varchar(20),商品 Varchar(20),数量 Integer)");
    const char* rows[][3] = {{"DD001", "张三", "2024-01-05"}, {"DD002", "李四", "2024-02-10"},
                             {"DD003", "O'Brien", "2024-03-15"}, {"DD004", "zhang", "2024-04-20"}};
    for (auto& r : rows)
        c.exec(QStringLiteral("INSERT INTO 订单(订单号,客户,日期,金额) VALUES (%1,%2,%3,100)")
                   .arg(sql::quoted(r[0]), sql::quoted(r[1]), sql::quoted(r[2])));
    c.exec("INSERT INTO 订单明细 VALUES ('DD001','笔',2)");
    c.exec("INSERT INTO 订单明细 VALUES ('DD001','纸',5)");
    c.exec("INSERT INTO 订单明细 VALUES ('DD002','墨',1)");
}

QStringList columnValues(DataSet& ds, const QString& field)
{
    QStringList out;
    for (int i = 0; i < ds.recordCount(); ++i)
        out << DataSet::displayText(ds.valueAt(i, ds.field(field)), ds.fieldKind(ds.field(field)));
    return out;
}

// Records the order of a data set's events.
struct EventLog {
    QStringList log;
    explicit EventLog(DataSet& ds)
    {
        auto add = [&](auto sig, const char* name) {
            QObject::connect(&ds, sig, &ds, [this, name] { log << name; });
        };
        add(&DataSet::afterOpen, "AfterOpen");
        add(&DataSet::afterInsert, "AfterInsert");
        add(&DataSet::afterEdit, "AfterEdit");
        add(&DataSet::afterPost, "AfterPost");
        add(&DataSet::afterCancel, "AfterCancel");
        add(&DataSet::afterDelete, "AfterDelete");
        add(&DataSet::afterScroll, "AfterScroll");
        ds.onBeforePost([this](DataSet&) { log << "BeforePost"; });
        ds.onBeforeInsert([this](DataSet&) { log << "BeforeInsert"; });
        ds.onBeforeDelete([this](DataSet&) { log << "BeforeDelete"; });
        ds.onNewRecord([this](DataSet&) { log << "NewRecord"; });
    }
    QString take()
    {
        const QString s = log.join(',');
        log.clear();
        return s;
    }
};

// 甲 1, 乙 2, 丙 3 in that order.
void makeAccounts(Connection& c)
{
    c.exec("Create Table 账目(名称 Varchar(10),金额 Integer,职务 Varchar(20))");
    c.exec("INSERT INTO 账目(名称,金额) VALUES ('甲',1)");
    c.exec("INSERT INTO 账目(名称,金额) VALUES ('乙',2)");
    c.exec("INSERT INTO 账目(名称,金额) VALUES ('丙',3)");
}

// "名称=金额" of every row, by name.
QString accounts(Connection& c)
{
    QStringList out;
    QSqlQuery q = c.select("SELECT 名称, 金额 FROM 账目 ORDER BY 金额, 名称");
    while (q.next())
        out << q.value(0).toString() + "=" + q.value(1).toString();
    return out.join(',');
}

const QString kChanged = QStringLiteral("该记录已被其他用户修改或删除，已重新读取。  ");

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void statesAndEvents_data() { addEngineRows(); }
    void statesAndEvents()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        EventLog ev(ds);
        ds.setTableName("订单");
        ds.open();
        QCOMPARE(ev.take(), QStringLiteral("AfterOpen,AfterScroll"));
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.fieldNames(), (QStringList{"订单号", "客户", "日期", "金额", "备注", "照片"}));

        // navigation
        QVERIFY(ds.bof());
        ds.next();
        ds.next();
        QCOMPARE(ds.recNo(), 3);
        QCOMPARE(ds.text("客户"), QStringLiteral("O'Brien"));
        ds.last();
        QVERIFY(ds.eof());
        ds.next();
        QCOMPARE(ds.recNo(), 4);
        ev.take();

        // append and post
        ds.append();
        QCOMPARE(ds.state(), DataSetState::Insert);
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(ev.take(), QStringLiteral("BeforeInsert,NewRecord,AfterInsert,AfterScroll"));
        ds.setText("订单号", "DD005");
        ds.setText("日期", "2024-5-6");
        ds.setText("金额", "88.5");
        ds.post();
        QCOMPARE(ev.take(), QStringLiteral("BeforePost,AfterPost"));
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(ds.recNo(), 5);
        QCOMPARE(ds.value("日期").toDate(), QDate(2024, 5, 6));
        QCOMPARE(ds.value("金额").toDouble(), 88.5);
        // dates are stored as ISO text / timestamps that quoted text finds
        QCOMPARE(db.conn().scalar("Select 订单号 From 订单 Where 日期='2024-05-06'").toString(), QStringLiteral("DD005"));

        // edit, cancel, edit, post
        ds.first();
        QCOMPARE(ev.take(), QStringLiteral("AfterScroll"));
        ds.edit();
        QCOMPARE(ev.take(), QStringLiteral("AfterEdit"));
        ds.setText("客户", "改名");
        ds.cancel();
        QCOMPARE(ds.text("客户"), QStringLiteral("张三"));
        ds.edit();
        ds.setText("客户", "张三丰");
        ds.post();
        QCOMPARE(db.conn().scalar("Select 客户 From 订单 Where 订单号='DD001'").toString(), QStringLiteral("张三丰"));
        QCOMPARE(ds.recNo(), 1);
        ev.take();

        // an untouched insert is dropped when the cursor moves
        ds.insert();
        QCOMPARE(ds.recNo(), 1);
        ds.next();
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(ds.recordCount(), 5);
        // a modified record is written when the cursor moves
        ds.edit();
        ds.setText("备注", "自动写入");
        ds.next();
        QCOMPARE(db.conn().scalar("Select 备注 From 订单 Where 订单号='DD002'").toString(), QStringLiteral("自动写入"));
        ev.take();

        // delete
        ds.setRecNo(3);
        ds.deleteRecord();
        QCOMPARE(ev.take(), QStringLiteral("BeforeDelete,AfterDelete,AfterScroll"));
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(db.conn().scalar("Select count(*) From 订单").toInt(), 4);
        QCOMPARE(columnValues(ds, "订单号"), (QStringList{"DD001", "DD002", "DD004", "DD005"}));

        // a before-post handler can refuse
        ds.onBeforePost([](DataSet& d) {
            if (d.text("订单号").isEmpty())
                throw Abort();
        });
        ds.append();
        ds.setText("客户", "无号");
        QVERIFY_THROWS_EXCEPTION(Abort, ds.post());
        QCOMPARE(ds.state(), DataSetState::Insert);
        QCOMPARE(ds.text("客户"), QStringLiteral("无号"));
        ds.cancel();
        QCOMPARE(ds.recordCount(), 4);
    }

    void badValuesKeepTheRecord_data() { addEngineRows(); }
    void badValuesKeepTheRecord()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.open();
        ds.edit();
        QVERIFY_THROWS_EXCEPTION(Error, ds.setText("金额", "十元"));
        QVERIFY_THROWS_EXCEPTION(Error, ds.setText("日期", "2024-13-45"));
        ds.setText("客户", "保留");
        // the engine refuses the row: the record stays in edit state with what was typed
        db.conn().exec(db.isPostgres() ? "ALTER TABLE 订单 ADD CONSTRAINT k CHECK (客户 <> '拒绝')"
                                       : "CREATE TRIGGER k BEFORE UPDATE ON 订单 WHEN NEW.客户='拒绝' BEGIN SELECT RAISE(ABORT,'拒绝写入'); END");
        ds.setText("客户", "拒绝");
        QVERIFY_THROWS_EXCEPTION(EngineError, ds.post());
        QCOMPARE(ds.state(), DataSetState::Edit);
        QCOMPARE(ds.text("客户"), QStringLiteral("拒绝"));
        ds.setText("客户", "可以");
        ds.post();
        QCOMPARE(ds.text("客户"), QStringLiteral("可以"));
    }

    void locate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<int>("recNo");   // 0: not found
        for (const QString& e : engines()) {
            auto row = [&](const char* name, const char* f, QVariantList v, bool ci, bool p, int n) {
                QTest::newRow(qPrintable(e + ": " + name)) << e << QString::fromUtf8(f) << v << ci << p << n;
            };
            row("exact", "订单号", {"DD003"}, false, false, 3);
            row("exact needs whole value", "订单号", {"DD00"}, false, false, 0);
            row("partial", "订单号", {"DD00"}, false, true, 1);
            row("partial is case-sensitive", "客户", {"ZH"}, false, true, 0);
            row("partial case-insensitive", "客户", {"ZH"}, true, true, 4);
            row("whole case-insensitive", "客户", {"ZHANG"}, true, false, 4);
            row("quote in value", "客户", {"O'Brien"}, false, false, 3);
            row("two keys", "订单号;客户", {"DD002", "李四"}, true, false, 2);
            row("two keys no match", "订单号;客户", {"DD002", "张三"}, true, false, 0);
            row("date as text", "日期", {"2024-02-10"}, false, false, 2);
            row("number", "金额", {"100"}, false, false, 1);
        }
    }
    void locate()
    {
        QFETCH(QString, engine);
        QFETCH(QString, fields);
        QFETCH(QVariantList, values);
        QFETCH(bool, caseInsensitive);
        QFETCH(bool, partial);
        QFETCH(int, recNo);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.open();
        ds.last();
        QCOMPARE(ds.locate(fields, values, {caseInsensitive, partial}), recNo > 0);
        QCOMPARE(ds.recNo(), recNo > 0 ? recNo : 4);
    }

    void filterSortAndQuery_data() { addEngineRows(); }
    void filterSortAndQuery()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.open();
        ds.setFilter("客户 =" + sql::quoted("O'Brien"));
        ds.setFiltered(true);
        QCOMPARE(columnValues(ds, "订单号"), QStringList{"DD003"});
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 4);
        ds.setSort("日期 DESC");
        QCOMPARE(columnValues(ds, "订单号"), (QStringList{"DD004", "DD003", "DD002", "DD001"}));
        // a sort or filter the engine refuses leaves the set as it was
        QVERIFY_THROWS_EXCEPTION(EngineError, ds.setSort("没有的列 ASC"));
        QCOMPARE(ds.sort(), QStringLiteral("日期 DESC"));
        QCOMPARE(ds.recordCount(), 4);
        ds.setFilter("没有的列 ='x'");
        QVERIFY_THROWS_EXCEPTION(EngineError, ds.setFiltered(true));
        QVERIFY(!ds.filtered());
        QCOMPARE(ds.recordCount(), 4);
        ds.setFilter(QString());
        // a sorted set keeps positions through changes until it is read again
        ds.setRecNo(2);
        ds.edit();
        ds.setText("日期", "2020-01-01");
        ds.post();
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(columnValues(ds, "订单号"), (QStringList{"DD004", "DD003", "DD002", "DD001"}));
        ds.requery();
        QCOMPARE(columnValues(ds, "订单号"), (QStringList{"DD004", "DD002", "DD001", "DD003"}));

        // a plain statement stays updatable; another is read-only
        DataSet q(&db.conn());
        q.setSql("Select * From 订单\nWhere 金额>=100 order by 订单号 DESC");
        q.open();
        QVERIFY(q.canModify());
        QCOMPARE(q.text("订单号"), QStringLiteral("DD004"));
        q.edit();
        q.setText("备注", "经查询修改");
        q.post();
        QCOMPARE(db.conn().scalar("Select 备注 From 订单 Where 订单号='DD004'").toString(), QStringLiteral("经查询修改"));
        DataSet g(&db.conn());
        g.setSql("SELECT 订单号,SUM(数量) AS 合计 FROM 订单明细 GROUP BY 订单号 ORDER BY 订单号");
        g.open();
        QVERIFY(!g.canModify());
        QCOMPARE(g.recordCount(), 2);
        QCOMPARE(g.value("合计").toInt(), 7);
        QVERIFY_THROWS_EXCEPTION(Error, g.edit());
        g.setFilter("订单号 ='DD002'");
        g.setFiltered(true);
        QCOMPARE(g.value("合计").toInt(), 1);
    }

    void masterDetail_data() { addEngineRows(); }
    void masterDetail()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet m(&db.conn()), d(&db.conn()), p(&db.conn());
        m.setTableName("订单");
        d.setTableName("订单明细");
        d.setMasterSource(&m);
        d.setMasterFields("订单号");
        d.setIndexFieldNames("订单号");
        m.open();
        d.open();
        QCOMPARE(columnValues(d, "商品"), (QStringList{"笔", "纸"}));
        m.next();
        QCOMPARE(columnValues(d, "商品"), QStringList{"墨"});
        m.next();
        QCOMPARE(d.recordCount(), 0);
        // a new detail record takes the master's link value
        d.append();
        QCOMPARE(d.text("订单号"), QStringLiteral("DD003"));
        d.setText("商品", "砚");
        d.post();
        QCOMPARE(db.conn().scalar("Select 订单号 From 订单明细 Where 商品='砚'").toString(), QStringLiteral("DD003"));
        // a detail record pending when the master moves is written first
        d.edit();
        d.setText("数量", "9");
        m.first();
        QCOMPARE(db.conn().scalar("Select 数量 From 订单明细 Where 商品='砚'").toInt(), 9);
        QCOMPARE(d.recordCount(), 2);

        // a statement with a parameter follows the master's field of that name
        p.setSql("Select * From 订单明细\nWhere 订单号=:订单号");
        p.setMasterSource(&m);
        p.open();
        QCOMPARE(columnValues(p, "商品"), (QStringList{"笔", "纸"}));
        m.locate("订单号", QVariant("DD002"));
        QCOMPARE(columnValues(p, "商品"), QStringList{"墨"});
        // an explicit parameter value
        DataSet x(&db.conn());
        x.setSql("Select * From 订单 Where 日期>=:Param1");
        x.setParam("Param1", QDate(2024, 3, 1));
        x.open();
        QCOMPARE(columnValues(x, "订单号"), (QStringList{"DD003", "DD004"}));
    }

    void blobsAndLargeTables_data() { addEngineRows(); }
    void blobsAndLargeTables()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        db.conn().exec("Create Table 大表(编号 Integer,名称 Varchar(20))");
        db.conn().exec(db.isPostgres()
                           ? "INSERT INTO 大表 SELECT g, 'N' || g FROM generate_series(1,5000) g"
                           : "WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<5000) "
                             "INSERT INTO 大表 SELECT g, 'N' || g FROM s");
        DataSet big(&db.conn());
        big.setTableName("大表");
        big.open();
        QCOMPARE(big.recordCount(), 5000);
        big.last();
        QCOMPARE(big.value("编号").toInt(), 5000);
        QCOMPARE(big.valueAt(2500, 1).toString(), QStringLiteral("N2501"));
        QCOMPARE(big.valueAt(4321, 0).toInt(), 4322);
        // the back half is read from the end, in either order
        big.setSort("编号 DESC");
        QCOMPARE(big.valueAt(4000, 0).toInt(), 1000);
        big.last();
        QCOMPARE(big.value("编号").toInt(), 1);
        big.setSort("名称 ASC,编号 DESC");
        QCOMPARE(big.valueAt(4999, 1).toString(), QStringLiteral("N999"));
        QCOMPARE(big.valueAt(0, 1).toString(), QStringLiteral("N1"));
        big.setSort(QString());
        // an insert in the middle of a big set lands where it was made
        big.setRecNo(100);
        big.insert();
        big.setText("编号", "-1");
        big.post();
        QCOMPARE(big.recNo(), 100);
        QCOMPARE(big.valueAt(100, 0).toInt(), 100);
        QCOMPARE(big.valueAt(98, 0).toInt(), 99);
        QCOMPARE(big.recordCount(), 5001);

        // pictures are read when they are looked at, and written back whole
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.open();
        QByteArray bytes(70000, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        ds.edit();
        ds.setValue("照片", bytes);
        ds.post();
        ds.close();
        ds.open();
        QVERIFY(ds.locate("订单号", QVariant("DD001")));
        QCOMPARE(ds.value("照片").toByteArray(), bytes);
        QVERIFY(ds.locate("订单号", QVariant("DD002")));
        QVERIFY(ds.value("照片").isNull());
    }

    // Display text is what Qt's own formatting gives, for numbers whose
    // shortest form is short (written directly) and long (ties, subnormals).
    void displayTextOfNumbersAndDates_data()
    {
        QTest::addColumn<double>("x");
        const double xs[] = {0.0, -0.0, 1, -1, 0.1, 1.25, 100, 1e5, 1e14, 1e15, 1e20, 1e100, 1e-4, 1e-5, 1.5e-5,
                             123456789012345.0, 1234567890123456.0, 355744243135694.5, 2421732331701.125,
                             99999999999999.9, 0.30000000000000004, -2.5e-100, 5e-324, 4.29109000772641e-310,
                             1.7976931348623157e308, 1.0 / 3, -1234.5678};
        for (double x : xs)
            QTest::addRow("%.17g", x) << x;
    }
    void displayTextOfNumbersAndDates()
    {
        QFETCH(double, x);
        for (FieldKind k : {ftFloat, ftCurrency, ftBCD})
            QCOMPARE(DataSet::displayText(x, k), QString::number(x, 'g', 15));
        // Dates and times as yyyy-MM-dd and hh:mm:ss, whatever the zone.
        const QDate d(2024, 3, 5);
        QCOMPARE(DataSet::displayText(d, ftDate), QStringLiteral("2024-03-05"));
        QCOMPARE(DataSet::displayText(d, ftDateTime), QStringLiteral("2024-03-05"));
        QCOMPARE(DataSet::displayText(QDate(987, 1, 2), ftDate), QDate(987, 1, 2).toString(Qt::ISODate));
        QCOMPARE(DataSet::displayText(QDateTime(d, QTime(7, 8, 9)), ftDateTime), QStringLiteral("2024-03-05 07:08:09"));
        QCOMPARE(DataSet::displayText(QDateTime(d, QTime(7, 8, 9)), ftDate), QStringLiteral("2024-03-05"));
        QCOMPARE(DataSet::displayText(QTime(23, 59, 1), ftTime), QStringLiteral("23:59:01"));
        QCOMPARE(DataSet::displayText(QDate(), ftDate), QString());
    }

    // Rows read for the grid keep their cells packed: a cell asked for by
    // position is the same value, of the same type, as the record's own.
    void packedCellsEqualRecordValues_data() { addEngineRows(); }
    void packedCellsEqualRecordValues()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 格(整 Integer,小 Float,钱 Money,日 Date,时 DateTime,真 Bit,字 Varchar(20),长 Text,图 Image)");
        c.exec("INSERT INTO 格 VALUES (1,0.1,12.5,'2024-03-05','2024-03-05 07:08:09',TRUE,'甲','长文',NULL)");
        c.exec("INSERT INTO 格(整,字) VALUES (NULL,'')");
        c.exec("INSERT INTO 格 VALUES (-7,-1e-7,0,'1999-12-31','2000-01-01 00:00:00',FALSE,'O''Brien',NULL,NULL)");
        DataSet ds(&c);
        ds.setTableName("格");
        ds.open();
        DataSetModel model(&ds);
        QList<QStringList> shown;
        for (int r = 0; r < 3; ++r) {
            QStringList line;
            for (int f = 0; f < ds.fieldCount(); ++f)
                line << model.data(model.index(r, f)).toString();
            shown << line;
        }
        for (int r = 0; r < 3; ++r) {
            QVector<QVariant> asked;
            for (int f = 0; f < ds.fieldCount(); ++f)
                asked << ds.valueAt(r, f);
            ds.setRecNo(r + 1);
            for (int f = 0; f < ds.fieldCount(); ++f) {
                const QVariant own = ds.value(f);
                QCOMPARE(asked.at(f).typeId(), own.typeId());
                QCOMPARE(asked.at(f), own);
                QCOMPARE(shown.at(r).at(f), DataSet::displayText(own, ds.fieldKind(f)));
            }
        }
        QCOMPARE(shown.at(0).mid(0, 7), QStringList({"1", "0.1", "12.5", "2024-03-05", "2024-03-05 07:08:09", "True", "甲"}));
        QCOMPARE(shown.at(2).mid(0, 5), QStringList({"-7", "-1e-07", "0", "1999-12-31", "2000-01-01"}));
    }

    void gridModel_data() { addEngineRows(); }
    void gridModel()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        DataSetModel model(&ds);
        QItemSelectionModel sel(&model);
        model.follow(&sel);
        ds.open();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("O'Brien"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("2024-01-05"));
        // grid and set follow each other
        sel.setCurrentIndex(model.index(3, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(ds.recNo(), 4);
        ds.first();
        QCOMPARE(sel.currentIndex().row(), 0);
        // typing into a cell edits the record; moving writes it
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("王五")));
        QCOMPARE(ds.state(), DataSetState::Edit);
        sel.setCurrentIndex(model.index(2, 0), QItemSelectionModel::NoUpdate);
        QCOMPARE(db.conn().scalar("Select 客户 From 订单 Where 订单号='DD002'").toString(), QStringLiteral("王五"));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        ds.append();
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(model.rowCount(), 5);
        ds.cancel();
        QCOMPARE(model.rowCount(), 4);
    }

    // User B is on 乙 while user A, on a connection of its own, changes the
    // table. B's edit and delete reach 乙 and nothing else; where A changed or
    // deleted 乙 itself, B is told, nothing is written, and what B typed stays.
    void twoUsers_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("conflict");
        QTest::addColumn<QString>("afterEdit");
        QTest::addColumn<QString>("afterSecondTry");
        for (const QString& e : engines()) {
            auto row = [&](const char* name, const char* other, bool conflict, const char* edit, const char* again) {
                QTest::newRow(qPrintable(e + ": " + name)) << e << QString::fromUtf8(other) << conflict
                                                           << QString::fromUtf8(edit) << QString::fromUtf8(again);
            };
            row("A deletes an earlier record", "DELETE FROM 账目 WHERE 名称='甲'", false, "丙=3,乙=999", "");
            row("A updates an earlier record", "UPDATE 账目 SET 金额=10 WHERE 名称='甲'", false, "丙=3,甲=10,乙=999", "");
            row("A adds a record", "INSERT INTO 账目(名称,金额) VALUES ('丁',4)", false, "甲=1,丙=3,丁=4,乙=999", "");
            row("A updates B's record", "UPDATE 账目 SET 金额=100 WHERE 名称='乙'", true, "甲=1,丙=3,乙=100", "甲=1,丙=3,乙=999");
            row("A deletes B's record", "DELETE FROM 账目 WHERE 名称='乙'", true, "甲=1,丙=3", "甲=1,丙=3,乙=999");
        }
    }
    void twoUsers()
    {
        QFETCH(QString, engine);
        QFETCH(QString, other);
        QFETCH(bool, conflict);
        QFETCH(QString, afterEdit);
        QFETCH(QString, afterSecondTry);
        TestDb db(engine);
        makeAccounts(db.conn());
        Connection a;
        a.open(db.params());

        DataSet ds(&db.conn());
        ds.setTableName("账目");
        ds.open();
        QLineEdit amount;
        FieldLink link(&amount, &ds, "金额");
        ds.setRecNo(2);
        QCOMPARE(amount.text(), QStringLiteral("2"));

        a.exec(other);
        amount.selectAll();
        QTest::keyClicks(&amount, "999");
        QCOMPARE(ds.state(), DataSetState::Edit);
        if (!conflict) {
            ds.post();
            QCOMPARE(accounts(db.conn()), afterEdit);
            QCOMPARE(ds.text("名称"), QStringLiteral("乙"));
            ds.deleteRecord();
            QCOMPARE(a.scalar("SELECT COUNT(*) FROM 账目 WHERE 名称='乙'").toInt(), 0);
            QCOMPARE(a.scalar("SELECT COUNT(*) FROM 账目").toInt(), afterEdit.count('=') - 1);
            return;
        }
        try {
            ds.post();
            QFAIL("the write went through");
        } catch (const RecordChanged& e) {
            QCOMPARE(e.text(), kChanged);
        }
        QCOMPARE(accounts(db.conn()), afterEdit);
        // what B typed stays in the editor, ready to be written again
        QCOMPARE(amount.text(), QStringLiteral("999"));
        QCOMPARE(ds.text("名称"), QStringLiteral("乙"));
        QVERIFY(ds.state() != DataSetState::Browse);
        ds.post();
        QCOMPARE(accounts(db.conn()), afterSecondTry);
        QCOMPARE(ds.text("金额"), QStringLiteral("999"));
    }

    // The lost update: A and B both show 乙=2; A writes 100, then B writes
    // 200 from the old value. B is told and A's value stays until B writes again.
    void lostUpdate_data() { addEngineRows(); }
    void lostUpdate()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeAccounts(db.conn());
        Connection conB;
        conB.open(db.params());
        DataSet a(&db.conn()), b(&conB);
        a.setTableName("账目");
        b.setTableName("账目");
        a.open();
        b.open();
        QVERIFY(a.locate("名称", QVariant("乙")));
        QVERIFY(b.locate("名称", QVariant("乙")));
        a.edit();
        a.setText("金额", "100");
        a.post();
        b.edit();
        b.setText("金额", "200");
        QVERIFY_THROWS_EXCEPTION(RecordChanged, b.post());
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 账目 WHERE 名称='乙'").toInt(), 100);
        QCOMPARE(b.state(), DataSetState::Edit);
        QCOMPARE(b.text("金额"), QStringLiteral("200"));
        b.post();
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 账目 WHERE 名称='乙'").toInt(), 200);
        // a delete from an old view is refused the same way; read again, it goes
        QVERIFY_THROWS_EXCEPTION(RecordChanged, a.deleteRecord());
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 账目 WHERE 名称='乙'").toInt(), 1);
        a.requery();
        QVERIFY(a.locate("名称", QVariant("乙")));
        QCOMPARE(a.text("金额"), QStringLiteral("200"));
        a.deleteRecord();
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 账目 WHERE 名称='乙'").toInt(), 0);
        QCOMPARE(accounts(db.conn()), QStringLiteral("甲=1,丙=3"));
    }

    // A removes 丙 and adds 丁, which takes 丙's row identity (SQLite's
    // largest rowid + 1; a PostgreSQL slot freed by VACUUM). B, still on 丙,
    // neither changes nor deletes 丁.
    void reusedIdentity_data() { addEngineRows(); }
    void reusedIdentity()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeAccounts(db.conn());
        Connection a;
        a.open(db.params());
        DataSet ds(&db.conn());
        ds.setTableName("账目");
        ds.open();
        ds.last();
        QCOMPARE(ds.text("名称"), QStringLiteral("丙"));
        const qint64 id = ds.rowId();
        a.exec("DELETE FROM 账目 WHERE 名称='丙'");
        if (db.isPostgres())
            a.exec("VACUUM 账目");
        a.exec("INSERT INTO 账目(名称,金额) VALUES ('丁',3)");
        if (!db.isPostgres())
            QCOMPARE(a.scalar("SELECT rowid FROM 账目 WHERE 名称='丁'").toLongLong(), id);
        ds.edit();
        ds.setText("金额", "7");
        QVERIFY_THROWS_EXCEPTION(RecordChanged, ds.post());
        QCOMPARE(accounts(db.conn()), QStringLiteral("甲=1,乙=2,丁=3"));
        // B sees what is there now (丁 under the old identity, or 丙 gone
        // and B's values as a new record) with what B typed, and may drop it
        QVERIFY(ds.state() != DataSetState::Browse);
        QCOMPARE(ds.text("名称"), ds.state() == DataSetState::Edit ? QStringLiteral("丁") : QStringLiteral("丙"));
        QCOMPARE(ds.text("金额"), QStringLiteral("7"));
        ds.cancel();
        QCOMPARE(accounts(db.conn()), QStringLiteral("甲=1,乙=2,丁=3"));
        // after reading again B sees 丁 and can delete it
        ds.requery();
        ds.last();
        QCOMPARE(ds.text("名称"), QStringLiteral("丁"));

        DataSet old(&db.conn());
        old.setTableName("账目");
        old.open();
        old.last();
        a.exec("DELETE FROM 账目 WHERE 名称='丁'");
        if (db.isPostgres())
            a.exec("VACUUM 账目");
        a.exec("INSERT INTO 账目(名称,金额) VALUES ('戊',5)");
        QVERIFY_THROWS_EXCEPTION(RecordChanged, old.deleteRecord());
        QCOMPARE(accounts(db.conn()), QStringLiteral("甲=1,乙=2,戊=5"));
    }

    // Text longer than its column is refused on every engine, naming the
    // field and its size; nothing is written.
    void textLongerThanColumn_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("inserting");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + ": edit")) << e << false;
            QTest::newRow(qPrintable(e + ": insert")) << e << true;
        }
    }
    void textLongerThanColumn()
    {
        QFETCH(QString, engine);
        QFETCH(bool, inserting);
        TestDb db(engine);
        makeAccounts(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("账目");
        ds.open();
        QLineEdit duty;
        FieldLink link(&duty, &ds, "职务");
        if (inserting) {
            ds.append();
            ds.setText("名称", "新");
        }
        QTest::keyClicks(&duty, QString(52, QLatin1Char('x')));
        try {
            ds.post();
            QFAIL("the long text was written");
        } catch (const Error& e) {
            QVERIFY2(e.text().contains("职务") && e.text().contains("20"), qPrintable(e.text()));
        }
        QCOMPARE(ds.state(), inserting ? DataSetState::Insert : DataSetState::Edit);
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 账目").toInt(), 3);
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 账目 WHERE 职务 IS NOT NULL").toInt(), 0);
        duty.clear();
        QTest::keyClicks(&duty, QString(20, QLatin1Char('y')));
        ds.post();
        QCOMPARE(db.conn().scalar("SELECT 职务 FROM 账目 WHERE 职务 IS NOT NULL").toString(), QString(20, QLatin1Char('y')));
    }

    // A million rows: the first page comes without a count, the count
    // arrives later, any page and the last one are read directly, changes
    // keep the neighbours in place, and searches run in one pass.
    void millionRows_data() { addEngineRows(); }
    void millionRows()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        const int n = 1000000;
        db.conn().exec("Create Table 流水(编号 Integer,名称 Varchar(20))");
        db.conn().exec(db.isPostgres()
                           ? QString("INSERT INTO 流水 SELECT g, 'N' || g FROM generate_series(1,%1) g").arg(n)
                           : QString("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<%1) "
                                     "INSERT INTO 流水 SELECT g, 'N' || g FROM s").arg(n));
        DataSet ds(&db.conn());
        ds.setTableName("流水");
        DataSetModel model(&ds);
        QSignalSpy counted(&ds, &DataSet::recordCountKnown);
        ds.open();
        QCOMPARE(ds.text("编号"), QStringLiteral("1"));
        QCOMPARE(ds.knownCount(), -1);
        QVERIFY(model.rowCount() < 1000);
        QVERIFY(model.canFetchMore({}));
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, 20000);
        QCOMPARE(ds.knownCount(), n);
        QCOMPARE(model.rowCount(), n);

        // pages anywhere, walking both ways over block edges
        QCOMPARE(ds.valueAt(500000, 0).toInt(), 500001);
        ds.setRecNo(749999);
        for (int i = 0; i < 120; ++i)
            ds.next();
        QCOMPARE(ds.value(0).toInt(), 750119);
        for (int i = 0; i < 130; ++i)
            ds.prior();
        QCOMPARE(ds.value(0).toInt(), 749989);
        ds.last();
        QCOMPARE(ds.value(0).toInt(), n);
        QCOMPARE(ds.valueAt(n - 75, 0).toInt(), n - 74);

        // a change in the middle: neighbours stay, the count follows
        ds.setRecNo(600000);
        ds.deleteRecord();
        QCOMPARE(ds.value(0).toInt(), 600001);
        QCOMPARE(ds.valueAt(599998, 0).toInt(), 599999);
        QCOMPARE(ds.recordCount(), n - 1);
        ds.edit();
        ds.setText("名称", "改过");
        ds.post();
        QCOMPARE(ds.recNo(), 600000);
        QCOMPARE(ds.valueAt(599999, 1).toString(), QStringLiteral("改过"));
        QCOMPARE(ds.valueAt(600000, 0).toInt(), 600002);
        ds.insert();
        ds.setText("编号", "-5");
        ds.post();
        QCOMPARE(ds.recNo(), 600000);
        QCOMPARE(ds.valueAt(600000, 1).toString(), QStringLiteral("改过"));
        QCOMPARE(ds.recordCount(), n);

        // searches: one pass, the record moves only to a match
        QVERIFY(ds.locate("编号", QVariant(-5)));
        QCOMPARE(ds.recNo(), 600000);
        QVERIFY(ds.locate("名称", QVariant("改过")));
        QCOMPARE(ds.recNo(), 600001);
        QVERIFY(ds.locate("编号", QVariant(999999)));
        QCOMPARE(ds.recNo(), 999999);
        QSignalSpy scrolled(&ds, &DataSet::afterScroll);
        QVERIFY(!ds.locate("名称", QVariant("没有")));
        QCOMPARE(ds.recNo(), 999999);
        QCOMPARE(scrolled.count(), 0);
        QStringList values;
        const int stop = ds.scan({1}, [&](int, const QVector<QVariant>& v) {
            values << v.at(0).toString();
            return values.size() < 3;
        }, 599999);
        QCOMPARE(stop, 600001);
        QCOMPARE(values, (QStringList{"", "改过", "N600002"}));
    }

    // A sorted set is read by key, a block at a time, forwards, backwards
    // and from jumps: with repeated sort values and NULLs (first on SQLite,
    // last on PostgreSQL, read ascending) every record comes exactly once,
    // in the engine's own order. With and without a key of the table's own.
    void sortedPagesBothWays_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("sort");
        for (const QString& e : engines())
            for (bool keyed : {false, true})
                for (const char* sort : {"组", "组 DESC", "组, 名称 DESC", "名称 DESC,组", "编号 DESC", ""})
                    QTest::newRow(qPrintable(QString("%1%2: %3").arg(e, keyed ? " keyed" : "", sort)))
                        << e << keyed << QString::fromUtf8(sort);
    }
    void sortedPagesBothWays()
    {
        QFETCH(QString, engine);
        QFETCH(bool, keyed);
        QFETCH(QString, sort);
        TestDb db(engine);
        const int n = 4000;   // more than the set keeps at once
        db.conn().exec(QString("Create Table 排序(编号 Integer%1,组 Integer,名称 Varchar(20))")
                           .arg(keyed ? " NOT NULL PRIMARY KEY" : ""));
        // Stored out of 编号 order; 组 and 名称 repeat and are NULL now and then.
        const QString rows = "SELECT (g * 7919) % %1 + 1, CASE WHEN g % 7 = 0 THEN NULL ELSE g % 13 END, "
                             "CASE WHEN g % 5 = 0 THEN NULL ELSE 'N' || (g % 37) END FROM ";
        db.conn().exec(db.isPostgres()
                           ? QString("INSERT INTO 排序 " + rows + "generate_series(0,%2) g").arg(n).arg(n - 1)
                           : QString("WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g+1 FROM s WHERE g<%2) "
                                     "INSERT INTO 排序 " + rows + "s").arg(n).arg(n - 1));
        // ties are broken by the key or the row identity, the way the first sort term goes
        const QString tie = QString(keyed ? "编号" : db.isPostgres() ? "ctid" : "rowid")
                            + (sort.section(',', 0, 0).contains("DESC") ? " DESC" : "");
        QList<int> expected;
        QSqlQuery q = db.conn().select("SELECT 编号 FROM 排序 ORDER BY " + (sort.isEmpty() ? tie : sort + "," + tie));
        while (q.next())
            expected << q.value(0).toInt();
        QCOMPARE(expected.size(), n);

        auto open = [&](DataSet& ds) {
            ds.setTableName("排序");
            ds.setSort(sort);
            ds.open();
        };
        const int f = 0;
        DataSet fwd(&db.conn());
        open(fwd);
        QList<int> seen;
        for (int i = 0; i < n; ++i)
            seen << fwd.valueAt(i, f).toInt();
        QCOMPARE(seen, expected);
        QVERIFY(!fwd.valueAt(n, f).isValid());

        DataSet back(&db.conn());
        open(back);
        back.last();
        QCOMPARE(back.recNo(), n);
        seen.clear();
        for (int i = n - 1; i >= 0; --i)
            seen.prepend(back.valueAt(i, f).toInt());
        QCOMPARE(seen, expected);
        // and record by record over block edges
        back.setRecNo(1234);
        for (int i = 0; i < 120; ++i)
            back.prior();
        QCOMPARE(back.value(f).toInt(), expected.at(1233 - 120));
        for (int i = 0; i < 140; ++i)
            back.next();
        QCOMPARE(back.value(f).toInt(), expected.at(1233 + 20));

        DataSet jumps(&db.conn());
        open(jumps);
        QCOMPARE(jumps.valueAt(0, f).toInt(), expected.at(0));
        for (int at : {700, 3990, 1999, 2500, 720, 1998, 51, 3999})
            QCOMPARE(jumps.valueAt(at, f).toInt(), expected.at(at));
        QCOMPARE(jumps.scan({f}, [&](int row, const QVector<QVariant>& v) { return v.at(0).toInt() == expected.at(row); }),
                 -1);

        // the grid scrolled up page by page asks for each page's top row first
        DataSet up(&db.conn());
        open(up);
        QCOMPARE(up.valueAt(3030, f).toInt(), expected.at(3030));
        for (int top = 2990; top >= 1500; top -= 40)
            for (int i = top; i < top + 40; ++i)
                QCOMPARE(up.valueAt(i, f).toInt(), expected.at(i));
    }

    // A record changed in a sorted set stays where the user saw it; the
    // others neither repeat nor go missing. After many writes the set is
    // read again, keeping the current record.
    void sortedSetKeepsWrittenRecords_data() { addEngineRows(); }
    void sortedSetKeepsWrittenRecords()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        const int n = 300;
        db.conn().exec("Create Table 排序(编号 Integer,组 Integer)");
        db.conn().exec(db.isPostgres()
                           ? QString("INSERT INTO 排序 SELECT g, g % 10 FROM generate_series(1,%1) g").arg(n)
                           : QString("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<%1) "
                                     "INSERT INTO 排序 SELECT g, g % 10 FROM s").arg(n));
        DataSet ds(&db.conn());
        ds.setTableName("排序");
        ds.setSort("组, 编号");
        ds.open();
        auto everyOnce = [&] {
            QSet<int> ids;
            for (int i = 0; i < ds.recordCount(); ++i)
                ids.insert(ds.valueAt(i, 0).toInt());
            return ids.size() == ds.recordCount() && ds.recordCount() == n;
        };
        ds.setRecNo(5);
        const int moved = ds.value(0).toInt();
        ds.edit();
        ds.setText("组", "99");
        ds.post();
        QCOMPARE(ds.recNo(), 5);
        QCOMPARE(ds.valueAt(4, 0).toInt(), moved);
        QVERIFY(everyOnce());
        // a change that leaves the order as it was
        ds.setRecNo(200);
        const int stays = ds.value(0).toInt();
        ds.edit();
        ds.setText("编号", QString::number(stays));
        ds.post();
        QCOMPARE(ds.valueAt(199, 0).toInt(), stays);
        QVERIFY(everyOnce());
        // many changes: each lands on its record, and the current one stays current
        for (int i = 0; i < 150; ++i) {
            ds.setRecNo(i + 10);
            const int id = ds.value(0).toInt();
            ds.edit();
            ds.setText("组", QString::number(50 + i % 3));
            ds.post();
            QCOMPARE(ds.value(0).toInt(), id);
            QCOMPARE(ds.value(1).toInt(), 50 + i % 3);
        }
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 排序 WHERE 组 >= 50").toInt(), 151);
        QVERIFY(everyOnce());
        ds.requery();
        QCOMPARE(ds.valueAt(n - 1, 1).toInt(), 99);
        QVERIFY(everyOnce());
    }

    // A table with a key of its own: B's record is found by the key even
    // after A changed another of its fields (on PostgreSQL the row moves);
    // B is told, sees A's value, and the next write goes to the same record.
    void keyedRecordFoundByKey_data() { addEngineRows(); }
    void keyedRecordFoundByKey()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        db.conn().exec("Create Table 人员(工号 Varchar(10) NOT NULL PRIMARY KEY,名称 Varchar(10),金额 Integer,备注 Varchar(20))");
        db.conn().exec("INSERT INTO 人员 VALUES ('A1','甲',1,NULL)");
        db.conn().exec("INSERT INTO 人员 VALUES ('B2','乙',2,NULL)");
        db.conn().exec("INSERT INTO 人员 VALUES ('C3','丙',3,NULL)");
        Connection conA;
        conA.open(db.params());
        DataSet b(&db.conn());
        b.setTableName("人员");
        b.open();
        QVERIFY(b.locate("名称", QVariant("乙")));
        conA.exec("UPDATE 人员 SET 备注='A改' WHERE 工号='B2'");
        conA.exec("UPDATE 人员 SET 金额=10 WHERE 工号='A1'");
        b.edit();
        b.setText("金额", "999");
        QVERIFY_THROWS_EXCEPTION(RecordChanged, b.post());
        QCOMPARE(b.state(), DataSetState::Edit);
        QCOMPARE(b.text("备注"), QStringLiteral("A改"));
        QCOMPARE(b.text("金额"), QStringLiteral("999"));
        b.post();
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 人员").toInt(), 3);
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 人员 WHERE 工号='B2'").toInt(), 999);
        QCOMPARE(db.conn().scalar("SELECT 备注 FROM 人员 WHERE 工号='B2'").toString(), QStringLiteral("A改"));
        // the key read, not the place: A's change of 甲 is not overwritten by B
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 人员 WHERE 工号='A1'").toInt(), 10);
        // a record A deleted is not written by B, and B's delete of it removes nothing else
        QVERIFY(b.locate("名称", QVariant("丙")));
        conA.exec("DELETE FROM 人员 WHERE 工号='C3'");
        QVERIFY_THROWS_EXCEPTION(RecordChanged, b.deleteRecord());
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 人员").toInt(), 2);
        // the key's own value changed by B: the record is written and read back
        QVERIFY(b.locate("名称", QVariant("乙")));
        b.edit();
        b.setText("工号", "B9");
        b.post();
        QCOMPARE(b.text("工号"), QStringLiteral("B9"));
        b.edit();
        b.setText("金额", "5");
        b.post();
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 人员 WHERE 工号='B9'").toInt(), 5);
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 人员").toInt(), 2);
    }

    // Four users add records at once, each taking "largest + 1" in the
    // write-locked moment of the insert: no number is given twice.
    void lockedInsertNumbersStayUnique_data() { addEngineRows(); }
    void lockedInsertNumbersStayUnique()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        db.conn().exec("Create Table 编号表(编号 Integer,名称 Varchar(20))");
        const ConnectionParams params = db.params();
        QStringList errors;
        std::mutex m;
        std::vector<std::thread> users;
        for (int u = 0; u < 4; ++u)
            users.emplace_back([&, u] {
                try {
                    Connection c;
                    c.open(params);
                    DataSet ds(&c);
                    ds.setTableName("编号表");
                    ds.onLockedInsert([](DataSet& d) {
                        const QVariant v = d.connection()->scalar("SELECT MAX(编号) FROM 编号表");
                        d.setValue("编号", v.isNull() ? 1 : v.toLongLong() + 1);
                    });
                    ds.open();
                    for (int i = 0; i < 100; ++i) {
                        ds.append();
                        ds.setValue("名称", QStringLiteral("用户%1").arg(u));
                        ds.post();
                    }
                } catch (const std::exception& e) {
                    std::lock_guard g(m);
                    errors << QString::fromUtf8(e.what());
                }
            });
        for (auto& t : users)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 编号表").toInt(), 400);
        QCOMPARE(db.conn().scalar("SELECT COUNT(DISTINCT 编号) FROM 编号表").toInt(), 400);
        QCOMPARE(db.conn().scalar("SELECT MAX(编号) FROM 编号表").toInt(), 400);
    }

    // A hook that throws leaves nothing written and the record in insert state.
    void lockedInsertRollsBack_data() { addEngineRows(); }
    void lockedInsertRollsBack()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.onLockedInsert([](DataSet& d) {
            d.setValue("金额", 5);
            if (d.value("订单号").toString() == "坏")
                throw Error("拒绝");
        });
        ds.open();
        ds.append();
        ds.setValue("订单号", "坏");
        QVERIFY_THROWS_EXCEPTION(Error, ds.post());
        QCOMPARE(ds.state(), DataSetState::Insert);
        QCOMPARE(db.conn().scalar("SELECT COUNT(*) FROM 订单").toInt(), 4);
        ds.setValue("订单号", "DD009");
        ds.post();
        QCOMPARE(db.conn().scalar("SELECT 金额 FROM 订单 WHERE 订单号='DD009'").toInt(), 5);
    }
};

QTEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
