// Quillon's message boxes (BoxMessages), shown for real and read while they
// are up: each shows its whole text, however long, and is wide enough for
// its title beside a window's title-bar buttons.
#include "qt_services.h"
#include "text_fit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace quillon;

namespace {

// Holds copies of what the box showed, because the checks run after the box has closed. An empty
// clippedText means the whole text was visible; otherwise it says what went wrong.
struct Seen {
    QString title;
    QString text;
    QStringList buttons;
    QString clippedText;
    int width = 0;
};

// Reads the next modal message box while it is up, then presses OK.
void readNextBox(Seen& seen) {
    // The zero timer fires from the event loop that runs while the box is up. The lambda keeps a
    // reference, so seen must outlive the box.
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer can fire before the box is active and visible. Each retry is queued as a new
        // timer, so the event loop keeps turning and the box can appear.
        if (box == nullptr || !box->isVisible()) {
            readNextBox(seen);
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            // Qt marks a button's shortcut letter with an ampersand, so "&OK" is recorded as "OK".
            seen.buttons << button->text().remove('&');
        }
        seen.width = box->width();
        // Starts as a failure, so a box in which no visible label carries the text cannot pass as
        // unclipped.
        seen.clippedText = QStringLiteral("no label shows the text");
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == seen.text) {
                seen.clippedText = textfit::clipped(label);
            }
        }
        // Closing the box lets show() return, so everything must be read before this click.
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

class MessageBoxes : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QCoreApplication::setApplicationName("Quillon64"); }

    // The longest message of each kind, and the shortest.
    void wholeTextAndTitle_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("longest refusal")
            << "端口1 RX打包长度：超出范围（-2147483648..2147483647），设置未发送！";
        QTest::newRow("refusal of a text")
            << "端口2 DNS名：含有当前代码页无法表示的字符，设置未发送！";
        QTest::newRow("refusal of an address") << "网关：IP地址格式错误（第3段为空），设置未发送！";
        QTest::newRow("library failure") << "设置设备数据失败！";
        QTest::newRow("success") << "设置设备数据,成功！";
        QTest::newRow("no module") << "请先选择设备！";
        QTest::newRow("missing routine")
            << "在 libOrbiskCfgDll.so 中找不到函数 Orbisk_SEARCH，程序将退出。";
        // The runs of 30 and 40 letters have no spaces, which makes the path hard to wrap.
        QTest::newRow("longer than a box may grow")
            << "找不到动态链接库 " + QString(30, 'x') + "/" + QString(40, 'y') +
                   "/libOrbiskCfgDll.so " + QString(20, u'长') + "，程序将退出。";
    }
    void wholeTextAndTitle() {
        QFETCH(QString, text);
        QWidget owner;
        ui::BoxMessages messages(&owner);
        Seen seen;
        // Must be armed before show(), which returns only once the box is closed.
        readNextBox(seen);
        messages.show(text);
        QCOMPARE(seen.title, QStringLiteral("Quillon64"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.buttons, QStringList{"OK"});
        QVERIFY2(seen.clippedText.isEmpty(), qPrintable(seen.clippedText));
        QVERIFY2(
            seen.width >= textfit::titleBarWidth(seen.title),
            qPrintable(
                QStringLiteral("%1 < %2").arg(seen.width).arg(textfit::titleBarWidth(seen.title))));
    }
};

QTEST_MAIN(MessageBoxes)
#include "tst_message_boxes.moc"
