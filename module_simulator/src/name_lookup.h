// A host name looked up without blocking (glibc's getaddrinfo_a), so that a
// slow resolver never stalls the other modules in the one poll loop.
#pragma once

#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>

namespace orbisk::sim {

class NameLookup {
  public:
    NameLookup();
    ~NameLookup();
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // Starts looking `name` up for sockets of `socktype`; false when the
    // resolver would not start it.
    bool start(const std::string& name, int socktype);
    // Started and not yet collected or cancelled.
    bool pending() const { return state_ != nullptr; }
    // Drops the lookup; one the resolver still holds is freed once done.
    void cancel();

    struct Outcome {
        std::optional<sockaddr_in> address; // an IPv4 address, port not set
        int error = 0;                      // getaddrinfo's code, for gai_strerror
    };
    // The outcome once the lookup is done (it is then no longer pending);
    // nothing while it runs or when none is pending.
    std::optional<Outcome> collect();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// Frees the cancelled lookups the resolver has finished with.
void reapAbandonedLookups();
// Whether cancelled lookups are still held by the resolver.
bool abandonedLookups();

} // namespace orbisk::sim
