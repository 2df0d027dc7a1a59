// shell/mapping_windows.cpp: table files mapped read-only on Windows
// (tables/mapping.h).
#define WIN32_LEAN_AND_MEAN
#include "tables/mapping.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Maps a regular disk file read-only and exposes the view through bytes_ and size_, while mapped_
// tells release that there is a view to unmap. Each open first drops the earlier view, and a
// failed one leaves the object empty.
FileBytes::Open FileBytes::open(const char* path) {
    release();
    // A directory is not opened at all (CreateFile would refuse it as if it
    // were missing).
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Open::notRegular;
    const HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Open::cannotOpen;
    Open result = Open::ok;
    LARGE_INTEGER length{};
    // A path can also name a device such as NUL, which opens but is no disk file.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        result = Open::notRegular;
    } else if (!GetFileSizeEx(file, &length)) {
        result = Open::cannotRead;
    } else if (length.QuadPart > 0) {
        // CreateFileMappingA fails on a zero-length file, so an empty one skips this branch and
        // returns ok with bytes_ null.
        const auto size = static_cast<std::uint64_t>(length.QuadPart);
        const HANDLE mapping =
            size > SIZE_MAX ? nullptr
                            : CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        // The view outlives both handles.
        if (mapping) CloseHandle(mapping);
        // A null mapping, from a refused call or a size beyond SIZE_MAX, ends here too.
        if (!view) {
            result = Open::cannotRead;
        } else {
            bytes_ = static_cast<const unsigned char*>(view);
            size_ = size;
            mapped_ = true;
        }
    }
    CloseHandle(file);
    return result;
}

void FileBytes::release() {
    // Unmapping needs the exact base address MapViewOfFile returned, which bytes_ keeps.
    if (mapped_) UnmapViewOfFile(bytes_);
    bytes_ = nullptr;
    size_ = 0;
    handle_ = nullptr;
    mapped_ = false;
}
