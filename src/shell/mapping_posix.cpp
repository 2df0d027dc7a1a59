// shell/mapping_posix.cpp: table files mapped read-only on POSIX systems
// (tables/mapping.h).
#include "tables/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

FileBytes::Open FileBytes::open(const char* path) {
    release();
    // Opened without waiting (a pipe without a writer would block an ordinary
    // open), then asked what it is.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Open::cannotOpen;
    struct stat st {};
    Open result = Open::ok;
    if (::fstat(fd, &st) != 0) {
        result = Open::cannotRead;
    } else if (!S_ISREG(st.st_mode)) {
        result = Open::notRegular;
    } else if (st.st_size > 0) {
        const auto length = static_cast<std::uint64_t>(st.st_size);
        void* at = length > SIZE_MAX ? MAP_FAILED
                                     : ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ,
                                              MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) {
            result = Open::cannotRead;
        } else {
            bytes_ = static_cast<const unsigned char*>(at);
            size_ = length;
            mapped_ = true;
        }
    }
    // The mapping outlives the descriptor.
    ::close(fd);
    return result;
}

void FileBytes::release() {
    if (mapped_) ::munmap(const_cast<unsigned char*>(bytes_), static_cast<std::size_t>(size_));
    bytes_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    mapped_ = false;
}
