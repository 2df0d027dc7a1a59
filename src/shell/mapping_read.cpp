// shell/mapping_read.cpp: table files read whole where no file mapping is
// offered (WebAssembly; tables/mapping.h).
#include <cstdint>
#include <vector>

#include "search/system.h"
#include "tables/mapping.h"

// Holds the whole file in a heap vector that handle_ owns, with bytes_ and size_ describing its
// contents; release deletes that vector, so pointers into the bytes end there or at the next open.
FileBytes::Open FileBytes::open(const char* path) {
    release();
    auto* buffer = new std::vector<unsigned char>;
    std::uint64_t size = 0;
    Open result = Open::ok;
    switch (readRegularFile(path, SIZE_MAX - 1, *buffer, size)) {
        case FileRead::ok:
            break;
        case FileRead::cannotOpen:
            result = Open::cannotOpen;
            break;
        case FileRead::notRegular:
            result = Open::notRegular;
            break;
        case FileRead::tooLong:
        case FileRead::cannotRead:
            result = Open::cannotRead;
            break;
    }
    // An empty file returns ok with bytes_ null and size_ 0, as release left them.
    if (result != Open::ok || buffer->empty()) {
        delete buffer;
        return result;
    }
    bytes_ = buffer->data();
    size_ = buffer->size();
    handle_ = buffer;
    return result;
}

void FileBytes::release() {
    // The cast restores the type so the vector's destructor runs; a null handle_ is harmless to
    // delete.
    delete static_cast<std::vector<unsigned char>*>(handle_);
    bytes_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    mapped_ = false;
}
