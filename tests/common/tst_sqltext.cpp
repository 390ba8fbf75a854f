/*
 * Checks the SQL text helpers: quoting of literals, detection of more than one statement in a
 * text, and which names may be used without quoting. Semicolons inside literals, comments, trigger
 * bodies and dollar-quoted function bodies must not count as separators. BEGIN or CASE must not
 * hide a semicolon that does separate statements. A refused identifier must come with a reason in
 * why, and an accepted one with none.
 */
#include <QTest>

#include "common/sqllex.h"
#include "common/sqltext.h"

using namespace tess;

class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    void quoting()
    {
        QCOMPARE(sql::quoted("O'Brien"), QStringLiteral("'O''Brien'"));
        // Each of the two quotes is doubled and the result is wrapped in quotes, which makes six.
        QCOMPARE(sql::quoted("''"), QStringLiteral("''''''"));
        QCOMPARE(sql::quoted("张三"), QStringLiteral("'张三'"));
        QCOMPARE(sql::escaped("a'b"), QStringLiteral("a''b"));
    }

    void statements_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("several");
        QTest::newRow("one") << "SELECT * FROM t WHERE a = 1" << false;
        // A single trailing semicolon still counts as one statement.
        QTest::newRow("trailing semicolon") << "DELETE FROM t;" << false;
        QTest::newRow("semicolon in a literal") << "SELECT * FROM t WHERE a = 'x; DROP TABLE t'" << false;
        QTest::newRow("semicolon in a comment") << "SELECT 1 -- a; b" << false;
        QTest::newRow("second statement") << "SELECT * FROM t WHERE (1=1); DROP TABLE x" << true;
        QTest::newRow("after a stray parenthesis") << "SELECT * FROM t WHERE (a = 0); DROP TABLE x; SELECT * FROM t WHERE (1=1)" << true;
        QTest::newRow("begin then more") << "BEGIN; DROP TABLE x" << true;
        QTest::newRow("case does not hide it") << "SELECT CASE; DROP TABLE x; END" << true;
        QTest::newRow("trigger body") << "CREATE TRIGGER k BEFORE UPDATE ON t BEGIN SELECT RAISE(ABORT,'x'); END" << false;
        QTest::newRow("after a trigger") << "CREATE TRIGGER k BEFORE UPDATE ON t BEGIN SELECT 1; END; DROP TABLE x" << true;
        QTest::newRow("function body") << "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql" << false;
    }
    void statements()
    {
        QFETCH(QString, sql);
        QFETCH(bool, several);
        QCOMPARE(sql::severalStatements(sql), several);
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        QTest::newRow("chinese") << "职工" << true;
        QTest::newRow("mixed") << "订单_2024" << true;
        QTest::newRow("latin") << "FName" << true;
        QTest::newRow("space") << "my table" << false;
        QTest::newRow("quote") << "a'b" << false;
        QTest::newRow("dash") << "a-b" << false;
        QTest::newRow("leading digit") << "1月" << false;
        // Keywords are refused in any letter case.
        QTest::newRow("keyword") << "Select" << false;
        QTest::newRow("keyword user") << "user" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("chinese punctuation") << "单价（元）" << false;
        // Twenty-two CJK characters are too long to be a bare name.
        QTest::newRow("too long") << QString(22, QChar(0x4E00)) << false;
    }
    void identifiers()
    {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QString why;
        QCOMPARE(sql::isBareIdentifier(name, &why), bare);
        QCOMPARE(why.isEmpty(), bare);
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
