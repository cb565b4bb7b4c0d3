// Test helper: lays out a small PST file in memory from blocks and nodes, so tests can build the
// exact shape they need (two-level B-trees, data trees of several levels, crafted damage)
// without a writer. Only what the reader looks at is produced: the header, the blocks, and the
// two B-trees; no allocation maps.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "pst/ltp/ltp.h"
#include "pst/ndb/ndb.h"
#include "pst/util/file.h"

namespace pst::test {

// Collects blocks and nodes in ordered maps, then build() writes every block in id order, each
// B-tree after the blocks, and the header last over the file's first bytes.
class NdbImage {
public:
    // layout_ is bound to whatever layout_of returns for the format; crypt_ is applied in build()
    // only to blocks not added as internal.
    explicit NdbImage(ndb::Format format = ndb::Format::Unicode, CryptMethod crypt = CryptMethod::None)
        : format_(format), crypt_(crypt), layout_(ndb::layout_of(format)) {}

    const ndb::Layout& layout() const { return layout_; }

    // A block with the next free id; `internal` blocks (data-tree and subnode blocks) are not encoded.
    ndb::Bid add_block(const Bytes& data, bool internal = false) {
        // The first id handed out is 0x104 (0x100 + 4), the next 0x108; the internal flag is ORed
        // on top, so it never moves the counter.
        next_bid_ += 4;
        ndb::Bid bid = next_bid_ | (internal ? ndb::kBidInternal : 0);
        // A second block under the same id replaces the first, and the map keeps blocks in
        // ascending id order for build().
        blocks_[bid] = data;
        return bid;
    }
    // A block under a chosen id (to make references that loop).
    void set_block(ndb::Bid bid, const Bytes& data) { blocks_[bid] = data; }
    // Moves the counter exactly as add_block does but stores nothing; the id only reaches the file
    // once set_block fills it, which is how a block can name itself before it exists.
    ndb::Bid reserve_bid(bool internal) {
        next_bid_ += 4;
        return next_bid_ | (internal ? ndb::kBidInternal : 0);
    }

    // A node added twice under one nid keeps the last entry; nodes_ being ordered keeps the node
    // B-tree leaves sorted by nid.
    void add_node(ndb::Nid nid, ndb::Bid data, ndb::Bid sub = 0, ndb::Nid parent = 0) {
        nodes_[nid] = ndb::NbtEntry{nid, data, sub, parent};
    }

    // XBLOCK (level 1) or XXBLOCK (level 2) over `children`, whose sizes add up to `total`.
    ndb::Bid add_xblock(int level, const std::vector<ndb::Bid>& children, uint32_t total) {
        // One header plus one id slot per child; the slot width comes from the layout, so ANSI
        // slots are narrower than Unicode ones.
        Bytes b(ndb::XBlockHeader::kSize + children.size() * layout_.id_size);
        ndb::XBlockHeader h;
        h.cLevel = static_cast<uint8_t>(level);
        h.cEnt = static_cast<uint16_t>(children.size());
        h.lcbTotal = total;
        h.write(b.data());
        // put_uint throws when a child id does not fit the slot width, as the ANSI case in the
        // codec test shows.
        for (size_t i = 0; i < children.size(); ++i)
            put_uint(b.data() + ndb::XBlockHeader::kSize + i * layout_.id_size, children[i], layout_.id_size);
        // Stored as internal, so build() seals it without the crypt encoding.
        return add_block(b, true);
    }

    // SLBLOCK over `entries`.
    ndb::Bid add_slblock(const std::vector<ndb::SlEntry>& entries) {
        Bytes b(layout_.subnode_header_size + entries.size() * layout_.sl_entry_size);
        ndb::SubnodeBlockHeader h;
        // Level 0 marks the leaf kind (SLBLOCK); siblock_bytes writes level 1.
        h.cLevel = 0;
        h.cEnt = static_cast<uint16_t>(entries.size());
        h.write(b.data(), layout_);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].write(b.data() + layout_.subnode_header_size + i * layout_.sl_entry_size, layout_);
        return add_block(b, true);
    }

    // SIBLOCK over `entries` (written under `bid` when given).
    Bytes siblock_bytes(const std::vector<ndb::SiEntry>& entries) const {
        Bytes b(layout_.subnode_header_size + entries.size() * layout_.si_entry_size);
        ndb::SubnodeBlockHeader h;
        h.cLevel = 1;
        h.cEnt = static_cast<uint16_t>(entries.size());
        h.write(b.data(), layout_);
        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].write(b.data() + layout_.subnode_header_size + i * layout_.si_entry_size, layout_);
        return b;
    }

    // Leaf pages hold at most `leaf_capacity` entries, so small trees can still have two levels.
    void set_leaf_capacity(size_t n) { leaf_capacity_ = n; }

    // Where build() put a block: ib is its file offset, cb the size of its data before encoding
    // and sealing.
    struct Placed {
        ndb::Ib ib;
        size_t cb;
    };

    // The file's bytes. Offsets of blocks and pages are kept for tests that damage them.
    Bytes build() {
        // Blocks start at offset 0x4400; the zeroed bytes before them are where the header is
        // written once the tree roots are known.
        Bytes file(0x4400, 0);
        placed_.clear();
        for (auto& [bid, data] : blocks_) {
            Bytes body = data;
            // Encoding works on a copy, so blocks_ keeps the plain data and build() can run again
            // with the same result.
            if (!ndb::bid_is_internal(bid)) encode_block_data(crypt_, bid, body.data(), body.size());
            ndb::Ib ib = file.size();
            // The trailer depends on both offset and id, so the offset is taken before the sealed
            // bytes are appended.
            Bytes sealed = ndb::seal_block(body, ib, bid, layout_);
            file.insert(file.end(), sealed.begin(), sealed.end());
            // cb records the plain data size, not the padded, sealed size.
            placed_[bid] = Placed{ib, data.size()};
        }
        std::vector<Bytes> bbt_leaves, nbt_leaves;
        std::vector<uint64_t> bbt_keys, nbt_keys;
        {
            std::vector<std::pair<uint64_t, Bytes>> entries;
            // placed_ is ordered by id, so the entries reach write_tree already sorted, which its
            // index keys rely on.
            for (auto& [bid, p] : placed_) {
                Bytes e(layout_.bbt_entry_size);
                // Every block is given a reference count of 1.
                ndb::BbtEntry{ndb::Bref{bid, p.ib}, static_cast<uint16_t>(p.cb), 1}.write(e.data(), layout_);
                entries.emplace_back(bid, e);
            }
            bbt_root_ = write_tree(file, entries, ndb::PageType::BBT, layout_.bbt_entry_size);
        }
        {
            std::vector<std::pair<uint64_t, Bytes>> entries;
            for (auto& [nid, n] : nodes_) {
                Bytes e(layout_.nbt_entry_size);
                n.write(e.data(), layout_);
                entries.emplace_back(nid, e);
            }
            nbt_root_ = write_tree(file, entries, ndb::PageType::NBT, layout_.nbt_entry_size);
        }
        ndb::Header h;
        h.wVer = format_ == ndb::Format::Ansi        ? ndb::kVersionAnsi
                 : format_ == ndb::Format::Unicode4k ? ndb::kVersionUnicode4k
                                                     : ndb::kVersionUnicode;
        h.bCryptMethod = static_cast<uint8_t>(crypt_);
        // The end-of-file offset covers every block and page, so a file cut short no longer
        // reaches it.
        h.root.ibFileEof = file.size();
        h.root.brefNbt = nbt_root_;
        h.root.brefBbt = bbt_root_;
        h.root.fAMapValid = 2;
        // Each next-id field lies one step beyond the last id handed out, 4 for blocks and 1 for
        // pages.
        h.bidNextB = next_bid_ + 4;
        h.bidNextP = next_page_bid_ + 1;
        // Written last because it holds both tree roots, which exist only after the pages are
        // written.
        h.write(file.data());
        return file;
    }

    const std::map<ndb::Bid, Placed>& placed() const { return placed_; }
    ndb::Bref nbt_root() const { return nbt_root_; }
    ndb::Bref bbt_root() const { return bbt_root_; }

    // Wraps the bytes in a MemorySource and opens them as a reader would.
    static std::shared_ptr<ndb::Ndb> open(const Bytes& file) {
        return ndb::Ndb::open(std::make_shared<MemorySource>(file));
    }

private:
    // Pads the file to a multiple of 512 before each page; page ids come from their own counter,
    // so the first page is 0x10001.
    ndb::Bref write_page(Bytes& file, ndb::PageType type, unsigned level, size_t entry_size,
                         const std::vector<Bytes>& entries) {
        while (file.size() % 512) file.push_back(0);
        ndb::Ib ib = file.size();
        ndb::Bid bid = ++next_page_bid_;
        Bytes page(layout_.page_size, 0);
        for (size_t i = 0; i < entries.size(); ++i)
            std::memcpy(page.data() + i * entry_size, entries[i].data(), entry_size);
        ndb::BtPageInfo info;
        info.cEnt = static_cast<unsigned>(entries.size());
        // cEntMax is the page's entry area divided by the entry size; write_tree keeps cEnt within
        // it.
        info.cEntMax = static_cast<unsigned>(layout_.bt_entries_size / entry_size);
        info.cbEnt = static_cast<unsigned>(entry_size);
        info.cLevel = level;
        info.write(page.data(), layout_);
        // The trailer takes the page type, offset and id, so the page must be sealed at its final
        // offset.
        ndb::seal_page(page.data(), type, ib, bid, layout_);
        file.insert(file.end(), page.begin(), page.end());
        return ndb::Bref{bid, ib};
    }

    // Writes at most two levels. With capacity 3 and 10 entries: leaves of 3, 3, 3 and 1 entries,
    // then one level-1 page of four index entries, which is returned as the root.
    ndb::Bref write_tree(Bytes& file, const std::vector<std::pair<uint64_t, Bytes>>& entries, ndb::PageType type,
                         size_t entry_size) {
        // The smaller of the test's capacity and what one page holds; the default of 1000 leaves
        // the page limit in charge.
        size_t cap = std::min(leaf_capacity_, layout_.bt_entries_size / entry_size);
        if (entries.size() <= cap) {
            std::vector<Bytes> e;
            for (auto& p : entries) e.push_back(p.second);
            return write_page(file, type, 0, entry_size, e);
        }
        std::vector<Bytes> index;
        for (size_t start = 0; start < entries.size(); start += cap) {
            std::vector<Bytes> e;
            for (size_t i = start; i < std::min(entries.size(), start + cap); ++i) e.push_back(entries[i].second);
            ndb::Bref child = write_page(file, type, 0, entry_size, e);
            Bytes be(layout_.bt_entry_size);
            // Each index entry carries the lowest key of its leaf together with that leaf's
            // reference.
            ndb::BtEntry{entries[start].first, child}.write(be.data(), layout_);
            index.push_back(be);
        }
        return write_page(file, type, 1, layout_.bt_entry_size, index);
    }

    ndb::Format format_;
    CryptMethod crypt_;
    const ndb::Layout& layout_;
    // Block ids start here, apart from page ids starting at 0x10000.
    ndb::Bid next_bid_ = 0x100;
    ndb::Bid next_page_bid_ = 0x10000;
    size_t leaf_capacity_ = 1000;
    std::map<ndb::Bid, Bytes> blocks_;
    std::map<ndb::Nid, ndb::NbtEntry> nodes_;
    // Refilled by every build() call; tests read it to find bytes to damage.
    std::map<ndb::Bid, Placed> placed_;
    ndb::Bref nbt_root_, bbt_root_;
};

// One heap block (the first of a node) holding `items` in order; item i has HID make_hid(i + 1, 0).
inline Bytes heap_block(uint8_t client_sig, ltp::Hid user_root, const std::vector<Bytes>& items) {
    // Starts with a zeroed header of kSize bytes, filled in once the page map offset is known.
    Bytes b(ltp::HnHdr::kSize, 0);
    ltp::HnPageMap map;
    // rgibAlloc holds n + 1 offsets for n items: each item's start and, last, the end of the final
    // one; items of 3 and 4 bytes give kSize, kSize+3, kSize+7.
    map.rgibAlloc.push_back(static_cast<uint16_t>(b.size()));
    for (const Bytes& item : items) {
        b.insert(b.end(), item.begin(), item.end());
        map.rgibAlloc.push_back(static_cast<uint16_t>(b.size()));
    }
    // Pads to an even length so the page map begins at an even offset.
    if (b.size() % 2) b.push_back(0);
    map.cAlloc = static_cast<uint16_t>(items.size());
    ltp::HnHdr h;
    h.ibHnpm = static_cast<uint16_t>(b.size());
    h.bClientSig = client_sig;
    h.hidUserRoot = user_root;
    h.write(b.data());
    // The page map follows the items directly, at the offset the header already records.
    size_t at = b.size();
    b.resize(at + map.size());
    map.write(b.data() + at);
    return b;
}

inline Bytes le32(uint32_t v) {
    Bytes b(4);
    put_u32(b.data(), v);
    return b;
}

}  // namespace pst::test
