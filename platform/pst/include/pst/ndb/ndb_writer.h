// The node database (NDB) layer, writing side.
//
// NdbWriter owns one PST file opened for writing and changes it in transactions:
//
//   - blocks are written to the file at once, always into space the last committed state does
//     not use, so the committed file stays intact until the next commit;
//   - the node and block B-trees are changed in memory (copy on write: a changed page gets a new
//     place when it is written);
//   - commit() writes the changed B-tree pages, then marks the header's allocation maps invalid,
//     writes the maps and the density list, and last writes the header with the new B-tree roots.
//     A crash before the last write leaves the previous committed state readable (its maps may
//     be marked invalid, which open() repairs by rebuilding them from the B-trees);
//   - space given up by a transaction (replaced pages and blocks) is not reused before the commit
//     that stops referring to it; the maps that commit writes already count it free, so every
//     committed file has exact maps;
//   - rollback() forgets everything since the last commit.
//
// Block reference counts follow the usual convention: a block used once has cRef 2 (the block
// B-tree's own reference plus one); add_ref/release move it, and a block whose count would drop
// to 1 leaves the block B-tree and its space is freed.
//
// An ANSI file stops before it would pass the size its header's maps can address
// (kAnsiMaxFileSize): the operation that would grow the file past it throws ErrorCode::TooLarge
// and the caller decides (typically rollback()). Nothing on disk is changed by that failure.
//
// Memory: the B-tree pages touched since the last commit plus a bounded cache of clean pages, a
// 1 MB write buffer, and 496 bytes of allocation map per 248 KB of file. One thread at a time.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pst/ndb/ndb.h"
#include "pst/ndb/ndb_alloc.h"
#include "pst/ndb/ndb_format.h"
#include "pst/util/file.h"

namespace pst::ndb {

template <class Entry>
class BTreeWriter;

class NdbWriter {
public:
    // Creates a new, empty file (no nodes yet: the messaging layer adds them). An existing file
    // is an error (ErrorCode::CannotOpen) unless `replace` is set.
    static std::unique_ptr<NdbWriter> create(const std::filesystem::path& path, Format format, CryptMethod crypt,
                                             bool replace = false);
    // Opens an existing file to change it. Maps marked invalid (a crash during a commit, or a
    // file written elsewhere) are rebuilt from the B-trees and written at the next commit.
    // Errors: those of File::open_read_write and Header::parse; Unsupported for 4 KB-page files.
    static std::unique_ptr<NdbWriter> open(const std::filesystem::path& path);

    ~NdbWriter();
    NdbWriter(const NdbWriter&) = delete;
    NdbWriter& operator=(const NdbWriter&) = delete;

    const Layout& layout() const noexcept { return *layout_; }
    Format format() const noexcept { return layout_->format; }
    CryptMethod crypt_method() const noexcept { return static_cast<CryptMethod>(header_.bCryptMethod); }
    // The header as last committed.
    const Header& committed_header() const noexcept { return header_; }
    const std::filesystem::path& path() const;
    // End of the file with the space allocated so far (committed or not).
    uint64_t file_size() const noexcept { return amap_.file_eof(); }
    // The largest end of file the format allows.
    uint64_t size_limit() const noexcept { return limit_; }
    // Lowers the limit (never raises it past the format's): lets tests reach it quickly.
    void lower_size_limit(uint64_t limit) { limit_ = std::min(limit_, limit); }
    bool maps_were_rebuilt() const noexcept { return maps_rebuilt_; }
    // Space kept back below the size limit for what commits still have to write (tables,
    // B-tree pages) when several changes share one commit: allocations stop this much short of
    // the limit unless the headroom is in use (use_headroom), as it is while committing.
    void set_headroom(uint64_t bytes) noexcept { headroom_ = bytes; }
    void use_headroom(bool on) noexcept { headroom_in_use_ = on; }
    bool headroom_in_use() const noexcept { return headroom_in_use_; }

    // ---- ids ----
    // The next node id of a type (its index taken from the header's counters).
    Nid allocate_nid(NidType type);
    // Raises a type's counter so that `nid` is never handed out (for fixed, well-known ids).
    void reserve_nid(Nid nid);

    // ---- blocks ----
    // Writes one block (at most layout().max_block_data() bytes) and enters it in the block
    // B-tree with cRef 2. External blocks are encoded with the file's method.
    Bid write_block(ByteView data, bool internal);
    // Whether a block as stored in a file of `method` can be written here as it is: its stored
    // bytes, and so its CRC, would be the same (no encoding, or the permutation, which does not
    // depend on the block's id; the cyclic method does).
    bool stores_like(CryptMethod method) const noexcept {
        return method == crypt_method() && (method == CryptMethod::None || method == CryptMethod::Permute);
    }
    // Writes an external block given as stored (already encoded) with its CRC, as write_block
    // would have written the same data. Only where stores_like(its file's method) holds.
    Bid write_stored_block(ByteView stored, uint32_t crc);
    // Decoded data of a block, through the B-tree as changed so far.
    Bytes read_block(Bid bid);
    std::optional<BbtEntry> find_block(Bid bid);
    void add_ref(Bid bid);
    // Drops one reference; returns true when the block left the B-tree.
    bool release(Bid bid);

    // ---- data trees and subnode trees ----
    // The bytes of a node as a single block or an XBLOCK/XXBLOCK tree; 0 for no bytes.
    Bid write_data(ByteView data);
    // All bytes of a data tree written by write_data or a DataTreeBuilder (or any file's).
    Bytes read_data(Bid root);
    // The bytes a data tree holds (0 for no tree).
    uint64_t data_size(Bid root);
    // What a subnode tree's nodes hold: their data and, nested, their own subnodes.
    uint64_t subnodes_data_size(Bid root);
    // The leaf blocks of a data tree, in order (a heap addresses its blocks by index).
    std::vector<Bid> data_leaves(Bid root);
    // A subnode tree (SLBLOCK, or SIBLOCK over SLBLOCKs) of entries sorted by nid; 0 when empty.
    Bid write_subnodes(std::vector<SlEntry> entries);
    std::vector<SlEntry> read_subnodes(Bid root);
    // Releases a data tree or a subnode tree; blocks that leave the B-tree take their children
    // (and, for subnodes, their data and subnode trees) with them.
    void release_tree(Bid root);
    // Releases only the SLBLOCK/SIBLOCK blocks of a subnode tree, leaving the entries' own trees
    // to the caller (who keeps them under a new subnode tree). Returns false when the tree is
    // shared with another node: its entries then stay referenced through it, and the caller adds
    // a reference to each entry's trees it keeps.
    bool release_subnode_blocks(Bid root);

    // Streams a node's bytes into blocks, keeping one block in memory.
    class DataTreeBuilder {
    public:
        explicit DataTreeBuilder(NdbWriter& writer) : writer_(&writer) {}
        void append(const uint8_t* data, size_t size);
        void append(ByteView data) { append(data.data(), data.size()); }
        uint64_t size() const noexcept { return total_; }
        // The root of the tree (0 when nothing was appended).
        Bid finish();

    private:
        void flush_block();
        NdbWriter* writer_;
        Bytes pending_;
        std::vector<Bid> leaves_;
        std::vector<uint32_t> leaf_sizes_;
        uint64_t total_ = 0;
    };

    // A copy of another file's data tree (a value of an item being copied): its blocks as they
    // are stored when stores_like(the other file's method), else decoded and encoded again.
    // Every block read is checked as the reader checks it. Returns the new root (0 when empty).
    Bid copy_data_tree(const DataTree& tree);

    // Writes a data tree over given leaf blocks (already written, with their sizes).
    Bid write_tree_over(const std::vector<Bid>& leaves, const std::vector<uint32_t>& sizes);

    // ---- nodes ----
    std::optional<NbtEntry> find_node(Nid nid);
    // Inserts or replaces a node's entry. The trees it stops referring to are the caller's to
    // release.
    void put_node(const NbtEntry& entry);
    void erase_node(Nid nid);
    // Every node in id order (as changed so far).
    void for_each_node(const std::function<bool(const NbtEntry&)>& visit);
    void for_each_block(const std::function<bool(const BbtEntry&)>& visit);

    // ---- transactions ----
    // A point within the transaction that a failed change can return to by taking back only
    // the blocks written since (discard_blocks_since): for a change that writes nothing but new
    // blocks until it can no longer fail, as saving an item does, the rest of the transaction
    // stays as it was.
    struct BlockMark {
        Bid next_bid = 0;
    };
    BlockMark block_mark() const noexcept { return BlockMark{working_.bidNextB}; }
    void discard_blocks_since(BlockMark mark);
    bool dirty() const noexcept;
    void commit();
    void rollback();
    // Commits and flushes to disk.
    void close();

    // A reader over the committed state: valid until the next commit (the space it reads may be
    // reused after that). Cheap to call again.
    std::shared_ptr<Ndb> committed_view();

    // Counters for tests and benchmarks.
    struct Stats {
        uint64_t blocks_written = 0, pages_written = 0, bytes_written = 0, commits = 0;
    };
    const Stats& stats() const noexcept { return stats_; }

private:
    NdbWriter(std::shared_ptr<File> file, const Header& header, bool fresh);
    void load_maps();
    void rebuild_maps();
    void write_header(const Header& header);
    void write_maps();
    Ib allocate(uint64_t size, uint64_t align);
    void free_space(Ib ib, uint64_t size, bool fresh);
    Bid next_block_id(bool internal);
    // Writes a block whose size is checked: `data` encoded with the file's method when external,
    // or as it is with its CRC given when it comes stored from another file.
    Bid place_block(ByteView data, bool internal, std::optional<uint32_t> stored_crc);
    void write_page_at(Bytes& page, PageType type, Ib ib, Bid bid);
    // Blocks go out through a buffer that gathers neighbours into one write; everything in it
    // reaches the file before a commit writes anything that refers to it.
    uint8_t* reserve_write(Ib ib, size_t size);
    void flush_writes();
    Bid write_tree_level(const std::vector<Bid>& children, const std::vector<uint64_t>& sizes, uint8_t level,
                         std::vector<uint64_t>* out_sizes);

    std::shared_ptr<File> file_;
    const Layout* layout_;
    Header header_;   // as committed
    Header working_;  // counters as they stand in this transaction
    uint64_t limit_;
    uint64_t headroom_ = 0;
    bool headroom_in_use_ = false;
    AllocationMap amap_;
    std::unique_ptr<BTreeWriter<NbtEntry>> nbt_;
    std::unique_ptr<BTreeWriter<BbtEntry>> bbt_;
    std::unordered_set<Bid> fresh_blocks_;                  // written in this transaction
    std::unordered_map<Bid, Bytes> fresh_internal_;         // their data-tree and subnode blocks
    std::vector<std::pair<Ib, uint64_t>> pending_free_;     // free once the next commit is written
    bool maps_rebuilt_ = false;
    bool rewrite_map_pages_ = false;  // every region's PMap/FMap/FPMap too, not only new ones
    bool maps_dirty_ = false;
    bool header_dirty_ = false;
    std::shared_ptr<Ndb> view_;
    Stats stats_;
    Ib write_buffer_at_ = 0;
    Bytes write_buffer_;
    Bytes copy_scratch_;  // one stored block on its way from another file

    template <class Entry>
    friend class BTreeWriter;
};

}  // namespace pst::ndb
