// Taking the three records out of a block and laying them back at their
// offsets, and the buffers' two steps: keeping a read and laying the edited
// records onto the block a write sends.
#include "module_config.h"

#include <algorithm>

namespace quillon {

namespace {
// N comes from the record's array, so the record type alone decides how many bytes move.
template <std::size_t N>
void copyOut(const ModuleConfig& block, std::size_t at, std::array<std::uint8_t, N>& out) {
    std::copy_n(block.bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}
template <std::size_t N>
void copyIn(ModuleConfig& block, std::size_t at, const std::array<std::uint8_t, N>& in) {
    std::copy_n(in.begin(), N, block.bytes.begin() + static_cast<std::ptrdiff_t>(at));
}
} // namespace

BasicConfig ModuleConfig::basic() const {
    BasicConfig r;
    copyOut(*this, layout::kBasicOffset, r.bytes);
    return r;
}
PortConfig ModuleConfig::port1() const {
    PortConfig r;
    copyOut(*this, layout::kPort1Offset, r.bytes);
    return r;
}
PortConfig ModuleConfig::port2() const {
    PortConfig r;
    copyOut(*this, layout::kPort2Offset, r.bytes);
    return r;
}
void ModuleConfig::setBasic(const BasicConfig& record) {
    copyIn(*this, layout::kBasicOffset, record.bytes);
}
void ModuleConfig::setPort1(const PortConfig& record) {
    copyIn(*this, layout::kPort1Offset, record.bytes);
}
void ModuleConfig::setPort2(const PortConfig& record) {
    copyIn(*this, layout::kPort2Offset, record.bytes);
}

void ConfigBuffers::keepRead() {
    cfgOut = cfgIn;
    basicCfg = cfgIn.basic();
    port1Cfg = cfgIn.port1();
    port2Cfg = cfgIn.port2();
}

// The records cover bytes 30-103, 104-168 and 169-233 without overlap, so their order does not
// affect the result. Bytes 0-29 and 234-285 keep what cfgOut held.
void ConfigBuffers::layRecords() {
    cfgOut.setBasic(basicCfg);
    cfgOut.setPort2(port2Cfg);
    cfgOut.setPort1(port1Cfg);
}

} // namespace quillon
