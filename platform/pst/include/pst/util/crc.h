// The checksum of PST files: CRC-32 (reflected polynomial 0xEDB88320) started at 0 and
// without a final inversion. Headers, pages and blocks carry it, and the password of a store
// is kept as this checksum of its text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pst {

uint32_t crc32(const void* data, size_t size, uint32_t seed = 0) noexcept;

}  // namespace pst
