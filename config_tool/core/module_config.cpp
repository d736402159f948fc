#include "module_config.h"

#include <algorithm>

namespace quillon {

namespace {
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

void keepRead(const ModuleConfig& cfgIn, ModuleConfig& cfgOut) {
    cfgOut = cfgIn;
}

void takeApart(const ModuleConfig& block, BasicConfig& basic, PortConfig& port2,
               PortConfig& port1) {
    basic = block.basic();
    port1 = block.port1();
    port2 = block.port2();
}

void layBack(const BasicConfig& basic, const PortConfig& port2, const PortConfig& port1,
             ModuleConfig& block) {
    block.setBasic(basic);
    block.setPort2(port2);
    block.setPort1(port1);
}

void ConfigBuffers::keepRead() {
    quillon::keepRead(cfgIn, cfgOut);
    takeApart(cfgIn, basicCfg, port2Cfg, port1Cfg);
}

void ConfigBuffers::layRecords() {
    layBack(basicCfg, port2Cfg, port1Cfg, cfgOut);
}

} // namespace quillon
