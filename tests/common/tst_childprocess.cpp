// Work done in a child process: what it returns comes back; a crash, a hang
// or a memory hog cost the child only, and the caller learns why.
#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <vector>

#include "common/childprocess.h"

using namespace tess;

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    // The column named what picks the child's behaviour in the lambda below. Each result is
    // compared as a prefix.
    void outcomes_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("result");   // returned bytes, or "!" + start of the error text
        QTest::newRow("bytes") << "bytes" << "结果";
        QTest::newRow("large result") << "large" << "large";
        QTest::newRow("error thrown") << "error" << "!读不了";
        QTest::newRow("crash") << "segv" << "!读文件的进程出错停止了（访问了无效的内存）";
        QTest::newRow("abort") << "abort" << "!读文件的进程出错停止了（程序中止）";
        QTest::newRow("endless loop") << "loop" << "!读文件超过了2秒，已经停止";
        QTest::newRow("exit without result") << "exit" << "!读文件的进程出错停止了（退出码7）";
#if !defined(__SANITIZE_ADDRESS__)
        QTest::newRow("memory hog") << "memory" << "!读文件要用的内存超过了64MB";
#endif
    }
    void outcomes()
    {
        QFETCH(QString, what);
        QFETCH(QString, result);
        // The timer bounds the whole run. The 2-second limit plus starting and stopping the child
        // must stay under 6000 ms, so a hang that is not stopped fails the test.
        QElapsedTimer t;
        t.start();
        QString got;
        try {
            // The limits are {2, 64 << 20}, and 64 << 20 is 67108864 bytes, the 64MB named in the
            // expected memory message. The 2 matches the 2-second message.
            const QByteArray bytes = runInChild(
                [&]() -> QByteArray {
                    if (what == "bytes")
                        return QStringLiteral("结果").toUtf8();
                    // 8 << 20 gives an 8 MiB result, which checks that a large result comes back
                    // whole.
                    if (what == "large")
                        return QByteArray(8 << 20, 'x');
                    if (what == "error")
                        throw Error(QStringLiteral("读不了"));
                    if (what == "segv")
                        std::raise(SIGSEGV);
                    if (what == "abort")
                        std::abort();
                    if (what == "exit")
                        ::_exit(7);
                    // This loop adds 16 MiB blocks without end until the 64 MiB limit stops the
                    // child.
                    if (what == "memory") {
                        std::vector<QByteArray> hog;
                        for (;;)
                            hog.emplace_back(16 << 20, 'm');
                    }
                    // The loop case ends up here. The volatile counter keeps the compiler from
                    // treating the empty endless loop as removable.
                    for (volatile int i = 0;; i = i + 1) {
                    }
                },
                {2, qint64(64) << 20});
            // The large result is compared byte for byte and reduced to "large" or "wrong", so a
            // failure message stays short.
            got = what == "large" ? (bytes == QByteArray(8 << 20, 'x') ? "large" : "wrong") : QString::fromUtf8(bytes);
        } catch (const Error& e) {
            // The "!" prefix matches the convention of the data column, which separates errors
            // from returned bytes.
            got = "!" + e.text();
        }
        QVERIFY2(got.startsWith(result), qPrintable(got));
        QVERIFY(t.elapsed() < 6000);
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
