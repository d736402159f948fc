// delay(seconds): returns only after strictly more than the given time on
// the wait clock, and keeps handling the window's events meanwhile.
#include "form_harness.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <limits>

using namespace quillon;
using namespace quillon::test;

class Form1Delay : public QObject {
    Q_OBJECT

  private slots:
    // With a clock that moves in quarter seconds, a reading of exactly
    // start + 2 does not end delay(2); the next one does.
    void returnsOnlyAfterStrictlyMore() {
        FormHarness h;
        h.clock.now = 86399.5; // the steady clock knows no midnight; any start will do
        h.clock.step = 0.25;
        h.f().delay(2.0f);
        QVERIFY(!h.clock.readings.empty());
        const double start = h.clock.readings.front();
        QVERIFY(std::find(h.clock.readings.begin(), h.clock.readings.end(), start + 2.0) !=
                h.clock.readings.end());
        QCOMPARE(h.clock.readings.back(), start + 2.25);
        QVERIFY(h.clock.readings.back() - start > 2.0);
        // One reading to start and one per round until the end.
        QCOMPARE(h.clock.readings.size(), std::size_t{11});
    }

    void shortAndOddWaits_data() {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<double>("step");
        QTest::newRow("0: the first later reading") << 0.0f << 0.001;
        QTest::newRow("negative") << -1.0f << 0.5;
        QTest::newRow("fraction") << 0.3f << 0.1;
        QTest::newRow("NaN returns") << std::numeric_limits<float>::quiet_NaN() << 0.5;
    }
    void shortAndOddWaits() {
        QFETCH(float, seconds);
        QFETCH(double, step);
        FormHarness h;
        h.clock.step = step;
        h.f().delay(seconds);
        const double waited = h.clock.readings.back() - h.clock.readings.front();
        if (!std::isnan(seconds)) {
            QVERIFY(waited > static_cast<double>(seconds));
        }
        QVERIFY(h.clock.readings.size() < 100);
    }

    // A click on another button while waiting is handled before delay
    // returns, and the waiting side then goes on.
    void handlesEventsWhileWaiting() {
        FormHarness h;
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        h.clock.step = 0.5;
        double clickedAt = -1;
        h.library.during = [&](Routine) { clickedAt = h.clock.now; };
        QTimer::singleShot(0, f.control<QPushButton>("Command2"), [&f] {
            QTest::mouseClick(f.control<QPushButton>("Command2"), Qt::LeftButton);
        });
        const double start = h.clock.now;
        f.delay(2.0f);
        QCOMPARE(h.library.count(Routine::Search), std::size_t{1});
        QVERIFY(clickedAt >= start);
        QVERIFY(clickedAt <= start + 2.0);
        QCOMPARE(h.messages.shown, QStringList{"未搜索到设备！"});
    }

    // The real clock: a short wait takes at least its time.
    void realClock() {
        ui::SteadyWaitClock clock;
        RecordingMessages messages;
        FakeModuleLibrary library;
        FakeAdapterSource adapters;
        RecordingProgramEnd end;
        ui::Form1Services services{&library, &adapters, &messages, &clock, &end, {}, nullptr};
        TestForm f(services);
        const double start = clock.seconds();
        f.delay(0.05f);
        QVERIFY(clock.seconds() - start > 0.05);
    }
};

QTEST_MAIN(Form1Delay)
#include "tst_form1_delay.moc"
