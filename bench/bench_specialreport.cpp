// A special report of orders with their lines (detail band, a detail-table
// band with header and end band with statistics, page header and footer
// with page numbers) laid out and written to PDF, about 1,000 pages; and in
// the same run the raw read of the same rows, to compare with.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/connection.h"
#include "common/dataset.h"
#include "common/inifile.h"
#include "runtime/reports/reportpage.h"
#include "runtime/reports/specialreport.h"

using namespace tess;
using namespace tess::reports;

namespace {

// With kLines, this gives 25,000 detail rows.
constexpr int kOrders = 5000;
constexpr int kLines = 5;   // per order

// The report definition, in INI form. The fixture writes it to a .prn file, and each iteration
// reads it back with readSpecialReport. Each [...Name] section lists letter keys, and each key
// names a section with that suffix holding one item. The number in an item's name matches its
// band: 1 page header, 2 title, 3 column header, 4 detail, 5 summary and 6 page footer. For the
// detail-table bands it matches BandID: 9 header, 7 rows and 11 end band.
const char* kReport = R"(
[ReportSetup]
SysName=销售
TableName=订单
DetailTableCount=1
DetailHeaderCount=1
DetailEndCount=1
[Band]
HasPageHeader=1
HasTitle=1
HasColumnHeader=1
HasDetail=1
HasSummary=1
HasPageFooter=1
[PageHeaderBand]
PageHeaderH=30
HasBottomFrame=1
[Label1Name]
t=1
[Label1t]
Text=订单报表（续）
Left=0
Top=5
Right=400
Bottom=25
[TitleBand]
TitleH=60
[Label2Name]
t=1
[Label2t]
Text=订 单 报 表
Left=0
Top=10
Right=718
Bottom=50
FontSize=20
Alignment=1
[ColumnHeaderBand]
ColumnHeaderH=24
HasTopFrame=1
HasBottomFrame=1
[Label3Name]
a=1
b=1
c=1
[Label3a]
Text=订单号
Left=4
Right=150
Top=3
Bottom=22
[Label3b]
Text=客户名称
Left=250
Right=480
Top=3
Bottom=22
[Label3c]
Text=总金额
Left=560
Right=712
Top=3
Bottom=22
Alignment=2
[DetailBand]
DetailH=48
HasLeftFrame=1
HasRightFrame=1
HasTopFrame=1
[Text4Name]
a=1
b=1
c=1
d=1
[Text4a]
FieldName=订单号
Left=4
Right=150
Top=3
Bottom=22
[Text4b]
FieldName=订单日期
Left=150
Right=250
Top=3
Bottom=22
[Text4c]
FieldName=客户名称
Left=250
Right=480
Top=3
Bottom=22
[Text4d]
FieldName=总金额
Left=560
Right=712
Top=3
Bottom=22
Alignment=2
[SysData4Name]
n=1
[SysData4n]
DataType=dtDetailNo
Prefix=第
Postfix=张
Left=600
Right=712
Top=25
Bottom=44
Alignment=2
[DetailHeaderBand1]
DetailHeaderH=22
DetailHeaderW=718
BandID=9
HasBottomFrame=1
[Label9Name]
a=1
b=1
c=1
[Label9a]
Text=商品名称
Left=44
Right=360
Top=2
Bottom=20
[Label9b]
Text=数量
Left=360
Right=440
Top=2
Bottom=20
Alignment=2
[Label9c]
Text=金额
Left=560
Right=712
Top=2
Bottom=20
Alignment=2
[DetailTableBand1]
TableName=订单明细
DetailTableH=20
HasHeader=1
HasFooter=1
BandID=7
HasLeftFrame=1
HasRightFrame=1
[Text7Name]
a=1
b=1
c=1
[Text7a]
TableName=订单明细
FieldName=商品名称
Left=44
Right=360
Top=1
Bottom=19
[Text7b]
TableName=订单明细
FieldName=数量
Left=360
Right=440
Top=1
Bottom=19
Alignment=2
[Text7c]
TableName=订单明细
FieldName=金额
Left=560
Right=712
Top=1
Bottom=19
Alignment=2
[HLine7Name]
x=1
[HLine7x]
Left=44
Top=19
Right=712
Bottom=19
PenStyle=2
[DetailEndBand1]
DetailEndH=24
DetailEndW=718
BandID=11
HasTopFrame=1
[Stat11Name]
n=1
s=1
[Stat11n]
StatType=stSUM
FieldName=数量
Left=360
Right=440
Top=3
Bottom=22
Alignment=2
[Stat11s]
StatType=stSUM
FieldName=金额
Left=560
Right=712
Top=3
Bottom=22
Alignment=2
[SummaryBand]
SummaryH=40
[Stat5Name]
s=1
[Stat5s]
StatType=stSUM
FieldName=总金额
Left=560
Right=712
Top=10
Bottom=30
Alignment=2
[PageFooterBand]
PageFooterH=30
[SysData6Name]
p=1
c=1
[SysData6p]
DataType=dtPageNumber
Prefix=第
Postfix=页
Left=260
Right=359
Top=8
Bottom=26
Alignment=2
[SysData6c]
DataType=dtPageCount
Prefix=，共
Postfix=页
Left=359
Right=460
Top=8
Bottom=26
)";

struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    QString prn, ini;
    Fixture()
    {
        ConnectionParams p;
        p.server = "local";
        p.dataDir = dir.path();
        p.create = true;
        conn.open(p);
        conn.exec("Create Table 订单(订单号 Varchar(16),订单日期 DateTime,客户名称 Varchar(40),总金额 Money)");
        conn.exec("Create Table 订单明细(序号 Integer,订单号 Varchar(16),商品名称 Varchar(40),数量 Integer,金额 Money)");
        // Order numbers are DD followed by the last six characters of a padded number; for
        // example, g = 42 gives 'DD000042'. Dates fall on days 01 to 28 of a single month.
        conn.exec("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<" + QString::number(kOrders)
                  + ") INSERT INTO 订单 SELECT 'DD' || substr('00000' || g, -6), '2026-03-' || substr('0' || (1 + g % 28), -2),"
                    " '客户' || (g % 97), g * 1.5 FROM s");
        // Detail rows are numbered 0 to 24,999, and row g belongs to order 1 + g / 5. Order 1
        // therefore gets rows 0 to 4, under the same six-digit key. 数量 cycles from 1 to 7, and 金额
        // is 2.5 per unit.
        conn.exec("WITH RECURSIVE s(g) AS (SELECT 0 UNION ALL SELECT g+1 FROM s WHERE g<"
                  + QString::number(kOrders * kLines - 1)
                  + ") INSERT INTO 订单明细 SELECT g, 'DD' || substr('00000' || (1 + g / " + QString::number(kLines)
                  + "), -6), '商品' || (g % 31), 1 + g % 7, (1 + g % 7) * 2.5 FROM s");
        // The definition file lives in the temporary folder, so every run starts from the same
        // text.
        prn = dir.filePath("订单报表.prn");
        QFile f(prn);
        f.open(QIODevice::WriteOnly);
        f.write(kReport);
        f.close();
        ini = dir.filePath("sys.ini");
        // The section name joins the report's SysName (销售) and TableName (订单) with AssoTable. The
        // value links rows of 订单明细 to the current order through 订单号. DataSetSpecialData is given
        // this file.
        IniFile(ini).writeString("销售订单AssoTable", "订单明细", "订单号>订单号");
        // Detail rows come in 序号 order within each order, the same order the raw query below uses.
        IniFile(ini).writeString("OrderField", "订单明细", "序号 ASC");
    }
};

// The fixture is built once, by the first benchmark that asks for it, so table filling is never
// timed.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The baseline reads both tables in the report's order and converts four columns of each row to
// text. The gap to the report benchmarks is therefore mostly layout and output.
void BM_RawQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 chars = 0;
        for (const char* sql : {"SELECT * FROM 订单 ORDER BY 订单号", "SELECT * FROM 订单明细 ORDER BY 订单号,序号"}) {
            auto c = f.conn.cursor(QString::fromUtf8(sql));
            while (c->next())
                for (int i = 0; i < 4; ++i)
                    chars += c->value(i).toString().size();
        }
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond);

// Each iteration rebuilds everything: the data set, the definition read from the file, the data
// source, the prepared report and the PDF.
void BM_SpecialReportPdf(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.dir.filePath("special.pdf");
    int pages = 0;
    for (auto _ : state) {
        DataSet ds(&f.conn);
        ds.setSql("Select * From 订单 Order By 订单号");
        ds.open();
        const SpecialDefinition def = readSpecialReport(f.prn);
        DataSetSpecialData data(&f.conn, &ds, def, QString(), f.ini);
        SpecialReport r(def, data);
        // When prepare fails, it leaves a message in problem(). The loop stops there, since
        // nothing after it works without a prepared report.
        if (!r.prepare()) {
            state.SkipWithError(r.problem().toUtf8().constData());
            break;
        }
        pages = r.pageCount();
        if (!writePdf(r, path))
            state.SkipWithError("PDF not written");
    }
    state.counters["pages"] = pages;
    // This is the size, in megabytes, of the file the last iteration wrote.
    state.counters["pdf_MB"] = QFile(path).size() / 1e6;
}
BENCHMARK(BM_SpecialReportPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The steps are the same as in BM_SpecialReportPdf without the PDF, so the difference between the
// two is the cost of drawing and writing the pages.
void BM_SpecialReportCount(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        DataSet ds(&f.conn);
        ds.setSql("Select * From 订单 Order By 订单号");
        ds.open();
        const SpecialDefinition def = readSpecialReport(f.prn);
        DataSetSpecialData data(&f.conn, &ds, def, QString(), f.ini);
        SpecialReport r(def, data);
        r.prepare();
        // The counter is overwritten on each iteration, so the last iteration's page count is
        // reported.
        state.counters["pages"] = r.pageCount();
    }
}
BENCHMARK(BM_SpecialReportCount)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// QApplication must exist before a report is laid out. The offscreen platform lets it start
// without a display.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
