// Qt's own dialogs speak Chinese once the programs' start-up has run.
#include <QCalendarWidget>
#include <QColorDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "common/application.h"

using namespace tess;

// Each slot runs after initTestCase, so every check below sees the translations that
// useChineseLocale installed.
class TestApplication : public QObject {
    Q_OBJECT
private slots:
    // Without the translation file every later comparison would meet English texts, so the run
    // stops here with a message naming the package that provides the file.
    void initTestCase() { QVERIFY2(useChineseLocale(), "qtbase_zh_CN.qm is missing: install qt6-translations-l10n"); }

    // The button is kept as an int and cast back to QMessageBox::StandardButton in the test, so
    // the data column needs no extra metatype.
    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("确定");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
        QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("是");
        QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("否");
    }
    void messageBoxButtons()
    {
        QFETCH(int, button);
        QFETCH(QString, text);
        QMessageBox box;
        box.setStandardButtons(QMessageBox::StandardButton(button));
        // The check uses contains rather than equality, so it passes whatever else the button text
        // holds besides the translated word.
        QVERIFY(box.button(QMessageBox::StandardButton(button))->text().contains(text));
    }

    void calendarNames()
    {
        QCalendarWidget c;
        // Year 2025, month 12 shows December. Qt numbers days from Monday as 1, so dayName(1) is
        // the short Monday name.
        c.setCurrentPage(2025, 12);
        QCOMPARE(c.locale().language(), QLocale::Chinese);
        QCOMPARE(c.locale().monthName(12), QStringLiteral("十二月"));
        QCOMPARE(c.locale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    }

    // The non-native file and colour dialogs, as they show under Xvfb.
    void fileAndColourDialogs()
    {
        // The dialog starts in the temporary directory so that it opens on a folder that exists.
        // Setting DontUseNativeDialog makes Qt build its own widgets, which findChildren can then
        // reach.
        QFileDialog f(nullptr, QString(), QDir::tempPath());
        f.setOption(QFileDialog::DontUseNativeDialog);
        QStringList texts;
        // Button and label texts are gathered and joined with '|'. If the check fails, the message
        // lists every text that was found.
        for (QWidget* w : f.findChildren<QWidget*>()) {
            if (auto* b = qobject_cast<QPushButton*>(w))
                texts << b->text();
            else if (auto* l = qobject_cast<QLabel*>(w))
                texts << l->text();
        }
        QVERIFY2(texts.join('|').contains(QStringLiteral("文件名")), qPrintable(texts.join('|')));
        QColorDialog c;
        c.setOption(QColorDialog::DontUseNativeDialog);
        QStringList colour;
        // Only the labels matter in the colour dialog, since the basic-colours caption is a
        // QLabel.
        for (QLabel* l : c.findChildren<QLabel*>())
            colour << l->text();
        QVERIFY2(colour.join('|').contains(QStringLiteral("基本颜色")), qPrintable(colour.join('|')));
    }
};

QTEST_MAIN(TestApplication)
#include "tst_application.moc"
