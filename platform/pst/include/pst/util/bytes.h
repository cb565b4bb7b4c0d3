// Little-endian byte access.
//
// Every read of a structure from the file goes through ByteView, whose accessors check the
// bounds and report a damaged file (Corruption::OutOfRange) instead of reading past a buffer:
// offsets and sizes come from the file and cannot be trusted. The put_* helpers are the
// writing counterparts, for serialisers that fill a buffer they sized themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pst/util/error.h"

namespace pst {

using Bytes = std::vector<uint8_t>;

class ByteView {
public:
    ByteView() = default;
    ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    ByteView(const Bytes& bytes) : data_(bytes.data()), size_(bytes.size()) {}  // NOLINT: implicit on purpose

    const uint8_t* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const uint8_t* begin() const noexcept { return data_; }
    const uint8_t* end() const noexcept { return data_ + size_; }

    // Throws Corruption::OutOfRange unless [offset, offset + length) lies inside the view.
    void require(size_t offset, size_t length, const char* what = "a structure") const {
        if (offset > size_ || length > size_ - offset) out_of_range(offset, length, what);
    }

    uint8_t u8(size_t offset) const { require(offset, 1); return data_[offset]; }
    uint16_t u16(size_t offset) const {
        require(offset, 2);
        return static_cast<uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    }
    uint32_t u32(size_t offset) const {
        require(offset, 4);
        return load32(data_ + offset);
    }
    uint64_t u64(size_t offset) const {
        require(offset, 8);
        return static_cast<uint64_t>(load32(data_ + offset)) |
               (static_cast<uint64_t>(load32(data_ + offset + 4)) << 32);
    }
    // A field of 4 or 8 bytes (the ANSI and Unicode widths of ids and offsets).
    uint64_t uint(size_t offset, size_t width) const { return width == 4 ? u32(offset) : u64(offset); }

    ByteView sub(size_t offset, size_t length, const char* what = "a structure") const {
        require(offset, length, what);
        return ByteView(data_ + offset, length);
    }
    ByteView sub(size_t offset) const {
        require(offset, 0);
        return ByteView(data_ + offset, size_ - offset);
    }
    Bytes copy() const { return Bytes(data_, data_ + size_); }

private:
    static uint32_t load32(const uint8_t* p) {
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    [[noreturn]] void out_of_range(size_t offset, size_t length, const char* what) const;

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

inline void put_u8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void put_u16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_u64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// A field of 4 or 8 bytes; a value that does not fit 4 bytes is a caller's bug, caught here.
void put_uint(uint8_t* p, uint64_t v, size_t width);

}  // namespace pst
