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

ModuleLibrary& Context::library() {
    if (!library_) {
        library_ = std::make_unique<ThreadSafeLibrary>(env_.makeLibrary());
    }
    return *library_;
}

std::vector<AdapterRecordText> Context::adapters() {
    auto source = env_.makeAdapters();
    return listAdapters(*source, codec_);
}

Session& Context::session() {
    if (!session_) {
        auto chosen = chooseAdapter(adapters(), options_.adapter);
        if (!chosen) {
            throw Stop{kExitSetup, messageText(chosen.error())};
        }
        session_.emplace(library(), chosen.value(), codec_);
    }
    return *session_;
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
