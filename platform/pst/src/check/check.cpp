/*
 * Checks a PST file for damage and inconsistency, writing what it finds into a CheckReport instead
 * of stopping at the first problem. Checker::run reads and parses the header, then the allocation,
 * page, free and free-page map pages and the density list. It then walks both B-trees, collecting
 * node entries, block entries and every occupied byte range. After that it verifies each block,
 * follows node and internal-block references to count uses, compares the header's counters, and
 * finally matches the collected ranges against the allocation maps and free-space totals. The
 * steps share the Checker's members, so their order in run() matters: later steps read what
 * earlier ones collected.
 */
#include "pst/check/check.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "pst/ndb/ndb.h"
#include "pst/ndb/ndb_alloc.h"
#include "pst/ndb/ndb_format.h"
#include "pst/util/crc.h"

#include "check_log.h"

namespace pst {

namespace {

using namespace ndb;

// A byte range the file occupies, with a description used when it overlaps another range or is not
// marked in the allocation map.
struct Range {
    uint64_t ib, size;
    std::string what;
};

// What the checker knows of one block-B-tree leaf entry, kept in the order the walk met it.
struct BlockInfo {
    BbtEntry entry;
    // How many nodes or internal blocks refer to this block; compared with entry.cRef, which
    // should be one more.
    uint32_t refs = 0;
    // Set the first time ref() reaches the block, so an internal block is parsed and its children
    // counted only once.
    bool visited = false;
    // Only blocks with ok set are descended into by ref(); a failed block still has its references
    // counted.
    bool ok = false;  // trailer and checksum good
};

// Holds the state of one check; run() is the only public entry and is meant to be called once per
// Checker.
class Checker : private checking::CheckLog {
public:
    Checker(std::shared_ptr<const ByteSource> source, const CheckOptions& options, CheckReport& report)
        : CheckLog(report, options), src_(std::move(source)) {}

    void run() {
        size_ = src_->size();
        Bytes head;
        try {
            // Files under 12 bytes are rejected before any read, so Header::parse never sees a
            // buffer shorter than that.
            if (size_ < 12) throw Error(ErrorCode::NotPstFile, "The file is too small to be a PST file.");
            // Reads at most kHeaderMaxSize bytes; a shorter file yields a shorter buffer, and any
            // shortfall surfaces as a parse error caught below.
            head = src_->read(0, static_cast<size_t>(std::min<uint64_t>(size_, kHeaderMaxSize)));
            header_ = Header::parse(head);
        } catch (const Error& e) {
            // Without a header nothing else can be located, so the check ends here with this
            // single fault.
            fault(std::string("header: ") + e.what());
            return;
        }
        // The layout fixes page size, entry sizes and id widths for every later step.
        layout_ = &layout_of(header_.format());
        // For 4 KB-page files only the header parse above is performed; every other step is
        // skipped.
        if (layout_->format == Format::Unicode4k) {
            note("4 KB-page files are only checked for their header");
            return;
        }
        // The steps run in dependency order: walk_tree fills nodes_ and blocks_, check_blocks sets
        // each block's ok flag that ref() needs, and check_space runs last because it needs every
        // range collected so far.
        check_header();
        check_maps();
        walk_tree(header_.root.brefNbt, PageType::NBT);
        walk_tree(header_.root.brefBbt, PageType::BBT);
        check_blocks();
        check_references();
        check_counters();
        check_space();
        // Counts every leaf entry of the node B-tree, including duplicates the walk faulted.
        rep_.nodes = nodes_.size();
        if (opt_.messaging) {
            try {
                // The messaging check opens the store through the normal reader; any error it
                // raises becomes one fault rather than ending the report.
                auto ndb = Ndb::open(src_);
                checking::check_messaging(ndb, nodes_, rep_, opt_);
            } catch (const Error& e) {
                fault(std::string("store: ") + e.what());
            }
        }
    }

private:
    // Formats a file offset for messages.
    static std::string at(uint64_t ib) { return "at offset " + std::to_string(ib); }

    // Returns false instead of throwing when the range leaves the file; testing ib > size_ first
    // keeps size_ - ib from wrapping.
    bool read(uint64_t ib, void* out, size_t n) {
        if (ib > size_ || n > size_ - ib) return false;
        src_->read_at(ib, out, n);
        return true;
    }

    // ---- header ----

    void check_header() {
        // The header's end-of-file may fall short of the real size (a note) but may not exceed it
        // (a fault).
        const Root& r = header_.root;
        if (r.ibFileEof > size_)
            fault("header: the file is " + std::to_string(size_) + " bytes long but its header says " +
                  std::to_string(r.ibFileEof));
        else if (r.ibFileEof < size_)
            note("the file is longer (" + std::to_string(size_) + " bytes) than its header says (" +
                 std::to_string(r.ibFileEof) + ")");
        // When the end of file leaves no room past the first allocation map, regions_ is zero and
        // the map and space checks find nothing to do.
        if (r.ibFileEof <= kFirstAMapOffset + layout_->page_size) {
            fault("header: the end of file " + std::to_string(r.ibFileEof) + " leaves no room for an allocation map");
            regions_ = 0;
        } else {
            // Old clients grew files in smaller steps than a region; the last one may be cut short.
            regions_ = (r.ibFileEof - kFirstAMapOffset + kAMapCoverage - 1) / kAMapCoverage;
            if ((r.ibFileEof - kFirstAMapOffset) % kAMapCoverage != 0)
                note("the file ends inside its last allocation map region (older clients grew files in smaller steps)");
        }
        // The last allocation map must sit at the start of the last region computed above.
        if (regions_ && r.ibAMapLast != region_start(regions_ - 1))
            fault("header: the last allocation map is said to be " + at(r.ibAMapLast) + " instead of " +
                  at(region_start(regions_ - 1)));
        if (layout_->format == Format::Ansi && r.ibFileEof > kAnsiMaxFileSize)
            fault("header: an ANSI file may not pass " + std::to_string(kAnsiMaxFileSize) + " bytes");
        // Both the current and the deprecated validity values count as valid; any other value
        // turns off the space accounting in check_space.
        maps_valid_ = r.fAMapValid == static_cast<uint8_t>(AMapValidity::Valid2) ||
                      r.fAMapValid == static_cast<uint8_t>(AMapValidity::Valid1);
        if (!maps_valid_) note("the allocation maps are marked invalid (a reader rebuilds them)");
        else if (r.fAMapValid == static_cast<uint8_t>(AMapValidity::Valid1))
            note("the allocation maps are marked valid with the deprecated value 1");
        if (header_.bPlatformCreate != 1 || header_.bPlatformAccess != 1) note("header: platform bytes are not 1");
        if (header_.wMagicClient != kMagicClientPst) note("header: the client magic is not that of a PST file");
    }

    // ---- map pages ----

    bool read_page(uint64_t ib, Bytes& page, uint8_t type, bool check_sig, const std::string& what) {
        // Map and B-tree pages are read whole at the layout's page size; the buffer is reset each
        // call.
        page.assign(layout_->page_size, 0);
        if (!read(ib, page.data(), page.size())) {
            fault(what + " " + at(ib) + " lies outside the file");
            return false;
        }
        // Type, checksum and signature are tested in that order, and only the signature failure
        // still lets the page be used.
        PageTrailer t = PageTrailer::parse(page, *layout_);
        if (t.ptype != type || t.ptypeRepeat != type) {
            fault(what + " " + at(ib) + " has page type " + hex(t.ptype) + "/" + hex(t.ptypeRepeat) + " instead of " +
                  hex(type));
            return false;
        }
        // The checksum covers the first page_crc_size bytes, the part of the page before its
        // checksum field.
        if (t.dwCRC != crc32(page.data(), layout_->page_crc_size)) {
            fault(what + " " + at(ib) + " fails its checksum");
            return false;
        }
        // Map pages pass false here; B-tree pages and the density list have their signature
        // checked against offset and id.
        if (check_sig && t.wSig != compute_sig(ib, t.bid)) fault(what + " " + at(ib) + " has a wrong signature");
        // last_trailer_ is valid only right after a successful read_page, and callers read it
        // before the next call overwrites it.
        last_trailer_ = t;
        return true;
    }

    // Collects each region's allocation bits and whether they could be read; space accounting
    // later skips regions whose page failed.
    void check_maps() {
        const size_t data = map_data_offset(*layout_);
        amap_bits_.assign(regions_, Bytes(kMapDataSize, 0));
        amap_ok_.assign(regions_, false);
        Bytes page;
        uint64_t pmap_free_slots = 0;
        bool pmaps_ok = true;
        for (uint64_t r = 0; r < regions_; ++r) {
            Ib ib = region_start(r);
            // The map page's range is recorded even when it cannot be read, so overlaps with it
            // are still found.
            ranges_.push_back({ib, 512, "allocation map page"});
            if (read_page(ib, page, static_cast<uint8_t>(PageType::AMap), false, "allocation map page")) {
                std::copy(page.begin() + static_cast<long>(data), page.begin() + static_cast<long>(data + kMapDataSize),
                          amap_bits_[r].begin());
                amap_ok_[r] = true;
                if (last_trailer_.bid != ib) note("allocation map page " + at(ib) + " does not name its own offset");
                // The eight slots of the first byte must all be set, covering the map page itself.
                if ((amap_bits_[r][0]) != 0xFF)
                    fault("allocation map page " + at(ib) + " does not mark its own page in use");
            }
            if (region_has_pmap(r)) {
                ranges_.push_back({pmap_offset(r), 512, "page map page"});
                if (read_page(pmap_offset(r), page, static_cast<uint8_t>(PageType::PMap), false, "page map page")) {
                    for (size_t i = 0; i < kMapDataSize; ++i)
                        pmap_free_slots += 8 - static_cast<uint64_t>(__builtin_popcount(page[data + i]));
                } else {
                    // One unreadable page map makes the total meaningless, so the comparison below
                    // is skipped.
                    pmaps_ok = false;
                }
            }
            if (region_has_fmap(r)) {
                ranges_.push_back({fmap_offset(r), 512, "free map page"});
                if (read_page(fmap_offset(r), page, static_cast<uint8_t>(PageType::FMap), false, "free map page"))
                    fmap_pages_[r] = Bytes(page.begin() + static_cast<long>(data),
                                           page.begin() + static_cast<long>(data + kMapDataSize));
            }
            if (region_has_fpmap(r, layout_->format)) {
                ranges_.push_back({fpmap_offset(r), 512, "free page map page"});
                // The free page map is only read and checked; its contents are not used further.
                read_page(fpmap_offset(r), page, static_cast<uint8_t>(PageType::FPMap), false, "free page map page");
            }
        }
        // The comparison is made only when the maps are valid and every page map was read; a
        // difference is a note, not a fault.
        if (maps_valid_ && pmaps_ok && header_.root.cbPMapFree != pmap_free_slots * 512)
            note("header: the free page count " + std::to_string(header_.root.cbPMapFree) +
                 " differs from the page maps (" + std::to_string(pmap_free_slots * 512) + ")");
        // The density list.
        Bytes dl(layout_->page_size, 0);
        // A density list outside the file is skipped silently; one with another page type is only
        // noted as absent.
        if (read(kDListOffset, dl.data(), dl.size())) {
            PageTrailer t = PageTrailer::parse(dl, *layout_);
            if (t.ptype == static_cast<uint8_t>(PageType::DList)) {
                if (t.dwCRC != crc32(dl.data(), layout_->page_crc_size)) fault("the density list fails its checksum");
                else if (t.wSig != compute_sig(kDListOffset, t.bid)) fault("the density list has a wrong signature");
                else {
                    try {
                        // dlist_ is used by check_space only when has_dlist_ was set after a
                        // successful parse.
                        dlist_ = DListPage::parse(dl, *layout_);
                        has_dlist_ = true;
                    } catch (const Error& e) {
                        fault(std::string("density list: ") + e.what());
                    }
                }
            } else {
                note("the file has no density list");
            }
        }
    }

    // ---- B-trees ----

    void walk_tree(const Bref& root, PageType type) {
        // seen catches a page referred to twice, which also stops cycles; last_key and leaf_level
        // are shared across the whole walk.
        std::unordered_set<uint64_t> seen;
        uint64_t last_key = 0;
        bool have_last = false;
        int leaf_level = -1;
        std::function<void(const Bref&, int, uint64_t, uint64_t, bool, int)> visit =
            [&](const Bref& bref, int expected_level, uint64_t lo, uint64_t hi, bool has_hi, int depth) {
                const char* name = type == PageType::NBT ? "node B-tree page" : "block B-tree page";
                std::string where = std::string(name) + " " + at(bref.ib);
                // A depth limit stops the recursion on a tree whose levels do not decrease as they
                // should.
                if (depth > 8) {
                    fault(where + ": the B-tree is deeper than any file can be");
                    return;
                }
                // B-tree pages must sit on a 512-byte boundary at or past the first allocation
                // map.
                if (bref.ib % 512 != 0 || bref.ib < kFirstAMapOffset) {
                    fault(where + " is not on a page boundary of the data section");
                    return;
                }
                if (!seen.insert(bref.ib).second) {
                    fault(where + " is referred to twice");
                    return;
                }
                Bytes page;
                if (!read_page(bref.ib, page, static_cast<uint8_t>(type), true, name)) return;
                // Counted only after the page passes its type and checksum tests.
                ++rep_.pages;
                ranges_.push_back({bref.ib, layout_->page_size, where});
                // The page's own id must match the id its parent entry gives.
                if (last_trailer_.bid != bref.bid)
                    fault(where + " is page " + hex(last_trailer_.bid) + " where its parent names page " + hex(bref.bid));
                page_bids_.push_back(last_trailer_.bid);
                BtPageInfo info = BtPageInfo::parse(page, *layout_);
                size_t leaf = type == PageType::NBT ? layout_->nbt_entry_size : layout_->bbt_entry_size;
                // Intermediate pages use the common entry size; leaves use the size of their
                // tree's entry.
                size_t esize = info.cLevel ? layout_->bt_entry_size : leaf;
                if (expected_level >= 0 && static_cast<int>(info.cLevel) != expected_level) {
                    fault(where + " is at level " + std::to_string(info.cLevel) + " where " +
                          std::to_string(expected_level) + " was expected");
                    return;
                }
                // Keeps every entry read by the loop below inside the entry area, so no key is
                // read from the trailer or past the page.
                if (info.cbEnt < esize || static_cast<size_t>(info.cEnt) * info.cbEnt > layout_->bt_entries_size) {
                    fault(where + " has impossible entry counts (" + std::to_string(info.cEnt) + " of " +
                          std::to_string(info.cbEnt) + " bytes)");
                    return;
                }
                // A different capacity is only noted; the real capacity is the entry area divided
                // by the entry size.
                if (info.cEntMax != layout_->bt_entries_size / info.cbEnt)
                    note(where + " gives " + std::to_string(info.cEntMax) + " as its capacity");
                // An empty root is allowed as an empty tree; an empty page below the root is a
                // fault.
                if (info.cEnt == 0 && depth > 0) fault(where + " is empty");
                ByteView v(page);
                std::vector<BtEntry> kids;
                for (unsigned i = 0; i < info.cEnt; ++i) {
                    ByteView e = v.sub(i * info.cbEnt, info.cbEnt);
                    uint64_t key;
                    // Leaf entries are appended to nodes_ or blocks_ in the order met, which is
                    // ascending key order for a well-ordered tree.
                    if (info.cLevel == 0) {
                        if (type == PageType::NBT) {
                            NbtEntry n = NbtEntry::parse(e, *layout_);
                            key = n.nid;
                            nodes_.push_back(n);
                        } else {
                            BbtEntry b = BbtEntry::parse(e, *layout_);
                            // Block keys are compared through bid_key, both here and in block()
                            // lookups.
                            key = bid_key(b.bref.bid);
                            BlockInfo bi;
                            bi.entry = b;
                            blocks_.push_back(bi);
                        }
                        // The first leaf fixes the depth every other leaf must have.
                        if (leaf_level < 0) leaf_level = depth;
                        else if (leaf_level != depth) fault(where + ": leaves at different depths");
                    } else {
                        BtEntry be = BtEntry::parse(e, *layout_);
                        key = type == PageType::BBT ? bid_key(be.btkey) : be.btkey;
                        kids.push_back(be);
                    }
                    // Each key must fall within the range the parent entry gave this page.
                    if (key < lo || (has_hi && key >= hi))
                        fault(where + ": key " + hex(key) + " lies outside the range its parent gives");
                    if (info.cLevel == 0) {
                        // Since children are visited in key order, leaf keys across the whole tree
                        // must rise strictly; a duplicate key is reported here.
                        if (have_last && key <= last_key)
                            fault(where + ": key " + hex(key) + " does not follow " + hex(last_key) + " in order");
                        last_key = key;
                        have_last = true;
                    } else if (i > 0 && key <= kids[i - 1].btkey) {
                        fault(where + ": keys out of order");
                    }
                }
                for (size_t i = 0; i < kids.size(); ++i) {
                    uint64_t k = type == PageType::BBT ? bid_key(kids[i].btkey) : kids[i].btkey;
                    bool next = i + 1 < kids.size();
                    // The next sibling's key bounds this child's keys; the last child inherits
                    // this page's bound.
                    uint64_t nk = next ? (type == PageType::BBT ? bid_key(kids[i + 1].btkey) : kids[i + 1].btkey) : hi;
                    size_t before_nodes = nodes_.size(), before_blocks = blocks_.size();
                    // Children are expected exactly one level lower.
                    visit(kids[i].bref, static_cast<int>(info.cLevel) - 1, k, nk, next || has_hi, depth + 1);
                    // The key of an intermediate entry is the first key below it.
                    uint64_t first = 0;
                    bool any = false;
                    if (type == PageType::NBT && nodes_.size() > before_nodes) first = nodes_[before_nodes].nid, any = true;
                    if (type == PageType::BBT && blocks_.size() > before_blocks)
                        first = bid_key(blocks_[before_blocks].entry.bref.bid), any = true;
                    // The first leaf collected under the child should carry the same key as the
                    // entry pointing to it; a difference is only noted.
                    if (any && first != k) note(where + ": the key " + hex(k) + " is not the first key below it");
                }
            };
        // The walk starts with no lower or upper bound beyond 0.
        visit(root, -1, 0, 0, false, 0);
    }

    // ---- blocks ----

    BlockInfo* block(Bid bid) {
        // Binary search relies on blocks_ being in ascending key order; if the tree was out of
        // order, lookups can miss blocks that exist.
        Bid key = bid_key(bid);
        auto it = std::lower_bound(blocks_.begin(), blocks_.end(), key,
                                   [](const BlockInfo& b, Bid k) { return bid_key(b.entry.bref.bid) < k; });
        if (it == blocks_.end() || bid_key(it->entry.bref.bid) != key) return nullptr;
        return &*it;
    }

    void check_blocks() {
        const Layout& l = *layout_;
        for (BlockInfo& b : blocks_) {
            const BbtEntry& e = b.entry;
            std::string where = "block " + hex(e.bref.bid) + " " + at(e.bref.ib);
            ++rep_.blocks;
            // A size past the layout's maximum is rejected before it sizes a buffer.
            if (e.cb > l.max_block_data()) {
                fault(where + " claims " + std::to_string(e.cb) + " bytes");
                continue;
            }
            size_t disk = l.block_disk_size(e.cb);
            // Blocks must start on a 64-byte boundary at or past the first allocation map.
            if (e.bref.ib % 64 != 0 || e.bref.ib < kFirstAMapOffset) {
                fault(where + " is not on a 64-byte boundary of the data section");
                continue;
            }
            Bytes raw(disk);
            if (!read(e.bref.ib, raw.data(), disk)) {
                fault(where + " lies outside the file");
                continue;
            }
            ranges_.push_back({e.bref.ib, disk, where});
            // The trailer occupies the last block_trailer_size bytes of the block's on-disk size.
            BlockTrailer t = BlockTrailer::parse(ByteView(raw).sub(disk - l.block_trailer_size), l);
            // The first failing test is the one reported, and only a block that passes all of them
            // is marked ok.
            if (t.cb != e.cb) fault(where + " holds " + std::to_string(t.cb) + " bytes where the B-tree says " + std::to_string(e.cb));
            else if (bid_key(t.bid) != bid_key(e.bref.bid)) fault(where + " is block " + hex(t.bid));
            else if (t.wSig != compute_sig(e.bref.ib, e.bref.bid) && t.wSig != compute_sig(e.bref.ib, bid_key(e.bref.bid)))
                fault(where + " has a wrong signature");
            else if (t.dwCRC != crc32(raw.data(), e.cb)) fault(where + " fails its checksum");
            else b.ok = true;
            // Tested for every block in range whether or not the trailer checks passed.
            if (e.cRef < 1) fault(where + " has a reference count of 0");
        }
    }

    // The internal block's bytes (unencoded).
    bool internal_bytes(BlockInfo& b, Bytes& out) {
        // Reads cb bytes from the block's offset without decoding, since internal blocks are never
        // encoded.
        out.resize(b.entry.cb);
        return read(b.entry.bref.ib, out.data(), out.size());
    }

    void ref(Bid bid, const std::string& from) {
        // A zero id means no block and is not counted.
        if (bid == 0) return;
        BlockInfo* b = block(bid);
        if (!b) {
            fault(from + " refers to block " + hex(bid) + ", which is not in the block B-tree");
            return;
        }
        // The reference is counted even when the block was already visited or failed its checks;
        // only parsing is done once.
        ++b->refs;
        if (b->visited || !b->ok) return;
        b->visited = true;
        // Data blocks have no ids inside them, so nothing further is followed.
        if (!bid_is_internal(bid)) return;
        const Layout& l = *layout_;
        Bytes data;
        // At least a block type byte and its header fields must be present before parsing.
        if (!internal_bytes(*b, data) || data.size() < 4) {
            fault("internal block " + hex(bid) + " is too short");
            return;
        }
        ByteView v(data);
        std::string where = "internal block " + hex(bid);
        // Data-tree blocks list child ids; level 1 lists data blocks and level 2 lists further
        // data-tree blocks.
        if (data[0] == kBlockTypeXBlock) {
            XBlockHeader h = XBlockHeader::parse(v);
            if (h.cLevel != 1 && h.cLevel != 2) fault(where + " is a data tree block of level " + std::to_string(h.cLevel));
            // Ensures every child id read below lies within the block.
            if (XBlockHeader::kSize + static_cast<size_t>(h.cEnt) * l.id_size > data.size()) {
                fault(where + " claims " + std::to_string(h.cEnt) + " entries");
                return;
            }
            uint64_t total = 0;
            for (size_t i = 0; i < h.cEnt; ++i) {
                Bid child = v.uint(XBlockHeader::kSize + i * l.id_size, l.id_size);
                if (h.cLevel == 1 && bid_is_internal(child)) fault(where + " lists internal block " + hex(child) + " as data");
                if (h.cLevel == 2 && !bid_is_internal(child)) fault(where + " lists data block " + hex(child) + " as a data tree block");
                ref(child, where);
                // A data block contributes its size and a level-1 child its stated total, so
                // lcbTotal is checked one level at a time.
                total += tree_size(child);
            }
            if (total != h.lcbTotal)
                fault(where + " says it holds " + std::to_string(h.lcbTotal) + " bytes but its blocks hold " + std::to_string(total));
        } else if (data[0] == kBlockTypeSubnode) {
            SubnodeBlockHeader h = SubnodeBlockHeader::parse(v, l);
            // Level 0 holds leaf entries naming data and subnode trees; level 1 holds entries
            // naming further subnode blocks.
            size_t esize = h.cLevel ? l.si_entry_size : l.sl_entry_size;
            if (h.cLevel > 1) fault(where + " is a subnode block of level " + std::to_string(h.cLevel));
            // Ensures every entry read below lies within the block.
            if (l.subnode_header_size + static_cast<size_t>(h.cEnt) * esize > data.size()) {
                fault(where + " claims " + std::to_string(h.cEnt) + " entries");
                return;
            }
            Nid last = 0;
            for (size_t i = 0; i < h.cEnt; ++i) {
                ByteView e = v.sub(l.subnode_header_size + i * esize, esize);
                if (h.cLevel == 0) {
                    SlEntry sl = SlEntry::parse(e, l);
                    // Subnode ids must rise strictly within a block.
                    if (i && sl.nid <= last) fault(where + ": subnode ids out of order");
                    last = sl.nid;
                    if (sl.bidData == 0) note(where + ": subnode " + hex(sl.nid) + " has no data");
                    ref(sl.bidData, where);
                    ref(sl.bidSub, where);
                    if (sl.bidSub && !bid_is_internal(sl.bidSub)) fault(where + ": subnode " + hex(sl.nid) + " has a data block as its subnode tree");
                } else {
                    SiEntry si = SiEntry::parse(e, l);
                    if (i && si.nid <= last) fault(where + ": subnode ids out of order");
                    last = si.nid;
                    if (!bid_is_internal(si.bid)) fault(where + " lists data block " + hex(si.bid) + " as a subnode block");
                    ref(si.bid, where);
                }
            }
        } else {
            fault(where + " has block type " + hex(data[0]));
        }
    }

    // Gives the byte count a child contributes to its parent's total: a data block's size or a
    // data-tree block's stated total, and 0 when the block is unknown or unreadable.
    uint64_t tree_size(Bid bid) {
        BlockInfo* b = block(bid);
        if (!b) return 0;
        if (!bid_is_internal(bid)) return b->entry.cb;
        Bytes data;
        if (!internal_bytes(*b, data) || data.size() < XBlockHeader::kSize) return 0;
        return XBlockHeader::parse(data).lcbTotal;
    }

    // Every node's data and subnode trees are followed first, so each block's refs is complete
    // before the counts are compared.
    void check_references() {
        for (const NbtEntry& n : nodes_) {
            std::string where = "node " + hex(n.nid);
            // Nodes of the Internal and SearchUpdateQueue types may have no data without a note.
            if (n.bidData == 0 && nid_type(n.nid) != NidType::Internal && nid_type(n.nid) != NidType::SearchUpdateQueue)
                note(where + " has no data");
            ref(n.bidData, where);
            ref(n.bidSub, where);
            if (n.bidSub && !bid_is_internal(n.bidSub)) fault(where + " has a data block as its subnode tree");
        }
        for (BlockInfo& b : blocks_) {
            std::string where = "block " + hex(b.entry.bref.bid);
            // A block's reference count should be one more than its uses: a block used by two
            // nodes should have cRef 3; 2 is a fault, 4 a strict finding.
            if (b.refs == 0) strict(where + " is not used by any node (orphan)");
            else if (b.entry.cRef < b.refs + 1)
                fault(where + " has reference count " + std::to_string(b.entry.cRef) + " but " + std::to_string(b.refs) +
                      " references (the count is one more than the references)");
            else if (b.entry.cRef > b.refs + 1)
                strict(where + " has reference count " + std::to_string(b.entry.cRef) + " but only " +
                       std::to_string(b.refs) + " references");
        }
    }

    // Each of the three loops reports only its first offender.
    void check_counters() {
        for (const BlockInfo& b : blocks_)
            if (bid_key(b.entry.bref.bid) >= header_.bidNextB) {
                fault("block " + hex(b.entry.bref.bid) + " is not below the next block id " + hex(header_.bidNextB));
                break;
            }
        for (Bid pb : page_bids_)
            if (pb >= header_.bidNextP) {
                strict("page " + hex(pb) + " is not below the next page id " + hex(header_.bidNextP));
                break;
            }
        for (const NbtEntry& n : nodes_) {
            // Only folder, message, associated message and search folder nodes are compared with
            // their type's counter in the header.
            uint32_t counter = header_.rgnid[static_cast<size_t>(nid_type(n.nid))];
            NidType t = nid_type(n.nid);
            bool counted = t == NidType::NormalFolder || t == NidType::NormalMessage || t == NidType::AssocMessage ||
                           t == NidType::SearchFolder;
            if (counted && nid_index(n.nid) > counter) {
                fault("node " + hex(n.nid) + " is past its type's counter " + hex(counter) + " in the header");
                break;
            }
        }
    }

    // ---- space ----

    void check_space() {
        // Sorting by offset lets each range be compared only with its predecessor for overlap.
        std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.ib < b.ib; });
        for (size_t i = 1; i < ranges_.size(); ++i) {
            const Range& a = ranges_[i - 1];
            const Range& b = ranges_[i];
            if (b.ib < a.ib + a.size) fault(b.what + " overlaps " + a.what);
        }
        // Without valid maps or regions there is no allocation map to compare ranges against.
        if (!maps_valid_ || regions_ == 0) return;
        // Every range in use must be marked; count what is marked but not in use.
        std::vector<Bytes> used(regions_, Bytes(kMapDataSize, 0));
        for (const Range& r : ranges_) {
            if (r.ib < kFirstAMapOffset) continue;
            // Locates the range in the maps: region by offset past the first map, first slot
            // within that region, and slot count rounded up, so 2.5 slots of data occupy 3.
            uint64_t rel = r.ib - kFirstAMapOffset;
            uint64_t region = rel / kAMapCoverage;
            uint64_t first = (rel % kAMapCoverage) / kSlotSize;
            uint64_t count = (r.size + kSlotSize - 1) / kSlotSize;
            if (region >= regions_) {
                fault(r.what + " lies past the end of the file");
                continue;
            }
            // A range running past the last slot of its region is reported and not marked.
            if (first + count > kSlotsPerAMap) {
                fault(r.what + " crosses the boundary of its allocation map region");
                continue;
            }
            // Ranges in regions whose map could not be read are skipped, so they neither fault nor
            // count as used.
            if (!amap_ok_[region]) continue;
            bool marked = true;
            for (uint64_t s = first; s < first + count; ++s) {
                // Slots are numbered from the most significant bit of each byte.
                uint8_t mask = static_cast<uint8_t>(0x80u >> (s % 8));
                if (!(amap_bits_[region][s / 8] & mask)) marked = false;
                used[region][s / 8] |= mask;
            }
            if (!marked) fault(r.what + " is in use but marked free in the allocation map");
        }
        uint64_t free_slots = 0, leaked = 0;
        std::vector<uint32_t> region_free(regions_, 0);
        for (uint64_t r = 0; r < regions_; ++r) {
            for (size_t i = 0; i < kMapDataSize; ++i) {
                uint8_t bits = amap_bits_[r][i];
                region_free[r] += 8 - static_cast<uint32_t>(__builtin_popcount(bits));
                // Bits set in the map but not covered by any recorded range are counted as leaked.
                leaked += static_cast<uint64_t>(__builtin_popcount(static_cast<uint8_t>(bits & ~used[r][i])));
            }
            free_slots += region_free[r];
        }
        if (leaked) strict(std::to_string(leaked * kSlotSize) + " bytes are marked in use that nothing uses");
        // The header's free-space total must equal the zero bits of all maps times the slot size.
        if (header_.root.cbAMapFree != free_slots * kSlotSize)
            fault("header: the free space count " + std::to_string(header_.root.cbAMapFree) +
                  " differs from the allocation maps (" + std::to_string(free_slots * kSlotSize) + ")");
        // FMap bytes: the longest free run of each AMap (or 0xFF, which current clients write).
        for (uint64_t r = 0; r < regions_; ++r) {
            uint8_t stored;
            // The first regions' longest free runs are kept in the header; later regions use a
            // byte in a free map page.
            if (r < kFirstFMapRegion) stored = header_.rgbFM[r];
            else {
                // Rounds down to the region holding the free map page: r = kFirstFMapRegion +
                // kRegionsPerFMap + 5 gives holder kFirstFMapRegion + kRegionsPerFMap and byte 5.
                uint64_t holder = kFirstFMapRegion + (r - kFirstFMapRegion) / kRegionsPerFMap * kRegionsPerFMap;
                auto it = fmap_pages_.find(holder);
                // Skipped when that free map page was not read.
                if (it == fmap_pages_.end()) continue;
                stored = it->second[r - holder];
            }
            uint8_t actual = longest_run(amap_bits_[r]);
            // 0xFF is accepted for any region; only the first mismatch is reported.
            if (stored != actual && stored != 0xFF) {
                strict("the free map gives " + std::to_string(stored) + " for allocation map " + std::to_string(r) +
                       " whose longest free run is " + std::to_string(actual));
                break;
            }
        }
        if (has_dlist_) {
            // Each density list entry's free-slot count must match the zero bits counted for its
            // region.
            for (const DListEntry& e : dlist_.entries) {
                if (e.page >= regions_) fault("the density list names allocation map " + std::to_string(e.page) + ", past the end");
                else if (e.free_slots != region_free[e.page])
                    fault("the density list gives " + std::to_string(e.free_slots) + " free slots for allocation map " +
                          std::to_string(e.page) + " which has " + std::to_string(region_free[e.page]));
            }
            if (dlist_.ulCurrentPage >= regions_) fault("the density list's current page is past the end");
        }
    }

    // Counts the longest run of zero bits over all slots, clamped to 255 to fit the one-byte field
    // it is compared with.
    static uint8_t longest_run(const Bytes& bits) {
        size_t best = 0, run = 0;
        for (size_t i = 0; i < kSlotsPerAMap; ++i) {
            if (bits[i / 8] & (0x80u >> (i % 8))) run = 0;
            else best = std::max(best, ++run);
        }
        return static_cast<uint8_t>(std::min<size_t>(best, 255));
    }

    std::shared_ptr<const ByteSource> src_;
    uint64_t size_ = 0;
    Header header_;
    const Layout* layout_ = nullptr;
    uint64_t regions_ = 0;
    bool maps_valid_ = false;
    // Set by each successful read_page and read by its caller right after.
    PageTrailer last_trailer_;
    // One entry per region; all zero for a region whose map page failed, as marked in amap_ok_.
    std::vector<Bytes> amap_bits_;
    std::vector<bool> amap_ok_;
    std::map<uint64_t, Bytes> fmap_pages_;
    DListPage dlist_;
    bool has_dlist_ = false;
    // Every occupied range collected by the map, B-tree and block steps, consumed by check_space.
    std::vector<Range> ranges_;
    std::vector<NbtEntry> nodes_;
    // Kept in the order the block B-tree walk met them, which block() assumes is ascending.
    std::vector<BlockInfo> blocks_;
    // Page ids of every B-tree page read, for the next-page-id comparison.
    std::vector<Bid> page_bids_;
};

}  // namespace

// Any Error escaping the checker is added to the report as one more fault, so the caller always
// gets a report.
CheckReport check_pst(std::shared_ptr<const ByteSource> source, const CheckOptions& options) {
    CheckReport report;
    try {
        Checker(std::move(source), options, report).run();
    } catch (const Error& e) {
        report.faults.push_back(std::string("unexpected: ") + e.what());
        ++report.fault_count;
    }
    return report;
}

// A file that cannot be opened yields a report with that single fault rather than an exception.
CheckReport check_pst(const std::filesystem::path& path, const CheckOptions& options) {
    std::shared_ptr<const ByteSource> file;
    try {
        file = File::open_read(path);
    } catch (const Error& e) {
        CheckReport report;
        report.faults.push_back(e.what());
        report.fault_count = 1;
        return report;
    }
    return check_pst(file, options);
}

}  // namespace pst
