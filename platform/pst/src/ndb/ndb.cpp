/*
 * Reads the node database of a PST file: it checks the header, finds node and block entries in the
 * two B-trees, reads and verifies pages and blocks, and assembles the data tree and subnode tree
 * of a node. Ndb::open validates the header's B-tree roots; lookup and walk descend through
 * read_page, which checks each page's trailer, signature and CRC before caching it in an LRU keyed
 * by file offset. read_block verifies a block through read_checked, decodes data blocks with the
 * header's crypt method and caches the result by block key. DataTree and SubnodeTree build their
 * leaf lists lazily on first use, and Node bundles both behind one shared state. Every sign of
 * damage throws through throw_corrupt with a category, and loops that could repeat forever are
 * capped by the file's size.
 */
#include "pst/ndb/ndb.h"

#include <algorithm>
#include <cstring>

#include "pst/util/crc.h"

namespace pst::ndb {

namespace {

// A B-tree deeper than this is damage, not data: 8 levels of 512-byte pages already index more
// entries than any file can hold.
constexpr unsigned kMaxBtLevels = 8;

// Cache budgets. Pages: enough for the upper levels of both B-trees and a working set of
// leaves. Blocks: a few messages' heaps.
constexpr size_t kPageCacheBudget = 4u << 20;
constexpr size_t kBlockCacheBudget = 8u << 20;

// Used only to name the tree in error messages.
const char* tree_name(PageType type) { return type == PageType::NBT ? "node B-tree" : "block B-tree"; }

// When PST_FUZZING_IGNORE_CRC is defined, checksums are still computed but a mismatch no longer
// throws; every other page and block check stays in force.
bool verify_crcs() {
#ifdef PST_FUZZING_IGNORE_CRC
    return false;
#else
    return true;
#endif
}

// The smallest size a leaf entry of each type may have, taken from the layout; check_bt_page
// rejects leaf pages whose cbEnt is below it.
template <class Entry>
size_t leaf_size(const Layout& layout);
template <>
size_t leaf_size<NbtEntry>(const Layout& layout) { return layout.nbt_entry_size; }
template <>
size_t leaf_size<BbtEntry>(const Layout& layout) { return layout.bbt_entry_size; }

// The key leaves are sorted on: the nid for node entries, and bid_key of the bid for block
// entries, the same transform lookup applies to BBT index keys so both compare alike.
uint64_t leaf_key(const NbtEntry& e) { return e.nid; }
uint64_t leaf_key(const BbtEntry& e) { return bid_key(e.bref.bid); }

}  // namespace

// ---- Lru ----------------------------------------------------------------------------------------

template <class Value>
Value* Ndb::Lru<Value>::get(uint64_t key) {
    // A hit is moved to the front of order_, so the back is always the least recently used slot;
    // splice leaves the list iterators in index_ valid. The returned pointer lives until that slot
    // is evicted or replaced.
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->value;
}

template <class Value>
void Ndb::Lru<Value>::put(uint64_t key, Value value, size_t cost) {
    // A slot already under this key is dropped first, so its cost is not counted twice.
    auto it = index_.find(key);
    if (it != index_.end()) {
        used_ -= it->second->cost;
        order_.erase(it->second);
        index_.erase(it);
    }
    // A value costlier than the whole budget is not cached at all rather than emptying the cache
    // for it; the old slot under the key is already gone.
    if (cost > budget_) return;
    order_.push_front(Slot{key, std::move(value), cost});
    index_[key] = order_.begin();
    used_ += cost;
    // Evicts from the back until within budget. With a budget of 10 holding costs 4 and 4, putting
    // another 4 makes used 12, so the oldest goes and used is 8; the new slot never goes because
    // its cost fits the budget.
    while (used_ > budget_ && !order_.empty()) {
        used_ -= order_.back().cost;
        index_.erase(order_.back().key);
        order_.pop_back();
    }
}

// ---- Ndb ----------------------------------------------------------------------------------------

Ndb::Ndb(std::shared_ptr<const ByteSource> source, const Header& header)
    : source_(std::move(source)),
      header_(header),
      layout_(&layout_of(header.format())),
      page_cache_(kPageCacheBudget),
      block_cache_(kBlockCacheBudget) {}

// Reads at most kHeaderMaxSize bytes for the header, and fewer when the file is shorter;
// Header::parse judges whether that is enough.
std::shared_ptr<Ndb> Ndb::open(std::shared_ptr<const ByteSource> source) {
    uint64_t size = source->size();
    if (size < 12) throw Error(ErrorCode::NotPstFile, "The file is not a PST file (it is too small to be one).");
    Bytes head = source->read(0, static_cast<size_t>(std::min<uint64_t>(size, kHeaderMaxSize)));
    Header header = Header::parse(head);
    const Layout& layout = layout_of(header.format());
    // A file shorter than the end its header records has lost its tail.
    if (header.root.ibFileEof > size)
        throw_corrupt(Corruption::Truncated, "it is " + std::to_string(size) + " bytes long but its header says " +
                                                 std::to_string(header.root.ibFileEof));
    for (const Bref* b : {&header.root.brefNbt, &header.root.brefBbt}) {
        // Each root must lie past the header and leave a full page before the end; the check is
        // written as size - ib after ib > size is ruled out, so no sum can overflow.
        if (b->ib < layout.header_size || b->ib > size || size - b->ib < layout.page_size)
            throw_corrupt(Corruption::OutOfRange,
                          "the header points to a B-tree root at offset " + std::to_string(b->ib) + " outside the file");
    }
    // Returned as a shared_ptr because DataTree, SubnodeTree and Node each hold the Ndb that way.
    return std::shared_ptr<Ndb>(new Ndb(std::move(source), header));
}

std::shared_ptr<const Bytes> Ndb::read_page(const Bref& bref, PageType type) {
    const Layout& l = *layout_;
    if (auto* hit = page_cache_.get(bref.ib)) {
        ++stats_.page_hits;
        // The cached page was verified against the bref that loaded it; another bref to the same
        // offset must name the same page.
        PageTrailer t = PageTrailer::parse(**hit, l);
        if (t.ptype == static_cast<uint8_t>(type) && t.bid == bref.bid) return *hit;
    }
    // A cache hit whose type or bid does not match falls through to here, so the page is read
    // again and the checks below report the mismatch. Pages must be 512-aligned and lie whole
    // inside the file.
    if (bref.ib % 512 != 0 || bref.ib > source_->size() || source_->size() - bref.ib < l.page_size)
        throw_corrupt(Corruption::OutOfRange, std::string("a ") + tree_name(type) + " page at offset " +
                                                  std::to_string(bref.ib) + " lies outside the file");
    auto page = std::make_shared<Bytes>(source_->read(bref.ib, l.page_size));
    ++stats_.pages_read;
    stats_.bytes_read += l.page_size;
    PageTrailer t = PageTrailer::parse(*page, l);
    // Both copies of the page type must equal the tree being read.
    if (t.ptype != static_cast<uint8_t>(type) || t.ptypeRepeat != t.ptype)
        throw_corrupt(Corruption::BadSignature, std::string("the ") + tree_name(type) + " page at offset " +
                                                    std::to_string(bref.ib) + " has page type " + hex(t.ptype));
    if (t.bid != bref.bid)
        throw_corrupt(Corruption::BadSignature, std::string("the ") + tree_name(type) + " page at offset " +
                                                    std::to_string(bref.ib) + " is page " + hex(t.bid) +
                                                    " where page " + hex(bref.bid) + " was expected");
    if (t.wSig != compute_sig(bref.ib, bref.bid))
        throw_corrupt(Corruption::BadSignature, std::string("the ") + tree_name(type) + " page at offset " +
                                                    std::to_string(bref.ib) + " has a wrong signature");
    // The checksum covers only the first page_crc_size bytes of the page.
    uint32_t crc = crc32(page->data(), l.page_crc_size);
    if (crc != t.dwCRC && verify_crcs())
        throw_corrupt(Corruption::CrcMismatch, std::string("the ") + tree_name(type) + " page at offset " +
                                                   std::to_string(bref.ib) + " fails its checksum");
    // Cached only once every check has passed, so a later hit skips them all but the type and bid
    // test.
    page_cache_.put(bref.ib, page, l.page_size);
    return page;
}

// Validates a page's header before any entry is parsed, so entry offsets cannot run past the page.
void Ndb::check_bt_page(ByteView page, const BtPageInfo& info, size_t leaf_entry_size, const Bref& bref,
                        PageType type, int expected_level) {
    const Layout& l = *layout_;
    auto where = [&] { return std::string("the ") + tree_name(type) + " page at offset " + std::to_string(bref.ib); };
    if (info.cLevel > kMaxBtLevels)
        throw_corrupt(Corruption::AbsurdCount, where() + " claims " + std::to_string(info.cLevel) + " levels");
    // The root is read with expected_level -1 and accepts any level; below it each page must sit
    // exactly one level under its parent, so a pointer back up to an ancestor or to itself is
    // caught here.
    if (expected_level >= 0 && info.cLevel != static_cast<unsigned>(expected_level))
        throw_corrupt(Corruption::Cycle, where() + " is at level " + std::to_string(info.cLevel) + " where level " +
                                             std::to_string(expected_level) + " was expected");
    // Index pages need entries of at least bt_entry_size, leaf pages at least the entry size of
    // their type.
    size_t need = info.cLevel ? l.bt_entry_size : leaf_entry_size;
    if (info.cbEnt < need)
        throw_corrupt(Corruption::Malformed, where() + " has entries of " + std::to_string(info.cbEnt) + " bytes");
    // Widened before multiplying so a large count cannot wrap.
    if (static_cast<size_t>(info.cEnt) * info.cbEnt > l.bt_entries_size)
        throw_corrupt(Corruption::AbsurdCount, where() + " claims " + std::to_string(info.cEnt) + " entries");
    (void)page;
}

template <class Entry>
std::optional<Entry> Ndb::lookup(const Bref& root, PageType type, uint64_t key) {
    const Layout& l = *layout_;
    // Binary search over the leaf's entries by leaf_key; it returns nullopt when the key is
    // absent.
    auto search_leaf = [&](ByteView view, const BtPageInfo& info) -> std::optional<Entry> {
        size_t lo = 0, hi = info.cEnt;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            Entry e = Entry::parse(view.sub(mid * info.cbEnt, info.cbEnt), l);
            uint64_t k = leaf_key(e);
            if (k == key) return e;
            if (k < key) lo = mid + 1;
            else hi = mid;
        }
        return std::nullopt;
    };
    // Look-ups come in runs of neighbouring keys (the blocks of one value, the nodes of one
    // folder): a key within the range of the leaf found last is in that leaf, if anywhere.
    LastLeaf& last = last_leaf_[type == PageType::NBT ? 0 : 1];
    // The slot for NBT is 0 and for BBT is 1. last.page holds its own reference, so the leaf stays
    // usable after the page cache evicts it. A key in range that the leaf lacks yields nullopt
    // without descending.
    if (last.page && key >= last.first && key <= last.last) {
        ByteView view(*last.page);
        return search_leaf(view, BtPageInfo::parse(view, l));
    }
    Bref bref = root;
    int expected = -1;
    for (;;) {
        auto page = read_page(bref, type);
        ByteView view(*page);
        BtPageInfo info = BtPageInfo::parse(view, l);
        check_bt_page(view, info, leaf_size<Entry>(l), bref, type, expected);
        if (info.cLevel == 0) {
            // Only a non-empty leaf replaces the remembered one; its first and last keys bound the
            // range used above.
            if (info.cEnt > 0) {
                last.page = page;
                last.first = leaf_key(Entry::parse(view.sub(0, info.cbEnt), l));
                last.last = leaf_key(Entry::parse(view.sub((info.cEnt - 1) * info.cbEnt, info.cbEnt), l));
            }
            return search_leaf(view, info);
        }
        // The last entry whose key is not above the one sought leads to it.
        size_t lo = 0, hi = info.cEnt;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            uint64_t k = BtEntry::parse(view.sub(mid * info.cbEnt, info.cbEnt), l).btkey;
            // BBT index keys go through bid_key like the sought key, so the comparisons match.
            if (type == PageType::BBT) k = bid_key(k);
            // lo ends at the first key above the one sought. With keys 0x10, 0x40 and 0x90 and key
            // 0x50, lo is 2 and entry 1 (0x40) is followed.
            if (k <= key) lo = mid + 1;
            else hi = mid;
        }
        // A key below the page's first key is below every key in the tree.
        if (lo == 0) return std::nullopt;
        bref = BtEntry::parse(view.sub((lo - 1) * info.cbEnt, info.cbEnt), l).bref;
        // The child must be exactly one level below this page.
        expected = static_cast<int>(info.cLevel) - 1;
    }
}

// Visits entries depth first in page order. visit returns false to stop, and that false is passed
// back up so the whole walk ends. pages_left is one counter shared by all recursive calls.
template <class Entry>
bool Ndb::walk(const Bref& bref, PageType type, int expected_level, const std::function<bool(const Entry&)>& visit,
               uint64_t& pages_left) {
    const Layout& l = *layout_;
    // Levels go down one per step, but index entries could still name the same page many
    // times over; a walk that visits more pages than the file holds is damage.
    if (pages_left-- == 0)
        throw_corrupt(Corruption::Cycle, std::string("the ") + tree_name(type) + " refers to its pages more than once");
    auto page = read_page(bref, type);  // `page` keeps the bytes alive while the children are read
    ByteView view(*page);
    BtPageInfo info = BtPageInfo::parse(view, l);
    check_bt_page(view, info, leaf_size<Entry>(l), bref, type, expected_level);
    if (info.cLevel == 0) {
        for (unsigned i = 0; i < info.cEnt; ++i)
            if (!visit(Entry::parse(view.sub(i * info.cbEnt, info.cbEnt), l))) return false;
        return true;
    }
    for (unsigned i = 0; i < info.cEnt; ++i) {
        BtEntry e = BtEntry::parse(view.sub(i * info.cbEnt, info.cbEnt), l);
        // A child that stops the walk stops it for the remaining siblings as well.
        if (!walk<Entry>(e.bref, type, static_cast<int>(info.cLevel) - 1, visit, pages_left)) return false;
    }
    return true;
}

std::optional<NbtEntry> Ndb::find_node(Nid nid) {
    return lookup<NbtEntry>(header_.root.brefNbt, PageType::NBT, nid);
}

// Like find_node, but a missing node is reported as damage instead of nullopt.
NbtEntry Ndb::node_entry(Nid nid) {
    auto e = find_node(nid);
    if (!e) throw_corrupt(Corruption::MissingNode, "node " + hex(nid) + " is missing");
    return *e;
}

// Blocks are looked up by bid_key, which is also the key of the leaves and of the block cache.
std::optional<BbtEntry> Ndb::find_block(Bid bid) {
    return lookup<BbtEntry>(header_.root.brefBbt, PageType::BBT, bid_key(bid));
}

void Ndb::for_each_node(const std::function<bool(const NbtEntry&)>& visit) {
    // The page budget is the number of pages the file could hold; a 1 MiB file with 512-byte pages
    // allows 2048 page visits before the walk is called a cycle.
    uint64_t pages = source_->size() / layout_->page_size;
    walk<NbtEntry>(header_.root.brefNbt, PageType::NBT, -1, visit, pages);
}

void Ndb::for_each_block(const std::function<bool(const BbtEntry&)>& visit) {
    uint64_t pages = source_->size() / layout_->page_size;
    walk<BbtEntry>(header_.root.brefBbt, PageType::BBT, -1, visit, pages);
}

BlockData Ndb::read_block(Bid bid) {
    // The cache is tried before the B-tree, so a block already read needs no lookup.
    if (auto* hit = block_cache_.get(bid_key(bid))) {
        ++stats_.block_hits;
        return *hit;
    }
    auto entry = find_block(bid);
    if (!entry) throw_corrupt(Corruption::MissingNode, "block " + hex(bid) + " is missing");
    return read_block(*entry);
}

// Reads a block as stored on disk, with its padding and trailer, checks it against its BBT entry
// and trims it to its cb data bytes. The bytes are left undecoded and are not cached.
BlockTrailer Ndb::read_checked(const BbtEntry& entry, Bytes& raw) {
    const Layout& l = *layout_;
    const Bid bid = bid_key(entry.bref.bid);
    const Ib ib = entry.bref.ib;
    // Built only for an error: this runs for every block read.
    auto where = [&] { return "block " + hex(bid) + " at offset " + std::to_string(ib); };
    if (entry.cb > l.max_block_data())
        throw_corrupt(Corruption::AbsurdCount, where() + " claims " + std::to_string(entry.cb) + " bytes");
    // The on-disk size adds the trailer and alignment to the cb data bytes; the bounds check uses
    // it, not cb.
    size_t disk = l.block_disk_size(entry.cb);
    if (ib < l.header_size || ib > source_->size() || source_->size() - ib < disk)
        throw_corrupt(Corruption::OutOfRange, where() + " lies outside the file");
    raw.resize(disk);
    source_->read_at(ib, raw.data(), disk);
    ++stats_.blocks_read;
    stats_.bytes_read += disk;
    // The trailer sits at the end of the on-disk span.
    BlockTrailer t = BlockTrailer::parse(ByteView(raw).sub(disk - l.block_trailer_size), l);
    if (t.cb != entry.cb)
        throw_corrupt(Corruption::Malformed, where() + " holds " + std::to_string(t.cb) +
                                                 " bytes where the block B-tree says " + std::to_string(entry.cb));
    if (bid_key(t.bid) != bid)
        throw_corrupt(Corruption::BadSignature, where() + " is block " + hex(t.bid));
    // The signature is accepted when it matches either the bid as the entry holds it or its
    // bid_key form.
    if (t.wSig != compute_sig(ib, entry.bref.bid) && t.wSig != compute_sig(ib, bid))
        throw_corrupt(Corruption::BadSignature, where() + " has a wrong signature");
    // Only the cb data bytes are checksummed, not the padding or the trailer.
    uint32_t crc = crc32(raw.data(), entry.cb);
    if (crc != t.dwCRC && verify_crcs()) throw_corrupt(Corruption::CrcMismatch, where() + " fails its checksum");
    // In Unicode4k files a cbInflated that differs from cb marks a compressed block, which is
    // reported as unsupported rather than as damage.
    if (l.format == Format::Unicode4k && t.cbInflated != 0 && t.cbInflated != t.cb)
        throw Error(ErrorCode::Unsupported, "The PST file holds compressed blocks, which this program cannot read.");
    raw.resize(entry.cb);
    return t;
}

// Checks the cache again because callers holding a BbtEntry come here directly.
BlockData Ndb::read_block(const BbtEntry& entry) {
    const Bid bid = bid_key(entry.bref.bid);
    if (auto* hit = block_cache_.get(bid)) {
        ++stats_.block_hits;
        return *hit;
    }
    auto data = std::make_shared<Bytes>();
    read_checked(entry, *data);
    // Only data blocks are decoded with the file's crypt method; internal blocks such as data-tree
    // and subnode blocks are kept as stored.
    if (!bid_is_internal(bid)) decode_block_data(header_.crypt_method(), bid, data->data(), data->size());
    BlockData shared = std::move(data);
    // Each block is charged its size plus a fixed 64 against the block cache budget.
    block_cache_.put(bid, shared, shared->size() + 64);
    return shared;
}

// Gives the verified bytes exactly as stored, undecoded and uncached, together with the checksum
// from their trailer.
uint32_t Ndb::read_stored_block(const BbtEntry& entry, Bytes& out) { return read_checked(entry, out).dwCRC; }

// ---- DataTree -----------------------------------------------------------------------------------

DataTree::DataTree(std::shared_ptr<Ndb> ndb, Bid root) : ndb_(std::move(ndb)), root_(root) {}

// Appends the data blocks under bid in order, each with its offset in the value, which is the
// running total before it. Level 0 is a data block, higher levels are data-tree blocks.
void DataTree::add_leaves(Bid bid, int level, uint64_t& total) const {
    const Layout& l = ndb_->layout();
    if (level == 0) {
        if (bid_is_internal(bid))
            throw_corrupt(Corruption::Malformed, "data tree " + hex(root_) + " lists internal block " + hex(bid) + " as data");
        auto e = ndb_->find_block(bid);
        if (!e) throw_corrupt(Corruption::MissingNode, "block " + hex(bid) + " of data tree " + hex(root_) + " is missing");
        if (e->cb > l.max_block_data())
            throw_corrupt(Corruption::AbsurdCount, "block " + hex(bid) + " claims " + std::to_string(e->cb) + " bytes");
        leaves_.push_back(Leaf{bid, e->bref.ib, total, e->cb});
        total += e->cb;
        // Blocks of one value are distinct blocks of the file: a tree that adds up to more than
        // the file lists blocks again and again, which only damage does.
        if (total > ndb_->file_size() || leaves_.size() > ndb_->file_size() / l.block_align)
            throw_corrupt(Corruption::AbsurdCount, "data tree " + hex(root_) + " claims more data than the file holds");
        return;
    }
    // Above level 0 the block lists child ids after its header.
    BlockData block = ndb_->read_block(bid);
    ByteView view(*block);
    XBlockHeader h = XBlockHeader::parse(view);
    std::string where = "data tree block " + hex(bid);
    if (h.btype != kBlockTypeXBlock) throw_corrupt(Corruption::BadSignature, where + " has block type " + hex(h.btype));
    // Each level must be one below its parent, so a block listing an ancestor is caught as a
    // cycle.
    if (h.cLevel != level)
        throw_corrupt(Corruption::Cycle, where + " is at level " + std::to_string(h.cLevel) + " where level " +
                                             std::to_string(level) + " was expected");
    // The listed ids must fit inside the block.
    if (XBlockHeader::kSize + static_cast<size_t>(h.cEnt) * l.id_size > view.size())
        throw_corrupt(Corruption::AbsurdCount, where + " claims " + std::to_string(h.cEnt) + " entries");
    uint64_t start = total;
    for (size_t i = 0; i < h.cEnt; ++i)
        add_leaves(view.uint(XBlockHeader::kSize + i * l.id_size, l.id_size), level - 1, total);
    // lcbTotal must equal what its leaves hold: a block listing leaves of 1000, 1000 and 200 bytes
    // must say 2200.
    if (total - start != h.lcbTotal)
        throw_corrupt(Corruption::Malformed, where + " says it holds " + std::to_string(h.lcbTotal) + " bytes but its blocks hold " +
                                                 std::to_string(total - start));
}

// Built once and then reused. If a check throws, loaded_ stays false and the next call clears the
// partial list and starts over.
void DataTree::load() const {
    if (loaded_) return;
    leaves_.clear();
    uint64_t total = 0;
    // Root 0 is an empty value of size 0. A data-block root is the whole value; an internal root
    // must be a data-tree block at level 1 or 2.
    if (root_ != 0) {
        if (!bid_is_internal(root_)) {
            add_leaves(root_, 0, total);
        } else {
            BlockData block = ndb_->read_block(root_);
            XBlockHeader h = XBlockHeader::parse(*block);
            if (h.btype != kBlockTypeXBlock || (h.cLevel != 1 && h.cLevel != 2))
                throw_corrupt(Corruption::BadSignature, "data tree " + hex(root_) + " does not start with a data-tree block");
            add_leaves(root_, h.cLevel, total);
        }
    }
    size_ = total;
    loaded_ = true;
}

uint64_t DataTree::size() const {
    load();
    return size_;
}

size_t DataTree::block_count() const {
    load();
    return leaves_.size();
}

// Every accessor loads the tree first and rejects an index past the last block.
size_t DataTree::block_size(size_t index) const {
    load();
    if (index >= leaves_.size())
        throw_corrupt(Corruption::OutOfRange, "block " + std::to_string(index) + " of data tree " + hex(root_) +
                                                  " does not exist");
    return leaves_[index].size;
}

uint64_t DataTree::block_offset(size_t index) const {
    load();
    if (index >= leaves_.size())
        throw_corrupt(Corruption::OutOfRange, "block " + std::to_string(index) + " of data tree " + hex(root_) +
                                                  " does not exist");
    return leaves_[index].offset;
}

BlockData DataTree::block(size_t index) const {
    load();
    if (index >= leaves_.size())
        throw_corrupt(Corruption::OutOfRange, "block " + std::to_string(index) + " of data tree " + hex(root_) +
                                                  " does not exist");
    return ndb_->read_block(leaves_[index].bid);
}

// Rebuilds the BBT entry from the cached leaf so the block can be read raw, with no decoding and
// no caching.
uint32_t DataTree::stored_block(size_t index, Bytes& out) const {
    block_size(index);  // loads the tree and checks the index
    const Leaf& leaf = leaves_[index];
    BbtEntry e;
    e.bref = Bref{leaf.bid, leaf.ib};
    e.cb = static_cast<uint16_t>(leaf.size);
    return ndb_->read_stored_block(e, out);
}

void DataTree::read(uint64_t offset, void* out, size_t length) const {
    load();
    // Written as length > size_ - offset so offset + length cannot overflow.
    if (offset > size_ || length > size_ - offset)
        throw_corrupt(Corruption::OutOfRange, "a value of " + std::to_string(length) + " bytes at offset " +
                                                  std::to_string(offset) + " lies outside its node of " +
                                                  std::to_string(size_) + " bytes");
    auto* dst = static_cast<uint8_t*>(out);
    // upper_bound finds the first leaf starting after offset, so the one before it holds offset.
    // With leaves at 0, 1000 and 2000, each 1000 bytes long, offset 1500 gives index 1, in_block
    // 500, and at most 500 bytes from that block.
    auto it = std::upper_bound(leaves_.begin(), leaves_.end(), offset,
                               [](uint64_t off, const Leaf& leaf) { return off < leaf.offset; });
    size_t index = static_cast<size_t>(it - leaves_.begin()) - 1;
    while (length) {
        const Leaf& leaf = leaves_[index];
        BlockData data = ndb_->read_block(leaf.bid);
        size_t in_block = static_cast<size_t>(offset - leaf.offset);
        size_t n = std::min<size_t>(length, leaf.size - in_block);
        std::memcpy(dst, data->data() + in_block, n);
        dst += n;
        offset += n;
        length -= n;
        ++index;
    }
}

// Fails with TooLarge rather than allocating more than limit; otherwise it copies the leaves back
// to back.
Bytes DataTree::read_all(uint64_t limit) const {
    load();
    if (size_ > limit)
        throw Error(ErrorCode::TooLarge, "A value of " + std::to_string(size_) + " bytes is too large to load at once.");
    Bytes out(static_cast<size_t>(size_));
    size_t pos = 0;
    for (const Leaf& leaf : leaves_) {
        BlockData data = ndb_->read_block(leaf.bid);
        std::memcpy(out.data() + pos, data->data(), leaf.size);
        pos += leaf.size;
    }
    return out;
}

// ---- SubnodeTree --------------------------------------------------------------------------------

SubnodeTree::SubnodeTree(std::shared_ptr<Ndb> ndb, Bid root) : ndb_(std::move(ndb)), root_(root) {}

// Subnode blocks must be internal blocks. Level 0 holds subnode entries, level 1 holds pointers to
// level-0 blocks, so the tree is never deeper than two.
void SubnodeTree::add_block(Bid bid, int expected_level) const {
    const Layout& l = ndb_->layout();
    std::string where = "subnode block " + hex(bid);
    if (!bid_is_internal(bid)) throw_corrupt(Corruption::Malformed, where + " is not an internal block");
    BlockData block = ndb_->read_block(bid);
    ByteView view(*block);
    SubnodeBlockHeader h = SubnodeBlockHeader::parse(view, l);
    if (h.btype != kBlockTypeSubnode) throw_corrupt(Corruption::BadSignature, where + " has block type " + hex(h.btype));
    if (h.cLevel > 1 || (expected_level >= 0 && h.cLevel != expected_level))
        throw_corrupt(Corruption::Cycle, where + " is at level " + std::to_string(h.cLevel));
    // Entry sizes differ by level and come from the layout.
    size_t entry_size = h.cLevel ? l.si_entry_size : l.sl_entry_size;
    if (l.subnode_header_size + static_cast<size_t>(h.cEnt) * entry_size > view.size())
        throw_corrupt(Corruption::AbsurdCount, where + " claims " + std::to_string(h.cEnt) + " entries");
    for (size_t i = 0; i < h.cEnt; ++i) {
        ByteView e = view.sub(l.subnode_header_size + i * entry_size, entry_size);
        if (h.cLevel == 0) entries_.push_back(SlEntry::parse(e, l));
        else add_block(SiEntry::parse(e, l).bid, 0);
        // More entries than the file can hold means SLBLOCKs listed again and again.
        if (entries_.size() > ndb_->file_size() / l.sl_entry_size)
            throw_corrupt(Corruption::AbsurdCount, "subnode tree " + hex(root_) + " lists more subnodes than the file holds");
    }
}

// Root 0 means no subnodes. The stable sort by nid lets find binary-search; entries with the same
// nid keep their order, and find returns the first of them.
void SubnodeTree::load() const {
    if (loaded_) return;
    entries_.clear();
    if (root_ != 0) add_block(root_, -1);
    std::stable_sort(entries_.begin(), entries_.end(), [](const SlEntry& a, const SlEntry& b) { return a.nid < b.nid; });
    loaded_ = true;
}

std::optional<SlEntry> SubnodeTree::find(Nid nid) const {
    load();
    auto it = std::lower_bound(entries_.begin(), entries_.end(), nid,
                               [](const SlEntry& e, Nid n) { return e.nid < n; });
    if (it == entries_.end() || it->nid != nid) return std::nullopt;
    return *it;
}

const std::vector<SlEntry>& SubnodeTree::entries() const {
    load();
    return entries_;
}

// ---- Node ---------------------------------------------------------------------------------------

Node::Node(std::shared_ptr<Ndb> ndb, Nid nid, Bid bid_data, Bid bid_sub)
    : state_(std::make_shared<State>(State{ndb, nid, bid_data, bid_sub, DataTree(ndb, bid_data),
                                           SubnodeTree(ndb, bid_sub)})) {}

// Throws when the node is missing; find returns nullopt instead. Copies of a Node share state_,
// and with it one DataTree and one SubnodeTree and their loaded lists.
Node Node::open(const std::shared_ptr<Ndb>& ndb, Nid nid) {
    NbtEntry e = ndb->node_entry(nid);
    return Node(ndb, nid, e.bidData, e.bidSub);
}

std::optional<Node> Node::find(const std::shared_ptr<Ndb>& ndb, Nid nid) {
    auto e = ndb->find_node(nid);
    if (!e) return std::nullopt;
    return Node(ndb, nid, e->bidData, e->bidSub);
}

Nid Node::nid() const { return state_->nid; }
Bid Node::bid_data() const { return state_->bid_data; }
Bid Node::bid_sub() const { return state_->bid_sub; }
const std::shared_ptr<Ndb>& Node::ndb() const { return state_->ndb; }
const DataTree& Node::data() const { return state_->data; }
const SubnodeTree& Node::subnodes() const { return state_->subnodes; }

// A subnode becomes a Node of its own on the same Ndb, so its own subnodes come from its bidSub.
std::optional<Node> Node::find_subnode(Nid nid) const {
    auto e = state_->subnodes.find(nid);
    if (!e) return std::nullopt;
    return Node(state_->ndb, e->nid, e->bidData, e->bidSub);
}

// Like find_subnode, but a missing subnode is reported as damage naming both nids.
Node Node::subnode(Nid nid) const {
    auto n = find_subnode(nid);
    if (!n) throw_corrupt(Corruption::MissingNode, "subnode " + hex(nid) + " of node " + hex(state_->nid) + " is missing");
    return *n;
}

}  // namespace pst::ndb
