// A library or routine that cannot be found, in a child process: the window
// shows the message that names it, then the program ends with code 1.
#include <QProcess>
#include <QTest>

class BindingFailure : public QObject {
    Q_OBJECT

  private:
    struct Run {
        int code;
        QString out;
    };
    static Run run(const QStringList& candidates) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("LD_LIBRARY_PATH"); // the system search must not find a library either
        child.setProcessEnvironment(env);
        child.start(QUILLON_BINDING_CHILD, candidates);
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            return {-1, QString()};
        }
        return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -2,
                QString::fromUtf8(child.readAllStandardOutput())};
    }

  private slots:
    void missingLibrary() {
        const Run r = run({"/nonexistent/quillon-test/libOrbiskCfgDll.so",
                           "libOrbiskCfgDll-not-installed-anywhere.so"});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out,
                 QStringLiteral("message: 找不到动态链接库 libOrbiskCfgDll.so，程序将退出。\n"
                                "ended: 1\n"));
    }

    void missingRoutine() {
        const Run r = run({QUILLON_PARTIAL_LIBRARY});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out,
                 QStringLiteral(
                     "message: 在 libOrbiskCfgDll.so 中找不到函数 Orbisk_SEARCH，程序将退出。\n"
                     "ended: 1\n"));
    }
};

QTEST_MAIN(BindingFailure)
#include "tst_binding_failure.moc"
