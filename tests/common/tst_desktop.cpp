// Whether the desktop could open something is told truthfully: xdg-open's
// answer is waited for, not only its start.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/desktop.h"

using namespace tess;

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    // A nonzero exit means nothing could open the target and exit 0 means it opened; a script
    // still running when the wait ends also counts as opened.
    void xdgOpenAnswer_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no program for it") << "exit 3" << false;
        QTest::newRow("opened and ended") << "exit 0" << true;
        QTest::newRow("program keeps running") << "sleep 5" << true;
    }
    void xdgOpenAnswer()
    {
        QFETCH(QString, script);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        QFile f(bin.filePath("xdg-open"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // With the temporary directory first on PATH, the shell finds this script before any real
        // xdg-open. PATH is restored before the checks run.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);
        QElapsedTimer t;
        t.start();
        const bool ok = openWithDesktop(QUrl("mailto:"));
        qputenv("PATH", path);
        QCOMPARE(ok, opened);
        // Under four seconds shows the call stopped waiting long before the five-second sleep was
        // over.
        QVERIFY(t.elapsed() < 4000);
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
