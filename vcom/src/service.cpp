// The service: mappings resolved against the modules' blocks, devices made,
// then one poll loop; settings writes and block reads go to the worker so
// that a module that does not answer never stalls the data.
#include "service.h"

#include "endpoint.h"
#include "field_table.h"
#include "link.h"
#include "messages.h" // quillon-cli's English text of a refusal
#include "pty_device.h"
#include "refusal.h"
#include "session.h" // quillon-cli's checked read and write, and its adapter choice
#include "status.h"
#include "worker.h"

#include <csignal>
#include <cstring>
#include <map>
#include <netdb.h>
#include <ostream>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quillon::vcom {

namespace {

using cli::Session;

// Thrown while the service starts and caught in run, which logs the message and returns the status
// as the exit code.
struct Stop {
    int status;
    std::string message;
};

// The library, or a routine of it, that could not be loaded.
std::string bindingLine(const BindingError& e) {
    if (e.missing() == BindingError::Missing::Library) {
        return "the module library " + e.library() +
               " cannot be loaded; install the quillon package or put it beside quillon-vcom" +
               (e.detail().empty() ? "" : " (" + e.detail() + ")");
    }
    return "the module library " + e.library() + " has no routine " + e.routine() +
           ", which quillon-vcom needs";
}

std::string portField(int port, const std::string& suffix) {
    return "port" + std::to_string(port) + "." + suffix;
}

// The block takes parity as its number, so Even becomes "1". Any suffix not named above the last
// line is treated as parity, so a new field needs its own branch.
std::string fieldValue(const SerialSettings& s, const std::string& suffix) {
    if (suffix == "baudRate") {
        return std::to_string(s.baudRate);
    }
    if (suffix == "dataBits") {
        return std::to_string(s.dataBits);
    }
    if (suffix == "stopBits") {
        return std::to_string(s.stopBits);
    }
    return std::to_string(static_cast<int>(s.parity));
}

// The name is looked up once, at start, and the first address found is used for the whole run.
// getaddrinfo may block, which is no harm before the loop runs.
Result<Endpoint> hostEndpoint(const HostPort& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(host.port);
    if (const int rc = getaddrinfo(host.host.c_str(), port.c_str(), &hints, &found);
        rc != 0 || found == nullptr) {
        return messageError("the host " + host.host + " is not found: " + gai_strerror(rc));
    }
    Endpoint e;
    e.role = Role::TcpConnect;
    // The AF_INET hint makes each result an IPv4 socket address, which this copy relies on. It
    // must be made before freeaddrinfo releases the list.
    std::memcpy(&e.module, found->ai_addr, sizeof e.module);
    freeaddrinfo(found);
    return e;
}

// Settings writes of one link: one at a time, the newest waiting.
struct SettingsQueue {
    // True from the moment a write is posted until its result has been handled.
    bool writing = false;
    std::optional<SerialSettings> next;
    // The union of the fields changed while waiting; next holds only the newest values for them.
    std::vector<std::string> nextFields;
};

// Runs everything from one thread except the module reads and writes made after the start, which
// are posted to the worker. A posted job returns a second function, and that one touches links and
// queues when the loop calls runDone, so these need no lock.
class Service {
  public:
    Service(const ServiceOptions& options, ServiceEnvironment& env)
        : options_(options), env_(env) {}
    int run();

  private:
    void say(const std::string& line) { *env_.log << "quillon-vcom: " << line << std::endl; }
    Session& session();
    Endpoint resolve(const Mapping& m);
    void settingsChanged(Link& link, const SerialSettings& s,
                         const std::vector<std::string>& fields);
    void writeSettings(Link& link, SerialSettings s, std::vector<std::string> fields);
    void lookAgain(Link& link);
    int loop(int signals, StatusServer& status);

    const ServiceOptions& options_;
    ServiceEnvironment& env_;
    // Declared before session_, which is built on it, so that it is destroyed after it.
    std::unique_ptr<ModuleLibrary> library_;
    std::optional<Session> session_;
    std::optional<cli::SearchResult> found_;              // the search at start
    std::map<HardwareAddress, ModuleConfig> startBlocks_; // the blocks read at start
    std::vector<std::unique_ptr<Link>> links_;
    // The key is the link's address, which stays the same because each Link is held by a
    // unique_ptr.
    std::map<Link*, SettingsQueue> settings_;
    // Declared last and so destroyed first: its jobs hold references to the session and the links.
    std::unique_ptr<Worker> worker_;
};

// Made on first use, so a setup with only plain hosts never chooses an adapter or loads the module
// library. A module mapping makes it during the start, and the later calls from the loop just get
// the existing one.
Session& Service::session() {
    if (session_) {
        return *session_;
    }
    try {
        auto adapters = env_.makeAdapters();
        // Every IPv4 adapter, as quillon-cli offers them to --adapter.
        const auto listed = everyIpv4Adapter(*adapters, *env_.codec);
        auto chosen = cli::chooseAdapter(listed, options_.adapter);
        if (!chosen) {
            throw Stop{kExitSetup, cli::messageText(chosen.error())};
        }
        library_ = env_.makeLibrary();
        session_.emplace(*library_, chosen.value(), *env_.codec);
        say("modules through adapter " + chosen.value().ipAddress);
    } catch (const BindingError& e) {
        throw Stop{kExitSetup, bindingLine(e)};
    }
    return *session_;
}

Endpoint Service::resolve(const Mapping& m) {
    const std::string where =
        (m.line > 0 ? "line " + std::to_string(m.line) + ": " : std::string()) + m.device + ": ";
    if (const auto* host = std::get_if<HostPort>(&m.target)) {
        auto e = hostEndpoint(*host);
        if (!e) {
            throw Stop{kExitModule, where + cli::messageText(e.error())};
        }
        return e.value();
    }
    const auto& mp = std::get<ModulePort>(m.target);
    try {
        // One search for all the mappings: a hardware address that answers
        // from two addresses is a cloned one, and which module a read, a
        // write or a connection reaches could not be told.
        if (!found_) {
            found_ = session().searchModules();
        }
        // This check comes before the read, so that no block is taken from a module whose address
        // is not unique.
        if (auto unique = uniqueModule(mp.module, *found_, *env_.codec); !unique) {
            throw Stop{kExitModule, where + cli::messageText(unique.error())};
        }
        // Read once however many of its ports are mapped.
        auto block = startBlocks_.find(mp.module);
        if (block == startBlocks_.end()) {
            auto read = session().read(mp.module);
            if (!read) {
                throw Stop{kExitModule, where + session().whyFailed(mp.module, "the read")};
            }
            block = startBlocks_.emplace(mp.module, read.value()).first;
        }
        // The endpoint is worked out for each port, though the block behind it is shared by all
        // the mappings of that module.
        auto e = endpointFromBlock(block->second, mp.port);
        if (!e) {
            throw Stop{kExitModule, where + "module " + targetText(m.target) + ": " +
                                        cli::messageText(e.error())};
        }
        return e.value();
    } catch (const BindingError& e) {
        throw Stop{kExitSetup, bindingLine(e)};
    }
}

// Called by a link when its device's settings have changed. At most one write per link is under
// way; changes that come meanwhile are merged into one that waits.
void Service::settingsChanged(Link& link, const SerialSettings& s,
                              const std::vector<std::string>& fields) {
    if (!std::holds_alternative<ModulePort>(link.mapping().target)) {
        link.log("the device is now at " + settingsText(s) +
                 " (a plain TCP port: nothing to write)");
        return;
    }
    // The first change of a link creates its queue here, empty and not writing.
    SettingsQueue& q = settings_[&link];
    if (q.writing) {
        // Written after the one under way; only the newest values count.
        q.next = s;
        // A field stays listed even if a later change does not touch it. If stop bits change and
        // then the speed, both names are kept and both are written with the newest values.
        for (const auto& f : fields) {
            if (std::find(q.nextFields.begin(), q.nextFields.end(), f) == q.nextFields.end()) {
                q.nextFields.push_back(f);
            }
        }
        return;
    }
    writeSettings(link, s, fields);
}

// The target must be a module port, or std::get throws; settingsChanged has checked that, and the
// repeat call from the result handler uses the same link.
void Service::writeSettings(Link& link, SerialSettings s, std::vector<std::string> fields) {
    // Set before the job is posted, so that a change arriving from now on waits in the queue.
    settings_[&link].writing = true;
    const ModulePort target = std::get<ModulePort>(link.mapping().target);
    std::string names;
    for (const auto& f : fields) {
        names += (names.empty() ? "" : ", ") + portField(target.port, f) + "=" + fieldValue(s, f);
    }
    link.log("the device is now at " + settingsText(s) + ": writing " + names + " into the module");
    // Fetched here and not inside the job, so that session() itself runs only on the loop's
    // thread.
    Session& sess = session();
    const AnsiCodec& codec = *env_.codec;
    // The target, the settings and the field names are copied into the job, since the device may
    // change again while it runs. The session, the codec and the link are references, which is why
    // run ends the worker before it clears the links.
    worker_->post([&sess, &codec, &link, target, s, fields, this]() -> Worker::Done {
        std::string refusal;
        cli::Outcome outcome;
        try {
            // The session hands over the module's block to be changed. Only the named fields are
            // stored, so the others keep the values the module has.
            outcome = sess.update(target.module, [&](ModuleConfig& block) -> Status {
                for (const auto& suffix : fields) {
                    const FieldSpec* field = findField(portField(target.port, suffix));
                    const std::string value = fieldValue(s, suffix);
                    if (field == nullptr) {
                        return messageError("no field " + portField(target.port, suffix));
                    }
                    if (auto stored = storeField(*field, value, block, codec); !stored) {
                        // The first refused value ends the update. Its text is kept apart from the
                        // outcome, because it names the field and is what the log should show.
                        refusal = refusalLine(*field, value, stored.error());
                        return stored;
                    }
                }
                return {};
            });
        } catch (const std::exception& e) {
            // Catching here lets the job still return its result handler. Without that, writing
            // would stay true and later changes of this link would wait forever.
            outcome.detail = e.what();
        }
        // The outcome and the refusal are copied, since they are locals of a job that has ended by
        // the time this runs.
        return [this, &link, outcome, refusal] {
            if (!refusal.empty()) {
                link.log(refusal);
                link.setError(refusal);
            } else if (outcome.ok()) {
                link.log(std::string("settings written: ") + cli::verdictText(outcome.verdict) +
                         (outcome.verdict == cli::Verdict::Unchanged ? " (the module held them)"
                                                                     : ", read back and checked"));
            } else {
                const std::string line = "the settings were not written: " + outcome.detail;
                link.log(line);
                link.setError(line);
            }
            // The queue moves on after success and failure alike, so one refused value does not
            // block the next change.
            SettingsQueue& q = settings_[&link];
            q.writing = false;
            if (q.next) {
                // The waiting change is taken out and cleared before the new write starts. If
                // 19200 and then 38400 arrive while 9600 is being written, 19200 is never sent and
                // 38400 goes next.
                const SerialSettings next = *q.next;
                auto nextFields = std::move(q.nextFields);
                q.next.reset();
                q.nextFields.clear();
                writeSettings(link, next, std::move(nextFields));
            }
        };
    });
}

// Reads the module's block again in the worker, in case the port's settings have moved, and gives
// the link the new endpoint. The blocks kept from the start are not used, since they may be out of
// date.
void Service::lookAgain(Link& link) {
    const auto* target = std::get_if<ModulePort>(&link.mapping().target);
    if (target == nullptr) {
        return; // a plain host and port: nothing to look up
    }
    link.log("connects keep failing: reading the module's block again");
    Session& sess = session();
    const ModulePort where = *target;
    worker_->post([&sess, &link, where]() -> Worker::Done {
        // After the job either found is set or why says what failed; the handler below relies on
        // that.
        std::optional<Endpoint> found;
        std::string why;
        try {
            if (auto block = sess.read(where.module); !block) {
                why = "the module does not answer the read either";
            } else if (auto e = endpointFromBlock(block.value(), where.port); !e) {
                why = cli::messageText(e.error());
            } else {
                found = e.value();
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
        return [&link, found, why] {
            // The link is changed here, on the loop's thread. On failure only the log gets a line,
            // and this function leaves the link's endpoint as it was.
            if (found) {
                link.retarget(*found);
            } else {
                link.log(why);
            }
        };
    });
}

int Service::loop(int signals, StatusServer& status) {
    std::vector<pollfd> fds;
    for (;;) {
        // The list is built anew each turn, because the links' descriptors can change. The first
        // three places are fixed as signals, status and worker, and the code below uses those
        // indexes; the links add theirs after them.
        fds.clear();
        fds.push_back({signals, POLLIN, 0});
        fds.push_back({status.fd(), POLLIN, 0});
        fds.push_back({worker_->wakeFd(), POLLIN, 0});
        // The loop wakes after about a second at the latest, or earlier if a link's deadline comes
        // first.
        Clock::time_point next = Clock::now() + std::chrono::seconds(1);
        for (auto& l : links_) {
            l->addPollFds(fds);
            next = std::min(next, l->deadline());
        }
        // The cast drops the fraction, so 1 is added below: with 2.7 ms left, 2 becomes 3 and poll
        // does not return just before the deadline and spin. A deadline 5 ms in the past gives -4,
        // which max raises to 0; a negative timeout would wait without end.
        const auto wait = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count();
        const int n = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long>(0, wait + 1)));
        // An interrupted poll is no failure, and the turn goes on so that the links still see
        // their deadlines.
        if (n < 0 && errno != EINTR) {
            say(std::string("poll failed: ") + std::strerror(errno));
            return kExitFailed;
        }
        // Looked at first, so a stop is not held up by other work of this turn.
        if ((fds[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            const bool told = ::read(signals, &info, sizeof info) == sizeof info;
            say("stopped (signal " + (told ? std::to_string(info.ssi_signo) : std::string("?")) +
                ")");
            return kExitOk;
        }
        // Results come before the links' turn, so a new endpoint is already in place when they are
        // handled.
        if ((fds[2].revents & POLLIN) != 0) {
            worker_->runDone();
        }
        // Taken after poll and the worker's results, so that the links compare their deadlines
        // with the present time.
        const auto now = Clock::now();
        for (auto& l : links_) {
            l->handle(fds, now);
        }
        // Answered last, so the status shows the links as this turn has left them.
        if ((fds[1].revents & POLLIN) != 0) {
            std::vector<LinkStatus> all;
            for (const auto& l : links_) {
                all.push_back(l->status());
            }
            status.answer(statusJson(all, static_cast<long>(getpid())));
        }
    }
}

int Service::run() {
    try {
        // All targets are resolved before the first device is made, so a bad one leaves no trace
        // in the file system. endpoints[i] belongs to options_.mappings[i], and the loop below
        // relies on this order.
        std::vector<Endpoint> endpoints;
        for (const Mapping& m : options_.mappings) {
            endpoints.push_back(resolve(m));
        }
        // Devices, listeners and the status socket: any failure undoes what
        // was made (the destructors remove the links) before the exit.
        std::vector<std::unique_ptr<Link>> made;
        const auto now = Clock::now();
        for (std::size_t i = 0; i < options_.mappings.size(); ++i) {
            Mapping m = options_.mappings[i];
            // Either switch is enough to turn it off: the one on the mapping's own line or the one
            // for the whole program.
            m.followSettings = m.followSettings && options_.followSettings;
            auto device = PtyDevice::create(m.device, endpoints[i].settings);
            if (!device) {
                throw Stop{kExitDevice, cli::messageText(device.error())};
            }
            auto link = std::make_unique<Link>(
                m, endpoints[i], std::move(device).value(),
                [this](const std::string& line) { say(line); },
                [this](Link& l, const SerialSettings& s, const std::vector<std::string>& f) {
                    settingsChanged(l, s, f);
                },
                [this](Link& l) { lookAgain(l); });
            // A port that cannot be listened on must show up now, while the start can still be
            // undone.
            if (auto listening = link->openListener(); !listening) {
                throw Stop{kExitModule, m.device + ": " + cli::messageText(listening.error())};
            }
            made.push_back(std::move(link));
        }
        auto status = StatusServer::open(options_.statusSocket);
        if (!status) {
            throw Stop{kExitDevice, cli::messageText(status.error())};
        }
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGHUP);
        // Blocked before the worker thread starts, so that it inherits the mask.
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        // The blocked signals are read from this descriptor in the poll loop. Without the block
        // above, they would still end the process in the usual way and the device links would
        // remain.
        const int signals = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
        // Writing to a connection the peer has closed then fails with EPIPE and does not end the
        // process.
        std::signal(SIGPIPE, SIG_IGN);
        // Made before the links start, since their callbacks post to it.
        worker_ = std::make_unique<Worker>();
        // Only the owning pointers move; the Link objects stay where they are, so references to
        // them remain valid.
        links_ = std::move(made);
        for (auto& l : links_) {
            l->log(std::string("ready, the terminal is ") + l->status().terminal);
            l->start(now);
        }
        say("running " + std::to_string(links_.size()) +
            (links_.size() == 1 ? " mapping" : " mappings") + "; status at " +
            options_.statusSocket);
        const int rc = loop(signals, status.value());
        worker_.reset(); // before the links it refers to
        links_.clear();
        ::close(signals);
        return rc;
    } catch (const Stop& stop) {
        // The links made so far were local to the try block and are already destroyed here, their
        // devices with them, so the second message is true when it is logged.
        say(stop.message);
        say("nothing started");
        return stop.status;
    }
}

} // namespace

// The service keeps references to both arguments, which must live until this returns; that is when
// the service has stopped or failed to start.
int runService(const ServiceOptions& options, ServiceEnvironment& env) {
    Service service(options, env);
    return service.run();
}

} // namespace quillon::vcom
