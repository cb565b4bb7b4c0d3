/*
 * Writes the structures that sit on top of the node database: data trees of leaf blocks under
 * XBLOCK and XXBLOCK index blocks, a heap of small numbered allocations kept in a data tree's
 * leaves, B-trees whose nodes are heap allocations, and the property contexts and tables built
 * from them. DataTreeEditor keeps a flat list of leaf ids and sizes, and rebuilds only the index
 * blocks whose leaves changed. HeapEditor loads heap blocks lazily, edits allocations in memory,
 * and on flush serializes each changed block as a leaf of its DataTreeEditor. BthEditor and
 * TableEditor store everything through HeapEditor and keep the hids it hands back. They write
 * subnodes through the NdbWriter, and the heap must be flushed after all their edits so that what
 * it writes includes them.
 */
#include "pst/ltp/ltp_writer.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {

using ndb::Bid;
using ndb::Layout;
using ndb::Nid;
using ndb::NidType;
using ndb::SlEntry;

namespace {

// Reads n bytes as a little-endian number by starting at the highest byte and shifting left 8 bits
// per byte. For example, the bytes {0x34, 0x12} with n = 2 give 0x1234, and n = 0 gives 0.
uint64_t load_le(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// Writes the low n bytes of v with the least significant byte first and drops any higher bits. For
// example, v = 0x123456 with n = 2 stores 0x56 then 0x34.
void store_le(uint8_t* p, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds one index block: a header followed by count child ids of id_size bytes each. Level 1
// lists leaves and level 2 lists level-1 blocks, and total is the byte size of everything beneath
// it. cEnt is cut to 16 bits, so callers keep count within xblock_capacity().
Bid write_xblock(ndb::NdbWriter& w, uint8_t level, const Bid* children, size_t count, uint64_t total) {
    const Layout& l = w.layout();
    // lcbTotal holds only 32 bits, so a larger total is refused before any block is written.
    if (total > 0xFFFFFFFFull) throw Error(ErrorCode::TooLarge, "A value larger than 4 GB cannot be stored.");
    Bytes block(ndb::XBlockHeader::kSize + count * l.id_size, 0);
    ndb::XBlockHeader h;
    h.cLevel = level;
    h.cEnt = static_cast<uint16_t>(count);
    h.lcbTotal = static_cast<uint32_t>(total);
    h.write(block.data());
    for (size_t i = 0; i < count; ++i) put_uint(block.data() + ndb::XBlockHeader::kSize + i * l.id_size, children[i], l.id_size);
    return w.write_block(block, true);
}

// The fill level a heap block's free space maps to (0 = plenty, 15 = full).
uint8_t fill_level(size_t free) {
    // The limits are scanned from the largest down, and the first one free reaches gives the
    // level. For example, free = 3000 misses 3584 but reaches 2560, giving 1; free = 5 reaches
    // none, giving 15.
    static const size_t limits[] = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768, 512, 256, 128, 64, 32, 16, 8};
    for (uint8_t i = 0; i < 15; ++i)
        if (free >= limits[i]) return i;
    return 15;
}

// Marks a block whose fill level has not yet been read from its holder nor computed. serialize
// writes such a level as 0, and block() only fills entries still holding this value.
constexpr uint8_t kUnknownLevel = 0xFF;

}  // namespace

// ---- DataTreeEditor -----------------------------------------------------------------------------

DataTreeEditor::DataTreeEditor(ndb::NdbWriter& writer, Bid root) : w_(writer), root_(root) {
    // Root 0 is an empty tree with no leaves and no groups; flush returns 0 until a leaf is
    // appended.
    if (root == 0) return;
    const Layout& l = w_.layout();
    auto entry = w_.find_block(root);
    if (!entry) throw_corrupt(Corruption::MissingNode, "block " + hex(root) + " is missing");
    // A root that is not internal is the only leaf, and its byte size comes from the block entry's
    // cb.
    if (!ndb::bid_is_internal(root)) {
        leaves_.push_back(root);
        sizes_.push_back(entry->cb);
        return;
    }
    // A reference count above 2 is taken as the tree being used by another node too; the XBLOCKs
    // below may raise this flag as well.
    bool shared = entry->cRef > 2;
    // Parses an index block expected at a given level and appends its child ids to out. It throws
    // on a wrong block type, a wrong level, or an entry count that would read past the block's
    // bytes.
    auto read_x = [&](Bid bid, uint8_t level, std::vector<Bid>& out) {
        Bytes b = w_.read_block(bid);
        ndb::XBlockHeader h = ndb::XBlockHeader::parse(b);
        if (h.btype != ndb::kBlockTypeXBlock || h.cLevel != level ||
            ndb::XBlockHeader::kSize + static_cast<size_t>(h.cEnt) * l.id_size > b.size())
            throw_corrupt(Corruption::Malformed, "data tree block " + hex(bid) + " is malformed");
        ByteView v(b);
        for (size_t i = 0; i < h.cEnt; ++i) out.push_back(v.uint(ndb::XBlockHeader::kSize + i * l.id_size, l.id_size));
    };
    Bytes top = w_.read_block(root);
    ndb::XBlockHeader h = ndb::XBlockHeader::parse(top);
    std::vector<Bid> xblocks;
    // A level-2 root is an XXBLOCK whose children are the XBLOCKs. Any other level makes the root
    // the single XBLOCK, and read_x then insists on level 1.
    if (h.cLevel == 2) {
        xxblock_ = root;
        read_x(root, 2, xblocks);
    } else {
        xblocks.push_back(root);
    }
    const size_t cap = l.xblock_capacity();
    bool regular = true;
    for (size_t g = 0; g < xblocks.size(); ++g) {
        auto xe = w_.find_block(xblocks[g]);
        if (xe && xe->cRef > 2) shared = true;
        // Group sizes start at 0 and are summed from leaf sizes further down only when the
        // grouping is regular.
        groups_.push_back(Group{xblocks[g], false, 0});
        size_t before = leaves_.size();
        read_x(xblocks[g], 1, leaves_);
        size_t count = leaves_.size() - before;
        // Leaves are found by index / capacity: every XBLOCK but the last must be full.
        if (count == 0 || count > cap || (g + 1 < xblocks.size() && count != cap)) regular = false;
    }
    // Each leaf must be known to find_block, and sizes_ stays parallel to leaves_ at every index.
    for (Bid leaf : leaves_) {
        auto le = w_.find_block(leaf);
        if (!le) throw_corrupt(Corruption::MissingNode, "block " + hex(leaf) + " is missing");
        sizes_.push_back(le->cb);
    }
    if (regular)
        for (size_t i = 0; i < leaves_.size(); ++i) groups_[i / cap].size += sizes_[i];
    // A tree another node also uses: take our own references to its leaves and write our own
    // XBLOCKs at the next flush, so that the other owner keeps what it has.
    if (shared) {
        for (Bid leaf : leaves_) w_.add_ref(leaf);
        // Every group is marked dirty, so flush writes a new XBLOCK for each one instead of
        // reusing the shared ones.
        for (auto& g : groups_) g.dirty = true;
        dirty_ = true;
    }
    // XBLOCKs grouped otherwise (another writer's) are replaced by regular ones at the flush.
    if (!regular) {
        // The old index blocks are released now and the group list is emptied. flush then sees no
        // groups, creates them with xblock 0 and writes each one from the leaf list.
        for (auto& g : groups_) w_.release(g.xblock);
        if (xxblock_) w_.release(xxblock_);
        xxblock_ = 0;
        groups_.clear();
        dirty_ = true;
    }
}

uint64_t DataTreeEditor::total_size() const {
    // Sums in 64 bits, so many 32-bit leaf sizes cannot overflow the total.
    uint64_t t = 0;
    for (uint32_t s : sizes_) t += s;
    return t;
}

void DataTreeEditor::replace_leaf(size_t index, Bid bid, uint32_t size) {
    // at() throws on an index past the end before anything is released. The old leaf is released
    // because the editor holds one reference per leaf.
    w_.release(leaves_.at(index));
    leaves_[index] = bid;
    sizes_[index] = size;
    // Leaf i belongs to group i / capacity; with capacity 3, index 4 is in group 1. A group not
    // yet created needs no mark, because flush writes any group whose xblock is 0.
    size_t g = index / w_.layout().xblock_capacity();
    if (g < groups_.size()) groups_[g].dirty = true;
    dirty_ = true;
}

// Does nothing on an empty tree. The group of the new last leaf is marked dirty; if the removed
// leaf was alone in its group, flush drops that group. For example, with capacity 3, going from 4
// leaves to 3 dirties group 0, and flush then keeps only one group.
void DataTreeEditor::pop_leaf() {
    if (leaves_.empty()) return;
    w_.release(leaves_.back());
    leaves_.pop_back();
    sizes_.pop_back();
    size_t cap = w_.layout().xblock_capacity();
    size_t g = leaves_.empty() ? 0 : (leaves_.size() - 1) / cap;
    if (g < groups_.size()) groups_[g].dirty = true;
    dirty_ = true;
}

void DataTreeEditor::append_leaf(Bid bid, uint32_t size) {
    // The bid is stored as given, with no add_ref: the caller's reference becomes the tree's.
    leaves_.push_back(bid);
    sizes_.push_back(size);
    size_t g = (leaves_.size() - 1) / w_.layout().xblock_capacity();
    if (g < groups_.size()) groups_[g].dirty = true;
    dirty_ = true;
}

// Returns the old root when nothing changed. With 0 or 1 leaves the leaf itself, or 0, becomes the
// root and every index block is released. Otherwise the leaves are cut into groups of capacity;
// dirty or new groups get a new XBLOCK, and more than one group needs an XXBLOCK above them.
Bid DataTreeEditor::flush() {
    if (!dirty_) return root_;
    const size_t cap = w_.layout().xblock_capacity();
    const size_t n = leaves_.size();
    if (n <= 1) {
        for (auto& g : groups_)
            if (g.xblock) w_.release(g.xblock);
        groups_.clear();
        if (xxblock_) w_.release(xxblock_);
        xxblock_ = 0;
        root_ = n ? leaves_[0] : 0;
        dirty_ = false;
        return root_;
    }
    // Rounds up: 7 leaves with capacity 3 give 3 groups.
    const size_t ng = (n + cap - 1) / cap;
    while (groups_.size() > ng) {
        if (groups_.back().xblock) w_.release(groups_.back().xblock);
        groups_.pop_back();
    }
    // Groups added by the resize have xblock 0, which the loop below treats as needing a write.
    groups_.resize(ng);
    bool any = false;
    std::vector<Bid> xbids(ng);
    std::vector<uint64_t> xsizes(ng, 0);
    for (size_t g = 0; g < ng; ++g) {
        if (groups_[g].dirty || groups_[g].xblock == 0) {
            size_t first = g * cap, count = std::min(cap, n - first);
            uint64_t size = 0;
            for (size_t i = first; i < first + count; ++i) size += sizes_[i];
            // The new XBLOCK is written before the old one is released, and groups_[g].size is
            // refreshed from the leaves it now lists.
            Bid old = groups_[g].xblock;
            groups_[g].xblock = write_xblock(w_, 1, leaves_.data() + first, count, size);
            groups_[g].size = size;
            if (old) w_.release(old);
            groups_[g].dirty = false;
            any = true;
        }
        xbids[g] = groups_[g].xblock;
        xsizes[g] = groups_[g].size;
    }
    if (ng == 1) {
        if (xxblock_) w_.release(xxblock_);
        xxblock_ = 0;
        root_ = xbids[0];
    } else {
        // One XXBLOCK lists at most capacity XBLOCKs, which limits a tree to capacity times
        // capacity leaves.
        if (ng > cap) throw Error(ErrorCode::TooLarge, "A value this large cannot be stored.");
        // The XXBLOCK is rewritten only when some XBLOCK id changed or none exists yet; otherwise
        // the existing root is kept.
        if (any || xxblock_ == 0) {
            uint64_t total = 0;
            for (uint64_t s : xsizes) total += s;
            Bid old = xxblock_;
            xxblock_ = write_xblock(w_, 2, xbids.data(), ng, total);
            if (old) w_.release(old);
        }
        root_ = xxblock_;
    }
    dirty_ = false;
    return root_;
}

// ---- HeapEditor ---------------------------------------------------------------------------------

struct HeapEditor::Block {
    // false means the allocations are not in memory: not yet read, or dropped by flush to save
    // memory. block() reads them back from the tree leaf.
    bool loaded = false;
    bool dirty = false;
    std::vector<Bytes> allocs;  // allocation index i + 1
    // Parallel to allocs. A freed slot before the last keeps empty bytes with live false, so later
    // indices, and the hids built from them, stay put.
    std::vector<bool> live;
    // Sum of all allocation sizes in this block; it is kept in step by place, replace and free and
    // used to compute the serialized size.
    size_t data_bytes = 0;
};

// A new heap starts with one loaded, empty block 0. The block and the header are marked dirty, so
// the first flush writes the header with the client signature and user root.
HeapEditor::HeapEditor(ndb::NdbWriter& writer, uint8_t client_signature)
    : w_(writer), l_(writer.layout()), tree_(writer, 0), client_sig_(client_signature) {
    auto b = std::make_unique<Block>();
    b->loaded = true;
    blocks_.push_back(std::move(b));
    levels_.push_back(kUnknownLevel);
    mark_dirty(0);
    loaded_blocks_ = 1;
    header_dirty_ = true;
}

void HeapEditor::mark_dirty(size_t index) {
    // Records the index in dirty_blocks_, which flush walks to serialize and write each changed
    // block.
    blocks_[index]->dirty = true;
    dirty_blocks_.insert(index);
}

HeapEditor::HeapEditor(ndb::NdbWriter& writer, Bid data_root)
    : w_(writer), l_(writer.layout()), tree_(writer, data_root) {
    // A heap needs at least block 0, which holds its header, so an empty tree is taken as
    // corruption.
    if (tree_.leaf_count() == 0) throw_corrupt(Corruption::Malformed, "a node that should hold a heap is empty");
    // One unloaded Block per tree leaf with all levels unknown. Block 0 is read at once to get the
    // client signature, the user root and the first 8 fill levels.
    for (size_t i = 0; i < tree_.leaf_count(); ++i) blocks_.push_back(std::make_unique<Block>());
    levels_.assign(tree_.leaf_count(), kUnknownLevel);
    block(0);
    // An adopted (shared) tree must be written again as our own.
    if (tree_.dirty()) header_dirty_ = true;
}

HeapEditor::~HeapEditor() = default;

size_t HeapEditor::header_size(size_t index) const {
    // Block 0 starts with the heap header, blocks of the Bitmap kind with the bitmap header, and
    // all others with the page header.
    switch (heap_block_kind(index)) {
    case HeapBlockKind::First: return HnHdr::kSize;
    case HeapBlockKind::Bitmap: return HnBitmapHdr::kSize;
    case HeapBlockKind::Page: return HnPageHdr::kSize;
    }
    return HnPageHdr::kSize;
}

// Gives the block that stores a block's fill level. Blocks 0 to 7 are mapped by block 0; after
// that, each run of 128 starting at 8 is mapped by its first block. For example, index 200 gives 8
// + (192 / 128) * 128 = 136, and 136 maps itself.
size_t HeapEditor::holder_of(size_t index) const { return index < 8 ? 0 : 8 + (index - 8) / 128 * 128; }

// Loads a block on first use. The first 16 bits give the offset of the page map, the header kind
// decides which fill levels it carries, and the page map gives the allocation boundaries.
HeapEditor::Block& HeapEditor::block(size_t index) {
    Block& b = *blocks_.at(index);
    if (b.loaded) return b;
    Bytes data = w_.read_block(tree_.leaf(index));
    ByteView v(data);
    size_t ibHnpm = v.u16(0);
    if (index == 0) {
        HnHdr h = HnHdr::parse(v);
        if (h.bSig != kHnSignature) throw_corrupt(Corruption::BadSignature, "a heap block lacks its signature");
        client_sig_ = h.bClientSig;
        user_root_ = h.hidUserRoot;
        // The heap header packs eight 4-bit levels, block k in bits 4k to 4k+3. Only unknown
        // entries are filled, so a level already computed in memory is not overwritten by the
        // stored one.
        for (size_t k = 0; k < 8 && k < levels_.size(); ++k)
            if (levels_[k] == kUnknownLevel) levels_[k] = (h.rgbFillLevel >> (4 * k)) & 0xF;
    } else if (heap_block_kind(index) == HeapBlockKind::Bitmap) {
        // A bitmap block stores levels from byte 2, two per byte: even k in the low nibble and odd
        // k in the high one. For example, k = 3 is the high nibble of byte 3.
        for (size_t k = 0; k < 128 && index + k < levels_.size(); ++k) {
            uint8_t byte = v.u8(2 + k / 2);
            if (levels_[index + k] == kUnknownLevel) levels_[index + k] = (k % 2) ? (byte >> 4) : (byte & 0xF);
        }
    }
    HnPageMap map = HnPageMap::parse(v, ibHnpm);
    // rgibAlloc holds cAlloc + 1 offsets, and allocation k spans offsets [k] to [k+1]. A
    // zero-length span is read back as a freed slot.
    for (size_t k = 0; k < map.cAlloc; ++k) {
        uint16_t s = map.rgibAlloc[k], e = map.rgibAlloc[k + 1];
        b.allocs.emplace_back(data.begin() + s, data.begin() + e);
        b.live.push_back(e > s);
        b.data_bytes += e - s;
    }
    b.loaded = true;
    ++loaded_blocks_;
    return b;
}

// Layout size: header, data, one pad byte if that sum is odd, 4 bytes, then a 2-byte offset for
// each allocation plus one. For example, a 12-byte header, 17 data bytes and 2 allocations give
// 29, padded to 30, plus 4, plus 6, which is 40.
size_t HeapEditor::serialized_size(const Block& b, size_t index) const {
    size_t end = header_size(index) + b.data_bytes;
    end += end & 1;
    return end + 4 + 2 * (b.allocs.size() + 1);
}

bool HeapEditor::fits(const Block& b, size_t index, size_t extra, bool new_slot) const {
    // A new slot is refused once the allocation count would reach 2 to the power of
    // hid_index_bits, since the slot number must fit the hid's index field.
    if (new_slot && b.allocs.size() + 1 >= (1u << l_.hid_index_bits)) return false;
    // Adds the bytes to store, 2 bytes for a new page-map offset, and 1 more byte. The result must
    // stay within max_block_data.
    return serialized_size(b, index) + extra + (new_slot ? 2 : 0) + 1 <= l_.max_block_data();
}

// Uses the first freed slot if there is one, otherwise appends a slot; the caller has already
// checked the fit. The hid names slot + 1 and the block index, so slot 0 of block 3 becomes index
// 1 of block 3.
Hid HeapEditor::place(size_t index, ByteView bytes) {
    Block& b = *blocks_[index];
    size_t slot = b.allocs.size();
    for (size_t k = 0; k < b.allocs.size(); ++k)
        if (!b.live[k]) {
            slot = k;
            break;
        }
    if (slot == b.allocs.size()) {
        b.allocs.emplace_back();
        b.live.push_back(false);
    }
    b.allocs[slot] = bytes.copy();
    b.live[slot] = true;
    b.data_bytes += bytes.size();
    mark_dirty(index);
    return make_hid(static_cast<uint32_t>(slot + 1), static_cast<uint32_t>(index), l_);
}

// Only the last block is tried; free space in earlier blocks is not searched. If it does not fit
// there, a new block is appended, and that block first counts as dirty when place marks it.
Hid HeapEditor::allocate(ByteView bytes) {
    if (bytes.size() > kMaxHeapAllocation)
        throw Error(ErrorCode::InvalidArgument, "A heap allocation of " + std::to_string(bytes.size()) + " bytes is too large.");
    size_t last = blocks_.size() - 1;
    Block& b = block(last);
    // A freed slot in the last block can be reused, so the fit test then adds no 2-byte page-map
    // entry.
    bool reuse = std::find(b.live.begin(), b.live.end(), false) != b.live.end();
    if (fits(b, last, bytes.size(), !reuse)) return place(last, bytes);
    // The block count must stay below 0xFFFF.
    if (blocks_.size() >= 0xFFFF) throw Error(ErrorCode::TooLarge, "A table or property list has grown too large.");
    auto nb = std::make_unique<Block>();
    nb->loaded = true;
    blocks_.push_back(std::move(nb));
    levels_.push_back(kUnknownLevel);
    ++loaded_blocks_;
    return place(blocks_.size() - 1, bytes);
}

// Returns a copy of the allocation. Index 0 is never valid because slot numbers in hids start at
// 1.
Bytes HeapEditor::read(Hid hid) {
    HidParts p = split_hid(hid, l_);
    if (!hnid_is_hid(hid) || p.block >= blocks_.size())
        throw_corrupt(Corruption::OutOfRange, "heap reference " + hex(hid) + " names no block");
    Block& b = block(p.block);
    if (p.index == 0 || p.index > b.allocs.size() || !b.live[p.index - 1])
        throw_corrupt(Corruption::OutOfRange, "heap reference " + hex(hid) + " names no allocation");
    return b.allocs[p.index - 1];
}

// Equal bytes change nothing and keep the block clean. A value that shrinks, or that grows within
// its block's room, is changed in place and keeps its hid. A larger value is freed and allocated
// again, possibly in another block, so callers must store the returned hid.
Hid HeapEditor::replace(Hid hid, ByteView bytes) {
    if (bytes.size() > kMaxHeapAllocation)
        throw Error(ErrorCode::InvalidArgument, "A heap allocation of " + std::to_string(bytes.size()) + " bytes is too large.");
    HidParts p = split_hid(hid, l_);
    Block& b = block(p.block);
    if (p.index == 0 || p.index > b.allocs.size() || !b.live[p.index - 1])
        throw_corrupt(Corruption::OutOfRange, "heap reference " + hex(hid) + " names no allocation");
    Bytes& cur = b.allocs[p.index - 1];
    if (cur.size() == bytes.size() && std::equal(cur.begin(), cur.end(), bytes.begin())) return hid;
    size_t old = cur.size();
    if (bytes.size() <= old || fits(b, p.block, bytes.size() - old, false)) {
        b.data_bytes = b.data_bytes - old + bytes.size();
        cur = bytes.copy();
        mark_dirty(p.block);
        return hid;
    }
    // free may drop trailing slots, but the new allocation then goes into the last block and not
    // necessarily back into this one.
    free(hid);
    return allocate(bytes);
}

// Unknown or already freed hids are ignored, so freeing twice is harmless.
void HeapEditor::free(Hid hid) {
    HidParts p = split_hid(hid, l_);
    Block& b = block(p.block);
    if (p.index == 0 || p.index > b.allocs.size() || !b.live[p.index - 1]) return;
    b.data_bytes -= b.allocs[p.index - 1].size();
    b.allocs[p.index - 1].clear();
    b.live[p.index - 1] = false;
    // Trailing freed slots are dropped to shrink the page map. Slots in the middle stay as empty
    // entries so that later hids keep pointing at the same data.
    while (!b.allocs.empty() && !b.live.back()) {
        b.allocs.pop_back();
        b.live.pop_back();
    }
    mark_dirty(p.block);
}

void HeapEditor::set_user_root(Hid hid) {
    // The header is marked dirty only when the root really changes.
    if (hid == user_root_) return;
    user_root_ = hid;
    header_dirty_ = true;
}

// Includes the data tree, which is dirty after a shared tree was adopted even if no allocation
// changed.
bool HeapEditor::dirty() const noexcept { return header_dirty_ || tree_.dirty() || !dirty_blocks_.empty(); }

// Writes the block layout: header, allocations back to back in slot order, a pad byte if needed,
// then the page map at ibHnpm. The first 16 bits hold ibHnpm for every kind of block. Freed slots
// add no bytes but are counted in cFree.
Bytes HeapEditor::serialize(size_t index) {
    Block& b = *blocks_[index];
    const size_t hdr = header_size(index);
    size_t ibHnpm = hdr + b.data_bytes;
    ibHnpm += ibHnpm & 1;
    Bytes out(ibHnpm + 4 + 2 * (b.allocs.size() + 1), 0);
    put_u16(out.data(), static_cast<uint16_t>(ibHnpm));
    auto level_of = [&](size_t k) -> uint8_t {
        return k < levels_.size() && levels_[k] != kUnknownLevel ? levels_[k] : 0;
    };
    if (index == 0) {
        HnHdr h;
        h.ibHnpm = static_cast<uint16_t>(ibHnpm);
        h.bClientSig = client_sig_;
        h.hidUserRoot = user_root_;
        for (size_t k = 0; k < 8; ++k) h.rgbFillLevel |= static_cast<uint32_t>(level_of(k)) << (4 * k);
        h.write(out.data());
    } else if (heap_block_kind(index) == HeapBlockKind::Bitmap) {
        // Packs the levels two per byte from byte 2 with the same nibble order block() reads,
        // covering the 128 blocks this one maps.
        for (size_t k = 0; k < 128; ++k) out[2 + k / 2] |= static_cast<uint8_t>(level_of(index + k) << (4 * (k % 2)));
    }
    HnPageMap map;
    map.cAlloc = static_cast<uint16_t>(b.allocs.size());
    size_t pos = hdr;
    // The first offset is the end of the header; each slot then adds its end offset, giving cAlloc
    // + 1 entries.
    map.rgibAlloc.push_back(static_cast<uint16_t>(pos));
    for (size_t k = 0; k < b.allocs.size(); ++k) {
        if (!b.live[k]) ++map.cFree;
        if (!b.allocs[k].empty()) std::memcpy(out.data() + pos, b.allocs[k].data(), b.allocs[k].size());
        pos += b.allocs[k].size();
        map.rgibAlloc.push_back(static_cast<uint16_t>(pos));
    }
    map.write(out.data() + ibHnpm);
    return out;
}

Bid HeapEditor::flush() {
    // With no changes the tree is still flushed, which returns its root without writing when the
    // tree is clean too.
    if (!dirty()) return tree_.flush();
    if (header_dirty_) {
        // The header lives in block 0, so a changed header loads block 0 and rewrites it.
        block(0);
        mark_dirty(0);
    }
    // Fill levels: a block whose level changes makes the block that maps it change too.
    for (int pass = 0; pass < 2; ++pass) {
        // A snapshot is taken because mark_dirty adds holders while this loop runs. The first pass
        // computes levels of the changed blocks and dirties their holders; the second pass
        // computes the holders' own levels. For example, a change in block 200 dirties block 136,
        // whose own level is stored in block 136 itself.
        std::vector<size_t> now(dirty_blocks_.begin(), dirty_blocks_.end());
        for (size_t i : now) {
            size_t h = holder_of(i);
            block(h);
            // Free space is max_block_data minus the serialized size, floored at 0, and then
            // mapped to a 4-bit level.
            uint8_t level = fill_level(l_.max_block_data() - std::min(l_.max_block_data(), serialized_size(*blocks_[i], i)));
            if (levels_[i] != level) {
                levels_[i] = level;
                mark_dirty(h);
            }
        }
    }
    for (size_t i : dirty_blocks_) {
        Block& b = *blocks_[i];
        Bytes bytes = serialize(i);
        Bid bid = w_.write_block(bytes, false);
        // Blocks past the tree's current leaf count were added by allocate and are appended as new
        // leaves.
        if (i < tree_.leaf_count()) tree_.replace_leaf(i, bid, static_cast<uint32_t>(bytes.size()));
        else tree_.append_leaf(bid, static_cast<uint32_t>(bytes.size()));
        b.dirty = false;
    }
    dirty_blocks_.clear();
    header_dirty_ = false;
    // The tree is flushed only after every changed leaf is in place, so its index blocks list the
    // new leaf ids.
    Bid root = tree_.flush();
    // Keep memory bounded: the first block (the header) and the last (where appends go) stay.
    if (loaded_blocks_ > 32) {
        // Only clean loaded blocks between the first and the last are dropped. Their levels stay
        // in levels_, and block() reloads the contents from the tree on next use.
        for (size_t i = 1; i + 1 < blocks_.size(); ++i) {
            Block& b = *blocks_[i];
            if (b.loaded && !b.dirty) {
                b.allocs.clear();
                b.allocs.shrink_to_fit();
                b.live.clear();
                b.data_bytes = 0;
                b.loaded = false;
                --loaded_blocks_;
            }
        }
    }
    return root;
}

// ---- BthEditor ----------------------------------------------------------------------------------

Hid BthEditor::create(HeapEditor& heap, uint8_t key_size, uint8_t data_size) {
    // Allocates a header holding only the key size and the record data size. The returned hid is
    // what a BthEditor is opened with and is usually set as a heap's user root.
    uint8_t hdr[BthHeader::kSize];
    BthHeader h;
    h.cbKey = key_size;
    h.cbEnt = data_size;
    h.write(hdr);
    return heap.allocate(ByteView(hdr, sizeof hdr));
}

BthEditor::BthEditor(HeapEditor& heap, Hid header) : heap_(heap), header_hid_(header) {
    Bytes raw = heap_.read(header);
    BthHeader h = BthHeader::parse(raw);
    if (h.bType != client_sig::Bth) throw_corrupt(Corruption::BadSignature, "a B-tree-on-heap has a wrong signature");
    // Keys are read into a 64-bit value, so more than 8 key bytes cannot be handled; data over 32
    // bytes and more than 8 index levels are refused as well.
    if (h.cbKey == 0 || h.cbKey > 8 || h.cbEnt == 0 || h.cbEnt > 32 || h.bIdxLevels > 8)
        throw_corrupt(Corruption::Malformed, "a B-tree-on-heap has an impossible shape");
    key_size_ = h.cbKey;
    data_size_ = h.cbEnt;
    levels_ = h.bIdxLevels;
    root_ = h.hidRoot;
}

void BthEditor::write_header() {
    uint8_t hdr[BthHeader::kSize];
    BthHeader h;
    h.cbKey = key_size_;
    h.cbEnt = data_size_;
    h.bIdxLevels = levels_;
    h.hidRoot = root_;
    h.write(hdr);
    // The header is always the same size, so replace keeps it in place; the hid is still taken
    // back as replace returns it.
    header_hid_ = heap_.replace(header_hid_, ByteView(hdr, sizeof hdr));
}

uint64_t BthEditor::key_at(ByteView records, size_t index, unsigned level) const {
    // Records are packed with no gaps, and each starts with its key in little-endian order. The
    // record size depends on the level: leaves hold key and data, while index records hold key and
    // a 4-byte child hid.
    return load_le(records.data() + index * record_size(level), key_size_);
}

// Descends from the root and, at each index level, follows the last record whose key is not above
// the one sought. For example, index keys 10, 40 and 70 send a search for 50 to the child of 40,
// and a search for 5 finds nothing. Leaves are scanned in a line, and only the data part of the
// match is returned.
std::optional<Bytes> BthEditor::find(uint64_t key) {
    Hid hid = root_;
    unsigned level = levels_;
    while (hid) {
        Bytes recs = heap_.read(hid);
        size_t rs = record_size(level), n = recs.size() / rs;
        if (level == 0) {
            for (size_t i = 0; i < n; ++i)
                if (key_at(recs, i, 0) == key) return Bytes(recs.begin() + static_cast<long>(i * rs + key_size_),
                                                            recs.begin() + static_cast<long>((i + 1) * rs));
            return std::nullopt;
        }
        size_t ci = n;
        // Records are sorted, so the loop stops at the first key above the one sought.
        for (size_t i = 0; i < n && key_at(recs, i, level) <= key; ++i) ci = i;
        if (ci == n) return std::nullopt;
        hid = static_cast<Hid>(load_le(recs.data() + ci * rs + key_size_, 4));
        --level;
    }
    return std::nullopt;
}

// Inserts into the subtree at hid and returns that node's hid, which may move because heap replace
// can reallocate. When the node outgrows one allocation, its upper part becomes a new node,
// reported in split for the parent to add.
Hid BthEditor::insert(Hid hid, unsigned level, uint64_t key, ByteView data, std::optional<Split>& split) {
    Bytes recs = heap_.read(hid);
    const size_t rs = record_size(level);
    size_t n = recs.size() / rs;
    size_t inserted_at = n;
    if (level == 0) {
        size_t pos = 0;
        while (pos < n && key_at(recs, pos, 0) < key) ++pos;
        // An existing key has its data overwritten in place, which never grows the node or splits
        // it.
        if (pos < n && key_at(recs, pos, 0) == key) {
            std::memcpy(recs.data() + pos * rs + key_size_, data.data(), data_size_);
            return heap_.replace(hid, recs);
        }
        Bytes rec(rs, 0);
        store_le(rec.data(), key, key_size_);
        std::memcpy(rec.data() + key_size_, data.data(), data_size_);
        recs.insert(recs.begin() + static_cast<long>(pos * rs), rec.begin(), rec.end());
        inserted_at = pos;
        ++n;
    } else {
        size_t ci = 0;
        // ci stays 0 when the key is below every key, so such keys go down the first child.
        for (size_t i = 0; i < n && key_at(recs, i, level) <= key; ++i) ci = i;
        Hid child = static_cast<Hid>(load_le(recs.data() + ci * rs + key_size_, 4));
        std::optional<Split> cs;
        Hid nc = insert(child, level - 1, key, data, cs);
        bool changed = false;
        if (nc != child) {
            store_le(recs.data() + ci * rs + key_size_, nc, 4);
            changed = true;
        }
        // Lowering the first key keeps the rule that each index key is not above any key in its
        // subtree, which find relies on.
        if (key < key_at(recs, ci, level)) {
            store_le(recs.data() + ci * rs, key, key_size_);
            changed = true;
        }
        if (cs) {
            Bytes rec(rs, 0);
            store_le(rec.data(), cs->key, key_size_);
            store_le(rec.data() + key_size_, cs->hid, 4);
            recs.insert(recs.begin() + static_cast<long>((ci + 1) * rs), rec.begin(), rec.end());
            inserted_at = ci + 1;
            ++n;
            changed = true;
        }
        // An index node that nothing changed is not rewritten.
        if (!changed) return hid;
    }
    // A node holds at most kMaxHeapAllocation / record size records, because each node is a single
    // heap allocation.
    const size_t max = kMaxHeapAllocation / rs;
    if (n > max) {
        // Appends at the high end leave the left node full; other inserts split it in half.
        size_t keep = inserted_at == n - 1 ? n - 1 : n / 2;
        Bytes right(recs.begin() + static_cast<long>(keep * rs), recs.end());
        recs.resize(keep * rs);
        Hid right_hid = heap_.allocate(right);
        // The right node's first key becomes the key of the record the parent inserts just after
        // this child.
        split = Split{load_le(right.data(), key_size_), right_hid};
    }
    return heap_.replace(hid, recs);
}

void BthEditor::put(uint64_t key, ByteView data) {
    // Every record has the fixed data size given at create.
    if (data.size() != data_size_) throw Error(ErrorCode::InvalidArgument, "A record of the wrong size.");
    // An empty tree gets a one-record leaf as its root, with no index levels.
    if (root_ == 0) {
        Bytes rec(record_size(0), 0);
        store_le(rec.data(), key, key_size_);
        std::memcpy(rec.data() + key_size_, data.data(), data_size_);
        root_ = heap_.allocate(rec);
        levels_ = 0;
        write_header();
        return;
    }
    std::optional<Split> split;
    Hid nh = insert(root_, levels_, key, data, split);
    bool header_changed = nh != root_;
    root_ = nh;
    // A split root gets a new index root of two records: the old root's first key with its hid,
    // then the split key with the new right node, one level higher.
    if (split) {
        unsigned level = levels_ + 1u;
        Bytes first = heap_.read(root_);
        Bytes idx(2 * record_size(level), 0);
        store_le(idx.data(), load_le(first.data(), key_size_), key_size_);
        store_le(idx.data() + key_size_, root_, 4);
        store_le(idx.data() + record_size(level), split->key, key_size_);
        store_le(idx.data() + record_size(level) + key_size_, split->hid, 4);
        root_ = heap_.allocate(idx);
        levels_ = static_cast<uint8_t>(level);
        header_changed = true;
    }
    if (header_changed) write_header();
}

// Removes the key from the subtree at hid and returns the node's new hid, or 0 when the node
// became empty and was freed. removed tells whether the key was found at all.
Hid BthEditor::remove(Hid hid, unsigned level, uint64_t key, bool& removed) {
    Bytes recs = heap_.read(hid);
    const size_t rs = record_size(level);
    size_t n = recs.size() / rs;
    if (level == 0) {
        size_t pos = 0;
        while (pos < n && key_at(recs, pos, 0) != key) ++pos;
        if (pos == n) return hid;
        recs.erase(recs.begin() + static_cast<long>(pos * rs), recs.begin() + static_cast<long>((pos + 1) * rs));
        removed = true;
    } else {
        // A key below the first index key cannot be in this subtree.
        if (n == 0 || key < key_at(recs, 0, level)) return hid;
        size_t ci = 0;
        for (size_t i = 0; i < n && key_at(recs, i, level) <= key; ++i) ci = i;
        Hid child = static_cast<Hid>(load_le(recs.data() + ci * rs + key_size_, 4));
        Hid nc = remove(child, level - 1, key, removed);
        if (!removed) return hid;
        // An emptied child loses its record. Otherwise the child's new hid is stored and its key
        // refreshed from the child's first record, because the removed key may have been its
        // smallest.
        if (nc == 0) {
            recs.erase(recs.begin() + static_cast<long>(ci * rs), recs.begin() + static_cast<long>((ci + 1) * rs));
        } else {
            store_le(recs.data() + ci * rs + key_size_, nc, 4);
            Bytes child_recs = heap_.read(nc);
            store_le(recs.data() + ci * rs, load_le(child_recs.data(), key_size_), key_size_);
        }
    }
    if (recs.empty()) {
        heap_.free(hid);
        return 0;
    }
    return heap_.replace(hid, recs);
}

// Returns false and writes nothing when the key is absent.
bool BthEditor::erase(uint64_t key) {
    if (root_ == 0) return false;
    bool removed = false;
    Hid nh = remove(root_, levels_, key, removed);
    if (!removed) return false;
    root_ = nh;
    if (root_ == 0) levels_ = 0;
    // An index root with a single child gives way to it.
    while (root_ && levels_ > 0) {
        Bytes recs = heap_.read(root_);
        // Stops when the index root has more than one record.
        if (recs.size() != record_size(levels_)) break;
        Hid child = static_cast<Hid>(load_le(recs.data() + key_size_, 4));
        heap_.free(root_);
        root_ = child;
        --levels_;
    }
    write_header();
    return true;
}

// Visits records in key order: depth first, with children taken in record order. The ByteView
// points into a buffer local to the walk, so visit must copy what it keeps.
void BthEditor::for_each(const std::function<void(uint64_t, ByteView)>& visit) {
    std::function<void(Hid, unsigned)> walk = [&](Hid hid, unsigned level) {
        Bytes recs = heap_.read(hid);
        size_t rs = record_size(level);
        for (size_t off = 0; off + rs <= recs.size(); off += rs) {
            uint64_t k = load_le(recs.data() + off, key_size_);
            if (level == 0) visit(k, ByteView(recs.data() + off + key_size_, data_size_));
            else walk(static_cast<Hid>(load_le(recs.data() + off + key_size_, 4)), level - 1);
        }
    };
    if (root_) walk(root_, levels_);
}

// ---- property contexts --------------------------------------------------------------------------

uint64_t HeapEditor::stored_size() {
    // Loads every block to sum the sizes their serialized layouts take; the data tree's index
    // blocks are not counted.
    uint64_t total = 0;
    for (size_t i = 0; i < blocks_.size(); ++i) total += serialized_size(block(i), i);
    return total;
}

// Builds a property context in a new heap: a B-tree keyed by 2-byte tag id with 6-byte records of
// type and value. Fixed values of up to 4 bytes go in the record itself, empty values become 0,
// values up to kMaxHeapAllocation become heap allocations, and larger ones become subnodes whose
// nid is stored instead. Returns the heap root together with the subnode entries the caller must
// write.
BuiltNode build_pc(ndb::NdbWriter& w, std::vector<PropertyValue> properties, PropTag size_tag, uint64_t extra_size) {
    if (size_tag) {
        // Its record takes its place now; its value is set once the heap's size is known.
        properties.erase(std::remove_if(properties.begin(), properties.end(),
                                        [&](const PropertyValue& p) { return tag_id(p.tag) == tag_id(size_tag); }),
                         properties.end());
        // Four zero bytes hold the place; the real value is put after all other records.
        properties.push_back({size_tag, Bytes(4, 0)});
    }
    std::sort(properties.begin(), properties.end(),
              [](const PropertyValue& a, const PropertyValue& b) { return tag_id(a.tag) < tag_id(b.tag); });
    // After sorting by tag id, duplicates sit side by side, so two tags with the same id but
    // different types are refused too.
    for (size_t i = 1; i < properties.size(); ++i)
        if (tag_id(properties[i].tag) == tag_id(properties[i - 1].tag))
            throw Error(ErrorCode::InvalidArgument, "Property " + hex(properties[i].tag) + " is given twice.");
    BuiltNode out;
    HeapEditor heap(w, client_sig::PropertyContext);
    Hid bth_hid = BthEditor::create(heap, 2, 6);
    heap.set_user_root(bth_hid);
    BthEditor bth(heap, bth_hid);
    for (PropertyValue& p : properties) {
        const PropType type = tag_type(p.tag);
        const size_t fs = fixed_size(type);
        uint32_t hnid = 0;
        if (auto* prepared = std::get_if<PreparedValue>(&p.value)) {
            // A prepared data tree of size 0 is released and stored as 0. A small one is read back
            // into the heap and released, and a large one becomes the subnode's data as it is.
            if (prepared->size == 0) {
                w.release_tree(prepared->data);
            } else if (prepared->size <= kMaxHeapAllocation) {
                Bytes bytes = w.read_data(prepared->data);
                w.release_tree(prepared->data);
                hnid = heap.allocate(bytes);
            } else {
                Nid nid = w.allocate_nid(NidType::Ltp);
                out.subnodes.push_back(SlEntry{nid, prepared->data, 0});
                hnid = nid;
            }
        } else {
            Bytes& bytes = std::get<Bytes>(p.value);
            // The value is copied into 4 zero bytes, cut to its fixed size. For example, a 2-byte
            // value {0x01, 0x00} gives hnid 1.
            if (fs && fs <= 4) {
                uint8_t raw[4] = {0, 0, 0, 0};
                std::memcpy(raw, bytes.data(), std::min(bytes.size(), fs));
                hnid = static_cast<uint32_t>(load_le(raw, 4));
            } else if (bytes.empty()) {
                hnid = 0;
            } else if (bytes.size() <= kMaxHeapAllocation) {
                hnid = heap.allocate(bytes);
            } else {
                Nid nid = w.allocate_nid(NidType::Ltp);
                out.subnodes.push_back(SlEntry{nid, w.write_data(bytes), 0});
                hnid = nid;
            }
        }
        uint8_t rec[6];
        put_u16(rec, type);
        put_u32(rec + 2, hnid);
        bth.put(tag_id(p.tag), ByteView(rec, 6));
    }
    if (size_tag) {
        // The value is inline in its record: setting it does not change what the heap takes.
        uint64_t total = heap.stored_size() + extra_size;
        for (const SlEntry& e : out.subnodes) total += w.data_size(e.bidData);
        uint8_t rec[6];
        put_u16(rec, tag_type(size_tag));
        out.size_value = static_cast<uint32_t>(std::min<uint64_t>(total, 0x7FFFFFFF));
        put_u32(rec + 2, out.size_value);
        bth.put(tag_id(size_tag), ByteView(rec, 6));
    }
    // The heap is flushed only after the size record is put, so both the size and the other
    // records are written.
    out.data = heap.flush();
    return out;
}

// ---- tables -------------------------------------------------------------------------------------

namespace {

size_t cell_size(PropType type) {
    // Fixed types up to 8 bytes sit in the row; all others take a 4-byte reference.
    size_t fs = fixed_size(type);
    return fs && fs <= 8 ? fs : 4;
}

bool cell_is_inline(PropType type) {
    size_t fs = fixed_size(type);
    return fs && fs <= 8;
}

}  // namespace

// Places the row id at offset 0 and the row version at 4, then the other columns by width, 8, 4, 2
// and 1 bytes, in tag order within each width, with existence bits numbered from 2 in placing
// order. For example, one 8-byte, two 4-byte and one 1-byte column go at 8, 16, 20 and 24. TCI_4b
// and TCI_2b are then both 24 and TCI_1b is 25, and the 6 columns need one bitmap byte, so TCI_bm
// is 26.
TcInfo table_layout(std::vector<PropTag> columns) {
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [](PropTag t) { return t == tag::LtpRowId || t == tag::LtpRowVersion; }),
                  columns.end());
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    TcInfo info;
    std::vector<TcColDesc> cols;
    cols.push_back(TcColDesc{tag::LtpRowId, 0, 4, 0});
    cols.push_back(TcColDesc{tag::LtpRowVersion, 4, 4, 1});
    uint16_t pos = 8;
    uint8_t bit = 2;
    // 8-byte values, then 4-byte ones, then 2, then 1: every value stays aligned.
    for (size_t width : {size_t(8), size_t(4), size_t(2), size_t(1)}) {
        for (PropTag t : columns) {
            if (cell_size(tag_type(t)) != width) continue;
            cols.push_back(TcColDesc{t, pos, static_cast<uint8_t>(width), bit++});
            pos = static_cast<uint16_t>(pos + width);
        }
        if (width == 4) info.rgib[TCI_4b] = pos;
        if (width == 2) info.rgib[TCI_2b] = pos;
        if (width == 1) info.rgib[TCI_1b] = pos;
    }
    info.rgib[TCI_bm] = static_cast<uint16_t>(pos + (cols.size() + 7) / 8);
    // Descriptors are stored in tag order, while each keeps the offset and bit it got above.
    std::sort(cols.begin(), cols.end(), [](const TcColDesc& a, const TcColDesc& b) { return a.tag < b.tag; });
    info.cols = cols;
    info.cCols = static_cast<uint8_t>(cols.size());
    // The two row columns count toward the limit of 255.
    if (cols.size() > 255) throw Error(ErrorCode::InvalidArgument, "A table cannot have more than 255 columns.");
    return info;
}

TableEditor::TableEditor(ndb::NdbWriter& writer, const std::vector<PropTag>& columns)
    : w_(writer), l_(writer.layout()) {
    // A row takes TCI_bm bytes: the data followed by the existence bitmap.
    info_ = table_layout(columns);
    row_size_ = info_.rgib[TCI_bm];
    heap_ = std::make_unique<HeapEditor>(w_, client_sig::TableContext);
    Bytes placeholder(info_.size(), 0);
    // The info block is allocated first only to get its hid, and write_info fills it once the row
    // index exists.
    info_hid_ = heap_->allocate(placeholder);
    // The row index maps a 4-byte row id to a row position stored in 2 bytes when id_size is 4,
    // and in 4 bytes otherwise.
    Hid index_hid = BthEditor::create(*heap_, 4, static_cast<uint8_t>(l_.id_size == 4 ? 2 : 4));
    index_ = std::make_unique<BthEditor>(*heap_, index_hid);
    info_.hidRowIndex = index_hid;
    info_.hnidRows = 0;
    write_info();
    heap_->set_user_root(info_hid_);
    dirty_ = true;
}

TableEditor::TableEditor(ndb::NdbWriter& writer, Bid data, Bid sub) : w_(writer), l_(writer.layout()) {
    heap_ = std::make_unique<HeapEditor>(w_, data);
    if (heap_->client_signature() != client_sig::TableContext)
        throw_corrupt(Corruption::BadSignature, "a node that should hold a table holds another heap");
    info_hid_ = heap_->user_root();
    info_ = TcInfo::parse(heap_->read(info_hid_));
    row_size_ = info_.rgib[TCI_bm];
    // A row must hold at least the row id and version, 8 bytes, and fit in one block.
    if (row_size_ < 8 || row_size_ > l_.max_block_data()) throw_corrupt(Corruption::Malformed, "a table has rows of impossible size");
    index_ = std::make_unique<BthEditor>(*heap_, info_.hidRowIndex);
    for (const SlEntry& e : w_.read_subnodes(sub)) subnodes_[e.nid] = e;
    old_sub_ = sub;
    old_sub_entries_ = subnodes_.size();
    // Subnodes shared with another node: take our own references and write our own tree.
    if (sub) {
        auto e = w_.find_block(sub);
        // As in DataTreeEditor, a count above 2 means another node uses these subnodes. Each
        // subnode tree gets an extra reference, and the subnode list is written anew at flush.
        if (e && e->cRef > 2) {
            for (const auto& [nid, sl] : subnodes_) {
                if (sl.bidData) w_.add_ref(sl.bidData);
                if (sl.bidSub) w_.add_ref(sl.bidSub);
            }
            subnodes_dirty_ = true;
        }
    }
    // hnidRows is 0 for no rows, a hid when the whole row matrix is one heap allocation, or a nid
    // whose subnode's data tree holds it.
    if (info_.hnidRows == 0) {
        row_count_ = 0;
    } else if (hnid_is_hid(info_.hnidRows)) {
        rows_hid_ = info_.hnidRows;
        row_count_ = heap_->read(rows_hid_).size() / row_size_;
    } else {
        rows_nid_ = info_.hnidRows;
        auto it = subnodes_.find(rows_nid_);
        if (it == subnodes_.end()) throw_corrupt(Corruption::MissingNode, "a table's rows are missing");
        rows_tree_ = std::make_unique<DataTreeEditor>(w_, it->second.bidData);
        for (size_t b = 0; b < rows_tree_->leaf_count(); ++b) row_count_ += rows_tree_->leaf_size(b) / row_size_;
    }
    // Version numbers for newly encoded rows continue after the current row count.
    next_version_ = static_cast<uint32_t>(row_count_ + 1);
}

TableEditor::~TableEditor() = default;

bool TableEditor::has_column(PropTag tag) const {
    for (const TcColDesc& c : info_.cols)
        if (c.tag == tag) return true;
    return false;
}

void TableEditor::write_info() {
    Bytes raw(info_.size(), 0);
    info_.cCols = static_cast<uint8_t>(info_.cols.size());
    info_.write(raw.data());
    Hid h = heap_->replace(info_hid_, raw);
    if (h != info_hid_) {
        info_hid_ = h;
        heap_->set_user_root(h);
    }
    info_dirty_ = false;
}

// Rows never straddle blocks. For example, 100-byte blocks with 26-byte rows hold 3 rows and leave
// 22 bytes unused.
size_t TableEditor::rows_per_block() const { return l_.max_block_data() / row_size_; }

// Caches row blocks by block number. A block past the tree's leaves starts empty, and write_row
// grows it.
Bytes& TableEditor::row_block(size_t b) {
    auto it = row_blocks_.find(b);
    if (it != row_blocks_.end()) return it->second;
    Bytes data;
    if (rows_tree_ && b < rows_tree_->leaf_count()) data = w_.read_block(rows_tree_->leaf(b));
    return row_blocks_[b] = std::move(data);
}

Bytes TableEditor::row_bytes(size_t index) {
    if (index >= row_count_) throw Error(ErrorCode::NotFound, "Row " + std::to_string(index) + " does not exist.");
    if (rows_hid_) {
        Bytes m = heap_->read(rows_hid_);
        return Bytes(m.begin() + static_cast<long>(index * row_size_), m.begin() + static_cast<long>((index + 1) * row_size_));
    }
    // Row i is in block i / rows-per-block at offset (i % rows-per-block) × row size. For example,
    // with 3 rows per block, row 7 is the second row of block 2.
    size_t rpb = rows_per_block();
    Bytes& blk = row_block(index / rpb);
    size_t off = (index % rpb) * row_size_;
    if (off + row_size_ > blk.size()) throw_corrupt(Corruption::OutOfRange, "a table row lies outside its block");
    return Bytes(blk.begin() + static_cast<long>(off), blk.begin() + static_cast<long>(off + row_size_));
}

// Frees the heap matrix, takes a new nid with an empty data tree, and cuts the matrix into
// block-sized pieces marked dirty, so that flush writes them as leaves. The subnode entry has data
// 0 until flush stores the tree root.
void TableEditor::move_rows_to_subnode(const Bytes& matrix) {
    heap_->free(rows_hid_);
    rows_hid_ = 0;
    rows_nid_ = w_.allocate_nid(NidType::Ltp);
    rows_tree_ = std::make_unique<DataTreeEditor>(w_, 0);
    const size_t per_block = rows_per_block() * row_size_;
    for (size_t start = 0, b = 0; start < matrix.size(); start += per_block, ++b) {
        size_t n = std::min(per_block, matrix.size() - start);
        row_blocks_[b] = Bytes(matrix.begin() + static_cast<long>(start), matrix.begin() + static_cast<long>(start + n));
        row_blocks_dirty_[b] = true;
    }
    subnodes_[rows_nid_] = SlEntry{rows_nid_, 0, 0};
    subnodes_dirty_ = true;
    info_.hnidRows = rows_nid_;
    info_dirty_ = true;
}

void TableEditor::write_row(size_t index, const Bytes& row) {
    if (rows_tree_) {
        size_t rpb = rows_per_block();
        size_t b = index / rpb;
        Bytes& blk = row_block(b);
        size_t off = (index % rpb) * row_size_;
        // A block grows to hold the row, with zero bytes for any gap before it.
        if (blk.size() < off + row_size_) blk.resize(off + row_size_, 0);
        std::memcpy(blk.data() + off, row.data(), row_size_);
        row_blocks_dirty_[b] = true;
        return;
    }
    // With no matrix yet, the row becomes the whole matrix; append_row writes position 0 in that
    // case.
    if (!rows_hid_) {
        rows_hid_ = heap_->allocate(row);
        info_.hnidRows = rows_hid_;
        info_dirty_ = true;
        return;
    }
    Bytes m = heap_->read(rows_hid_);
    if (m.size() < (index + 1) * row_size_) m.resize((index + 1) * row_size_, 0);
    std::memcpy(m.data() + index * row_size_, row.data(), row_size_);
    if (m.size() > kMaxHeapAllocation) {
        // Past what one heap allocation holds: the rows move to a subnode of their own.
        move_rows_to_subnode(m);
        return;
    }
    Hid h = heap_->replace(rows_hid_, m);
    if (h != rows_hid_) {
        rows_hid_ = h;
        info_.hnidRows = h;
        info_dirty_ = true;
    }
}

// Builds a whole row from zero: the row id, a fresh version that advances each call, and only the
// listed cells. Absent columns keep a clear bit and zero bytes. Inline values are cut or
// zero-padded to the column width, and other values are stored as in build_pc.
Bytes TableEditor::encode_row(uint32_t row_id, const std::vector<Cell>& cells, const Bytes* old_row) {
    Bytes row(row_size_, 0);
    const size_t bm = info_.rgib[TCI_1b];
    // Bits are numbered from the high end: bit 0 is mask 0x80 of the first bitmap byte, and bit 10
    // is mask 0x20 of the second.
    auto set_bit = [&](uint8_t bit) { row[bm + bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8)); };
    for (const TcColDesc& c : info_.cols) {
        if (c.tag == tag::LtpRowId) {
            put_u32(row.data() + c.ibData, row_id);
            set_bit(c.iBit);
            continue;
        }
        if (c.tag == tag::LtpRowVersion) {
            put_u32(row.data() + c.ibData, next_version_++);
            set_bit(c.iBit);
            continue;
        }
        const Cell* cell = nullptr;
        for (const Cell& x : cells)
            if (x.tag == c.tag) {
                cell = &x;
                break;
            }
        if (!cell) continue;
        const PropType type = tag_type(c.tag);
        if (cell_is_inline(type)) {
            if (!cell->value.empty())
                std::memcpy(row.data() + c.ibData, cell->value.data(), std::min<size_t>(cell->value.size(), c.cbData));
        } else {
            uint32_t hnid = 0;
            // A cell whose value did not change keeps its place.
            if (old_row && ((*old_row)[bm + c.iBit / 8] & (0x80u >> (c.iBit % 8)))) {
                uint32_t old = ByteView(*old_row).u32(c.ibData);
                Bytes before;
                if (old == 0) before.clear();
                else if (hnid_is_hid(old)) before = heap_->read(old);
                else if (subnodes_.count(old)) before = w_.read_data(subnodes_[old].bidData);
                // The top bit flags the old reference as kept only within this function; it is
                // cleared below before the row is written.
                if (before == cell->value) hnid = old | 0x80000000u;  // marked: kept
            }
            if (hnid & 0x80000000u) {
                hnid &= 0x7FFFFFFFu;
            } else if (cell->value.empty()) {
                hnid = 0;
            } else if (cell->value.size() <= kMaxHeapAllocation) {
                hnid = heap_->allocate(cell->value);
            } else {
                Nid nid = w_.allocate_nid(NidType::Ltp);
                subnodes_[nid] = SlEntry{nid, w_.write_data(cell->value), 0};
                subnodes_dirty_ = true;
                hnid = nid;
            }
            put_u32(row.data() + c.ibData, hnid);
        }
        set_bit(c.iBit);
    }
    return row;
}

// Frees each present, non-empty reference cell: heap values are freed, and subnodes have their
// trees released and their entries dropped.
void TableEditor::release_cells(const Bytes& row) {
    const size_t bm = info_.rgib[TCI_1b];
    for (const TcColDesc& c : info_.cols) {
        if (cell_is_inline(tag_type(c.tag)) || c.cbData != 4) continue;
        if (!(row[bm + c.iBit / 8] & (0x80u >> (c.iBit % 8)))) continue;
        uint32_t hnid = ByteView(row).u32(c.ibData);
        if (hnid == 0) continue;
        if (hnid_is_hid(hnid)) {
            heap_->free(hnid);
        } else {
            auto it = subnodes_.find(hnid);
            if (it != subnodes_.end()) {
                w_.release_tree(it->second.bidData);
                w_.release_tree(it->second.bidSub);
                subnodes_.erase(it);
                subnodes_dirty_ = true;
            }
        }
    }
}

void TableEditor::write_index_record(uint32_t row_id, size_t index) {
    uint8_t data[4];
    // Row positions are stored little-endian and cut to the index's data size, 2 or 4 bytes.
    put_u32(data, static_cast<uint32_t>(index));
    index_->put(row_id, ByteView(data, index_->data_size()));
}

std::optional<size_t> TableEditor::find_row(uint32_t row_id) {
    auto d = index_->find(row_id);
    if (!d) return std::nullopt;
    // Reads the position back over however many bytes the record holds.
    return static_cast<size_t>(load_le(d->data(), d->size()));
}

uint32_t TableEditor::row_id(size_t index) { return ByteView(row_bytes(index)).u32(0); }

// Only columns whose existence bit is set are returned. A present reference cell holding 0 yields
// an empty value.
std::vector<TableEditor::Cell> TableEditor::read_row(size_t index) {
    Bytes row = row_bytes(index);
    const size_t bm = info_.rgib[TCI_1b];
    std::vector<Cell> out;
    for (const TcColDesc& c : info_.cols) {
        if (!(row[bm + c.iBit / 8] & (0x80u >> (c.iBit % 8)))) continue;
        Cell cell;
        cell.tag = c.tag;
        if (cell_is_inline(tag_type(c.tag))) {
            cell.value.assign(row.begin() + c.ibData, row.begin() + c.ibData + c.cbData);
        } else {
            uint32_t hnid = ByteView(row).u32(c.ibData);
            if (hnid == 0) {
            } else if (hnid_is_hid(hnid)) {
                cell.value = heap_->read(hnid);
            } else {
                auto it = subnodes_.find(hnid);
                if (it == subnodes_.end()) throw_corrupt(Corruption::MissingNode, "a table cell's subnode is missing");
                cell.value = w_.read_data(it->second.bidData);
            }
        }
        out.push_back(std::move(cell));
    }
    return out;
}

void TableEditor::append_row(uint32_t row_id, const std::vector<Cell>& cells) {
    // When id_size is 4, the row index stores 2-byte positions, and the row count is capped at
    // 0xFFFF.
    if (l_.id_size == 4 && row_count_ >= 0xFFFF)
        throw Error(ErrorCode::TooLarge, "An ANSI PST folder cannot hold more than 65,535 items.");
    if (index_->find(row_id)) throw Error(ErrorCode::InvalidArgument, "Row " + hex(row_id) + " is already in the table.");
    // The new row goes at the end, and the index maps its id to that position.
    Bytes row = encode_row(row_id, cells, nullptr);
    write_row(row_count_, row);
    write_index_record(row_id, row_count_);
    ++row_count_;
    dirty_ = true;
}

// Columns missing from cells become absent in the new row, and their old storage is freed below.
// The old storage is freed only after encoding, so that unchanged values can be found and kept.
bool TableEditor::update_row(uint32_t row_id, const std::vector<Cell>& cells) {
    auto index = find_row(row_id);
    if (!index) return false;
    Bytes old = row_bytes(*index);
    Bytes row = encode_row(row_id, cells, &old);
    // Free what the old row held and the new one does not keep.
    const size_t bm = info_.rgib[TCI_1b];
    for (const TcColDesc& c : info_.cols) {
        if (cell_is_inline(tag_type(c.tag)) || c.cbData != 4) continue;
        if (!(old[bm + c.iBit / 8] & (0x80u >> (c.iBit % 8)))) continue;
        uint32_t before = ByteView(old).u32(c.ibData);
        // A cell is kept when the new row still marks it and holds the same reference, which only
        // the kept path in encode_row produces.
        bool kept = (row[bm + c.iBit / 8] & (0x80u >> (c.iBit % 8))) && ByteView(row).u32(c.ibData) == before;
        if (before == 0 || kept) continue;
        if (hnid_is_hid(before)) heap_->free(before);
        else if (auto it = subnodes_.find(before); it != subnodes_.end()) {
            w_.release_tree(it->second.bidData);
            subnodes_.erase(it);
            subnodes_dirty_ = true;
        }
    }
    write_row(*index, row);
    dirty_ = true;
    return true;
}

bool TableEditor::remove_row(uint32_t row_id) {
    auto index = find_row(row_id);
    if (!index) return false;
    release_cells(row_bytes(*index));
    // Each later row moves up one place and its index record is rewritten, so positions stay
    // dense.
    for (size_t j = *index + 1; j < row_count_; ++j) {
        Bytes row = row_bytes(j);
        write_row(j - 1, row);
        write_index_record(ByteView(row).u32(0), j - 1);
    }
    index_->erase(row_id);
    --row_count_;
    // Cut the matrix to the rows that remain.
    if (rows_hid_) {
        if (row_count_ == 0) {
            heap_->free(rows_hid_);
            rows_hid_ = 0;
            info_.hnidRows = 0;
            info_dirty_ = true;
        } else {
            Bytes m = heap_->read(rows_hid_);
            m.resize(row_count_ * row_size_);
            Hid h = heap_->replace(rows_hid_, m);
            if (h != rows_hid_) {
                rows_hid_ = h;
                info_.hnidRows = h;
                info_dirty_ = true;
            }
        }
    } else if (rows_tree_) {
        const size_t rpb = rows_per_block();
        // For example, 7 rows with 3 per block need 3 blocks, and the last one is cut to 1 row;
        // cached blocks past that are dropped and tree leaves popped.
        const size_t needed = (row_count_ + rpb - 1) / rpb;
        if (needed > 0) {
            Bytes& blk = row_block(needed - 1);
            blk.resize((row_count_ - (needed - 1) * rpb) * row_size_);
            row_blocks_dirty_[needed - 1] = true;
        }
        for (auto it = row_blocks_.begin(); it != row_blocks_.end();) {
            if (it->first >= needed) {
                row_blocks_dirty_.erase(it->first);
                it = row_blocks_.erase(it);
            } else {
                ++it;
            }
        }
        while (rows_tree_->leaf_count() > needed) rows_tree_->pop_leaf();
    }
    dirty_ = true;
    return true;
}

// Writes in dependency order: row blocks, the rows tree, its root in the subnode entry, the info
// in the heap, the heap, then the subnode list. The last comes last because it records the rows
// tree root. Returns the heap root and the subnode tree root.
std::pair<Bid, Bid> TableEditor::flush() {
    if (rows_tree_) {
        for (auto& [b, is_dirty] : row_blocks_dirty_) {
            if (!is_dirty) continue;
            const Bytes& data = row_blocks_[b];
            Bid bid = w_.write_block(data, false);
            if (b < rows_tree_->leaf_count()) rows_tree_->replace_leaf(b, bid, static_cast<uint32_t>(data.size()));
            else rows_tree_->append_leaf(bid, static_cast<uint32_t>(data.size()));
        }
        row_blocks_dirty_.clear();
        // The tree is flushed after every changed block has become a leaf.
        Bid root = rows_tree_->flush();
        if (row_count_ == 0) {
            // The last row went: so does the row matrix.
            subnodes_.erase(rows_nid_);
            rows_tree_.reset();
            row_blocks_.clear();
            rows_nid_ = 0;
            info_.hnidRows = 0;
            info_dirty_ = true;
            subnodes_dirty_ = true;
        } else if (subnodes_[rows_nid_].bidData != root) {
            subnodes_[rows_nid_].bidData = root;
            subnodes_dirty_ = true;
        }
        // Only the last row block stays in memory (appends go there).
        if (rows_tree_ && row_blocks_.size() > 1) {
            // The kept block is the last leaf, the one appends fill.
            size_t last = rows_tree_->leaf_count() - 1;
            for (auto it = row_blocks_.begin(); it != row_blocks_.end();) {
                if (it->first != last) it = row_blocks_.erase(it);
                else ++it;
            }
        }
    }
    if (info_dirty_) write_info();
    Bid data = heap_->flush();
    if (subnodes_dirty_) {
        std::vector<SlEntry> entries;
        for (const auto& [nid, e] : subnodes_) entries.push_back(e);
        // A tree of few entries is a single SLBLOCK: released without reading it back.
        const size_t sl_cap = (l_.max_block_data() - l_.subnode_header_size) / l_.sl_entry_size;
        if (old_sub_ && old_sub_entries_ <= sl_cap) w_.release(old_sub_);
        else w_.release_subnode_blocks(old_sub_);
        old_sub_ = w_.write_subnodes(entries);
        old_sub_entries_ = entries.size();
        subnodes_dirty_ = false;
    }
    dirty_ = false;
    return {data, old_sub_};
}

}  // namespace pst::ltp
