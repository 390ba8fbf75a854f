/*
 * Tests the duplicate-watch rules. loadWatchList turns a table's RepeatName keys into one marker
 * per key and field, and defaultOrder picks a default sort order from the field kind and ini
 * sections. orderText formats sort pairs. repeatedFields asks the engine which watched fields of
 * the current record share a value with another row.
 */
#include <QTemporaryDir>
#include <QTest>

#include "common/dataset.h"
#include "runtime/rules/duplicates.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

class TestDuplicates : public QObject {
    Q_OBJECT
private slots:
    // One marker per key and field: the field's name where they match, "0" elsewhere.
    void watchList_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<bool>("active");
        QTest::newRow("none") << QStringList{} << QStringList{} << false;
        // One key over three fields gives three markers, the name where it matches and "0"
        // elsewhere.
        QTest::newRow("one") << QStringList{"学号"} << QStringList{"学号", "0", "0"} << true;
        QTest::newRow("two in section order") << QStringList{"身份证号", "学号"}
                                              << QStringList{"0", "0", "身份证号", "学号", "0", "0"} << true;
        // A key matching no field leaves the list inactive.
        QTest::newRow("no such field") << QStringList{"电话"} << QStringList{"0", "0", "0"} << false;
    }
    void watchList()
    {
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("sys.ini"));
        for (const QString& k : keys)
            ini.writeString("学生RepeatName", k, k);
        const WatchList w = loadWatchList(ini, "学生", {"学号", "姓名", "身份证号"});
        QTEST(w.markers, "markers");
        QTEST(w.active, "active");
    }

    void defaultOrder_data()
    {
        QTest::addColumn<QString>("orderField");
        QTest::addColumn<QString>("autoId");
        QTest::addColumn<int>("firstKind");
        QTest::addColumn<QString>("expected");
        // An auto-increment first field wins over [OrderField], giving "序号".
        QTest::newRow("自动型 first field wins") << "成绩 DESC" << "" << int(ftAutoInc) << "序号";
        QTest::newRow("[OrderField]") << "班级 ASC,学号 DESC" << "学号=XS+连续编号" << int(ftInteger) << "班级 ASC,学号 DESC";
        // Without [OrderField], a numbered field is sorted ascending.
        QTest::newRow("numbered field") << "" << "学号=XS+连续编号" << int(ftString) << "学号 ASC";
        QTest::newRow("engine's order") << "" << "" << int(ftString) << "";
    }
    void defaultOrder()
    {
        QFETCH(QString, orderField);
        QFETCH(QString, autoId);
        QFETCH(int, firstKind);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("sys.ini"));
        if (!orderField.isEmpty())
            ini.writeString("OrderField", "学生", orderField);
        if (!autoId.isEmpty())
            ini.writeString("学生AutoID", autoId.section('=', 0, 0), autoId.section('=', 1));
        QTEST(rules::defaultOrder(ini, "学生", "序号", FieldKind(firstKind)), "expected");
    }

    void orderTextOf()
    {
        QCOMPARE(orderText({{"成绩", false}}), QStringLiteral("成绩 DESC"));
        QCOMPARE(orderText({{"班级", true}, {"学号", false}}), QStringLiteral("班级 ASC,学号 DESC"));
        // An empty list gives a null QString.
        QCOMPARE(orderText({}), QString());
    }

    // Values are bound, so quotes and numbers compare as stored.
    void repeated_data() { addEngineRows(); }
    void repeated()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 学生(学号 Varchar(10),姓名 Varchar(20),年龄 Integer,入学 DateTime)");
        c.exec("INSERT INTO 学生 VALUES ('S1','O''Brien',18,'2023-09-01'),('S2','O''Brien',19,'2023-09-01'),"
               "('S3','',20,NULL),('S4','',21,NULL)");
        QTemporaryDir dir;
        IniFile ini(dir.filePath("sys.ini"));
        for (const char* f : {"学号", "姓名", "年龄", "入学"})
            ini.writeString("学生RepeatName", f, f);
        const WatchList w = loadWatchList(ini, "学生", {"学号", "姓名", "年龄", "入学"});
        DataSet ds(&c);
        ds.setTableName("学生");
        ds.open();
        // On S1, 姓名 equals S2's and 入学 the same date, while 学号 and 年龄 are unique.
        QCOMPARE(repeatedFields(c, "学生", w, ds), (QStringList{"姓名", "入学"}));
        // setRecNo counts from 1, so 3 is S3, whose 姓名 is '' and whose 入学 is NULL.
        ds.setRecNo(3);
        QCOMPARE(repeatedFields(c, "学生", w, ds), QStringList{"姓名"});   // '' twice; an empty date repeats nothing
        WatchList missing;
        missing.markers = QStringList{"电话"};
        missing.active = true;
        // A marker naming no column makes repeatedFields throw.
        QVERIFY_THROWS_EXCEPTION(Error, repeatedFields(c, "学生", missing, ds));
    }
};

QTEST_MAIN(TestDuplicates)
#include "tst_duplicates.moc"
