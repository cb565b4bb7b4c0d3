/*
 * Turns a failed ByteView bounds check into an OutOfRange corruption error that names the field,
 * its length and offset, and the container's size; put_uint writes a value as an 8-byte or 4-byte
 * field.
 */
#include "pst/util/bytes.h"

namespace pst {

void ByteView::out_of_range(size_t offset, size_t length, const char* what) const {
    throw_corrupt(Corruption::OutOfRange, std::string(what) + " of " + std::to_string(length) +
                                              " bytes at offset " + std::to_string(offset) +
                                              " lies outside its container of " +
                                              std::to_string(size_) + " bytes");
}

void put_uint(uint8_t* p, uint64_t v, size_t width) {
    if (width == 8) {
        put_u64(p, v);
        return;
    }
    // Any width other than 8 is written as 4 bytes, so a value like 0x100000000 is rejected here
    // rather than truncated.
    if (v > 0xFFFFFFFFull)
        throw Error(ErrorCode::TooLarge, "The value " + hex(v) + " does not fit a 32-bit field of an ANSI file.");
    put_u32(p, static_cast<uint32_t>(v));
}

}  // namespace pst
