// tables/mapping.h: a table file's bytes for probing, mapped read-only where
// the system can map a file (POSIX mmap, Windows file mappings), read whole
// where it cannot (WebAssembly). Implemented by the shell's file of each
// system (shell/mapping_posix.cpp, shell/mapping_windows.cpp,
// shell/mapping_read.cpp), so that tables/ knows no system.
#pragma once

#include <cstdint>

// The bytes of one file, owned: released when it is destroyed or another
// file is opened into it. Only a regular file is opened (a directory, a
// device, a pipe or a socket is refused without waiting). Move-only.
class FileBytes {
public:
    enum class Open { ok, cannotOpen, notRegular, cannotRead };

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    FileBytes(FileBytes&& other) noexcept { take(other); }
    FileBytes& operator=(FileBytes&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~FileBytes() { release(); }

    // Maps (or reads) the file at path; on any fault nothing is held.
    Open open(const char* path);
    void release();

    const unsigned char* data() const { return bytes_; }
    std::uint64_t size() const { return size_; }
    // Whether the bytes are the system's mapping of the file (false: read).
    bool mapped() const { return mapped_; }

private:
    void take(FileBytes& other) {
        bytes_ = other.bytes_;
        size_ = other.size_;
        handle_ = other.handle_;
        mapped_ = other.mapped_;
        other.bytes_ = nullptr;
        other.size_ = 0;
        other.handle_ = nullptr;
        other.mapped_ = false;
    }
    const unsigned char* bytes_ = nullptr;
    std::uint64_t size_ = 0;
    void* handle_ = nullptr;  // the system's mapping object, or the buffer read
    bool mapped_ = false;
};
