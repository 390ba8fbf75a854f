// Formulas evaluated by the engine in a scratch table of the connection's
// own, and the reference and homology copies, on both engines.
#include <QApplication>
#include <QTest>
#include <mutex>
#include <thread>

#include "common/dataset.h"
#include "runtime/rules/formulas.h"
#include "runtime/rules/reference.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

namespace {

const QString kSection = QStringLiteral("销售明细Formula");

void makeLines(Connection& c)
{
    c.exec("Create Table 明细(单号 Varchar(10),数量 Integer,单价 Money,金额 Money,税额 Money,件数 Integer)");
    c.exec("INSERT INTO 明细 VALUES ('A',3,4.25,NULL,NULL,NULL)");
    c.exec("INSERT INTO 明细 VALUES ('A',5,2,NULL,NULL,NULL)");   // shares the first field
}

double amount(Connection& c, const QString& field, int qty)
{
    return c.scalar("SELECT " + field + " FROM 明细 WHERE 数量=?", {qty}).toDouble();
}

} // namespace

class TestFormulas : public QObject {
    Q_OBJECT
private slots:
    // Formulas run in key order, each seeing the results before it; an empty
    // expression is skipped; only the current record changes, even when
    // others share its first field; the values are in the record and in the
    // table.
    void orderAndChaining_data()
    {
        addEngineRows();
    }
    void orderAndChaining()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeLines(c);
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString(kSection, "金额", "数量*单价");
        ini.writeString(kSection, "件数", "");
        ini.writeString(kSection, "税额", "金额*0.17");
        DataSet ds(&c);
        ds.setTableName("明细");
        ds.open();
        ds.locate("数量", 3);
        evaluateFormulas(ds, "明细", formulaKeys(ini, kSection), ini, kSection);
        QCOMPARE(ds.state(), DataSetState::Browse);
        QCOMPARE(ds.value("金额").toDouble(), 12.75);
        QCOMPARE(ds.value("税额").toDouble(), 2.1675);
        QVERIFY(ds.value("件数").isNull());
        QCOMPARE(amount(c, "金额", 3), 12.75);
        QCOMPARE(amount(c, "税额", 3), 2.1675);
        QVERIFY(c.scalar("SELECT 金额 FROM 明细 WHERE 数量=5").isNull());
        // The expressions are read at each evaluation.
        ini.writeString(kSection, "税额", "金额*0.1");
        evaluateFormulas(ds, "明细", formulaKeys(ini, kSection), ini, kSection);
        QCOMPARE(amount(c, "税额", 3), 1.275);
        // A record still being added is written first, then computed.
        ds.append();
        ds.setValue("单号", "B");
        ds.setValue("数量", 2);
        ds.setValue("单价", 1.5);
        evaluateFormulas(ds, "明细", formulaKeys(ini, kSection), ini, kSection);
        QCOMPARE(amount(c, "金额", 2), 3.0);
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 明细").toInt(), 3);
        // Nothing is left behind in the database.
        QVERIFY(!c.tableNames().contains("tess_formula", Qt::CaseInsensitive));
    }

    // An expression the engine rejects stops the evaluation: what was
    // computed before it is written, the engine's message is thrown.
    void rejectedExpression_data()
    {
        addEngineRows();
    }
    void rejectedExpression()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeLines(c);
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString(kSection, "金额", "数量*单价");
        ini.writeString(kSection, "税额", "没有的字段*2");
        ini.writeString(kSection, "件数", "数量");
        DataSet ds(&c);
        ds.setTableName("明细");
        ds.open();
        ds.locate("数量", 3);
        bool failed = false;
        try {
            evaluateFormulas(ds, "明细", formulaKeys(ini, kSection), ini, kSection);
        } catch (const Error& e) {
            failed = true;
            QVERIFY2(e.text().contains("没有的字段"), qPrintable(e.text()));
        }
        QVERIFY(failed);
        QCOMPARE(amount(c, "金额", 3), 12.75);
        QVERIFY(c.scalar("SELECT 件数 FROM 明细 WHERE 数量=3").isNull());
        QCOMPARE(ds.state(), DataSetState::Browse);
        // A result field that is no plain name is refused before anything runs.
        ini.eraseSection(kSection);
        ini.writeString(kSection, "件数 金额", "0");
        QVERIFY_THROWS_EXCEPTION(Error, evaluateFormulas(ds, "明细", formulaKeys(ini, kSection), ini, kSection));
        QCOMPARE(amount(c, "金额", 3), 12.75);
    }

    // Two users evaluating at once each work in their own scratch table.
    void twoUsersDoNotMix()
    {
        if (!postgresAvailable())
            QSKIP("no PostgreSQL server");
        TestDb db("postgres");
        Connection& c = db.conn();
        c.exec("Create Table 明细(单号 Varchar(10),数量 Integer,单价 Money,金额 Money,税额 Money,件数 Integer)");
        for (int i = 1; i <= 2; ++i)
            c.exec("INSERT INTO 明细(单号,数量,单价) VALUES (?,?,?)", {QString::number(i), i * 100, 1});
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString(kSection, "金额", "数量*单价");
        ini.writeString(kSection, "税额", "金额+数量");
        const ConnectionParams params = db.params();
        const QString iniPath = db.dir() + "sys.ini";
        QStringList errors;
        std::mutex m;
        std::vector<std::thread> users;
        for (int u = 1; u <= 2; ++u)
            users.emplace_back([&, u] {
                try {
                    Connection own;
                    own.open(params);
                    DataSet ds(&own);
                    ds.setTableName("明细");
                    ds.open();
                    ds.locate("单号", QString::number(u));
                    const IniFile userIni(iniPath);
                    for (int i = 0; i < 100; ++i) {
                        ds.edit();
                        ds.setValue("单价", i);
                        ds.post();
                        evaluateFormulas(ds, "明细", formulaKeys(userIni, kSection), userIni, kSection);
                        if (ds.value("税额").toInt() != u * 100 * i + u * 100)
                            throw Error(QStringLiteral("用户%1第%2次：%3").arg(u).arg(i).arg(ds.value("税额").toString()));
                    }
                } catch (const std::exception& e) {
                    std::lock_guard g(m);
                    errors << QString::fromUtf8(e.what());
                }
            });
        for (auto& t : users)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(c.scalar("SELECT 税额 FROM 明细 WHERE 单号='2'").toInt(), 200 * 99 + 200);
    }

    // Picking copies the mapped fields as values of the subject's kinds,
    // overwriting what was typed; without a mapping nothing is copied; the
    // quantity guard refuses a pick of nothing (an empty quantity too).
    void referencePick_data()
    {
        addEngineRows();
    }
    void referencePick()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 商品(编号 Varchar(10),名称 Varchar(20),售价 Money,库存 Integer)");
        c.exec("INSERT INTO 商品 VALUES ('SP01','纸',12.5,3)");
        c.exec("INSERT INTO 商品 VALUES ('SP02','笔',2,0)");
        c.exec("INSERT INTO 商品 VALUES ('SP03','墨',1,NULL)");
        c.exec("Create Table 明细(单号 Varchar(10),商品编号 Varchar(10),商品名称 Varchar(20),单价 Varchar(10))");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("销售明细OrientationField", "商品编号", "商品");
        QCOMPARE(referenceTable(ini, "销售", "明细", "商品编号"), QString("商品"));
        QVERIFY(referenceTable(ini, "销售", "明细", "单价").isEmpty());
        DataSet picked(&c);
        picked.setTableName("商品");
        picked.open();
        DataSet subject(&c);
        subject.setTableName("明细");
        subject.open();
        subject.append();
        subject.setValue("商品名称", "自己打的");
        copyCitation(ini, "销售", "明细", "商品", picked, subject);
        QCOMPARE(subject.value("商品名称").toString(), QString("自己打的"));
        const QString section = "销售明细商品CitationField";
        ini.writeString(section, "商品编号", "编号");
        ini.writeString(section, "商品名称", "名称");
        ini.writeString(section, "单价", "售价");
        copyCitation(ini, "销售", "明细", "商品", picked, subject);
        QCOMPARE(subject.value("商品名称").toString(), QString("纸"));
        QCOMPARE(subject.value("单价").toString(), QString("12.5"));
        QCOMPARE(subject.state(), DataSetState::Insert);
        subject.post();
        picked.next();
        copyCitation(ini, "销售", "明细", "商品", picked, subject);
        QCOMPARE(subject.state(), DataSetState::Edit);
        QCOMPARE(subject.value("商品编号").toString(), QString("SP02"));
        // A mapping naming a missing field stops there; what came before stays.
        ini.writeString(section, "商品名称", "没有");
        picked.first();
        QVERIFY_THROWS_EXCEPTION(Error, copyCitation(ini, "销售", "明细", "商品", picked, subject));
        QCOMPARE(subject.value("商品编号").toString(), QString("SP01"));
        QCOMPARE(subject.value("商品名称").toString(), QString("笔"));
        // The guard.
        QVERIFY(quantityAllowsPick(ini, "销售", "明细", "商品", picked));
        ini.writeString("销售明细AllayField1", "商品", "库存>商品编号");
        const QList<bool> allowed{true, false, false};
        for (int i = 0; i < 3; ++i) {
            picked.setRecNo(i + 1);
            QCOMPARE(quantityAllowsPick(ini, "销售", "明细", "商品", picked), allowed[i]);
        }
    }

    // A new detail record takes the master's fields, as values of their own
    // kind; a detail without a section takes nothing.
    void homology_data()
    {
        addEngineRows();
    }
    void homology()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 订单(订单号 Varchar(10),日期 Date,客户 Varchar(10))");
        c.exec("INSERT INTO 订单 VALUES ('DD1','2026-12-13','甲')");
        c.exec("Create Table 明细(订单号 Varchar(10),下单日期 Date,备注 Varchar(10))");
        IniFile ini(db.dir() + "sys.ini");
        DataSet master(&c);
        master.setTableName("订单");
        master.open();
        DataSet detail(&c);
        detail.setTableName("明细");
        detail.open();
        detail.append();
        copyHomology(ini, "销售", "明细", homologyKeys(ini, "销售", "明细"), master, detail);
        QVERIFY(detail.value("订单号").isNull());
        ini.writeString("销售明细HomologyField", "订单号", "订单号");
        ini.writeString("销售明细HomologyField", "下单日期", "日期");
        copyHomology(ini, "销售", "明细", homologyKeys(ini, "销售", "明细"), master, detail);
        QCOMPARE(detail.value("订单号").toString(), QString("DD1"));
        QCOMPARE(detail.value("下单日期").toDate(), QDate(2026, 12, 13));
        detail.post();
        // Changing the master later leaves the detail as it is.
        master.edit();
        master.setValue("订单号", "DD2");
        master.post();
        QCOMPARE(c.scalar("SELECT 订单号 FROM 明细").toString(), QString("DD1"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestFormulas t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_formulas.moc"
