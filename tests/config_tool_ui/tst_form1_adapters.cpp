// Listing the adapters into Combo1 and choosing one, from hand-made
// 640-byte adapter records.
#include "form_harness.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quillon;
using namespace quillon::test;

namespace {

const std::vector<std::uint8_t> kMacA{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
const std::vector<std::uint8_t> kMacB{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
const std::vector<std::uint8_t> kMacC{0x02, 0x00, 0x00, 0x77, 0x00, 0x01};

// Two adapters with gateways: "First" at 192.168.1.100, then "Second" at
// `secondIp`.
std::vector<std::vector<std::uint8_t>> firstAndSecond(const std::string& secondIp,
                                                      const std::string& secondGateway) {
    return {adapterRecord("First", "192.168.1.100", "192.168.1.1", kMacA),
            adapterRecord("Second", secondIp, secondGateway, kMacB)};
}

} // namespace

class Form1Adapters : public QObject {
    Q_OBJECT

  private slots:
    // The gateway rule: at least six characters of gateway text list the
    // adapter. The items keep the chain's order.
    void listsAdaptersWithAGateway() {
        FormHarness h;
        h.adapters.records = {
            adapterRecord("Intel(R) Ethernet", "192.168.1.100", "192.168.1.1", kMacA),
            adapterRecord("No gateway", "10.0.0.5", "", kMacB),
            adapterRecord("Zero gateway", "192.168.100.200", "0.0.0.0", kMacB),
            adapterRecord("Short gateway", "10.1.1.1", "1.2.3", kMacC),
            adapterRecord("lab0", "192.168.77.1", "192.168.77.254", kMacC),
        };
        auto& f = h.f();
        f.Command1_Click();

        QCOMPARE(itemsOf(f.control<QComboBox>("Combo1")),
                 (QStringList{"Intel(R) Ethernet,192.168.1.100,00-1A-2B-3C-4D-5E",
                              "Zero gateway,192.168.100.200,0A-0B-0C-0D-0E-0F",
                              "lab0,192.168.77.1,02-00-00-77-00-01"}));
        // The first adapter is chosen.
        QCOMPARE(f.control<QComboBox>("Combo1")->currentIndex(), 0);
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:192.168.1.100"));
        QCOMPARE(f.control<QLabel>("Label1[1]")->text(), QStringLiteral("MAC:00-1A-2B-3C-4D-5E"));
        QCOMPARE(f.adapterIp, std::string("192.168.1.100   "));
        QCOMPARE(f.adapterMac, std::string("00-1A-2B-3C-4D-5E"));

        // The size is asked for first, with no buffer; then the buffer of
        // that size is filled.
        QCOMPARE(h.adapters.calls.size(), std::size_t{2});
        QVERIFY(h.adapters.calls[0].nullBuffer);
        QCOMPARE(h.adapters.calls[0].sizeIn, 0u);
        QVERIFY(!h.adapters.calls[1].nullBuffer);
        QCOMPARE(h.adapters.calls[1].sizeIn, 5u * 640u);
        QVERIFY(h.messages.shown.isEmpty());
    }

    // Picking another item makes it the chosen adapter; a fifteen-character
    // address keeps one trailing blank.
    void choosingAnItem() {
        FormHarness h;
        h.adapters.records = firstAndSecond("192.168.100.200", "192.168.100.1");
        auto& f = h.f();
        f.Command1_Click();
        f.control<QComboBox>("Combo1")->setCurrentIndex(1);
        QCOMPARE(f.adapterIp, std::string("192.168.100.200 "));
        QCOMPARE(f.adapterMac, std::string("0A-0B-0C-0D-0E-0F"));
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:192.168.100.200"));
        QCOMPARE(f.control<QLabel>("Label1[1]")->text(), QStringLiteral("MAC:0A-0B-0C-0D-0E-0F"));
    }

    // A user picks from the open list with the keyboard.
    void userPicksFromTheList() {
        FormHarness h;
        h.adapters.records = firstAndSecond("10.9.8.7", "10.9.8.1");
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.Command1_Click();
        f.control<QComboBox>("Combo1")->setFocus();
        QTest::keyClick(f.control<QComboBox>("Combo1"), Qt::Key_Down);
        QCOMPARE(f.control<QComboBox>("Combo1")->currentIndex(), 1);
        QCOMPARE(f.adapterIp, std::string("10.9.8.7        "));
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:10.9.8.7"));
    }

    // Typing into the entry field chooses nothing.
    void typingChoosesNothing() {
        FormHarness h;
        h.adapters.records = {adapterRecord("First", "192.168.1.100", "192.168.1.1", kMacA)};
        auto& f = h.f();
        f.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
        f.Command1_Click();
        userType(f.control<QComboBox>("Combo1"), "Typed,10.0.0.1,00-00-00-00-00-01");
        QTest::keyClick(f.control<QComboBox>("Combo1")->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.adapterIp, std::string("192.168.1.100   "));
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:192.168.1.100"));
        QCOMPARE(f.control<QComboBox>("Combo1")->count(), 1); // nothing typed is added as an item
    }

    void listingTwiceGivesTheSameItems() {
        FormHarness h;
        h.adapters.records = firstAndSecond("10.9.8.7", "10.9.8.1");
        auto& f = h.f();
        f.Command1_Click();
        const QStringList first = itemsOf(f.control<QComboBox>("Combo1"));
        f.control<QComboBox>("Combo1")->setCurrentIndex(1);
        f.Command1_Click();
        QCOMPARE(itemsOf(f.control<QComboBox>("Combo1")), first);
        QCOMPARE(f.control<QComboBox>("Combo1")->currentIndex(), 0);
        QCOMPARE(f.adapterIp, std::string("192.168.1.100   "));
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:192.168.1.100"));
    }

    // Listings that give nothing: no adapter at all (size 0), no adapter
    // with a gateway, and a failing second call. Combo1 ends empty with
    // nothing chosen; the previous choice and its labels stay; nothing fails.
    void listingsThatGiveNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no adapters") << 0;
        QTest::newRow("none with a gateway") << 1;
        QTest::newRow("second call fails") << 2;
        QTest::newRow("second call reports overflow") << 3;
    }
    void listingsThatGiveNothing() {
        QFETCH(int, kind);
        FormHarness h;
        auto& f = h.f();
        h.adapters.records = {adapterRecord("First", "192.168.1.100", "192.168.1.1", kMacA)};
        f.Command1_Click();
        QCOMPARE(f.control<QComboBox>("Combo1")->count(), 1);

        switch (kind) {
        case 0:
            h.adapters.records.clear();
            break;
        case 1:
            h.adapters.records = {adapterRecord("Loopback", "127.0.0.1", "", {}),
                                  adapterRecord("Other", "10.0.0.2", "", kMacB)};
            break;
        case 2:
            h.adapters.fillResult = 1; // any error code
            break;
        case 3:
            h.adapters.fillResult = kAdaptersBufferOverflow;
            break;
        }
        f.Command1_Click();
        QCOMPARE(f.control<QComboBox>("Combo1")->count(), 0);
        QCOMPARE(f.control<QComboBox>("Combo1")->currentIndex(), -1);
        QCOMPARE(f.control<QComboBox>("Combo1")->currentText(), QString());
        QCOMPARE(f.adapterIp, std::string("192.168.1.100   "));
        QCOMPARE(f.adapterMac, std::string("00-1A-2B-3C-4D-5E"));
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:192.168.1.100"));
        QCOMPARE(f.control<QLabel>("Label1[1]")->text(), QStringLiteral("MAC:00-1A-2B-3C-4D-5E"));
        QVERIFY(h.messages.shown.isEmpty());
    }

    // Before any adapter was chosen, an empty listing leaves the initial state.
    void emptyListingAtStart() {
        FormHarness h;
        auto& f = h.f();
        f.Command1_Click();
        QCOMPARE(f.control<QComboBox>("Combo1")->count(), 0);
        QCOMPARE(f.adapterIp, zeros16());
        QCOMPARE(f.adapterMac, zeros16());
        QCOMPARE(f.control<QLabel>("Label1[0]")->text(), QStringLiteral("IP:"));
        QCOMPARE(f.control<QLabel>("Label1[1]")->text(), QStringLiteral("MAC:"));
    }

    // Hardware addresses of other lengths: 0 gives the first byte alone, 8
    // gives eight groups; the record's Address field holds at most 8.
    void hardwareAddressLengths() {
        FormHarness h;
        auto& f = h.f();
        auto zeroLength = adapterRecord("Tunnel", "10.8.0.2", "10.8.0.1", {});
        zeroLength[404] = 0xAB;
        h.adapters.records = {
            zeroLength, adapterRecord("Long", "10.8.0.3", "10.8.0.1", {1, 2, 3, 4, 5, 6, 7, 8})};
        f.Command1_Click();
        QCOMPARE(itemsOf(f.control<QComboBox>("Combo1")),
                 (QStringList{"Tunnel,10.8.0.2,AB", "Long,10.8.0.3,01-02-03-04-05-06-07-08"}));
    }

    // A record whose Next points outside the buffer ends the chain there
    // instead of reading past the buffer.
    void chainEndsAtABadNext() {
        class BadNext final : public AdapterSource {
          public:
            std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
                if (buffer == nullptr || *size < 640) {
                    *size = 640;
                    return kAdaptersBufferOverflow;
                }
                const auto record = adapterRecord("Only", "10.0.0.9", "10.0.0.1", kMacA);
                std::copy(record.begin(), record.end(), buffer);
                const auto next =
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer) + 640);
                for (int b = 0; b < 4; ++b) {
                    buffer[b] = static_cast<std::uint8_t>(next >> (8 * b));
                }
                return kAdaptersOk;
            }
        } source;
        RecordingMessages messages;
        FakeModuleLibrary library;
        FakeWaitClock clock;
        RecordingProgramEnd end;
        ui::Form1Services services{&library, &source, &messages, &clock, &end, {}, nullptr};
        TestForm f(services);
        f.Command1_Click();
        QCOMPARE(itemsOf(f.control<QComboBox>("Combo1")),
                 QStringList{"Only,10.0.0.9,00-1A-2B-3C-4D-5E"});
    }

    // The window waits with the wait cursor while the adapter source runs.
    void waitCursorDuringTheCall() {
        FormHarness h;
        h.adapters.records = {adapterRecord("First", "192.168.1.100", "192.168.1.1", kMacA)};
        class Watching final : public AdapterSource {
          public:
            explicit Watching(AdapterSource& inner) : inner_(inner) {}
            std::vector<bool> busy;
            std::uint32_t getAdaptersInfo(std::uint8_t* buffer, std::uint32_t* size) override {
                const QCursor* cursor = QApplication::overrideCursor();
                busy.push_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
                return inner_.getAdaptersInfo(buffer, size);
            }

          private:
            AdapterSource& inner_;
        } watching(h.adapters);
        RecordingMessages messages;
        FakeWaitClock clock;
        RecordingProgramEnd end;
        ui::Form1Services services{&h.library, &watching, &messages, &clock, &end, {}, nullptr};
        TestForm f(services);
        f.Command1_Click();
        QCOMPARE(watching.busy, (std::vector<bool>{true, true}));
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // An adapter-information library that cannot be found: its message, then
    // the program ends; the list is left alone.
    void missingAdapterLibrary() {
        FormHarness h;
        h.adapters.missing =
            BindingError(BindingError::Missing::Library, "IPHLPAPI2.DLL", {}, "not found");
        auto& f = h.f();
        f.Command1_Click();
        QCOMPARE(h.messages.shown, QStringList{"找不到动态链接库 IPHLPAPI2.DLL，程序将退出。"});
        QCOMPARE(h.programEnd.codes, std::vector<int>{1});
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(f.adapterIp, zeros16());

        FormHarness g;
        g.adapters.missing =
            BindingError(BindingError::Missing::Routine, "IPHLPAPI.DLL", "GetAdaptersInfo", {});
        g.f().Command1_Click();
        QCOMPARE(g.messages.shown,
                 QStringList{"在 IPHLPAPI.DLL 中找不到函数 GetAdaptersInfo，程序将退出。"});
        QCOMPARE(g.programEnd.codes, std::vector<int>{1});
    }
};

QTEST_MAIN(Form1Adapters)
#include "tst_form1_adapters.moc"
