// Searching for modules: what the library is handed, the device list and
// Combo2 that its answer becomes, and the row click.
#include "form_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace quillon;
using namespace quillon::test;

namespace {

// Entry i of a made-up search: 10.0.i/256.i%256, hardware address
// 02-00-00-00-hi-lo, name "Mod<i>", version i % 256.
EntryBytes entryNumber(int i) {
    EntryBytes e;
    e.ip = {10, 0, static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256)};
    e.mac = {0x02, 0, 0, 0, static_cast<std::uint8_t>(i / 256), static_cast<std::uint8_t>(i % 256)};
    const std::string name = "Mod" + std::to_string(i);
    e.name.assign(name.begin(), name.end());
    e.version = static_cast<std::uint8_t>(i % 256);
    return e;
}

std::vector<EntryBytes> entries(int count) {
    std::vector<EntryBytes> all;
    for (int i = 0; i < count; ++i) {
        all.push_back(entryNumber(i));
    }
    return all;
}

// Scripts the next search to find entries 0 to count - 1.
void willFind(FormHarness& h, int count) {
    h.library.searchFill = searchTableBytes(entries(count));
    h.library.script(Routine::Search, count);
}

QStringList rowOf(const QTreeWidget* list, int row) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return {item->text(0), item->text(1), item->text(2), item->text(3)};
}

bool buttonsEnabled(TestForm& f) {
    return f.control<QPushButton>("Command3")->isEnabled() &&
           f.control<QPushButton>("Command4")->isEnabled() &&
           f.control<QPushButton>("Command5")->isEnabled();
}

} // namespace

class Form1Search : public QObject {
    Q_OBJECT

  private slots:
    // What a search finds: counts 1, 3, 100, and a count above the table's
    // 100 entries. Every entry becomes a row and a Combo2 item in order.
    void foundModules_data() {
        QTest::addColumn<int>("filled");
        QTest::addColumn<std::int32_t>("result");
        QTest::addColumn<int>("rows");
        QTest::newRow("1") << 1 << std::int32_t{1} << 1;
        QTest::newRow("3") << 3 << std::int32_t{3} << 3;
        QTest::newRow("100") << 100 << std::int32_t{100} << 100;
        QTest::newRow("150, table holds 100") << 100 << std::int32_t{150} << 100;
        QTest::newRow("32767, table holds 100") << 100 << std::int32_t{32767} << 100;
        // Only the low 16 bits count: 0x00010003 is 3.
        QTest::newRow("high bits set") << 3 << std::int32_t{0x00010003} << 3;
    }
    void foundModules() {
        QFETCH(int, filled);
        QFETCH(std::int32_t, result);
        QFETCH(int, rows);
        FormHarness h;
        h.library.searchFill = searchTableBytes(entries(filled));
        h.library.script(Routine::Search, result);
        auto& f = h.f();
        f.Command2_Click();

        QCOMPARE(f.control<QTreeWidget>("ListView1")->topLevelItemCount(), rows);
        QCOMPARE(f.control<QComboBox>("Combo2")->count(), rows);
        for (int i = 0; i < rows; ++i) {
            const EntryBytes e = entryNumber(i);
            const QString name = QStringLiteral("Mod%1").arg(i);
            QCOMPARE(rowOf(f.control<QTreeWidget>("ListView1"), i),
                     (QStringList{name, QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256),
                                  QStringLiteral("2-0-0-0-%1-%2")
                                      .arg(i / 256, 0, 16)
                                      .arg(i % 256, 0, 16)
                                      .toUpper(),
                                  QString::number(i % 256)}));
            QCOMPARE(f.control<QComboBox>("Combo2")->itemText(i), name);
        }
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 0);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentText(), QStringLiteral("Mod0"));
        QVERIFY(buttonsEnabled(f));
        QVERIFY(h.messages.shown.isEmpty());
    }

    // The library is handed a zero-filled table of 100 entries and, before
    // any adapter is chosen, 16 zero bytes as the adapter address.
    void whatTheLibraryIsHanded() {
        FormHarness h;
        auto& f = h.f();
        f.Command2_Click();
        const LibraryCall* call = h.library.last(Routine::Search);
        QVERIFY(call != nullptr);
        QCOMPARE(call->adapter, Bytes(16, 0));
        QCOMPARE(call->buffer, Bytes(3200, 0));

        f.adapterIp = "192.168.1.100   ";
        f.Command2_Click();
        const std::string expected = "192.168.1.100   ";
        QCOMPARE(h.library.last(Routine::Search)->adapter, Bytes(expected.begin(), expected.end()));
        QCOMPARE(h.library.count(Routine::Search), std::size_t{2});
        QCOMPARE(h.library.calls.size(), std::size_t{2});
    }

    // Entry texts: addresses in decimal, hardware addresses in hexadecimal
    // without leading zeros, a 21-byte name without a zero byte shown whole,
    // a name in the Chinese code page shown in Chinese.
    void entryTexts() {
        FormHarness h;
        EntryBytes a;
        a.ip = {192, 168, 1, 7};
        a.mac = {0x00, 0x0A, 0x35, 0x01, 0x02, 0xFF};
        a.name = Bytes{'N', 'a', 'm', 'e'};
        a.version = 3;
        EntryBytes b;
        b.ip = {255, 255, 255, 255};
        b.mac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        const std::string full = "ABCDEFGHIJKLMNOPQRSTU"; // 21 bytes, no zero
        b.name.assign(full.begin(), full.end());
        b.version = 255;
        EntryBytes c;
        c.ip = {0, 0, 0, 0};
        c.name = Bytes{0xC4, 0xA3, 0xBF, 0xE9, 0xD2, 0xBB}; // "模块一" in code page 936
        h.library.searchFill = searchTableBytes({a, b, c});
        h.library.script(Routine::Search, 3);
        auto& f = h.f();
        f.Command2_Click();
        QCOMPARE(rowOf(f.control<QTreeWidget>("ListView1"), 0),
                 (QStringList{"Name", "192.168.1.7", "0-A-35-1-2-FF", "3"}));
        QCOMPARE(
            rowOf(f.control<QTreeWidget>("ListView1"), 1),
            (QStringList{"ABCDEFGHIJKLMNOPQRSTU", "255.255.255.255", "FF-FF-FF-FF-FF-FF", "255"}));
        QCOMPARE(rowOf(f.control<QTreeWidget>("ListView1"), 2),
                 (QStringList{"模块一", "0.0.0.0", "0-0-0-0-0-0", "0"}));
        QCOMPARE(itemsOf(f.control<QComboBox>("Combo2")),
                 (QStringList{"Name", "ABCDEFGHIJKLMNOPQRSTU", "模块一"}));
    }

    // Counts below 1 (also with high bits above a zero low word): the
    // message, and nothing else changes.
    void nothingFound_data() {
        QTest::addColumn<std::int32_t>("result");
        QTest::newRow("0") << std::int32_t{0};
        QTest::newRow("-1") << std::int32_t{-1};
        QTest::newRow("-32768") << std::int32_t{-32768};
        QTest::newRow("0x10000") << std::int32_t{0x10000};
        QTest::newRow("0x7FFF8000") << std::int32_t{0x7FFF8000};
    }
    void nothingFound() {
        QFETCH(std::int32_t, result);
        FormHarness h;
        auto& f = h.f();
        const auto before = snapshot(f);
        h.library.script(Routine::Search, result);
        f.Command2_Click();
        QCOMPARE(h.messages.shown, QStringList{"未搜索到设备！"});
        QCOMPARE(snapshot(f), before);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentText(), QStringLiteral("请选择"));
    }

    // After a successful search, one that finds nothing keeps the list, the
    // selection and the buttons.
    void laterEmptySearchKeepsTheList() {
        FormHarness h;
        willFind(h, 3);
        h.library.script(Routine::Search, 0);
        auto& f = h.f();
        f.Command2_Click();
        f.ListView1_ItemClick(3);
        const auto before = snapshot(f);
        f.Command2_Click();
        QCOMPARE(h.messages.shown, QStringList{"未搜索到设备！"});
        QCOMPARE(snapshot(f), before);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 2);
        QVERIFY(buttonsEnabled(f));
    }

    // A later successful search replaces the whole list.
    void laterSearchReplacesTheList() {
        FormHarness h;
        willFind(h, 5);
        auto& f = h.f();
        f.Command2_Click();
        f.ListView1_ItemClick(4);
        EntryBytes only = entryNumber(42);
        h.library.searchFill = searchTableBytes({only});
        h.library.script(Routine::Search, 1);
        f.Command2_Click();
        QCOMPARE(f.control<QTreeWidget>("ListView1")->topLevelItemCount(), 1);
        QCOMPARE(itemsOf(f.control<QComboBox>("Combo2")), QStringList{"Mod42"});
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 0);
        // The table is built afresh: the second call got zeros, not the
        // first search's entries.
        QCOMPARE(h.library.last(Routine::Search)->buffer, Bytes(3200, 0));
    }

    // Clicking row n selects Combo2 item n - 1.
    void rowClickSelectsTheModule() {
        FormHarness h;
        willFind(h, 4);
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.Command2_Click();

        QTreeWidgetItem* third = f.control<QTreeWidget>("ListView1")->topLevelItem(2);
        const QRect rect = f.control<QTreeWidget>("ListView1")->visualItemRect(third);
        QTest::mouseClick(f.control<QTreeWidget>("ListView1")->viewport(), Qt::LeftButton, {},
                          rect.center());
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 2);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentText(), QStringLiteral("Mod2"));

        // The row click is the only way the list changes the selection: the
        // chosen module is row Combo2 index + 1.
        f.ListView1_ItemClick(1);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 0);
        // A row that names no item changes nothing.
        f.ListView1_ItemClick(0);
        f.ListView1_ItemClick(5);
        f.ListView1_ItemClick(-7);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 0);
        QVERIFY(h.messages.shown.isEmpty());
    }

    // Typing into Combo2 leaves no module chosen (index -1).
    void typingIntoTheSelector() {
        FormHarness h;
        willFind(h, 2);
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.Command2_Click();
        userType(f.control<QComboBox>("Combo2"), "something");
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), -1);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentText(), QStringLiteral("something"));
        QCOMPARE(f.control<QComboBox>("Combo2")->count(), 2);
        f.ListView1_ItemClick(2);
        QCOMPARE(f.control<QComboBox>("Combo2")->currentIndex(), 1);
    }

    void waitCursorDuringTheSearch() {
        FormHarness h;
        std::vector<bool> busy;
        h.library.during = [&busy](Routine) {
            const QCursor* cursor = QApplication::overrideCursor();
            busy.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
        };
        h.f().Command2_Click();
        QCOMPARE(busy, std::vector<bool>{true});
        // Restored before the message box.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(h.messages.shown.size(), 1);
    }

    // A missing library or routine: its message, then the program ends;
    // the list and buttons stay as they were.
    void missingLibrary_data() {
        QTest::addColumn<bool>("routine");
        QTest::addColumn<QString>("message");
        QTest::newRow("library") << false
                                 << QStringLiteral(
                                        "找不到动态链接库 libOrbiskCfgDll.so，程序将退出。");
        QTest::newRow("routine")
            << true
            << QStringLiteral("在 libOrbiskCfgDll.so 中找不到函数 Orbisk_SEARCH，程序将退出。");
    }
    void missingLibrary() {
        QFETCH(bool, routine);
        QFETCH(QString, message);
        FormHarness h;
        h.library.missing = routine ? BindingError(BindingError::Missing::Routine,
                                                   "libOrbiskCfgDll.so", "Orbisk_SEARCH", {})
                                    : BindingError(BindingError::Missing::Library,
                                                   "libOrbiskCfgDll.so", {}, "no such file");
        auto& f = h.f();
        const auto before = snapshot(f);
        f.Command2_Click();
        QCOMPARE(h.messages.shown, QStringList{message});
        QCOMPARE(h.programEnd.codes, std::vector<int>{1});
        QCOMPARE(snapshot(f), before);
    }
};

QTEST_MAIN(Form1Search)
#include "tst_form1_search.moc"
