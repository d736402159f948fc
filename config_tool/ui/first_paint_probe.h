// Start-up benchmark hook. Only the start-up benchmark sets the variable
// QUILLON_BENCH_EXIT_ON_PAINT; the program reads no other setting. When it is
// set, the first time the window has been painted the program prints
//     first-paint <steady clock in nanoseconds>
// on standard output and ends, so that the benchmark can time the start.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quillon::ui {

class FirstPaintProbe : public QObject {
  public:
    static void installIfAsked(QWidget* window) {
        const char* asked = std::getenv("QUILLON_BENCH_EXIT_ON_PAINT");
        if (asked != nullptr && *asked != '\0' && *asked != '0') {
            window->installEventFilter(new FirstPaintProbe(window));
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Report once the paint event has been handled and the event
            // loop is back.
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-paint %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    using QObject::QObject;
    bool seen_ = false;
};

} // namespace quillon::ui
