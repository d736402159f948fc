// The modules' blocks kept on disk, one file each, written so that a crash
// leaves the old block or the new one whole.
#include "store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orbisk::sim {

// Keeps each module's block in its own file, named after the hardware address. The constructor
// makes the folder and holds it open as dirFd_; save creates, renames and flushes relative to that
// descriptor, while load opens the path built from dir_. The two report trouble differently: load
// returns nullopt for a missing file and throws StoreError for an unusable one, whereas save
// returns false.
Store::Store(std::string dir) : dir_(std::move(dir)) {
    if (dir_.empty()) {
        throw StoreError("empty state folder name");
    }
    if (::mkdir(dir_.c_str(), 0755) != 0 && errno != EEXIST) {
        throw StoreError("cannot create " + dir_ + ": " + std::strerror(errno));
    }
    // EEXIST above also covers a plain file of that name; O_DIRECTORY makes this open refuse it.
    dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        throw StoreError(dir_ + " is not a folder: " + std::strerror(errno));
    }
}

Store::~Store() {
    ::close(dirFd_);
}

std::string Store::fileName(const protocol::HardwareAddress& mac) {
    return protocol::formatMac(mac) + ".hex";
}

std::string Store::pathFor(const protocol::HardwareAddress& mac) const {
    return dir_ + "/" + fileName(mac);
}

std::optional<protocol::ConfigBlock> Store::load(const protocol::HardwareAddress& mac) const {
    const std::string path = pathFor(mac);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw StoreError("cannot read " + path + ": " + std::strerror(errno));
    }
    // One block is 572 digits and a line end; anything much longer is not ours.
    std::string text;
    char buf[1024];
    // The cap stops the reading of an oversized file early: with 1024-byte reads, text never grows
    // beyond 5120 bytes.
    while (text.size() <= 4096) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto bytes = text.size() > 4096 ? std::nullopt : protocol::fromHex(text);
    if (!bytes || bytes->size() != protocol::kConfigSize) {
        throw StoreError(path + " does not hold one 286-byte block in hexadecimal");
    }
    protocol::ConfigBlock b{};
    std::copy(bytes->begin(), bytes->end(), b.begin());
    return b;
}

namespace {

// write may take only part of the data, so done advances by what was accepted and the rest is
// offered again; EINTR repeats the same piece.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool Store::save(const protocol::HardwareAddress& mac, const protocol::ConfigBlock& block) const {
    const std::string final = fileName(mac);
    const std::string temp = "." + final + ".tmp";
    const std::string text = protocol::toHex(block) + "\n";
    const int fd = ::openat(dirFd_, temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // The data is flushed before the rename, otherwise a crash could leave the final name on an
    // incomplete file.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    // A separate statement, so the descriptor is closed even when writing failed.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::renameat(dirFd_, temp.c_str(), dirFd_, final.c_str()) != 0) {
        ::unlinkat(dirFd_, temp.c_str(), 0);
        return false;
    }
    // The rename itself is durable only once the folder is flushed.
    return ::fsync(dirFd_) == 0;
}

} // namespace orbisk::sim
