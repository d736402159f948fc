// What every command of quillon-cli shares: the options, the library and the
// session through the chosen adapter (each made on first use, so that --help
// and bad arguments load nothing), the output streams, and Stop, the failure
// that ends a command with an exit status and a message.
#pragma once

#include "commands.h"
#include "options.h"
#include "session.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quillon::cli {

// A failure that ends the command with an exit status and a message.
struct Stop {
    int status;
    std::string message;
};

// The exit status of a command about modules of which `failed` failed.
int failedStatus(std::size_t failed);

class Context {
  public:
    // Stop when --code-page names a code page this computer cannot convert.
    Context(Environment& env, const Options& options);

    const Options& options() const { return options_; }
    // The code page of module names: --code-page, else this computer's.
    const AnsiCodec& codec() const { return *codec_; }
    const Environment& environment() const { return env_; }
    std::ostream& out() { return *env_.out; }
    std::ostream& err() { return *env_.err; }

    ModuleLibrary& library();
    // Every IPv4 adapter, marked where the window lists it.
    std::vector<AdapterRecordText> adapters();
    // The session through the adapter --adapter names (or the window's only
    // one); Stop when none fits.
    Session& session();
    // The batch's one search (made at the first call; every module a batch
    // is about is looked for in it).
    const SearchResult& found();
    // Stop, with nothing sent, when more than one module answers with the
    // address `mac`: a write would reach both.
    void refuseCloned(const HardwareAddress& mac);
    // A module's hardware address as given on the command line; Stop when
    // it is none.
    HardwareAddress module(const std::string& text);
    // The module's block; Stop, saying why, when the read fails.
    ModuleConfig readModule(const HardwareAddress& mac);

  private:
    Environment& env_;
    const Options& options_;
    std::unique_ptr<AnsiCodec> ownCodec_;
    const AnsiCodec* codec_;
    std::unique_ptr<ModuleLibrary> library_;
    std::optional<Session> session_;
    std::optional<SearchResult> found_;
};

} // namespace quillon::cli
