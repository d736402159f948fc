// The state the commands of quillon-cli share, made when a command first
// needs it: the library is loaded and the adapter chosen only then.
#include "context.h"

#include "messages.h"
#include "plan.h"

#include <algorithm>

namespace quillon::cli {

int failedStatus(std::size_t failed) {
    return static_cast<int>(std::min<std::size_t>(failed, kExitFailedCap));
}

Context::Context(Environment& env, const Options& options)
    : env_(env), options_(options), codec_(env.codec) {
    if (options.codePage && *options.codePage != codec_->codePage()) {
        ownCodec_ = makeCodePageCodec(*options.codePage);
        if (ownCodec_ == nullptr) {
            throw Stop{kExitUsage, "--code-page " + std::to_string(*options.codePage) +
                                       ": this computer has no text conversion for that code "
                                       "page"};
        }
        codec_ = ownCodec_.get();
    }
}

ModuleLibrary& Context::library() {
    if (!library_) {
        // The binding is safe to call from several threads at once (its
        // lookups take a lock, its calls none): a batch's workers share it.
        library_ = env_.makeLibrary();
    }
    return *library_;
}

std::vector<AdapterRecordText> Context::adapters() {
    auto source = env_.makeAdapters();
    // The adapter records are the system's: their texts are in this
    // computer's code page, whatever --code-page says of module names.
    return everyIpv4Adapter(*source, *env_.codec);
}

Session& Context::session() {
    if (!session_) {
        auto chosen = chooseAdapter(adapters(), options_.adapter);
        if (!chosen) {
            throw Stop{kExitSetup, messageText(chosen.error())};
        }
        session_.emplace(library(), chosen.value(), *codec_);
        session_->setAnyValue(options_.anyValue);
        session_->setSearchWait(static_cast<int>(options_.waitSeconds * 1000 + 0.5));
    }
    return *session_;
}

const SearchResult& Context::found() {
    if (!found_) {
        found_ = session().searchModules();
        if (options_.waitSeconds > 0 && !session().extendedSearch()) {
            err() << "quillon-cli: the library has no Orbisk_SEARCH_EX, which --wait needs; the "
                     "search took the library's own time\n";
        }
    }
    return *found_;
}

void Context::refuseCloned(const HardwareAddress& mac) {
    const auto same = found().sharing(mac);
    if (same.size() > 1) {
        throw Stop{1, moduleAddressText(mac) + ": " + clonedText(mac, same, *codec_) +
                          ": anything sent to it reaches every one of them (nothing sent). Give "
                          "one of them another hardware address, or take it off the network."};
    }
}

HardwareAddress Context::module(const std::string& text) {
    auto parsed = parseModuleAddress(text);
    if (!parsed) {
        throw Stop{kExitUsage, messageText(parsed.error())};
    }
    return parsed.value();
}

ModuleConfig Context::readModule(const HardwareAddress& mac) {
    auto block = session().read(mac);
    if (!block) {
        throw Stop{1, session().whyFailed(mac, "the read")};
    }
    return block.value();
}

} // namespace quillon::cli
