// Persistent blocks of the simulated modules: one file per module holding the
// 286 bytes as one line of hexadecimal. Every write goes to a temporary file
// that is flushed to disk and then renamed over the old one, so a file is
// always either the old block or the new one, never a mixture.
#pragma once

#include "orbisk/protocol.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace orbisk::sim {

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Store {
  public:
    // Creates the folder if it does not exist; throws StoreError if it cannot.
    explicit Store(std::string dir);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The stored block, nullopt if the module has none; throws StoreError for
    // a file that exists but does not hold exactly one block.
    std::optional<protocol::ConfigBlock> load(const protocol::HardwareAddress& mac) const;
    // True once the block is on disk under its final name.
    bool save(const protocol::HardwareAddress& mac, const protocol::ConfigBlock& block) const;

    std::string pathFor(const protocol::HardwareAddress& mac) const;
    static std::string fileName(const protocol::HardwareAddress& mac);
    const std::string& dir() const { return dir_; }

  private:
    std::string dir_;
    int dirFd_ = -1; // kept open: every write flushes the folder too
};

} // namespace orbisk::sim
