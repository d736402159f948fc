#include "commands.h"

#include "config_file.h"
#include "device_entry.h"
#include "field_table.h"
#include "messages.h"
#include "plan.h"
#include "session.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <thread>

#ifndef QUILLON_CLI_VERSION
#define QUILLON_CLI_VERSION "0.0.0"
#endif

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Paths arrive as UTF-8 (see main) and are only paths: opened, never run.
fs::path utf8Path(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}
std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Largest file read: a configuration is about 3 KiB, a plan of 100 modules
// a few KiB.
constexpr std::uintmax_t kMaxInputFile = 16u << 20;

// A failure that ends the command with an exit status and a message.
struct Stop {
    int status;
    std::string message;
};

int failedStatus(std::size_t failed) {
    return static_cast<int>(std::min<std::size_t>(failed, kExitFailedCap));
}

std::string readTextFile(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        throw Stop{kExitUsage, "cannot read " + shown(path) + ": " + ec.message()};
    }
    if (size > kMaxInputFile) {
        throw Stop{kExitUsage, shown(path) + " is too large to be a configuration or a plan"};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Stop{kExitUsage, "cannot open " + shown(path)};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written beside the target and renamed over it, so that an interrupted
// command never leaves half a file.
void writeTextFile(const fs::path& path, const std::string& text) {
    fs::path temporary = path;
    temporary += ".tmp";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            // The system's reason, e.g. a folder that does not exist.
            const int why = errno;
            std::error_code ec;
            const fs::path folder = path.parent_path();
            if (!folder.empty() && !fs::is_directory(folder, ec)) {
                throw Stop{1, "cannot write " + shown(path) + ": the folder " + shown(folder) +
                                  " does not exist"};
            }
            throw Stop{1, "cannot write " + shown(path) + ": " +
                              (why != 0 ? std::generic_category().message(why)
                                        : std::string("it cannot be opened"))};
        }
        out << text;
        out.flush();
        if (!out) {
            const int why = errno;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            throw Stop{1, "cannot write " + shown(path) + ": " +
                              (why != 0 ? std::generic_category().message(why)
                                        : std::string("the write failed"))};
        }
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        // Windows does not rename over an existing file.
        fs::remove(path, ec);
        fs::rename(temporary, path, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw Stop{1, "cannot write " + shown(path) + ": " + ec.message()};
    }
}

std::string padded(const std::string& text, std::size_t width) {
    // Width in characters of UTF-8 text, counting a CJK character as two
    // columns, so that tables with Chinese names line up on a terminal.
    std::size_t columns = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        columns += len >= 3 ? 2 : 1;
        i += len;
    }
    return columns >= width ? text + " " : text + std::string(width - columns, ' ');
}

// "1 module", "3 modules".
std::string countOf(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A file that names another module than the one it is written to: its name
// and address would make two modules answer alike. Empty when the file names
// the target or names none.
std::string otherModule(const ConfigFile& file, const HardwareAddress& target) {
    auto named = parseModuleAddress(file.module);
    if (!named || named.value() == target) {
        return {};
    }
    return moduleAddressText(named.value());
}

Json changesJson(const Outcome& outcome) {
    Json all = Json::array();
    for (const auto& c : outcome.diff) {
        all.push_back(Json{{"field", c.field}, {"from", c.from}, {"to", c.to}});
    }
    return all;
}

class Cli {
  public:
    explicit Cli(Environment& env) : env_(env), codec_(*env.codec) {}

    int run(const std::vector<std::string>& args);

  private:
    // --- shared state, made when first needed ---
    ModuleLibrary& library() {
        if (!library_) {
            library_ = std::make_unique<ThreadSafeLibrary>(env_.makeLibrary());
        }
        return *library_;
    }
    std::vector<AdapterRecordText> adapters() {
        auto source = env_.makeAdapters();
        return listAdapters(*source, codec_);
    }
    Session& session() {
        if (!session_) {
            auto chosen = chooseAdapter(adapters(), adapter_);
            if (!chosen) {
                throw Stop{kExitSetup, messageText(chosen.error())};
            }
            session_.emplace(library(), chosen.value(), codec_);
        }
        return *session_;
    }
    HardwareAddress module(const std::string& text) {
        auto parsed = parseModuleAddress(text);
        if (!parsed) {
            throw Stop{kExitUsage, messageText(parsed.error())};
        }
        return parsed.value();
    }
    ModuleConfig readModule(const HardwareAddress& mac) {
        auto block = session().read(mac);
        if (!block) {
            throw Stop{1, session().whyFailed(mac, "the read")};
        }
        return block.value();
    }
    std::ostream& out() { return *env_.out; }
    std::ostream& err() { return *env_.err; }

    // --- commands ---
    int adaptersCommand();
    int fieldsCommand();
    int searchCommand();
    int readCommand();
    int writeCommand();
    int getCommand();
    int setCommand();
    int backupCommand();
    int restoreCommand();
    int applyCommand();
    int resetCommand();

    // One module's outcome, as a line or as the summary of a batch.
    int reportOne(const HardwareAddress& mac, const Outcome& outcome);
    // A dry run's changes, field by field, indented under the module's line.
    void printChanges(const Outcome& outcome);
    // Refuses a file read from another module than `target`, unless the
    // target takes that module's place (--take-over); says so then.
    void checkTarget(const std::string& source, const ConfigFile& file,
                     const HardwareAddress& target);
    struct Item {
        HardwareAddress mac{};
        std::string label; // file or plan line
        Outcome outcome;
    };
    int runBatch(std::vector<Item>& items, const std::function<Outcome(Item&)>& work,
                 const char* verb);

    Environment& env_;
    const AnsiCodec& codec_;
    std::unique_ptr<ModuleLibrary> library_;
    std::optional<Session> session_;

    // Options.
    std::optional<std::string> adapter_;
    bool json_ = false;
    bool dryRun_ = false;
    bool takeOver_ = false;
    unsigned jobs_ = 16;
    std::string macArg_;
    std::string fileArg_;
    std::string outputArg_;
    std::vector<std::string> listArg_;
};

int Cli::reportOne(const HardwareAddress& mac, const Outcome& outcome) {
    std::string changed;
    for (const auto& name : outcome.changed) {
        changed += (changed.empty() ? "" : ", ") + name;
    }
    if (json_) {
        Json line{{"module", moduleAddressText(mac)},
                  {"result", verdictText(outcome.verdict)},
                  {"changed", outcome.changed},
                  {"detail", outcome.detail}};
        if (dryRun_) {
            line["changes"] = changesJson(outcome);
        }
        out() << line.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    } else if (outcome.ok() && dryRun_) {
        out() << moduleAddressText(mac) << ": " << verdictText(outcome.verdict)
              << " (dry run, nothing written)\n";
        printChanges(outcome);
    } else if (outcome.ok()) {
        out() << moduleAddressText(mac) << ": " << verdictText(outcome.verdict)
              << (changed.empty() ? "" : " (" + changed + ")")
              << (outcome.verdict == Verdict::Unchanged ? "" : ", read back and checked") << "\n";
    }
    if (!outcome.ok()) {
        err() << "quillon-cli: " << moduleAddressText(mac) << ": " << outcome.detail << "\n";
        return 1;
    }
    return kExitOk;
}

void Cli::printChanges(const Outcome& outcome) {
    for (const auto& c : outcome.diff) {
        out() << "    " << c.field << ": " << c.from << " -> " << c.to << "\n";
    }
}

void Cli::checkTarget(const std::string& source, const ConfigFile& file,
                      const HardwareAddress& target) {
    const std::string other = otherModule(file, target);
    if (other.empty()) {
        return;
    }
    const std::string mac = moduleAddressText(target);
    if (!takeOver_) {
        throw Stop{kExitUsage, source + " holds the configuration of module " + other +
                                   ", not of " + mac + ": " + mac +
                                   " would take its name and address, and two modules would "
                                   "answer alike (nothing sent). If " +
                                   mac + " replaces " + other + ", add --take-over."};
    }
    err() << "quillon-cli: " << mac << " takes over the configuration of " << other << " from "
          << source << " (--take-over), its name and address included\n";
}

int Cli::runBatch(std::vector<Item>& items, const std::function<Outcome(Item&)>& work,
                  const char* verb) {
    std::size_t finished = 0;
    std::size_t failed = 0;
    const bool bar = env_.errIsTerminal && !json_;
    auto drawBar = [&] {
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = items.empty() ? kWidth : finished * kWidth / items.size();
        err() << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
              << finished << "/" << items.size() << "  failed " << failed << std::flush;
    };
    if (bar) {
        drawBar();
    }
    runPool(
        items.size(), jobs_, [&](std::size_t i) { items[i].outcome = work(items[i]); },
        [&](std::size_t i) {
            ++finished;
            if (!items[i].outcome.ok()) {
                ++failed;
            }
            if (bar) {
                drawBar();
            } else if (!json_) {
                const Item& item = items[i];
                err() << "[" << finished << "/" << items.size() << "] "
                      << moduleAddressText(item.mac) << ": " << verdictText(item.outcome.verdict)
                      << (item.outcome.detail.empty() ? "" : ": " + item.outcome.detail) << "\n";
            }
        });
    if (bar) {
        err() << "\n";
    }

    std::size_t counts[6] = {};
    for (const auto& item : items) {
        ++counts[static_cast<int>(item.outcome.verdict)];
    }
    if (json_) {
        Json all = Json::array();
        for (const auto& item : items) {
            Json line{{"module", moduleAddressText(item.mac)},
                      {"source", item.label},
                      {"result", verdictText(item.outcome.verdict)},
                      {"changed", item.outcome.changed},
                      {"detail", item.outcome.detail}};
            if (dryRun_) {
                line["changes"] = changesJson(item.outcome);
            }
            all.push_back(std::move(line));
        }
        out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        out() << padded("MODULE", 19) << padded("RESULT", 31) << padded("SOURCE", 24)
              << "CHANGED / DETAIL\n";
        for (const auto& item : items) {
            std::string changed;
            for (const auto& name : item.outcome.changed) {
                changed += (changed.empty() ? "" : ", ") + name;
            }
            const std::string detail =
                item.outcome.detail.empty()
                    ? changed
                    : (changed.empty() ? "" : changed + "; ") + item.outcome.detail;
            out() << padded(moduleAddressText(item.mac), 19)
                  << padded(verdictText(item.outcome.verdict), 31) << padded(item.label, 24)
                  << detail << "\n";
            printChanges(item.outcome);
        }
        out() << countOf(items.size(), "module") << " " << verb
              << (dryRun_ ? " (dry run, nothing written)" : "") << ": ";
        if (dryRun_) {
            out() << counts[static_cast<int>(Verdict::WouldChange)] << " would change, "
                  << counts[static_cast<int>(Verdict::Unchanged)] << " unchanged, ";
        } else if (counts[static_cast<int>(Verdict::Saved)] > 0) {
            out() << counts[static_cast<int>(Verdict::Saved)] << " saved, ";
        } else {
            out() << counts[static_cast<int>(Verdict::Applied)] +
                         counts[static_cast<int>(Verdict::AppliedAckLost)]
                  << " applied, " << counts[static_cast<int>(Verdict::Unchanged)] << " unchanged, ";
        }
        out() << failed << " failed\n";
    }
    return failedStatus(failed);
}

int Cli::adaptersCommand() {
    const auto list = adapters();
    if (json_) {
        Json all = Json::array();
        for (const auto& a : list) {
            all.push_back(Json{{"name", a.description},
                               {"address", a.ipAddress},
                               {"hardwareAddress", a.hardwareAddress},
                               {"gateway", a.gateway}});
        }
        out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return kExitOk;
    }
    for (const auto& a : list) {
        out() << padded(a.ipAddress, 16) << padded(a.description, 16)
              << padded(a.hardwareAddress, 18) << "gateway " << a.gateway << "\n";
    }
    if (list.empty()) {
        err() << "quillon-cli: no network adapter with a gateway is listed\n";
        return kExitSetup;
    }
    return kExitOk;
}

int Cli::fieldsCommand() {
    if (json_) {
        Json all = Json::array();
        for (const auto& f : fieldTable()) {
            all.push_back(Json{{"name", f.name},
                               {"offset", f.blockOffset()},
                               {"width", f.width},
                               {"control", f.control},
                               {"caption", f.caption}});
        }
        out() << all.dump(2, ' ', false) << "\n";
        return kExitOk;
    }
    out() << padded("FIELD", 28) << padded("OFFSET", 8) << padded("WIDTH", 7)
          << padded("CONTROL", 10) << "CAPTION\n";
    for (const auto& f : fieldTable()) {
        out() << padded(std::string(f.name), 28) << padded(std::to_string(f.blockOffset()), 8)
              << padded(std::to_string(f.width), 7) << padded(std::string(f.control), 10)
              << f.caption << "\n";
    }
    return kExitOk;
}

int Cli::searchCommand() {
    auto found = session().search();
    // By hardware address, as backup and apply list them: the order of the
    // answers changes from one search to the next.
    std::sort(found.begin(), found.end(),
              [](const DeviceEntry& a, const DeviceEntry& b) { return a.mac() < b.mac(); });
    std::vector<DeviceRow> rows;
    for (const auto& entry : found) {
        rows.push_back(deviceRow(entry, codec_));
    }
    if (json_) {
        Json all = Json::array();
        for (std::size_t i = 0; i < found.size(); ++i) {
            all.push_back(Json{{"module", moduleAddressText(found[i].mac())},
                               {"address", rows[i].ip},
                               {"name", rows[i].name},
                               {"version", found[i].version()}});
        }
        out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        out() << padded("MODULE", 19) << padded("ADDRESS", 16) << padded("VERSION", 9) << "NAME\n";
        for (std::size_t i = 0; i < found.size(); ++i) {
            out() << padded(moduleAddressText(found[i].mac()), 19) << padded(rows[i].ip, 16)
                  << padded(rows[i].version, 9) << rows[i].name << "\n";
        }
    }
    err() << countOf(found.size(), "module") << " found through " << session().adapter().ipAddress
          << "\n";
    return kExitOk;
}

int Cli::readCommand() {
    const HardwareAddress mac = module(macArg_);
    const ModuleConfig block = readModule(mac);
    const std::string text = formatConfigFile(block, moduleAddressText(mac), codec_);
    if (outputArg_.empty()) {
        out() << text;
    } else {
        writeTextFile(utf8Path(outputArg_), text);
        err() << moduleAddressText(mac) << ": configuration written to " << outputArg_ << "\n";
    }
    return kExitOk;
}

int Cli::writeCommand() {
    const HardwareAddress mac = module(macArg_);
    auto file = parseConfigFile(readTextFile(utf8Path(fileArg_)), codec_);
    if (!file) {
        throw Stop{kExitUsage, fileArg_ + ": " + messageText(file.error()) + " (nothing sent)"};
    }
    checkTarget(fileArg_, file.value(), mac);
    if (dryRun_) {
        const ModuleConfig wanted = file.value().block;
        return reportOne(mac, session().update(
                                  mac,
                                  [&](ModuleConfig& block) {
                                      block = wanted;
                                      return Status{};
                                  },
                                  true));
    }
    const ModuleConfig before = readModule(mac);
    return reportOne(mac, session().writeChecked(mac, file.value().block, &before));
}

int Cli::getCommand() {
    const HardwareAddress mac = module(macArg_);
    std::vector<const FieldSpec*> fields;
    for (const auto& name : listArg_) {
        const FieldSpec* f = findField(name);
        if (f == nullptr) {
            throw Stop{kExitUsage, "unknown field '" + name + "' (quillon-cli fields lists them)"};
        }
        fields.push_back(f);
    }
    if (fields.empty()) {
        for (const auto& f : fieldTable()) {
            fields.push_back(&f);
        }
    }
    const ModuleConfig block = readModule(mac);
    if (json_) {
        Json all = Json::object();
        for (const FieldSpec* f : fields) {
            all[std::string(f->name)] = fieldJson(*f, block, codec_);
        }
        out() << all.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        for (const FieldSpec* f : fields) {
            out() << f->name << "=" << fieldText(*f, block, codec_) << "\n";
        }
    }
    return kExitOk;
}

int Cli::setCommand() {
    const HardwareAddress mac = module(macArg_);
    std::vector<Change> changes;
    for (const auto& text : listArg_) {
        auto change = parseAssignment(text);
        if (!change) {
            throw Stop{kExitUsage, messageText(change.error())};
        }
        changes.push_back(change.value());
    }
    // Refusals show before anything is read or sent.
    ModuleConfig trial;
    if (auto checked = applyChanges(changes, trial, codec_); !checked) {
        throw Stop{kExitUsage, messageText(checked.error()) + " (nothing sent)"};
    }
    return reportOne(
        mac, session().update(
                 mac, [&](ModuleConfig& block) { return applyChanges(changes, block, codec_); },
                 dryRun_));
}

int Cli::backupCommand() {
    const fs::path folder = utf8Path(fileArg_);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw Stop{1, "cannot make the folder " + shown(folder) + ": " + ec.message()};
    }
    const auto found = session().search();
    if (found.empty()) {
        throw Stop{1, "no module found through " + session().adapter().ipAddress};
    }
    std::vector<Item> items;
    for (const auto& entry : found) {
        // The name comes from the hardware address only, never from what the
        // module calls itself.
        items.push_back(Item{entry.mac(), moduleAddressText(entry.mac()) + ".json", {}});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.label < b.label; });
    return runBatch(
        items,
        [&](Item& item) {
            Outcome outcome;
            auto block = session().read(item.mac);
            if (!block) {
                outcome.detail = messageText(block.error());
                return outcome;
            }
            try {
                writeTextFile(folder / utf8Path(item.label),
                              formatConfigFile(block.value(), moduleAddressText(item.mac), codec_));
            } catch (const Stop& stop) {
                outcome.detail = stop.message;
                return outcome;
            }
            outcome.verdict = Verdict::Saved;
            return outcome;
        },
        "saved");
}

int Cli::restoreCommand() {
    const fs::path folder = utf8Path(fileArg_);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        throw Stop{kExitUsage, shown(folder) + " is not a folder"};
    }
    std::vector<Item> items;
    if (!listArg_.empty()) {
        for (const auto& text : listArg_) {
            const HardwareAddress mac = module(text);
            items.push_back(Item{mac, moduleAddressText(mac) + ".json", {}});
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const fs::path name = entry.path().filename();
            if (name.extension() != ".json") {
                continue;
            }
            auto mac = parseModuleAddress(name.stem().string());
            // Only files named as backup names them.
            if (mac && moduleAddressText(mac.value()) == name.stem().string()) {
                items.push_back(Item{mac.value(), shown(name), {}});
            }
        }
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.label < b.label; });
    }
    if (items.empty()) {
        throw Stop{kExitUsage, "no backup file (like 00-0A-35-01-02-0B.json) in " + shown(folder)};
    }
    // Every file is read first: one named after a module but holding another
    // stops the whole restore before anything is sent. A file that cannot be
    // used fails its own module only.
    std::vector<std::optional<ConfigFile>> files(items.size());
    std::vector<std::string> unusable(items.size()); // why a file cannot be used
    std::vector<std::string> mixedUp;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        try {
            auto file = parseConfigFile(readTextFile(folder / utf8Path(item.label)), codec_);
            if (!file) {
                unusable[i] = item.label + ": " + messageText(file.error()) + " (nothing sent)";
                continue;
            }
            files[i] = std::move(file).value();
        } catch (const Stop& stop) {
            unusable[i] = stop.message;
            continue;
        }
        if (const std::string other = otherModule(*files[i], item.mac);
            !other.empty() && !takeOver_) {
            mixedUp.push_back(item.label + " holds the configuration of module " + other);
        }
    }
    if (!mixedUp.empty()) {
        std::string list;
        for (const auto& line : mixedUp) {
            list += "\n  " + line;
        }
        throw Stop{kExitUsage, "files named after one module hold another's configuration "
                               "(nothing sent):" +
                                   list +
                                   "\nIf the modules named by the files replace the ones "
                                   "they were read from, add --take-over."};
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (files[i]) {
            checkTarget(items[i].label, *files[i], items[i].mac);
        }
    }
    session(); // chosen once, before the workers share it
    return runBatch(
        items,
        [&](Item& item) {
            const std::size_t i = static_cast<std::size_t>(&item - items.data());
            if (!files[i]) {
                Outcome outcome;
                outcome.detail = unusable[i];
                return outcome;
            }
            const ModuleConfig wanted = files[i]->block;
            return session().update(
                item.mac,
                [&](ModuleConfig& block) {
                    block = wanted;
                    return Status{};
                },
                dryRun_);
        },
        "restored");
}

int Cli::applyCommand() {
    auto plan = parsePlan(readTextFile(utf8Path(fileArg_)));
    if (!plan) {
        throw Stop{kExitUsage, fileArg_ + ": " + messageText(plan.error()) + " (nothing sent)"};
    }
    // Every value is coded before anything is sent: a plan with one value
    // that cannot be coded is not half applied.
    if (const auto refused = refusedCells(plan.value(), codec_); !refused.empty()) {
        std::string list;
        for (const auto& cell : refused) {
            list += "\n  " + cell;
        }
        throw Stop{kExitUsage, fileArg_ + ": " + countOf(refused.size(), "value") +
                                   " cannot be coded (nothing sent):" + list};
    }
    std::vector<Item> items;
    for (const auto& row : plan.value()) {
        items.push_back(Item{row.module, "line " + std::to_string(row.line), {}});
    }
    const auto& rows = plan.value();
    session(); // chosen once, before the workers share it
    return runBatch(
        items,
        [&](Item& item) {
            const PlanRow& row = rows[static_cast<std::size_t>(&item - items.data())];
            return session().update(
                item.mac,
                [&](ModuleConfig& block) { return applyChanges(row.changes, block, codec_); },
                dryRun_);
        },
        "planned");
}

int Cli::resetCommand() {
    const HardwareAddress mac = module(macArg_);
    if (!session().reset(mac)) {
        throw Stop{1, session().whyFailed(mac, "the initialization") + " (设备初始化失败！)"};
    }
    // The module restarts; the window waits as long before it reports.
    std::this_thread::sleep_for(std::chrono::seconds(env_.pauseAfterReset));
    out() << moduleAddressText(mac) << ": initialized (设备初始化,成功！)\n";
    return kExitOk;
}

int Cli::run(const std::vector<std::string>& args) {
    CLI::App app{"quillon-cli: configure serial-to-Ethernet modules through OrbiskCfgDll",
                 "quillon-cli"};
    app.set_version_flag("--version", std::string("quillon-cli ") + QUILLON_CLI_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    // Paths like /tmp/plan.csv are arguments, not Windows-style options.
    app.allow_windows_style_options(false);
    app.option_defaults()->always_capture_default();

    // The options shared by several commands, given before or after the
    // command's name; each command's --help shows those that work with it.
    enum Shared : unsigned { kAdapter = 1, kJson = 2, kJobs = 4 };
    auto shared = [&](CLI::App* on, unsigned which) {
        if (which & kAdapter) {
            on->add_option("--adapter", adapter_,
                           "the adapter to use: its address, name or hardware address "
                           "(needed when several are listed)");
        }
        if (which & kJson) {
            on->add_flag("--json", json_, "print data as JSON");
        }
        if (which & kJobs) {
            on->add_option("-j,--jobs", jobs_,
                           "modules handled at once by backup, restore and apply")
                ->check(CLI::Range(1u, 64u));
        }
    };
    shared(&app, kAdapter | kJson | kJobs);
    auto dryRun = [&](CLI::App* sub) {
        sub->add_flag("--dry-run", dryRun_,
                      "read the modules and print, field by field, what would change; write "
                      "nothing");
    };
    auto takeOver = [&](CLI::App* sub, const char* help) {
        sub->add_flag("--take-over", takeOver_, help);
    };

    auto mac = [&](CLI::App* sub) {
        sub->add_option("MAC", macArg_, "the module's hardware address, e.g. 00-0A-35-01-02-0B")
            ->required();
    };
    std::function<int()> chosen;
    auto command = [&](const char* name, const char* help, unsigned options,
                       std::function<int()> body) {
        CLI::App* sub = app.add_subcommand(name, help);
        sub->callback([&chosen, body] { chosen = body; });
        shared(sub, options);
        return sub;
    };

    command("adapters", "list the network adapters the window would list", kJson,
            [this] { return adaptersCommand(); });
    command("fields", "list the field names of files, plans, get and set", kJson,
            [this] { return fieldsCommand(); });
    command("search", "search for modules", kAdapter | kJson, [this] { return searchCommand(); });
    {
        auto* sub = command("read", "read a module's configuration (to a file with -o)", kAdapter,
                            [this] { return readCommand(); });
        mac(sub);
        sub->add_option("-o,--output", outputArg_, "the configuration file to write");
    }
    {
        auto* sub = command("write", "write a configuration file to a module and check it",
                            kAdapter | kJson, [this] { return writeCommand(); });
        mac(sub);
        sub->add_option("FILE", fileArg_, "configuration file (from read)")->required();
        dryRun(sub);
        takeOver(sub, "write a file read from another module: MAC replaces that module and "
                      "takes its configuration, name and address included");
    }
    {
        auto* sub = command("get", "print fields of a module's configuration", kAdapter | kJson,
                            [this] { return getCommand(); });
        mac(sub);
        sub->add_option("FIELD", listArg_, "field names (all when none)");
    }
    {
        auto* sub = command("set", "change fields of a module, write and check", kAdapter | kJson,
                            [this] { return setCommand(); });
        mac(sub);
        sub->add_option("ASSIGNMENT", listArg_, "field=value ...")->required();
        dryRun(sub);
    }
    {
        auto* sub = command("backup", "save every module found, one file each",
                            kAdapter | kJson | kJobs, [this] { return backupCommand(); });
        sub->add_option("DIR", fileArg_, "folder for the files (made when missing)")->required();
    }
    {
        auto* sub = command("restore", "write saved files back and check them",
                            kAdapter | kJson | kJobs, [this] { return restoreCommand(); });
        sub->add_option("DIR", fileArg_, "folder written by backup")->required();
        sub->add_option("MAC", listArg_, "only these modules");
        dryRun(sub);
        takeOver(sub, "restore files that hold another module's configuration than the one "
                      "they are named after: each named module replaces the one its file was "
                      "read from");
    }
    {
        auto* sub = command("apply", "apply a CSV plan to many modules, checking each",
                            kAdapter | kJson | kJobs, [this] { return applyCommand(); });
        sub->add_option("PLAN", fileArg_, "CSV: mac, then field columns")->required();
        dryRun(sub);
    }
    {
        auto* sub =
            command("reset", "initialize a module", kAdapter, [this] { return resetCommand(); });
        mac(sub);
    }

    std::vector<std::string> reversed(args.rbegin(), args.rend() - (args.empty() ? 0 : 1));
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out() << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        out() << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        out() << app.version() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        // "A subcommand is required" also comes for a misspelt command.
        for (std::size_t i = 1; i < args.size() && app.get_subcommands().empty(); ++i) {
            if (args[i] == "--adapter" || args[i] == "-j" || args[i] == "--jobs") {
                ++i;
            } else if (!args[i].empty() && args[i][0] != '-') {
                message = "unknown command '" + args[i] + "'";
                break;
            }
        }
        err() << "quillon-cli: " << message << "\n(quillon-cli --help lists the commands)\n";
        return kExitUsage;
    }
    try {
        return chosen ? chosen() : kExitUsage;
    } catch (const Stop& stop) {
        err() << "quillon-cli: " << stop.message << "\n";
        return stop.status;
    } catch (const BindingError& e) {
        err() << "quillon-cli: " << bindingText(e) << "\n";
        return kExitSetup;
    }
}

} // namespace

int runCli(const std::vector<std::string>& args, Environment& env) {
    try {
        Cli cli(env);
        return cli.run(args);
    } catch (const std::exception& e) {
        *env.err << "quillon-cli: " << e.what() << "\n";
        return kExitSetup;
    } catch (...) {
        *env.err << "quillon-cli: unexpected failure\n";
        return kExitSetup;
    }
}

} // namespace quillon::cli
