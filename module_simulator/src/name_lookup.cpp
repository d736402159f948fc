// Name lookups of TCP and UDP client ports, run by glibc's resolver threads.
#include "name_lookup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <vector>

namespace orbisk::sim {

// Holds everything one getaddrinfo_a request points at, so that it can outlive the NameLookup that
// began it. start() fills it and collect() polls it and takes the result. cancel() frees it, or
// parks it in gAbandoned until reapAbandonedLookups() finds the resolver done with it.
struct NameLookup::State {
    std::string name;
    addrinfo hints{};
    gaicb cb{};
    ~State() {
        if (cb.ar_result != nullptr) {
            ::freeaddrinfo(cb.ar_result);
        }
    }
};

namespace {

// Lookups cancelled while the resolver still held them: freed once done.
std::vector<std::unique_ptr<NameLookup::State>> gAbandoned;

} // namespace

void reapAbandonedLookups() {
    std::erase_if(gAbandoned, [](auto& l) { return ::gai_error(&l->cb) != EAI_INPROGRESS; });
}

bool abandonedLookups() {
    return !gAbandoned.empty();
}

NameLookup::NameLookup() = default;

NameLookup::~NameLookup() {
    cancel();
}

bool NameLookup::start(const std::string& name, int socktype) {
    cancel();
    state_ = std::make_unique<State>();
    state_->name = name;
    state_->hints.ai_family = AF_INET;
    state_->hints.ai_socktype = socktype;
    // The request keeps bare pointers into this State, which is why the name is copied into it and
    // the State lives on the heap.
    state_->cb.ar_name = state_->name.c_str();
    state_->cb.ar_request = &state_->hints;
    gaicb* list[] = {&state_->cb};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        state_.reset();
        return false;
    }
    return true;
}

void NameLookup::cancel() {
    // Moving the unique_ptr leaves the State at its address, where the resolver is still using it;
    // the reset below then has nothing to free.
    if (state_ && ::gai_cancel(&state_->cb) == EAI_NOTCANCELED) {
        gAbandoned.push_back(std::move(state_));
    }
    state_.reset();
}

std::optional<NameLookup::Outcome> NameLookup::collect() {
    if (!state_) {
        return std::nullopt;
    }
    const int e = ::gai_error(&state_->cb);
    if (e == EAI_INPROGRESS) {
        return std::nullopt;
    }
    Outcome outcome;
    outcome.error = e;
    const addrinfo* ai = state_->cb.ar_result;
    if (e == 0 && ai != nullptr && ai->ai_family == AF_INET) {
        sockaddr_in sa;
        std::memcpy(&sa, ai->ai_addr, sizeof sa);
        outcome.address = sa;
    }
    // Frees the resolver's result list, so the address is copied out first.
    state_.reset();
    return outcome;
}

} // namespace orbisk::sim
