// The node database (NDB) layer, reading side.
//
//   Ndb          an open file: its header, the node and block B-trees, verified block reads
//   DataTree     the bytes of one node (a single block, or an XBLOCK/XXBLOCK list of blocks)
//   SubnodeTree  the nodes private to one node (SLBLOCK, or SIBLOCK over SLBLOCKs)
//   Node         a node with its data tree and its subnode tree, top-level or a subnode
//
// Everything is read on demand. B-tree pages and blocks pass through two small caches of fixed
// size, so memory does not grow with the file. Every page and block is checked (type,
// back-pointer, signature, CRC) before use, B-tree descents must go down one level per step
// (so a damaged file cannot make a lookup loop), and every count and offset is checked against
// its container: damage is reported as pst::Error with ErrorCode::Corrupt.
//
// An Ndb and the objects made from it are meant for one thread at a time; open the file
// again for another thread.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pst/ndb/ndb_format.h"
#include "pst/util/file.h"

namespace pst::ndb {

// Decoded, verified data of one block, shared by the cache and its readers.
using BlockData = std::shared_ptr<const Bytes>;

class Ndb : public std::enable_shared_from_this<Ndb> {
public:
    // Reads and checks the header. Errors: NotPstFile, UnsupportedVersion, Corrupt.
    static std::shared_ptr<Ndb> open(std::shared_ptr<const ByteSource> source);

    const Header& header() const noexcept { return header_; }
    const Layout& layout() const noexcept { return *layout_; }
    Format format() const noexcept { return layout_->format; }
    CryptMethod crypt_method() const noexcept { return header_.crypt_method(); }
    uint64_t file_size() const { return source_->size(); }
    const ByteSource& source() const noexcept { return *source_; }

    // Node B-tree lookup; nullopt when the node does not exist.
    std::optional<NbtEntry> find_node(Nid nid);
    // As find_node, but a missing node is an error (Corruption::MissingNode).
    NbtEntry node_entry(Nid nid);

    // Block B-tree lookup (bit 0 of the id is ignored); nullopt when the block does not exist.
    std::optional<BbtEntry> find_block(Bid bid);

    // The data of a block: located through the block B-tree, trailer, signature and CRC
    // checked, and decoded when it is an external block of an encoded file.
    BlockData read_block(Bid bid);
    // The same for a block whose entry is already known.
    BlockData read_block(const BbtEntry& entry);
    // The data of a block as it is stored (still encoded), checked like read_block (the CRC
    // covers exactly these bytes); `out` is resized to it. Returns the block's CRC. Not cached:
    // a copy reads each block once.
    uint32_t read_stored_block(const BbtEntry& entry, Bytes& out);

    // Visits every leaf entry of a B-tree in key order; stops early when `visit` returns false.
    void for_each_node(const std::function<bool(const NbtEntry&)>& visit);
    void for_each_block(const std::function<bool(const BbtEntry&)>& visit);

    // Reads one B-tree page, checking its trailer against `bref` and `type`.
    std::shared_ptr<const Bytes> read_page(const Bref& bref, PageType type);

    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t pages_read = 0, page_hits = 0, blocks_read = 0, block_hits = 0, bytes_read = 0;
    };
    const Stats& stats() const noexcept { return stats_; }

private:
    Ndb(std::shared_ptr<const ByteSource> source, const Header& header);
    // Reads a block's bytes from the file into `raw` and checks its trailer; returns the trailer.
    BlockTrailer read_checked(const BbtEntry& entry, Bytes& raw);

    template <class Entry>
    std::optional<Entry> lookup(const Bref& root, PageType type, uint64_t key);
    template <class Entry>
    bool walk(const Bref& bref, PageType type, int expected_level,
              const std::function<bool(const Entry&)>& visit, uint64_t& pages_left);
    void check_bt_page(ByteView page, const BtPageInfo& info, size_t leaf_entry_size, const Bref& bref,
                       PageType type, int expected_level);

    std::shared_ptr<const ByteSource> source_;
    Header header_;
    const Layout* layout_;
    Stats stats_;

    // Least-recently-used caches: B-tree pages by offset, blocks by id.
    template <class Value>
    class Lru {
    public:
        explicit Lru(size_t budget) : budget_(budget) {}
        Value* get(uint64_t key);
        void put(uint64_t key, Value value, size_t cost);

    private:
        struct Slot {
            uint64_t key;
            Value value;
            size_t cost;
        };
        size_t budget_, used_ = 0;
        std::list<Slot> order_;
        std::unordered_map<uint64_t, typename std::list<Slot>::iterator> index_;
    };
    Lru<std::shared_ptr<const Bytes>> page_cache_;
    Lru<BlockData> block_cache_;
    // The leaf page each B-tree look-up ended in last, with its first and last keys.
    struct LastLeaf {
        std::shared_ptr<const Bytes> page;
        uint64_t first = 0, last = 0;
    };
    LastLeaf last_leaf_[2];  // node B-tree, block B-tree
};

// The bytes of a node: one data block, or a data tree of XBLOCK/XXBLOCK over data blocks.
// The list of leaf blocks is built on first use (block B-tree lookups only, no data read).
class DataTree {
public:
    DataTree() = default;
    DataTree(std::shared_ptr<Ndb> ndb, Bid root);

    Bid root() const noexcept { return root_; }
    // How the file holding the tree encodes its blocks.
    CryptMethod crypt_method() const noexcept { return ndb_ ? ndb_->crypt_method() : CryptMethod::None; }
    bool empty() const { return size() == 0; }
    uint64_t size() const;
    size_t block_count() const;
    // Size in bytes of leaf block `index`.
    size_t block_size(size_t index) const;
    // Offset of leaf block `index` within the node's data.
    uint64_t block_offset(size_t index) const;
    // Decoded data of leaf block `index`.
    BlockData block(size_t index) const;
    // Leaf block `index` as stored (see Ndb::read_stored_block); returns its CRC.
    uint32_t stored_block(size_t index, Bytes& out) const;
    // Copies `length` bytes at `offset` of the node's data.
    void read(uint64_t offset, void* out, size_t length) const;
    // The whole data; refuses (ErrorCode::TooLarge) more than `limit` bytes.
    Bytes read_all(uint64_t limit = 1ull << 31) const;

private:
    struct Leaf {
        Bid bid;
        Ib ib;
        uint64_t offset;
        uint32_t size;
    };
    void load() const;
    void add_leaves(Bid bid, int level, uint64_t& total) const;

    std::shared_ptr<Ndb> ndb_;
    Bid root_ = 0;
    mutable bool loaded_ = false;
    mutable std::vector<Leaf> leaves_;
    mutable uint64_t size_ = 0;
};

// The subnodes of one node, loaded on first use and kept sorted by NID.
class SubnodeTree {
public:
    SubnodeTree() = default;
    SubnodeTree(std::shared_ptr<Ndb> ndb, Bid root);

    Bid root() const noexcept { return root_; }
    std::optional<SlEntry> find(Nid nid) const;
    const std::vector<SlEntry>& entries() const;

private:
    void load() const;
    void add_block(Bid bid, int expected_level) const;

    std::shared_ptr<Ndb> ndb_;
    Bid root_ = 0;
    mutable bool loaded_ = false;
    mutable std::vector<SlEntry> entries_;
};

// A node: its id, its data and its subnodes. Copies share the lazily loaded trees.
class Node {
public:
    Node() = default;
    Node(std::shared_ptr<Ndb> ndb, Nid nid, Bid bid_data, Bid bid_sub);
    // A top-level node from the node B-tree (missing: Corruption::MissingNode).
    static Node open(const std::shared_ptr<Ndb>& ndb, Nid nid);
    static std::optional<Node> find(const std::shared_ptr<Ndb>& ndb, Nid nid);

    bool valid() const noexcept { return state_ != nullptr; }
    Nid nid() const;
    Bid bid_data() const;
    Bid bid_sub() const;
    const std::shared_ptr<Ndb>& ndb() const;

    const DataTree& data() const;
    const SubnodeTree& subnodes() const;
    // A subnode of this node; nullopt when absent.
    std::optional<Node> find_subnode(Nid nid) const;
    // A subnode that must exist (missing: Corruption::MissingNode).
    Node subnode(Nid nid) const;

private:
    struct State {
        std::shared_ptr<Ndb> ndb;
        Nid nid;
        Bid bid_data, bid_sub;
        DataTree data;
        SubnodeTree subnodes;
    };
    std::shared_ptr<State> state_;
};

}  // namespace pst::ndb
