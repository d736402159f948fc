// The data-path probe of `quillon-cli check`: one TCP connection attempt to
// each endpoint, all at once, each ending as answers, refused or no answer
// within one bound. This is the only piece of the commissioning commands
// that opens sockets; it connects and closes at once, sending no data.
#pragma once

#include "commissioning/findings.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace quillon::cli::commissioning {

// How long a connection attempt may take before it counts as no answer. On
// a plant's switch a module answers a connection in milliseconds; one second
// leaves room for a busy module and a slow radio link while keeping the probe
// of a whole plant (all ports at once) to about one second.
inline constexpr std::chrono::milliseconds kProbeBound{1000};

struct Endpoint {
    Ipv4 address{};
    std::uint16_t port = 0;
};

// Connects to every endpoint at once (non-blocking connects, then one wait
// for them all until `bound` has passed since the start) and closes each
// connection as soon as it is made. Outcomes are in the endpoints' order:
//   Answers      the connection was made
//   Refused      the module answered with a reset (nothing listens there)
//   NoAnswer     nothing came back within the bound
//   Unreachable  the system gave up at once (no route, network down), with
//                its reason
// More endpoints than one process should hold sockets for at once are
// probed in rounds of kProbeBatch, each with its own bound.
inline constexpr std::size_t kProbeBatch = 256;
std::vector<ProbeOutcome> probeTcp(const std::vector<Endpoint>& endpoints,
                                   std::chrono::milliseconds bound = kProbeBound);

// The plan's targets, probed.
std::vector<ProbeOutcome> probeTargets(const ProbePlan& plan,
                                       std::chrono::milliseconds bound = kProbeBound);

} // namespace quillon::cli::commissioning
