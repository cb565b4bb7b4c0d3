// The lists, tables and properties (LTP) layer, reading side, with the structure codecs the
// writer shares.
//
//   Heap             heap-on-node (HN): allocations addressed by HID inside a node's data
//   Bth              B-tree-on-heap: sorted records of fixed-size keys and data
//   PropertyContext  PC: a BTH of properties (a message, folder, attachment, the store)
//   TableContext     TC: rows and columns (hierarchy, contents, recipient, attachment tables)
//   Value            where one property value lives (inline, heap, subnode) and how to read it
//
// Values are not read until asked for; a value held in a subnode (a long body, an attachment)
// can be streamed block by block.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pst/ltp/props.h"
#include "pst/ndb/ndb.h"

namespace pst::ltp {

using Hid = uint32_t;
using Hnid = uint32_t;  // a HID when its low 5 bits are 0, else the NID of a subnode

constexpr uint8_t kHnSignature = 0xEC;
namespace client_sig {
constexpr uint8_t TableContext = 0x7C;
constexpr uint8_t Bth = 0xB5;
constexpr uint8_t PropertyContext = 0xBC;
}  // namespace client_sig

constexpr bool hnid_is_hid(Hnid hnid) { return (hnid & 0x1F) == 0; }

// HID = hidType (5 bits, 0) | hidIndex | hidBlockIndex; the index is 11 bits wide (14 with 4 KB
// pages) and counts allocations from 1.
struct HidParts {
    uint32_t index;  // 1-based allocation index within the block
    uint32_t block;  // block index within the node's data tree
};
HidParts split_hid(Hid hid, const ndb::Layout& layout);
Hid make_hid(uint32_t index, uint32_t block, const ndb::Layout& layout);

// Which header a heap block starts with: HNHDR (block 0), HNBITMAPHDR (blocks 8, 136, 264...),
// HNPAGEHDR (the others).
enum class HeapBlockKind { First, Bitmap, Page };
HeapBlockKind heap_block_kind(size_t block_index);

// ---- structures ---------------------------------------------------------------------------------

struct HnHdr {
    uint16_t ibHnpm = 0;
    uint8_t bSig = kHnSignature;
    uint8_t bClientSig = 0;
    Hid hidUserRoot = 0;
    uint32_t rgbFillLevel = 0;

    static constexpr size_t kSize = 12;
    static HnHdr parse(ByteView block);
    void write(uint8_t* out) const;
};

struct HnPageHdr {
    uint16_t ibHnpm = 0;
    static constexpr size_t kSize = 2;
};

struct HnBitmapHdr {
    uint16_t ibHnpm = 0;
    std::array<uint8_t, 64> rgbFillLevel{};
    static constexpr size_t kSize = 66;
};

// The allocation map at the end of a heap block.
struct HnPageMap {
    uint16_t cAlloc = 0;
    uint16_t cFree = 0;
    std::vector<uint16_t> rgibAlloc;  // cAlloc + 1 offsets; allocation i spans [i-1], [i]

    // Parses the map at `ibHnpm` of a heap block and checks that the offsets ascend and stay
    // inside the block before the map.
    static HnPageMap parse(ByteView block, size_t ibHnpm);
    size_t size() const { return 4 + 2 * rgibAlloc.size(); }
    void write(uint8_t* out) const;
};

struct BthHeader {
    uint8_t bType = client_sig::Bth;
    uint8_t cbKey = 0;
    uint8_t cbEnt = 0;
    uint8_t bIdxLevels = 0;
    Hid hidRoot = 0;

    static constexpr size_t kSize = 8;
    static BthHeader parse(ByteView bytes);
    void write(uint8_t* out) const;
};

struct TcColDesc {
    PropTag tag = 0;
    uint16_t ibData = 0;
    uint8_t cbData = 0;
    uint8_t iBit = 0;

    static constexpr size_t kSize = 8;
    static TcColDesc parse(ByteView bytes);
    void write(uint8_t* out) const;
};

// Offsets in a row: end of the 4-byte columns, of the 2-byte, of the 1-byte, of the existence bitmap.
enum Tci { TCI_4b = 0, TCI_2b = 1, TCI_1b = 2, TCI_bm = 3 };

struct TcInfo {
    uint8_t bType = client_sig::TableContext;
    uint8_t cCols = 0;
    std::array<uint16_t, 4> rgib{};
    Hid hidRowIndex = 0;
    Hnid hnidRows = 0;
    Hid hidIndex = 0;
    std::vector<TcColDesc> cols;

    static constexpr size_t kFixedSize = 22;
    static TcInfo parse(ByteView bytes);
    size_t size() const { return kFixedSize + cols.size() * TcColDesc::kSize; }
    void write(uint8_t* out) const;
};

// Elements of a multi-valued value as stored: fixed-size types are packed; String8, String and
// Binary are a count, that many 32-bit offsets, then the elements.
std::vector<ByteView> split_multi_value(PropType type, ByteView value);

// ---- reading ------------------------------------------------------------------------------------

class Heap;

// Sequential reader of one value; read() returns 0 at the end.
class ValueStream {
public:
    virtual ~ValueStream() = default;
    virtual uint64_t size() const = 0;
    virtual size_t read(uint8_t* out, size_t length) = 0;
    // The node whose data tree holds the value, when it lives in one (a writer may then copy the
    // blocks as they are stored instead of the bytes); nullptr otherwise.
    virtual const ndb::Node* node() const { return nullptr; }
};

// Where one value lives. Cheap to copy; keeps what it refers to alive.
class Value {
public:
    enum class Kind { Empty, Inline, Heap, Subnode };

    static Value empty() { return Value(); }
    static Value inline_bytes(ByteView bytes);
    static Value heap(ndb::BlockData block, ByteView bytes);
    static Value subnode(ndb::Node node);

    Kind kind() const noexcept { return kind_; }
    uint64_t size() const;
    // The whole value; refuses (TooLarge) more than `limit` bytes.
    Bytes read(uint64_t limit = 1ull << 31) const;
    std::unique_ptr<ValueStream> open() const;
    // The subnode holding the value (Kind::Subnode only).
    const ndb::Node& node() const { return node_; }
    // The heap bytes and the block that holds them (Kind::Heap only).
    ByteView bytes() const { return bytes_; }
    const ndb::BlockData& block() const { return block_; }

private:
    Kind kind_ = Kind::Empty;
    std::array<uint8_t, 8> inline_{};
    size_t inline_size_ = 0;
    ndb::BlockData block_;
    ByteView bytes_;
    ndb::Node node_;
};

class Heap {
public:
    // Checks the heap header of the node's first block. An empty node is malformed.
    explicit Heap(ndb::Node node);

    const ndb::Node& node() const noexcept { return node_; }
    uint8_t client_signature() const noexcept { return header_.bClientSig; }
    Hid user_root() const noexcept { return header_.hidUserRoot; }

    // The bytes of one allocation (Corrupt when the HID names none).
    Value item(Hid hid) const;
    // The bytes an HNID names: a heap allocation, or a subnode of the node that holds the heap.
    // HNID 0 is an empty value.
    Value resolve(Hnid hnid) const;

private:
    const HnPageMap& page_map(uint32_t block) const;

    ndb::Node node_;
    HnHdr header_;
    mutable std::vector<std::unique_ptr<HnPageMap>> maps_;
};

class Bth {
public:
    Bth(const Heap& heap, Hid header);

    unsigned key_size() const noexcept { return header_.cbKey; }
    unsigned data_size() const noexcept { return header_.cbEnt; }
    // Data of the record whose key (little-endian, key_size() bytes) equals `key`.
    std::optional<Bytes> find(uint64_t key) const;
    // Every record in key order; stop early by returning false.
    void for_each(const std::function<bool(ByteView key, ByteView data)>& visit) const;

private:
    bool visit_level(Hid hid, unsigned level, const std::function<bool(ByteView, ByteView)>& visit,
                     uint64_t& records_left) const;

    const Heap* heap_;
    BthHeader header_;
};

struct PcEntry {
    PropId id = 0;
    PropType type = 0;
    uint32_t dwValueHnid = 0;
    PropTag tag() const { return make_tag(id, type); }
};

class PropertyContext {
public:
    explicit PropertyContext(ndb::Node node);

    const ndb::Node& node() const noexcept { return heap_.node(); }
    const Heap& heap() const noexcept { return heap_; }
    // Every property, in id order.
    const std::vector<PcEntry>& entries() const noexcept { return entries_; }
    const PcEntry* find(PropId id) const;
    // Where the value lives. Unknown types are damage (Corruption::Malformed).
    Value value(const PcEntry& entry) const;

private:
    Heap heap_;
    std::vector<PcEntry> entries_;
};

class TableContext {
public:
    explicit TableContext(ndb::Node node);

    const ndb::Node& node() const noexcept { return heap_.node(); }
    const TcInfo& info() const noexcept { return info_; }
    const std::vector<TcColDesc>& columns() const noexcept { return info_.cols; }
    const TcColDesc* column(PropId id) const;
    size_t row_size() const noexcept { return info_.rgib[TCI_bm]; }
    size_t row_count() const noexcept { return row_count_; }

    struct Row {
        ndb::BlockData block;  // keeps `bytes` alive
        ByteView bytes;
        uint32_t row_id() const { return bytes.u32(0); }
    };
    Row row(size_t index) const;
    bool cell_exists(const Row& row, const TcColDesc& column) const;
    // The value of a cell that exists: fixed-size values from the row, others through their HNID.
    Value cell(const Row& row, const TcColDesc& column) const;

private:
    Heap heap_;
    TcInfo info_;
    size_t row_count_ = 0;
    Value rows_in_heap_;                  // when the row matrix is a heap allocation
    std::optional<ndb::Node> rows_node_;  // when it is a subnode
    std::vector<size_t> rows_before_block_;
};

}  // namespace pst::ltp
