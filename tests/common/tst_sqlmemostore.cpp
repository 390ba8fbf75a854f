// The definition tables of SQL-defined tables and special processing: the
// Paradox files they are kept in, read back as written, other layouts read
// by column name, damaged files reported instead of crashing.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/errors.h"
#include "common/sqlmemostore.h"

using namespace tess;

class TestSqlMemoStore : public QObject {
    Q_OBJECT
private:
    // Appends comment lines until the text is at least 6000 characters long. The first line also
    // carries a doubled quote, so escaping is exercised on a long memo.
    static QString longSql()
    {
        QString s = QStringLiteral("SELECT 客户, SUM(数量) AS 合计 FROM 订单明细 WHERE 备注<>'O''Brien' GROUP BY 客户");
        while (s.size() < 6000)
            s += QStringLiteral("\n-- 注释行，让语句超过一个块");
        return s;
    }

private slots:
    void roundTripThroughFiles()
    {
        QTemporaryDir dir;
        SqlMemoStore store(dir.path());
        // Reading from an empty directory returns nothing and leaves both Paradox files created.
        QCOMPARE(store.sqlTables().size(), 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("SQLMemo.db"))));   // created when missing
        QCOMPARE(store.specials().size(), 0);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Special.db"))));

        // a carries the long memo. c has an empty memo and an empty source table, so empty fields
        // must also survive a round trip.
        const SqlTableDef a{QStringLiteral("销售汇总"), QStringLiteral("销售管理"), QString(), QStringLiteral("True"), longSql()};
        const SqlTableDef b{QStringLiteral("贵商品"), QStringLiteral("销售管理"), QStringLiteral("商品"), QStringLiteral("False"),
                            QStringLiteral("Select * From 商品 Where 售价>10")};
        const SqlTableDef c{QStringLiteral("空语句"), QStringLiteral("人事"), QString(), QStringLiteral("True"), QString()};
        store.putSqlTable(a);
        store.putSqlTable(b);
        store.putSqlTable(c);
        QList<SpecialDef> specials{
            {QStringLiteral("涨价"), QStringLiteral("销售管理"), QStringLiteral("商品"), QStringLiteral("True"), QStringLiteral("比例"),
             QStringLiteral("UPDATE 商品 SET 售价=售价*(1+:比例/100.0)")},
            {QStringLiteral("清理"), QStringLiteral("销售管理"), QStringLiteral("订单"), QStringLiteral("False"), QString(), QStringLiteral("DELETE FROM 订单 WHERE 1=0")},
            {QStringLiteral("改名"), QStringLiteral("人事"), QStringLiteral("职工"), QStringLiteral("True"), QStringLiteral("旧名, 新名"),
             QStringLiteral("UPDATE 职工 SET 姓名=:新名 WHERE 姓名=:旧名")},
        };
        for (const SpecialDef& s : specials)
            store.putSpecial(s);

        // A fresh store reads what the files hold.
        SqlMemoStore again(dir.path() + QLatin1Char('/'));
        QCOMPARE(again.sqlTables(), (QList<SqlTableDef>{a, b, c}));
        QCOMPARE(again.specials(), specials);
        // Writing memos leaves the memo companion file beside the table.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("SQLMemo.mb"))));
        QCOMPARE(again.sqlTable(QStringLiteral("销售管理"), QStringLiteral("贵商品"))->FSouTableName, QStringLiteral("商品"));
        // Lookup is by system, then table name. 商品 is only a source table here, not a stored SQL
        // table, so no definition is found.
        QVERIFY(!again.sqlTable(QStringLiteral("销售管理"), QStringLiteral("商品")));
        QCOMPARE(again.specialsOf(QStringLiteral("人事")).size(), 1);

        // Replacing by key keeps the row's place; removing takes only that row.
        SqlTableDef b2 = b;
        b2.FTableName = QStringLiteral("贵的商品");
        b2.FSQLMemo = QStringLiteral("Select * From 商品 Where 售价>20");
        // The old table and system names select the row to replace. The change is written through
        // again and read back through store, so each read goes to the files rather than to one
        // object's copy.
        again.putSqlTable(b2, b.FTableName, b.FSysName);
        QCOMPARE(store.sqlTables(), (QList<SqlTableDef>{a, b2, c}));
        store.removeSqlTable(QStringLiteral("人事"), QStringLiteral("空语句"));
        QCOMPARE(store.sqlTables(), (QList<SqlTableDef>{a, b2}));
        store.removeSpecial(QStringLiteral("销售管理"), QStringLiteral("清理"));
        QCOMPARE(store.specials(), (QList<SpecialDef>{specials.at(0), specials.at(2)}));
        // No temporary file stays behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new.")), QStringList());
    }

    // An installation's file may have its columns in another order, other
    // widths and columns of its own: they are found by name.
    void otherLayoutReadByName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SQLMemo.db"));
        // The columns come in another order, with an Extra column and without FSouTableName. The
        // missing column reads back as an empty string.
        writeParadoxRows(path,
                         {{QStringLiteral("FSQLMEMO"), 0}, {QStringLiteral("Extra"), 10}, {QStringLiteral("FQuerySys"), 8},
                          {QStringLiteral("FSysName"), 20}, {QStringLiteral("FTableName"), 30}},
                         {{QStringLiteral("select 1"), QStringLiteral("x"), QStringLiteral("True"), QStringLiteral("人事"), QStringLiteral("名单")}});
        const QList<SqlTableDef> rows = SqlMemoStore(dir.path()).sqlTables();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first(), (SqlTableDef{QStringLiteral("名单"), QStringLiteral("人事"), QString(), QStringLiteral("True"), QStringLiteral("select 1")}));
    }

    void tooLongValueRefused()
    {
        QTemporaryDir dir;
        SqlMemoStore store(dir.path());
        const SqlTableDef a{QStringLiteral("甲"), QStringLiteral("人事"), QString(), QStringLiteral("True"), QStringLiteral("select 1")};
        store.putSqlTable(a);
        SqlTableDef tooLong = a;
        tooLong.FTableName = QString(40, QChar(0x8868));   // 80 bytes in GBK
        QVERIFY_THROWS_EXCEPTION(Error, store.putSqlTable(tooLong));
        // After the refusal the stored rows are unchanged.
        QCOMPARE(store.sqlTables(), QList<SqlTableDef>{a});
    }

    void damagedFile_data()
    {
        // -2 keeps the first half of the file.
        QTest::addColumn<int>("keep");     // bytes kept of a good file; -1 garbage
        QTest::newRow("empty") << 0;
        QTest::newRow("header cut") << 100;
        QTest::newRow("half") << -2;
        QTest::newRow("garbage") << -1;
    }
    void damagedFile()
    {
        QFETCH(int, keep);
        QTemporaryDir dir;
        SqlMemoStore store(dir.path());
        QList<SqlTableDef> many;
        // The 200 rows are written in one save before the file is damaged.
        for (int i = 0; i < 200; ++i)
            many << SqlTableDef{QStringLiteral("表%1").arg(i), QStringLiteral("人事"), QString(), QStringLiteral("True"),
                                QStringLiteral("select %1").arg(i)};
        store.saveSqlTables(many);
        QFile f(store.sqlMemoPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (keep == -1) {
            QByteArray junk(5000, '\0');
            // The whole file is replaced by a fixed byte pattern that is the same on every run.
            for (int i = 0; i < junk.size(); ++i)
                junk[i] = char((i * 7919) & 0xff);
            f.resize(0);
            f.write(junk);
        } else {
            f.resize(keep == -2 ? f.size() / 2 : keep);
        }
        f.close();
        try {
            store.sqlTables();
            QFAIL("a damaged file was read");
        } catch (const Error& e) {
            // The error text must contain 已损坏; on failure QVERIFY2 prints the actual text.
            QVERIFY2(e.text().contains(QStringLiteral("已损坏")), qPrintable(e.text()));
        }
        // Writing over it is refused too rather than losing its rows silently.
        QVERIFY_THROWS_EXCEPTION(Error, store.putSqlTable(many.first()));
    }
};

QTEST_MAIN(TestSqlMemoStore)
#include "tst_sqlmemostore.moc"
