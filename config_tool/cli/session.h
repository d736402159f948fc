// Talking to modules through the module library: reads, checked writes,
// searches and resets, from any number of threads at once.
#pragma once

#include "adapter_address.h"
#include "adapter_info.h"
#include "adapter_source.h"
#include "ansi_text.h"
#include "device_entry.h"
#include "hardware_address.h"
#include "module_config.h"
#include "module_library.h"
#include "result.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

// The adapter to use. `adapters` is every IPv4 adapter, each marked
// `listed` where the window lists it (everyIpv4Adapter). With `wanted`, the
// one whose address (also zero-padded, "192.168.077.001"), name or hardware
// address (in any form a module's is taken in) it is, listed or not; without
// it the window's only one. Otherwise an Error that says what to do, listing
// the choices.
Result<AdapterRecordText> chooseAdapter(const std::vector<AdapterRecordText>& adapters,
                                        const std::optional<std::string>& wanted);

// What one search found: every answer, a cloned module's two included.
struct SearchResult {
    std::vector<DeviceEntry> entries;
    // The library has no Orbisk_SEARCH_EX and its 100-entry table filled,
    // or SEARCH_EX heard more answers than its table holds: more modules
    // may answer than are listed.
    bool mayHaveMore = false;

    bool lists(const HardwareAddress& module) const;
    // The entries of the modules that answer with `module`'s address.
    std::vector<DeviceEntry> sharing(const HardwareAddress& module) const;
};

// "two modules answer with hardware address 00-1C-D5-00-10-01 (192.168.77.21
// "Pump", 192.168.77.22 "Pump")"; `entries` as sharing() gives them.
std::string clonedText(const HardwareAddress& module, const std::vector<DeviceEntry>& entries,
                       const AnsiCodec& codec);
// After a read of a cloned address: whose block it is, told by the block's
// device address and name; empty when neither tells.
std::string whoseBlock(const ModuleConfig& block, const std::vector<DeviceEntry>& entries,
                       const AnsiCodec& codec);

enum class Verdict {
    Applied,        // written, and the read-back equals what was sent
    AppliedAckLost, // the write was not acknowledged, but the read-back shows it
    Unchanged,      // the module already held it; nothing was written
    Saved,          // read and saved to a file
    Failed,
    WouldChange, // a dry run: the module holds other values; nothing was written
};
const char* verdictText(Verdict verdict);

// One field whose value a write changes, as the user reads it.
struct FieldChange {
    std::string field; // "port1.localPort", or "(uninterpreted bytes)"
    std::string from;
    std::string to;
};

struct Outcome {
    Verdict verdict = Verdict::Failed;
    std::string detail;               // why it failed, or a note
    std::vector<std::string> changed; // names of the fields whose bytes changed
    std::vector<FieldChange> diff;    // a dry run: each change, field by field
    bool ok() const { return verdict != Verdict::Failed; }
};

class Session {
  public:
    Session(ModuleLibrary& library, const AdapterRecordText& adapter, const AnsiCodec& codec);

    const AdapterRecordText& adapter() const { return adapter_; }

    // How long a search may listen, in milliseconds (--wait); 0 is the
    // library's own timing. Only Orbisk_SEARCH_EX takes it.
    void setSearchWait(int waitMs) { searchWaitMs_ = waitMs; }
    // Writes values no module can use (usable_values.h) when true
    // (--any-value); refuses them otherwise.
    void setAnyValue(bool anyValue) { anyValue_ = anyValue; }
    // Called by update() with the module's block just before a write
    // changes it (the backup before a change); an Error fails that module,
    // nothing sent. Called from the batch's threads at once.
    using BeforeWrite = std::function<Status(const HardwareAddress&, const ModuleConfig& before)>;
    void setBeforeWrite(BeforeWrite hook) { beforeWrite_ = std::move(hook); }
    // Whether the loaded library searches with Orbisk_SEARCH_EX (after the
    // first search).
    bool extendedSearch() const { return extended_; }

    // The module's block; an Error when it does not answer or refuses.
    Result<ModuleConfig> read(const HardwareAddress& module);
    // Whether the module answers one read (no call asked again).
    bool answers(const HardwareAddress& module);
    // Sends `block`, reads it back and compares all 286 bytes. `before` (the
    // module's block before, when known) only names the changed fields.
    Outcome writeChecked(const HardwareAddress& module, const ModuleConfig& block,
                         const ModuleConfig* before = nullptr);
    // Reads, changes, and writes only when the change made a difference and
    // the result is a block a module can use (unless setAnyValue). With
    // `dryRun` nothing is written: the outcome is WouldChange with the
    // changes field by field, or Unchanged.
    Outcome update(const HardwareAddress& module,
                   const std::function<Status(ModuleConfig&)>& change, bool dryRun = false);
    // Orbisk_SEARCH_EX into a table of its own size when the library has it,
    // else Orbisk_SEARCH's 100 entries.
    SearchResult searchModules();
    std::vector<DeviceEntry> search() { return searchModules().entries; }
    bool reset(const HardwareAddress& module);

    // After a failed call on `module`: whether a search still finds it, to
    // tell "not found" from "found but did not do it".
    std::string whyFailed(const HardwareAddress& module, const std::string& what);

  private:
    ModuleLibrary& library_;
    AdapterRecordText adapter_;
    const AnsiCodec& codec_;
    AdapterAddress adapterBytes_{};
    HardwareAddress adapterMac_{};
    std::optional<Ipv4> adapterIp_;
    int searchWaitMs_ = 0;
    bool anyValue_ = false;
    BeforeWrite beforeWrite_;
    std::atomic<bool> extended_{false};
};

// Names of the interpreted fields whose bytes differ between two blocks;
// "(uninterpreted bytes)" when only other bytes differ.
std::vector<std::string> changedFields(const ModuleConfig& before, const ModuleConfig& after);
// The same with each field's value before and after, as `get` shows them;
// bytes outside every field count as one line.
std::vector<FieldChange> fieldChanges(const ModuleConfig& before, const ModuleConfig& after,
                                      const AnsiCodec& codec);

// Runs work(i) for i in [0, count) on up to `jobs` threads; done(i) runs
// after each, one at a time.
void runPool(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
             const std::function<void(std::size_t)>& done);

} // namespace quillon::cli
