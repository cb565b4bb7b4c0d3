// The lists, tables and properties (LTP) layer, writing side.
//
//   DataTreeEditor  a node's data tree whose leaf blocks are replaced or appended one by one:
//                   only the XBLOCKs above changed leaves are rewritten
//   HeapEditor      a heap-on-node edited in place: allocations added, replaced, freed; only the
//                   heap blocks that changed are written again (with the fill-level maps that
//                   name them)
//   BthEditor       a B-tree-on-heap inside a HeapEditor; appends at the high end touch only the
//                   rightmost path
//   build_pc        a property context built in one go (messages, attachments, folders)
//   TableEditor     a table context whose rows are appended, changed or removed; a row costs
//                   the blocks it touches, not the table's size, so a folder's contents table
//                   grows by a constant cost per item
//
// Values up to 3,580 bytes live in the heap; larger ones in a subnode of the node (NID type
// LTP), whose data tree the caller may have streamed beforehand (PreparedValue).
#pragma once

#include <functional>
#include <map>
#include <set>
#include <optional>
#include <variant>
#include <vector>

#include "pst/ltp/ltp.h"
#include "pst/ndb/ndb_writer.h"

namespace pst::ltp {

// The largest heap allocation; larger values go to subnodes.
constexpr size_t kMaxHeapAllocation = 3580;

class DataTreeEditor {
public:
    // An empty tree, or the tree at `root` (its structure is read, not its data).
    DataTreeEditor(ndb::NdbWriter& writer, ndb::Bid root);

    size_t leaf_count() const noexcept { return leaves_.size(); }
    ndb::Bid leaf(size_t index) const { return leaves_.at(index); }
    uint32_t leaf_size(size_t index) const { return sizes_.at(index); }
    uint64_t total_size() const;
    // Puts a new block in place of leaf `index`; the old block is released.
    void replace_leaf(size_t index, ndb::Bid bid, uint32_t size);
    void append_leaf(ndb::Bid bid, uint32_t size);
    // Drops the last leaf (released).
    void pop_leaf();
    // Writes the XBLOCKs that changed; returns the root (0 for no data).
    ndb::Bid flush();
    bool dirty() const noexcept { return dirty_; }

private:
    struct Group {
        ndb::Bid xblock = 0;
        bool dirty = true;
        uint64_t size = 0;  // bytes under the XBLOCK, as last written
    };
    ndb::NdbWriter& w_;
    std::vector<ndb::Bid> leaves_;
    std::vector<uint32_t> sizes_;
    std::vector<Group> groups_;
    ndb::Bid xxblock_ = 0;
    ndb::Bid root_ = 0;
    bool dirty_ = false;
};

class HeapEditor {
public:
    // A new heap of a client type (client_sig::PropertyContext, TableContext...).
    HeapEditor(ndb::NdbWriter& writer, uint8_t client_signature);
    // The heap of an existing node.
    HeapEditor(ndb::NdbWriter& writer, ndb::Bid data_root);
    ~HeapEditor();
    HeapEditor(const HeapEditor&) = delete;
    HeapEditor& operator=(const HeapEditor&) = delete;

    uint8_t client_signature() const noexcept { return client_sig_; }
    Hid user_root() const noexcept { return user_root_; }
    void set_user_root(Hid hid);

    Hid allocate(ByteView bytes);
    Bytes read(Hid hid);
    // New bytes for an allocation: the HID stays when its block has room, else the allocation
    // moves and the new HID is returned.
    Hid replace(Hid hid, ByteView bytes);
    void free(Hid hid);

    // Writes the blocks that changed; returns the data tree's root.
    ndb::Bid flush();
    bool dirty() const noexcept;
    size_t block_count() const noexcept { return blocks_.size(); }
    // Bytes the heap's blocks take once written (loads every block).
    uint64_t stored_size();

private:
    struct Block;
    Block& block(size_t index);
    size_t header_size(size_t index) const;
    size_t serialized_size(const Block& b, size_t index) const;
    bool fits(const Block& b, size_t index, size_t extra, bool new_slot) const;
    Bytes serialize(size_t index);
    Hid place(size_t index, ByteView bytes);
    size_t holder_of(size_t index) const;
    void mark_dirty(size_t index);

    ndb::NdbWriter& w_;
    const ndb::Layout& l_;
    DataTreeEditor tree_;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<uint8_t> levels_;  // fill level per block as the maps record it
    std::set<size_t> dirty_blocks_;
    size_t loaded_blocks_ = 0;
    uint8_t client_sig_ = 0;
    Hid user_root_ = 0;
    bool header_dirty_ = false;
};

class BthEditor {
public:
    // A new, empty BTH in `heap`; returns the HID of its header.
    static Hid create(HeapEditor& heap, uint8_t key_size, uint8_t data_size);
    BthEditor(HeapEditor& heap, Hid header);

    Hid header() const noexcept { return header_hid_; }
    uint8_t key_size() const noexcept { return key_size_; }
    uint8_t data_size() const noexcept { return data_size_; }
    std::optional<Bytes> find(uint64_t key);
    // Inserts or replaces a record.
    void put(uint64_t key, ByteView data);
    bool erase(uint64_t key);
    void for_each(const std::function<void(uint64_t key, ByteView data)>& visit);

private:
    struct Split {
        uint64_t key;
        Hid hid;
    };
    Hid insert(Hid hid, unsigned level, uint64_t key, ByteView data, std::optional<Split>& split);
    // Returns the node's new HID, or 0 when it became empty and was freed.
    Hid remove(Hid hid, unsigned level, uint64_t key, bool& removed);
    void write_header();
    size_t record_size(unsigned level) const { return key_size_ + (level ? 4u : data_size_); }
    uint64_t key_at(ByteView records, size_t index, unsigned level) const;

    HeapEditor& heap_;
    Hid header_hid_;
    uint8_t key_size_ = 0, data_size_ = 0, levels_ = 0;
    Hid root_ = 0;
};

// A value whose bytes were already written as a data tree (large values streamed from a
// source without holding them in memory).
struct PreparedValue {
    ndb::Bid data = 0;  // the data tree root
    uint64_t size = 0;
};

// One property to store: its tag and its value as stored (little-endian, String as UTF-16LE,
// String8 as 8-bit text, multi-valued variable types as count + offsets + elements).
struct PropertyValue {
    PropTag tag = 0;
    std::variant<Bytes, PreparedValue> value;
};

// What a node holds once built: its data tree and its subnodes (to be written by the caller
// together with any other subnodes of the same node).
struct BuiltNode {
    ndb::Bid data = 0;
    std::vector<ndb::SlEntry> subnodes;
    uint32_t size_value = 0;  // what build_pc stored in its size property
};

// Builds a property context holding `properties` (any order; one per property id). With a
// `size_tag` (a 32-bit integer property such as PidTagMessageSize), that property is set to the
// bytes the property context takes plus `extra_size` (what its subnodes take).
BuiltNode build_pc(ndb::NdbWriter& writer, std::vector<PropertyValue> properties, PropTag size_tag = 0,
                   uint64_t extra_size = 0);

// The row layout of a table with these columns (the row id and row version columns first).
TcInfo table_layout(std::vector<PropTag> columns);

class TableEditor {
public:
    struct Cell {
        PropTag tag = 0;
        Bytes value;
    };

    // A new, empty table with these columns (PidTagLtpRowId and PidTagLtpRowVersion added).
    TableEditor(ndb::NdbWriter& writer, const std::vector<PropTag>& columns);
    // An existing table node.
    TableEditor(ndb::NdbWriter& writer, ndb::Bid data, ndb::Bid sub);
    ~TableEditor();

    size_t row_count() const noexcept { return row_count_; }
    const TcInfo& info() const noexcept { return info_; }
    bool has_column(PropTag tag) const;
    std::optional<size_t> find_row(uint32_t row_id);
    uint32_t row_id(size_t index);
    // The cells of a row that exist (row id and version included).
    std::vector<Cell> read_row(size_t index);

    // Appends a row: cells whose tag is not a column are ignored.
    void append_row(uint32_t row_id, const std::vector<Cell>& cells);
    // Replaces every cell of a row; false when there is no such row.
    bool update_row(uint32_t row_id, const std::vector<Cell>& cells);
    // Removes a row; the rows after it move up. False when there is no such row.
    bool remove_row(uint32_t row_id);

    // Writes what changed; returns the node's new data tree and subnode tree.
    std::pair<ndb::Bid, ndb::Bid> flush();
    bool dirty() const noexcept { return dirty_; }

private:
    Bytes encode_row(uint32_t row_id, const std::vector<Cell>& cells, const Bytes* old_row);
    void release_cells(const Bytes& row);
    Bytes row_bytes(size_t index);
    void write_row(size_t index, const Bytes& row);
    void move_rows_to_subnode(const Bytes& matrix);
    size_t rows_per_block() const;
    Bytes& row_block(size_t block);
    void write_index_record(uint32_t row_id, size_t index);
    void write_info();

    ndb::NdbWriter& w_;
    const ndb::Layout& l_;
    std::unique_ptr<HeapEditor> heap_;
    std::unique_ptr<BthEditor> index_;
    TcInfo info_;
    Hid info_hid_ = 0;
    size_t row_count_ = 0;
    size_t row_size_ = 0;
    uint32_t next_version_ = 1;
    // The node's subnodes by nid (the row matrix and large cells); the old subnode tree's blocks.
    std::map<ndb::Nid, ndb::SlEntry> subnodes_;
    ndb::Bid old_sub_ = 0;
    size_t old_sub_entries_ = 0;
    bool subnodes_dirty_ = false;
    // The row matrix: in the heap (rows_hid_) or in a subnode (rows_nid_ + its tree).
    Hid rows_hid_ = 0;
    ndb::Nid rows_nid_ = 0;
    std::unique_ptr<DataTreeEditor> rows_tree_;
    std::map<size_t, Bytes> row_blocks_;  // loaded row blocks
    std::map<size_t, bool> row_blocks_dirty_;
    bool dirty_ = false;
    bool info_dirty_ = false;
};

}  // namespace pst::ltp
