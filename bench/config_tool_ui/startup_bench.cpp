// Start-up benchmark: time from starting a program to its first painted
// window, and the program's peak memory, for Quillon64 against a minimal Qt
// window, measured side by side in one run (the two alternate, so that both
// see the same machine state).
//
//   quillon_startup_bench [--runs N] [--quillon PATH] [--minimal PATH] [--probe PATH]
//
// Each program is started with the first-paint probe preloaded (LD_PRELOAD,
// first_paint_probe.cpp): the probe prints "first-paint <steady clock ns>"
// once the program's window has been painted, and ends it. The programs
// themselves hold no benchmarking code. The platform plugin is whatever
// QT_QPA_PLATFORM says (run it under xvfb-run for a real X server, or with
// QT_QPA_PLATFORM=offscreen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double milliseconds;
    long maxRssKiB;
};

bool runOnce(const std::string& program, const std::string& probe, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("LD_PRELOAD=" + probe);
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(rc));
        return false;
    }
    std::string output;
    char chunk[256];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) {
        output.append(chunk, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);

    const auto at = output.find("first-paint ");
    if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not report its first paint (status %d)\n", program.c_str(),
                     status);
        return false;
    }
    const long long paintedNs = std::atoll(output.c_str() + at + 12);
    const long long startNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    sample.milliseconds = static_cast<double>(paintedNs - startNs) / 1e6;
    sample.maxRssKiB = usage.ru_maxrss;
    return true;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    std::string quillon = QUILLON64_PATH;
    std::string minimal = MINIMAL_WINDOW_PATH;
    std::string probe = FIRST_PAINT_PROBE_PATH;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (flag == "--quillon") {
            quillon = argv[i + 1];
        } else if (flag == "--minimal") {
            minimal = argv[i + 1];
        } else if (flag == "--probe") {
            probe = argv[i + 1];
        }
    }

    std::vector<double> quillonMs, minimalMs, quillonRss, minimalRss;
    // One warm-up start each, so that both begin with the libraries cached.
    Sample warm{};
    if (!runOnce(minimal, probe, warm) || !runOnce(quillon, probe, warm)) {
        return 1;
    }
    for (int r = 0; r < runs; ++r) {
        Sample q{}, m{};
        // Alternate the order so that neither always runs second.
        const bool quillonFirst = r % 2 == 0;
        if (!runOnce(quillonFirst ? quillon : minimal, probe, quillonFirst ? q : m) ||
            !runOnce(quillonFirst ? minimal : quillon, probe, quillonFirst ? m : q)) {
            return 1;
        }
        quillonMs.push_back(q.milliseconds);
        minimalMs.push_back(m.milliseconds);
        quillonRss.push_back(static_cast<double>(q.maxRssKiB));
        minimalRss.push_back(static_cast<double>(m.maxRssKiB));
    }

    const double qt = median(quillonMs), mt = median(minimalMs);
    const double qr = *std::max_element(quillonRss.begin(), quillonRss.end());
    const double mr = *std::max_element(minimalRss.begin(), minimalRss.end());
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("start-up to first paint, %d runs each, platform %s\n", runs,
                platform != nullptr ? platform : "(default)");
    std::printf("%-16s %14s %14s\n", "program", "median ms", "max RSS KiB");
    std::printf("%-16s %14.1f %14.0f\n", "Quillon64", qt, qr);
    std::printf("%-16s %14.1f %14.0f\n", "minimal window", mt, mr);
    std::printf("%-16s %14.2f %14.2f   (goal: at most 1.30 each)\n", "ratio", qt / mt, qr / mr);
    return 0;
}
