// Reading, writing and initializing a module from end to end: Form1 with
// the real library binding (OrbiskCfgDll, loaded by name from this
// program's folder) and the real adapter source, on the pc side of a network
// lab of this process's own (scripts/lab), against the module simulator on
// its modules side, on another subnet. The simulator's persisted block is
// checked byte for byte against what the window should have sent.
//
// Needs root (network namespaces); exits with 77 (skipped) otherwise.
#include "adapter_source.h"
#include "block_bytes.h"
#include "form_harness.h"
#include "module_library.h"

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace quillon;
using namespace quillon::test;

namespace {

std::string gLab; // this process's lab

// --- Processes ---

// Runs a program to its end; its exit status (or -1). Standard output is
// collected into `output` when given.
int run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int pipeFds[2] = {-1, -1};
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    std::string out;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr) {
        *output = out;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The simulator on the lab's modules side, started with `args`; ready once
// it has printed its READY line.
class Simulator {
  public:
    explicit Simulator(const std::vector<std::string>& args, const QString& logPath) {
        std::vector<std::string> argv{QUILLON_LAB_SCRIPT, "modules", gLab, "--", QUILLON_SIMULATOR};
        argv.insert(argv.end(), args.begin(), args.end());
        int pipeFds[2] = {-1, -1};
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        const int log = ::open(logPath.toLocal8Bit().constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        if (log >= 0) {
            posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
        }
        std::vector<char*> raw;
        for (const auto& a : argv) {
            raw.push_back(const_cast<char*>(a.c_str()));
        }
        raw.push_back(nullptr);
        if (::posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (log >= 0) {
            ::close(log);
        }
        out_ = pipeFds[0];
        // The ready line, within a generous bound.
        std::string seen;
        for (int waited = 0; pid_ > 0 && waited < 300 && seen.find('\n') == std::string::npos;
             ++waited) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char c[256];
                const ssize_t n = ::read(out_, c, sizeof c);
                if (n <= 0) {
                    break;
                }
                seen.append(c, static_cast<std::size_t>(n));
            }
        }
        ready_ = seen.rfind("READY ", 0) == 0;
    }
    ~Simulator() { stop(); }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ready() const { return ready_; }

    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        if (out_ >= 0) {
            ::close(out_);
            out_ = -1;
        }
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool ready_ = false;
};

// --- Blocks ---

// "一号串口服务器" and "测试模块A" in code page 936.
const Bytes kNameA{0xD2, 0xBB, 0xBA, 0xC5, 0xB4, 0xAE, 0xBF,
                   0xDA, 0xB7, 0xFE, 0xCE, 0xF1, 0xC6, 0xF7};
const Bytes kNewName{0xB2, 0xE2, 0xCA, 0xD4, 0xC4, 0xA3, 0xBF, 0xE9, 0x41};

// Module A's factory block: every byte set, the name followed by a zero
// byte and a pattern that no control shows.
Bytes factoryA() {
    Bytes b(286);
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<std::uint8_t>((i * 29 + 7) & 0xFF);
    }
    std::copy(kNameA.begin(), kNameA.end(), b.begin() + kBasicOffset + kDeviceNameOffset);
    b[kBasicOffset + kDeviceNameOffset + kNameA.size()] = 0;
    putIp(b, kBasicOffset + kDeviceIpOffset, {10, 77, 0, 10});
    putIp(b, kBasicOffset + kGatewayOffset, {10, 77, 0, 1});
    putIp(b, kBasicOffset + kSubnetMaskOffset, {255, 255, 255, 0});
    b[kBasicOffset + kDhcpOffset] = 0;
    b[kBasicOffset + kSerialNegotiationOffset] = 1;
    for (const std::size_t port : {kPort1Offset, kPort2Offset}) {
        b[port + kPortEnabledOffset] = port == kPort1Offset ? 1 : 0;
        b[port + kNetworkModeOffset] = 0;
        b[port + kRandomLocalPortOffset] = 0;
        put16(b, port + kLocalPortOffset, port == kPort1Offset ? 4001 : 4002);
        putIp(b, port + kDestIpOffset, {10, 77, 0, 99});
        put16(b, port + kDestPortOffset, port == kPort1Offset ? 5001 : 5002);
        put32(b, port + kBaudRateOffset, 115200);
        b[port + kDataBitsOffset] = 8;
        b[port + kStopBitsOffset] = 1;
        b[port + kParityOffset] = 4;
        b[port + kCloseOnCableLossOffset] = port == kPort1Offset ? 1 : 2;
        put32(b, port + kRxPackLengthOffset, 1024);
        put32(b, port + kRxPackTimeoutOffset, 1);
        b[port + kClearSerialOnConnectOffset] = 0;
        b[port + kDestIsDomainOffset] = 0;
        b[port + kDnsNameOffset] = 0; // an empty name, the pattern after it
    }
    return b;
}

QString hexLines(const Bytes& block) {
    QString text;
    for (std::size_t i = 0; i < block.size(); i += 16) {
        text += "block =";
        for (std::size_t j = i; j < i + 16 && j < block.size(); ++j) {
            text += QStringLiteral(" %1").arg(block[j], 2, 16, QLatin1Char('0'));
        }
        text += "\n";
    }
    return text;
}

const char* kMacA = "02-4F-52-10-00-01";

// The block the simulator keeps for module A, or nothing.
std::optional<Bytes> persisted(const QString& stateDir) {
    std::string out;
    if (run({QUILLON_SIMULATOR, "--dump-state", stateDir.toStdString(), kMacA}, &out) != 0) {
        return std::nullopt;
    }
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(out).trimmed());
    return Bytes(bytes.begin(), bytes.end());
}

// One binding for the whole run, never unloaded, as in the program: the
// library keeps its socket between calls in memory that is only reachable
// while it stays loaded.
ModuleLibrary& realLibrary() {
    static ModuleLibrary* const library = makeOrbiskLibrary().release();
    return *library;
}

// Form1 with the real library and adapter source.
struct RealForm {
    std::unique_ptr<AdapterSource> adapters = makeSystemAdapterSource(kIpHelperLibrary64);
    RecordingMessages messages;
    ui::SteadyWaitClock clock;
    RecordingProgramEnd programEnd;
    std::unique_ptr<TestForm> form;

    RealForm() {
        ui::Form1Services services;
        services.library = &realLibrary();
        services.adapters = adapters.get();
        services.messages = &messages;
        services.clock = &clock;
        services.programEnd = &programEnd;
        form = std::make_unique<TestForm>(services);
    }
    TestForm& f() { return *form; }
    Bytes cfgIn() const { return Bytes(form->cfgIn.bytes.begin(), form->cfgIn.bytes.end()); }
    Bytes cfgOut() const { return Bytes(form->cfgOut.bytes.begin(), form->cfgOut.bytes.end()); }
};

// On tmpfs where there is one: the simulator stores each write (two
// fsyncs) before it acknowledges it, and on a disk busy writing back a build
// that can outlast every retry of the library's write.
QString scratchTemplate() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    return base + QStringLiteral("/quillon-lab-XXXXXX");
}

} // namespace

class ModuleOpsLab : public QObject {
    Q_OBJECT

    QTemporaryDir dir_{scratchTemplate()};
    QString fixture_;

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        fixture_ = dir_.filePath("modules.conf");
        QFile file(fixture_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        const QString text =
            QStringLiteral(
                "[module]\nmac = %1\nip = 10.77.0.10\nname = 一号串口服务器\nversion = 3\n%2\n"
                "[module]\nmac = 02-4F-52-10-00-02\nip = 10.77.0.11\nname = Workshop-B\nversion = "
                "5\n")
                .arg(QLatin1String(kMacA), hexLines(factoryA()));
        file.write(text.toUtf8());
    }

    // Search, read module A, change its name, modes, ports, DHCP and the
    // serial values, write; the simulator keeps exactly the block the window
    // should have sent. Then initialize: the module is back to its factory
    // block, on disk and in what a read shows.
    void readWriteInitialize() {
        const QString state = dir_.filePath("state");
        Simulator sim({"--fixture", fixture_.toStdString(), "--state", state.toStdString()},
                      dir_.filePath("simulator.log"));
        QVERIFY2(sim.ready(), "the simulator did not start");

        RealForm r;
        auto& f = r.f();
        f.Command1_Click();
        QVERIFY(f.control<QComboBox>("Combo1")->count() >= 1);
        QVERIFY2(f.control<QComboBox>("Combo1")->currentText().endsWith(
                     ",192.168.77.1,02-00-00-77-00-01"),
                 qPrintable(f.control<QComboBox>("Combo1")->currentText()));
        QCOMPARE(f.adapterIp, std::string("192.168.77.1    "));

        f.Command2_Click();
        QVERIFY2(r.messages.shown.isEmpty(), qPrintable(r.messages.shown.join('|')));
        QCOMPARE(f.control<QTreeWidget>("ListView1")->topLevelItemCount(), 2);
        const QTreeWidgetItem* rowA = f.control<QTreeWidget>("ListView1")
                                          ->findItems("一号串口服务器", Qt::MatchExactly)
                                          .value(0);
        QVERIFY(rowA != nullptr);
        QCOMPARE(rowA->text(1), QStringLiteral("10.77.0.10"));
        QCOMPARE(rowA->text(2), QStringLiteral("2-4F-52-10-0-1"));
        QCOMPARE(rowA->text(3), QStringLiteral("3"));
        f.ListView1_ItemClick(f.control<QTreeWidget>("ListView1")
                                  ->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(rowA)) +
                              1);

        // Read.
        f.Command3_Click();
        QVERIFY2(r.messages.shown.isEmpty(), qPrintable(r.messages.shown.join('|')));
        const Bytes factory = factoryA();
        COMPARE_BLOCK(r.cfgIn(), factory);
        QCOMPARE(f.control<QLineEdit>("Text1")->text(), QStringLiteral("一号串口服务器"));
        QCOMPARE(f.control<QLineEdit>("MBox1[0]")->text(), QStringLiteral("010.077.000.010"));
        QCOMPARE(f.control<QComboBox>("Combo3")->currentIndex(), 0);
        QCOMPARE(f.control<QLineEdit>("Text2[0]")->text(), QStringLiteral("4001"));
        QCOMPARE(f.control<QComboBox>("Combo5")->currentIndex(), 0);
        QVERIFY(!persisted(state)); // nothing written yet

        // Edit as a user would.
        f.control<QLineEdit>("Text1")->setText("测试模块A");
        userClick(f.control<QCheckBox>("Check1[0]"));       // DHCP on
        f.control<QComboBox>("Combo3")->setCurrentIndex(3); // UDP CLIENT
        f.control<QLineEdit>("Text2[0]")->setText("5001");
        userClick(f.control<QCheckBox>("Check2")); // random local port
        f.control<QLineEdit>("MBox1[3]")->setText("10.77.0.200");
        f.control<QLineEdit>("Text2[1]")->setText("6001");
        f.control<QComboBox>("Combo4")->setCurrentIndex(1);
        f.control<QLineEdit>("Text2[2]")->setText("host.lab");
        userClick(f.control<QCheckBox>("Check8"));          // port 2 on
        f.control<QComboBox>("Combo6")->setCurrentIndex(1); // TCP CLENT
        f.control<QLineEdit>("Text2[3]")->setText("5002");
        f.control<QLineEdit>("Text2[4]")->setText("6002");
        f.control<QComboBox>("Combo5")->setCurrentIndex(1);
        f.control<QLineEdit>("Text2[5]")->setText("p2.lab");
        f.control<QLineEdit>("Text5[0]")->setText("9600");
        f.control<QLineEdit>("Text5[3]")->setText("0");
        QVERIFY(!f.control<QLineEdit>("MBox1[0]")->isEnabled());
        QVERIFY(!f.control<QLineEdit>("Text2[0]")->isEnabled());

        f.Command4_Click();
        QCOMPARE(r.messages.shown, QStringList{"设置设备数据,成功！"});

        Bytes expected = factory;
        putField(expected, kBasicOffset + kDeviceNameOffset, 21, kNewName);
        expected[kBasicOffset + kDhcpOffset] = 1;
        expected[kPort1Offset + kNetworkModeOffset] = 3;
        expected[kPort1Offset + kRandomLocalPortOffset] = 1;
        put16(expected, kPort1Offset + kLocalPortOffset, 5001);
        putIp(expected, kPort1Offset + kDestIpOffset, {10, 77, 0, 200});
        put16(expected, kPort1Offset + kDestPortOffset, 6001);
        expected[kPort1Offset + kDestIsDomainOffset] = 1;
        putField(expected, kPort1Offset + kDnsNameOffset, 20, ascii("host.lab"));
        expected[kPort2Offset + kPortEnabledOffset] = 1;
        expected[kPort2Offset + kNetworkModeOffset] = 1;
        put16(expected, kPort2Offset + kLocalPortOffset, 5002);
        put16(expected, kPort2Offset + kDestPortOffset, 6002);
        expected[kPort2Offset + kDestIsDomainOffset] = 1;
        putField(expected, kPort2Offset + kDnsNameOffset, 20, ascii("p2.lab"));
        for (const std::size_t port : {kPort1Offset, kPort2Offset}) {
            put32(expected, port + kBaudRateOffset, 9600);
            expected[port + kParityOffset] = 0;
        }
        COMPARE_BLOCK(r.cfgOut(), expected);
        const auto written = persisted(state);
        QVERIFY2(written, "the simulator persisted nothing");
        COMPARE_BLOCK(*written, expected);

        // What a read now shows is what was written.
        f.Command3_Click();
        QCOMPARE(r.messages.shown.size(), qsizetype{1});
        COMPARE_BLOCK(r.cfgIn(), expected);
        QCOMPARE(f.control<QLineEdit>("Text1")->text(), QStringLiteral("测试模块A"));
        QCOMPARE(f.control<QComboBox>("Combo5")->currentIndex(), 1);
        QCOMPARE(f.control<QLineEdit>("Text2[5]")->text(), QStringLiteral("p2.lab"));

        // Initialize: success after the real 2-second wait.
        QElapsedTimer waited;
        waited.start();
        f.Command5_Click();
        QVERIFY(waited.elapsed() >= 2000);
        QCOMPARE(r.messages.shown.last(), QStringLiteral("设备初始化,成功！"));
        const auto reset = persisted(state);
        QVERIFY(reset);
        COMPARE_BLOCK(*reset, factory);
        // The list keeps what the search found; a read shows the factory block.
        QCOMPARE(rowA->text(0), QStringLiteral("一号串口服务器"));
        f.Command3_Click();
        COMPARE_BLOCK(r.cfgIn(), factory);
        QCOMPARE(f.control<QLineEdit>("Text1")->text(), QStringLiteral("一号串口服务器"));
        QCOMPARE(r.messages.shown.size(), qsizetype{2});
        QVERIFY(r.programEnd.codes.empty());
    }

    // A module that refuses: each operation reports its failure, and a
    // failed read leaves the form as it was.
    void refusals() {
        Simulator sim({"--fixture", fixture_.toStdString(), "--refuse", "get,set,reset"},
                      dir_.filePath("simulator-refusing.log"));
        QVERIFY2(sim.ready(), "the simulator did not start");
        RealForm r;
        auto& f = r.f();
        f.Command1_Click();
        f.Command2_Click();
        QCOMPARE(f.control<QTreeWidget>("ListView1")->topLevelItemCount(), 2);
        const auto before = snapshot(f);
        f.Command3_Click();
        QCOMPARE(r.messages.shown, QStringList{"获取设备数据失败！"});
        QVERIFY(snapshot(f) == before);
        // Nothing was read: the lists and the shown address boxes still
        // need a value before anything can be sent.
        f.control<QComboBox>("Combo6")->setCurrentIndex(0);
        f.control<QComboBox>("Combo5")->setCurrentIndex(0);
        f.control<QLineEdit>("MBox1[1]")->setText("255.255.255.000");
        f.control<QLineEdit>("MBox1[2]")->setText("010.077.000.001");
        f.control<QLineEdit>("MBox1[4]")->setText("010.077.000.002");
        f.Command4_Click();
        QCOMPARE(r.messages.shown.last(), QStringLiteral("设置设备数据失败！"));
        f.Command5_Click();
        QCOMPARE(r.messages.shown.last(), QStringLiteral("设备初始化失败！"));
        QCOMPARE(r.messages.shown.size(), qsizetype{3});
    }
};

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-functions") == 0 || std::strcmp(argv[i], "-datatags") == 0) {
            QApplication app(argc, argv);
            ModuleOpsLab tc;
            return QTest::qExec(&tc, argc, argv);
        }
    }
    if (::geteuid() != 0) {
        std::printf("skipped: needs root for its network lab\n");
        return 77;
    }
    // A lab of this process's own; this process then lives on its pc side.
    gLab = "qop" + std::to_string(::getpid());
    const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (run({QUILLON_LAB_SCRIPT, "up", gLab}) != 0) {
        std::fprintf(stderr, "cannot set up the lab %s\n", gLab.c_str());
        return 1;
    }
    int rc = 1;
    const std::string pcSide = "/run/netns/" + gLab + "-pc";
    const int pc = ::open(pcSide.c_str(), O_RDONLY | O_CLOEXEC);
    if (pc >= 0 && ::setns(pc, CLONE_NEWNET) == 0) {
        QApplication app(argc, argv);
        ModuleOpsLab tc;
        rc = QTest::qExec(&tc, argc, argv);
    } else {
        std::fprintf(stderr, "cannot enter %s: %s\n", pcSide.c_str(), std::strerror(errno));
    }
    if (pc >= 0) {
        ::close(pc);
    }
    // Back home before the lab goes: its removal stops what runs inside.
    if (home >= 0) {
        ::setns(home, CLONE_NEWNET);
        ::close(home);
    }
    run({QUILLON_LAB_SCRIPT, "down", gLab});
    return rc;
}

#include "tst_module_ops_lab.moc"
