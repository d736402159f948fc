// The window's write in one step: every control encoded into copies of the
// records, which replace the buffers only when all of them encode.
#include "config_form.h"

namespace quillon {

Status storeForm(const FormValues& values, ConfigBuffers& buffers, const AnsiCodec& codec) {
    // The records as they stand, in a block the table's offsets address.
    ModuleConfig work = buffers.cfgOut;
    work.setBasic(buffers.basicCfg);
    work.setPort1(buffers.port1Cfg);
    work.setPort2(buffers.port2Cfg);
    for (const FieldSpec& field : fieldTable()) {
        if (field.control.empty()) {
            continue; // no control: the field keeps what the last read returned
        }
        const auto value = values.find(field.control);
        if (value == values.end()) {
            return refuse(Refusal::NoControlValue, field.formCaption());
        }
        if (auto stored = storeControl(field, value->second, work, codec); !stored) {
            return stored;
        }
    }
    buffers.basicCfg = work.basic();
    buffers.port1Cfg = work.port1();
    buffers.port2Cfg = work.port2();
    buffers.layRecords();
    return {};
}

} // namespace quillon
