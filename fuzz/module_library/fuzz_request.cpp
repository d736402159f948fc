// What a module receives: any datagram, through the codec and the
// simulator's handling of it. Nothing may crash, and whatever decodes must
// encode back to the same bytes.
#include "fixture.h"
#include "orbisk/protocol.h"
#include "simulator.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

using namespace orbisk;

namespace {

sim::Simulator& simulator() {
    static std::ostringstream log;
    static sim::Simulator s(sim::generateModules(3, {10, 77, 0, 0}, 16), sim::Faults{}, nullptr,
                            log);
    log.str({});
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> in(data, size);
    const auto decoded = protocol::decodeRequest(in);
    if (decoded) {
        const auto again = protocol::encode(decoded->header, decoded->message);
        if (again.size() != size || !std::equal(again.begin(), again.end(), data)) {
            std::abort();
        }
    }
    const sim::Peer from{{192, 168, 77, 1}, 40000, 1};
    for (const auto& out : simulator().handle(in, from)) {
        // Whatever the module sends back is a well-formed reply.
        if (!protocol::decodeReply(out.bytes)) {
            std::abort();
        }
    }
    return 0;
}
