// The relation editors, driven as a designer does, checked by what they say
// and by the sections they leave in the data directory's sys.ini.
#include <QLabel>
#include <QRadioButton>

#include "editorkit.h"
#include "platform/designrules.h"
#include "platform/relationforms.h"

using namespace tess;
using namespace tess::test;

namespace {

// Reads a section's entries as key=value lines from the data directory's sys.ini, looked up anew
// through dataIni() on each call, so it shows what an editor has just written.
QStringList entries(const QString& section)
{
    return dataIni().readSectionValues(section);
}

// Chooses system and table on both sides.
void choose(TRelationForm& f, const QString& left, const QString& right, const QString& sys = "销售")
{
    // Picks the same system on both sides, then each table. An empty table name leaves that side
    // unchosen, which addAllay uses to reach its missing-object message. A failing QVERIFY here
    // returns from this helper only, and the test function goes on.
    QVERIFY(pick(f.LeftSystem, sys));
    if (!left.isEmpty())
        QVERIFY(pick(f.LeftTable, left));
    QVERIFY(pick(f.RightSystem, sys));
    if (!right.isEmpty())
        QVERIFY(pick(f.RightTable, right));
}

} // namespace

// Drives each relation editor as a designer does and checks its messages, its lists and the
// sys.ini sections it writes. Most of these tests run once per engine row.
class TestRelationForms : public QObject {
    Q_OBJECT
private slots:
    // Every editor offers the systems and, of a system's tables, only the
    // ordinary ones; the field choosers follow the column filters.
    void choosersAndFilters_data() { addEngineRows(); }
    void choosersAndFilters()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        PromptGuard p;
        const QStringList ordinary{"订单", "订单明细", "商品", "库存", "出库明细"};
        // Shared opening checks: both system lists hold 销售 and 人事 in that order, no table appears
        // before a system is chosen, and choosing 销售 offers exactly the five ordinary tables on
        // both sides.
        auto check = [&](TRelationForm& f) {
            f.show();
            QCOMPARE(itemsOf(f.LeftSystem), (QStringList{"销售", "人事"}));
            QCOMPARE(itemsOf(f.RightSystem), (QStringList{"销售", "人事"}));
            QVERIFY(f.LeftTable->count() == 0 && f.LeftSystem->currentIndex() == -1);
            QVERIFY(pick(f.LeftSystem, "销售"));
            QVERIFY(pick(f.RightSystem, "销售"));
            QCOMPARE(itemsOf(f.LeftTable), ordinary);
            QCOMPARE(itemsOf(f.RightTable), ordinary);
        };
        {
            TAssociateForm f;
            check(f);
            QVERIFY(pick(f.LeftTable, "订单"));
            QVERIFY(pick(f.RightTable, "订单明细"));
            // plain: no memo and no picture
            QCOMPARE(itemsOf(f.MasterField), (QStringList{"订单号", "客户", "总金额", "条件"}));
            QCOMPARE(itemsOf(f.MasterMatchField), itemsOf(f.MasterField));
            QCOMPARE(itemsOf(f.DetailField).size(), 8);
            QCOMPARE(f.MasterField->currentIndex(), -1);   // nothing chosen yet
            shot(&f, "relation-associate");
        }
        {
            TOrientationForm f;
            check(f);
            shot(&f, "relation-orientation");
        }
        {
            TSummationForm f;
            check(f);
            QVERIFY(pick(f.LeftTable, "订单"));
            QVERIFY(pick(f.RightTable, "订单明细"));
            // numeric
            QCOMPARE(itemsOf(f.TotalField), QStringList{"总金额"});
            QCOMPARE(itemsOf(f.AccumulatedField), (QStringList{"序号", "数量", "单价", "金额"}));
            shot(&f, "relation-summation");
        }
        {
            TAddAllayForm f;
            check(f);
            QVERIFY(pick(f.LeftTable, "出库明细"));
            QVERIFY(pick(f.RightTable, "库存"));
            // numeric or date for the relation fields, plain for keys and matches
            QCOMPARE(itemsOf(f.SubjectField), (QStringList{"数量", "出库日期"}));
            QCOMPARE(itemsOf(f.ObjectField), QStringList{"库存数量"});
            QCOMPARE(itemsOf(f.SubjectKeyField), (QStringList{"单号", "商品编号", "商品名称", "数量", "出库日期"}));
            // The add set is the one checked when the editor opens.
            QVERIFY(f.AddButton->isChecked());
            shot(&f, "relation-addallay");
        }
        {
            TQueryAssoForm f;
            check(f);
            shot(&f, "relation-queryasso");
        }
        QVERIFY(p->texts().isEmpty());
    }

    // A table listed in sys.ini but missing from the database: the engine's
    // text, and no fields to choose.
    void missingTable()
    {
        // There is no engine row here, so the world runs on its default engine. The table is
        // written into 销售Table but never created in the database.
        PlatformWorld w;
        makeSalesSystem(w);
        dataIni().writeString("销售Table", "已删除", "已删除");
        PromptGuard p;
        TAssociateForm f;
        f.show();
        QVERIFY(pick(f.LeftSystem, "销售"));
        QVERIFY(pick(f.LeftTable, "已删除"));
        // Choosing it shows exactly one message, the engine's text naming the table, and leaves
        // the field list empty.
        QCOMPARE(p->calls.size(), 1);
        QVERIFY2(p->lastText().contains("已删除"), qPrintable(p->lastText()));
        QCOMPARE(f.MasterField->count(), 0);
    }

    void masterDetail_data() { addEngineRows(); }
    void masterDetail()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        IniFile ini = dataIni();
        // A homology pair is written beforehand, so the match list has a line once 订单 and 订单明细 are
        // chosen.
        ini.writeString("销售订单明细HomologyField", "日期", "日期");
        PromptGuard p;
        TAssociateForm f;
        f.show();

        // the checks, in order; nothing is written after a message
        click(f.AddRelation);
        QVERIFY(pick(f.LeftSystem, "销售"));
        QVERIFY(pick(f.LeftTable, "订单"));
        QVERIFY(pick(f.RightSystem, "销售"));
        QVERIFY(pick(f.RightTable, "订单"));
        click(f.AddRelation);
        click(f.AddMatch);
        click(f.DeleteRelation);
        QVERIFY(pick(f.RightTable, "订单明细"));
        click(f.AddRelation);
        QVERIFY(pick(f.MasterField, "订单号"));
        click(f.AddRelation);
        click(f.AddMatch);
        QCOMPARE(p->texts(), (QStringList{"主表或从表不能为空！  ", "主表与从表不能是同一数据库表！  ",
                                          "主表与从表不能是同一数据库表！  ", "主表与从表不能是同一数据库表！  ",
                                          "没有选择关联字段！  ", "没有选择关联字段！  ", "没有选择关联字段！  "}));
        // Every message carries the caption 注意 with its two trailing spaces.
        for (const PromptCall& c : p->calls)
            QCOMPARE(c.caption, QStringLiteral("注意  "));
        // None of these clicks wrote the relation section.
        QVERIFY(!ini.sectionExists("销售订单AssoTable"));
        QCOMPARE(linesOf(f.MatchList), QStringList{"日期=日期"});

        // a relation; added again it keeps one key with the second value
        p->clear();
        // A relation is stored under the master's AssoTable section as
        // detail=masterField>detailField. Because the key is the detail table, re-adding 订单明细
        // replaces the value.
        QVERIFY(pick(f.DetailField, "商品编号"));
        click(f.AddRelation);
        QCOMPARE(entries("销售订单AssoTable"), QStringList{"订单明细=订单号>商品编号"});
        QVERIFY(pick(f.DetailField, "订单号"));
        click(f.AddRelation);
        QCOMPARE(entries("销售订单AssoTable"), QStringList{"订单明细=订单号>订单号"});
        QCOMPARE(linesOf(f.RelationList), QStringList{"订单号>订单号"});
        QCOMPARE(linesOf(f.OrderList), QStringList{"订单明细"});

        // a match pair added and deleted again leaves the section as it was
        const QByteArray before = ini.contents();
        QVERIFY(pick(f.MasterMatchField, "客户"));
        QVERIFY(pick(f.DetailMatchField, "商品名称"));
        click(f.AddMatch);
        QCOMPARE(entries("销售订单明细HomologyField"), (QStringList{"日期=日期", "商品名称=客户"}));
        QCOMPARE(linesOf(f.MatchList), (QStringList{"日期=日期", "商品名称=客户"}));
        QVERIFY(clickLine(f.MatchList, "商品名称=客户"));
        click(f.DeleteMatch);
        QCOMPARE(ini.contents(), before);
        QCOMPARE(linesOf(f.MatchList), QStringList{"日期=日期"});

        // three details: C moved up twice gives C, A, B with the values kept
        for (const char* d : {"商品", "库存"}) {
            QVERIFY(pick(f.RightTable, QString::fromUtf8(d)));
            QVERIFY(pick(f.MasterField, "订单号"));
            QVERIFY(pick(f.DetailField, QString::fromUtf8(d) == "商品" ? "编号" : "商品编号"));
            click(f.AddRelation);
        }
        // This section is written after AssoTable so that a later check can show the reorder
        // rewrites AssoTable in place.
        ini.writeString("其它", "键", "值");
        QCOMPARE(linesOf(f.OrderList), (QStringList{"订单明细", "商品", "库存"}));
        click(f.MoveUp);   // nothing selected: nothing moves
        // Two MoveUp clicks take 库存 from third to first. The selection stays on it, and each key
        // keeps its value in the rewritten order.
        QVERIFY(clickLine(f.OrderList, "库存"));
        click(f.MoveUp);
        click(f.MoveUp);
        click(f.MoveUp);   // already first
        QCOMPARE(linesOf(f.OrderList), (QStringList{"库存", "订单明细", "商品"}));
        QCOMPARE(f.OrderList->currentItem()->text(), QStringLiteral("库存"));
        QCOMPARE(entries("销售订单AssoTable"), (QStringList{"库存=订单号>商品编号", "订单明细=订单号>订单号", "商品=订单号>编号"}));
        QVERIFY(clickLine(f.OrderList, "订单明细"));
        // MoveDown takes 订单明细 from second to last, and the section follows the list order.
        click(f.MoveDown);
        QCOMPARE(entries("销售订单AssoTable"), (QStringList{"库存=订单号>商品编号", "商品=订单号>编号", "订单明细=订单号>订单号"}));
        // the section stays where it was in the file, before the one written after it
        QVERIFY(ini.readSections().indexOf("销售订单AssoTable") < ini.readSections().indexOf("其它"));

        // deleting one relation removes exactly its key
        QVERIFY(pick(f.RightTable, "商品"));
        QCOMPARE(linesOf(f.RelationList), QStringList{"订单号>编号"});
        click(f.DeleteRelation);
        QCOMPARE(entries("销售订单AssoTable"), (QStringList{"库存=订单号>商品编号", "订单明细=订单号>订单号"}));
        QCOMPARE(linesOf(f.OrderList), (QStringList{"库存", "订单明细"}));
        QVERIFY(f.RelationList->count() == 0);
        QVERIFY(p->texts().isEmpty());
    }

    void reference_data() { addEngineRows(); }
    void reference()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        IniFile ini = dataIni();
        // This is a reference towards another table, 日历. It must survive the deletes below and
        // never appear in the list for 商品.
        ini.writeString("销售订单明细OrientationField", "日期", "日历");
        PromptGuard p;
        TOrientationForm f;
        f.show();
        // Traced messages: with no table, add reference says none is chosen and delete reference
        // says a table is empty. With 订单明细 on both sides, add reference first reports the missing
        // reference field, while delete reference and add match report the same table. After 商品 is
        // picked, add match reports no match field.
        click(f.AddReference);
        click(f.DeleteReference);
        choose(f, "订单明细", "订单明细");
        click(f.AddReference);
        click(f.DeleteReference);
        click(f.AddMatch);
        QVERIFY(pick(f.RightTable, "商品"));
        click(f.AddMatch);
        QCOMPARE(p->texts(), (QStringList{"没有选择数据库表！  ", "主体表或客体表不能为空！  ", "没有选择引用字段！  ",
                                          "主体表或客体表不能是同一数据库表！  ", "主体表或客体表不能是同一数据库表！  ",
                                          "没有选择匹配字段！  "}));
        QCOMPARE(p->lastCaption(), QStringLiteral("注意  "));
        p->clear();

        // The reference goes into the subject's OrientationField section as field=object table.
        // Each match pair goes into the CitationField section named by both tables, as
        // subjectField=objectField.
        QVERIFY(pick(f.ReferenceField, "商品编号"));
        click(f.AddReference);
        const QList<QPair<QString, QString>> pairs{{"商品编号", "编号"}, {"商品名称", "名称"}, {"单价", "售价"}};
        for (const auto& [s, o] : pairs) {
            QVERIFY(pick(f.SubjectMatchField, s));
            QVERIFY(pick(f.ObjectMatchField, o));
            click(f.AddMatch);
        }
        QCOMPARE(entries("销售订单明细OrientationField"), (QStringList{"日期=日历", "商品编号=商品"}));
        QCOMPARE(entries("销售订单明细商品CitationField"), (QStringList{"商品编号=编号", "商品名称=名称", "单价=售价"}));
        // the list shows the references towards the object table only
        QCOMPARE(linesOf(f.ReferenceList), QStringList{"商品编号"});
        QCOMPARE(linesOf(f.MatchList), (QStringList{"商品编号=编号", "商品名称=名称", "单价=售价"}));

        // Deleting a match removes its one key. Deleting the reference removes 商品编号 from
        // OrientationField and keeps 日期=日历.
        QVERIFY(clickLine(f.MatchList, "商品名称=名称"));
        click(f.DeleteMatch);
        QCOMPARE(entries("销售订单明细商品CitationField"), (QStringList{"商品编号=编号", "单价=售价"}));
        QVERIFY(clickLine(f.ReferenceList, "商品编号"));
        click(f.DeleteReference);
        QCOMPARE(entries("销售订单明细OrientationField"), QStringList{"日期=日历"});
        QVERIFY(p->texts().isEmpty());
    }

    void summation_data() { addEngineRows(); }
    void summation()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        PromptGuard p;
        TSummationForm f;
        f.show();
        // Traced messages: empty tables; the same table 订单 for add and for delete; then 订单明细 with
        // no fields chosen.
        click(f.AddRelation);
        choose(f, "订单", "订单");
        click(f.AddRelation);
        click(f.DeleteRelation);
        QVERIFY(pick(f.RightTable, "订单明细"));
        click(f.AddRelation);
        QCOMPARE(p->texts(), (QStringList{"总和数据库表或累加数据库表不能为空！  ",
                                          "总和数据库表或累加数据库表不能是同一数据库表！  ",
                                          "总和数据库表或累加数据库表不能是同一数据库表！  ", "没有选择关联字段！  "}));
        p->clear();
        // accumulated detail field = total master field, in [sys detail master SummationField]
        QVERIFY(pick(f.TotalField, "总金额"));
        QVERIFY(pick(f.AccumulatedField, "金额"));
        click(f.AddRelation);
        QCOMPARE(entries("销售订单明细订单SummationField"), QStringList{"金额=总金额"});
        // The list shows the pair the other way round from the section, as total=accumulated.
        QCOMPARE(linesOf(f.PairList), QStringList{"总金额=金额"});
        // different names: deleted by the accumulated field
        QVERIFY(clickLine(f.PairList, "总金额=金额"));
        click(f.DeleteRelation);
        // The section ends empty, and the list with it, so the list line 总金额=金额 was mapped back to
        // the key 金额.
        QVERIFY(entries("销售订单明细订单SummationField").isEmpty());
        QCOMPARE(f.PairList->count(), 0);
        QVERIFY(p->texts().isEmpty());
    }

    void addAllay_data() { addEngineRows(); }
    void addAllay()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        PromptGuard p;
        TAddAllayForm f;
        f.show();
        // Traced messages: nothing chosen reports no subject table. With only 出库明细 on the left,
        // add relation reports no object table and add match reports an empty side. With 出库明细 on
        // both sides, add relation first reports missing fields and delete relation reports the
        // same table.
        click(f.AddRelation);
        choose(f, "出库明细", QString());
        click(f.AddRelation);
        click(f.AddMatch);
        QVERIFY(pick(f.RightTable, "出库明细"));
        click(f.AddRelation);
        click(f.DeleteRelation);
        QCOMPARE(p->texts(), (QStringList{"没有选择主体数据库表！  ", "没有选择客体数据库表！  ", "主体表或客体表不能为空！  ",
                                          "没有选择关联字段！  ", "主体表或客体表不能是同一数据库表！  "}));
        p->clear();

        // a subtract relation into the stock
        QVERIFY(pick(f.RightTable, "库存"));
        QVERIFY(f.AllayButton->isEnabled());
        QTest::mouseClick(f.AllayButton, Qt::LeftButton);
        QVERIFY(f.AllayButton->isChecked());
        // Key fields alone are not enough: add relation still asks for the subject and object
        // fields.
        QVERIFY(pick(f.SubjectKeyField, "商品编号"));
        QVERIFY(pick(f.ObjectKeyField, "商品编号"));
        click(f.AddRelation);
        QCOMPARE(p->texts(), QStringList{"没有选择关联字段！  "});
        p->clear();
        QVERIFY(pick(f.SubjectField, "数量"));
        QVERIFY(pick(f.ObjectField, "库存数量"));
        click(f.AddRelation);
        for (const char* m : {"商品编号", "商品名称"}) {
            QVERIFY(pick(f.SubjectMatchField, QString::fromUtf8(m)));
            QVERIFY(pick(f.ObjectMatchField, QString::fromUtf8(m)));
            click(f.AddMatch);
        }
        // the forms the demo's stock rule has
        QCOMPARE(entries("销售出库明细AllayField"), QStringList{"数量=库存.库存数量"});
        QCOMPARE(entries("销售出库明细AllayKeyField"), QStringList{"库存=商品编号>商品编号"});
        QCOMPARE(entries("销售出库明细库存AllaySameField"), (QStringList{"商品编号=商品编号", "商品名称=商品名称"}));
        // The list shows the relation without the object table, which the section value prefixes
        // as 库存.库存数量. No AddField section is written while the subtract set is active.
        QCOMPARE(linesOf(f.RelationList), QStringList{"数量=库存数量"});
        QCOMPARE(linesOf(f.MatchList), (QStringList{"商品编号=商品编号", "商品名称=商品名称"}));
        QVERIFY(!dataIni().sectionExists("销售出库明细AddField"));

        // 增量关联 shows and writes its own set
        QTest::mouseClick(f.AddButton, Qt::LeftButton);
        // Switching to the add set clears both lists, since they show only the active set. Two
        // relations into 库存 share one key line in AddKeyField.
        QCOMPARE(f.RelationList->count(), 0);
        QCOMPARE(f.MatchList->count(), 0);
        QVERIFY(pick(f.SubjectKeyField, "商品编号"));
        QVERIFY(pick(f.ObjectKeyField, "商品编号"));
        QVERIFY(pick(f.SubjectField, "数量"));
        QVERIFY(pick(f.ObjectField, "库存数量"));
        click(f.AddRelation);
        QVERIFY(pick(f.SubjectField, "出库日期"));
        QVERIFY(pick(f.ObjectField, "库存数量"));
        click(f.AddRelation);
        QCOMPARE(entries("销售出库明细AddField"), (QStringList{"数量=库存.库存数量", "出库日期=库存.库存数量"}));
        QCOMPARE(entries("销售出库明细AddKeyField"), QStringList{"库存=商品编号>商品编号"});
        // deleting one of two towards the same object table takes the key fields along
        QVERIFY(clickLine(f.RelationList, "数量=库存数量"));
        click(f.DeleteRelation);
        QCOMPARE(entries("销售出库明细AddField"), QStringList{"出库日期=库存.库存数量"});
        QVERIFY(entries("销售出库明细AddKeyField").isEmpty());
        // the subtract set is untouched, and shows again with its button
        QCOMPARE(entries("销售出库明细AllayKeyField"), QStringList{"库存=商品编号>商品编号"});
        // Switching back reloads the subtract lists from their own sections, and deleting a match
        // there changes only AllaySameField.
        QTest::mouseClick(f.AllayButton, Qt::LeftButton);
        QCOMPARE(linesOf(f.RelationList), QStringList{"数量=库存数量"});
        QVERIFY(clickLine(f.MatchList, "商品名称=商品名称"));
        click(f.DeleteMatch);
        QCOMPARE(entries("销售出库明细库存AllaySameField"), QStringList{"商品编号=商品编号"});
        QVERIFY(p->texts().isEmpty());
    }

    void queryRelation_data() { addEngineRows(); }
    void queryRelation()
    {
        QFETCH(QString, engine);
        PlatformWorld w(engine);
        makeSalesSystem(w);
        PromptGuard p;
        TQueryAssoForm f;
        f.show();
        // With nothing chosen, add relation and delete relation give different texts, so each path
        // is checked.
        click(f.AddRelation);
        click(f.DeleteRelation);
        // the condition table from one system, the query table from another
        dataIni().writeString("人事Table", "库存", "库存");
        QVERIFY(pick(f.LeftSystem, "销售"));
        QVERIFY(pick(f.LeftTable, "订单"));
        QVERIFY(pick(f.RightSystem, "人事"));
        QVERIFY(pick(f.RightTable, "库存"));
        click(f.AddRelation);
        QCOMPARE(p->texts(), (QStringList{"条件数据库表或查询数据库表不能为空！  ", "条件数据库表不能为空！  ", "没有选择关联字段！  "}));
        p->clear();
        // With the condition field chosen, the relation is written as queryTable=conditionField.
        QVERIFY(pick(f.ConditionField, "条件"));
        click(f.AddRelation);
        // no system in the section's name
        QCOMPARE(entries("订单QueryAsso"), QStringList{"库存=条件"});
        QVERIFY(!dataIni().sectionExists("销售订单QueryAsso"));
        QCOMPARE(linesOf(f.RelationList), QStringList{"库存=条件"});
        // Pointing the query side at 订单 itself is refused, even though the query table came from
        // another system before.
        QVERIFY(pick(f.RightSystem, "销售"));
        QVERIFY(pick(f.RightTable, "订单"));
        click(f.AddRelation);
        QCOMPARE(p->texts(), QStringList{"条件数据库表与查询数据库表不能是同一数据库表！  "});
        QVERIFY(clickLine(f.RelationList, "库存=条件"));
        click(f.DeleteRelation);
        // After the delete, either an emptied or a removed section is accepted.
        QVERIFY(!dataIni().sectionExists("订单QueryAsso") || entries("订单QueryAsso").isEmpty());
    }

    // Names sys.ini cannot carry in a section name or key, and one it can.
    void configNames_data()
    {
        // An empty expected text means the name is accepted. A semicolon is refused only at the
        // start, and line feed and carriage return share the word 换行.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("said");
        QTest::newRow("plain") << "订单明细" << "";
        QTest::newRow("inner semicolon") << "a;b" << "";
        QTest::newRow("equals") << "a=b" << "名称“a=b”中不能有“=”！  ";
        QTest::newRow("open bracket") << "[a" << "名称“[a”中不能有“[”！  ";
        QTest::newRow("close bracket") << "a]" << "名称“a]”中不能有“]”！  ";
        QTest::newRow("line feed") << "a\nb" << "名称“a\nb”中不能有“换行”！  ";
        QTest::newRow("carriage return") << "a\rb" << "名称“a\rb”中不能有“换行”！  ";
        QTest::newRow("leading semicolon") << ";a" << "名称“;a”不能以“;”开头！  ";
    }
    void configNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, said);
        QCOMPARE(configNameProblem(name), said);
    }

    // A column name that would end a key early is refused with a message,
    // and nothing is written.
    void namesSysIniCannotCarry()
    {
        PlatformWorld w;
        makeSalesSystem(w);
        // Quoted column names let the database hold 'a=b' and '[x]', which sys.ini keys and
        // section names cannot carry.
        w.conn().exec("Create Table 外部(\"a=b\" Varchar(10),\"[x]\" Integer,名称 Varchar(10))");
        dataIni().writeString("销售Table", "外部", "外部");
        // A snapshot of the file bytes, compared after both refused clicks to show that nothing
        // was written.
        const QByteArray before = dataIni().contents();
        PromptGuard p;
        TOrientationForm f;
        f.show();
        choose(f, "外部", "商品");
        // 'a=b' is refused as a reference field for its '=', and '[x]' as a match field for its
        // '['. Each refusal is one message captioned 注意.
        QVERIFY(pick(f.ReferenceField, "a=b"));
        click(f.AddReference);
        QVERIFY(pick(f.SubjectMatchField, "[x]"));
        QVERIFY(pick(f.ObjectMatchField, "名称"));
        click(f.AddMatch);
        QCOMPARE(p->texts(), (QStringList{"名称“a=b”中不能有“=”！  ", "名称“[x]”中不能有“[”！  "}));
        QCOMPARE(p->lastCaption(), QStringLiteral("注意  "));
        QCOMPARE(dataIni().contents(), before);
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestRelationForms)
#include "tst_relationforms.moc"
