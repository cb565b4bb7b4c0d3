// The two encodings a PST file may apply to the data of its external blocks.
//
// Only data blocks are encoded; pages and the internal blocks (data-tree and subnode-tree
// blocks) never are. The compressible encoding substitutes every byte through a fixed table;
// the high encoding is a three-table rotor keyed by the low 32 bits of the block id, and is its
// own inverse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pst {

enum class CryptMethod : uint8_t {
    None = 0,
    Permute = 1,  // "compressible"
    Cyclic = 2,   // "high"
};

void encode_block_data(CryptMethod method, uint64_t bid, uint8_t* data, size_t size) noexcept;
void decode_block_data(CryptMethod method, uint64_t bid, uint8_t* data, size_t size) noexcept;

}  // namespace pst
