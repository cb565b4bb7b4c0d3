/*
 * Runs the NDB layer of a PST file as a transactional store. Blocks are placed by the allocation
 * map, encoded into a write buffer and recorded in the block B-tree; nodes live in the node
 * B-tree, and larger values become data trees and subnode trees of internal blocks. Changes
 * collect in memory and in space the committed state does not use until commit. commit writes the
 * B-tree pages, marks the maps invalid in the header, writes the maps, and finally writes a header
 * naming the new roots. Space of blocks made in the same transaction is freed at once; space the
 * committed state names waits in pending_free_ until commit, and rollback rereads the committed
 * header and drops the rest.
 */
#include "pst/ndb/ndb_writer.h"

#include <algorithm>
#include <cstring>

#include "ndb_btree_writer.h"
#include "pst/util/crc.h"

namespace pst::ndb {

namespace {

// Counters of a new file: the first index each node type hands out follows these.
void init_nid_counters(Header& h) {
    // All counters start at one shared value, except three node types that get their own.
    // allocate_nid increments before use, so the first index handed out is one above these.
    h.rgnid.fill(0x400);
    h.rgnid[static_cast<size_t>(NidType::SearchFolder)] = 0x4000;
    h.rgnid[static_cast<size_t>(NidType::NormalMessage)] = 0x10000;
    h.rgnid[static_cast<size_t>(NidType::AssocMessage)] = 0x8000;
}

Header read_header(const File& file) {
    uint64_t size = file.size();
    if (size < 12) throw Error(ErrorCode::NotPstFile, "The file is not a PST file (it is too small to be one).");
    // At most kHeaderMaxSize bytes are read; Header::parse reports files that are shorter than
    // their header.
    Bytes head(static_cast<size_t>(std::min<uint64_t>(size, kHeaderMaxSize)));
    file.read_at(0, head.data(), head.size());
    return Header::parse(head);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------------

NdbWriter::NdbWriter(std::shared_ptr<File> file, const Header& header, bool fresh)
    : file_(std::move(file)),
      layout_(&layout_of(header.format())),
      header_(header),
      working_(header),
      limit_(header.format() == Format::Ansi ? kAnsiMaxFileSize : (1ull << 62)),
      amap_(header.format(), header.root.ibFileEof) {
    // Both trees start from the roots the header names and load their pages lazily.
    nbt_ = std::make_unique<BTreeWriter<NbtEntry>>(*this, PageType::NBT, header.root.brefNbt);
    bbt_ = std::make_unique<BTreeWriter<BbtEntry>>(*this, PageType::BBT, header.root.brefBbt);
    // A fresh file has no trees or maps on disk, so these flags make the first commit write empty
    // trees, every map page and the header.
    if (fresh) {
        nbt_->make_empty();
        bbt_->make_empty();
        amap_.reset_region(0);
        rewrite_map_pages_ = true;
        maps_dirty_ = true;
        header_dirty_ = true;
    } else {
        load_maps();
    }
}

// Without close() this is what a crash leaves: blocks still in the write buffer stay unwritten.
NdbWriter::~NdbWriter() = default;

std::unique_ptr<NdbWriter> NdbWriter::create(const std::filesystem::path& path, Format format, CryptMethod crypt,
                                             bool replace) {
    if (format == Format::Unicode4k)
        throw Error(ErrorCode::Unsupported, "New PST files with 4 KB pages cannot be created.");
    if (crypt != CryptMethod::None && crypt != CryptMethod::Permute && crypt != CryptMethod::Cyclic)
        throw Error(ErrorCode::InvalidArgument, "Unknown encryption method.");
    Header h;
    h.wVer = format == Format::Ansi ? kVersionAnsi : kVersionUnicode;
    h.bCryptMethod = static_cast<uint8_t>(crypt);
    h.bidNextB = 4;
    h.bidNextP = 1;
    h.dwUnique = 1;
    init_nid_counters(h);
    // The new file ends right after region 0; its size is set to match before the first commit.
    h.root.ibFileEof = region_start(1);
    h.root.ibAMapLast = region_start(0);
    h.root.fAMapValid = static_cast<uint8_t>(AMapValidity::Valid2);
    h.rgbFP.fill(0xFF);
    std::shared_ptr<File> file = File::create(path, replace);
    std::unique_ptr<NdbWriter> w(new NdbWriter(std::move(file), h, true));
    w->file_->set_size(region_start(1));
    // The first commit writes the empty tree roots, region 0's map pages and the header, so the
    // returned file is already valid.
    w->commit();
    return w;
}

std::unique_ptr<NdbWriter> NdbWriter::open(const std::filesystem::path& path) {
    std::shared_ptr<File> file = File::open_read_write(path);
    Header h = read_header(*file);
    if (h.format() == Format::Unicode4k)
        throw Error(ErrorCode::Unsupported, "PST files with 4 KB pages cannot be changed by this program.");
    // The recorded end must lie inside the file, cover at least region 0 and fall on a region
    // boundary. For example, an end at kFirstAMapOffset + 2 * kAMapCoverage means two regions.
    if (h.root.ibFileEof > file->size() || h.root.ibFileEof < region_start(1) ||
        (h.root.ibFileEof - kFirstAMapOffset) % kAMapCoverage != 0)
        throw_corrupt(Corruption::Truncated, "its header records an end of file at " +
                                                 std::to_string(h.root.ibFileEof) + " but it is " +
                                                 std::to_string(file->size()) + " bytes long");
    // What a crash left past the committed end belongs to nothing.
    if (file->size() > h.root.ibFileEof) file->set_size(h.root.ibFileEof);
    return std::unique_ptr<NdbWriter>(new NdbWriter(std::move(file), h, false));
}

const std::filesystem::path& NdbWriter::path() const { return file_->path(); }

// ---- maps ---------------------------------------------------------------------------------------

void NdbWriter::load_maps() {
    maps_rebuilt_ = false;
    // Any flag other than the two valid ones means the maps may not match the B-trees, so they are
    // rebuilt from the trees.
    if (header_.root.fAMapValid != static_cast<uint8_t>(AMapValidity::Valid2) &&
        header_.root.fAMapValid != static_cast<uint8_t>(AMapValidity::Valid1)) {
        rebuild_maps();
        return;
    }
    const Layout& l = *layout_;
    Bytes page(l.page_size);
    for (uint64_t r = 0; r < amap_.region_count(); ++r) {
        Ib ib = region_start(r);
        file_->read_at(ib, page.data(), page.size());
        PageTrailer t = PageTrailer::parse(page, l);
        // A single bad AMap page triggers a rebuild of every region rather than trusting the rest.
        if (t.ptype != static_cast<uint8_t>(PageType::AMap) || t.dwCRC != crc32(page.data(), l.page_crc_size)) {
            rebuild_maps();
            return;
        }
        amap_.load_region(r, page.data() + map_data_offset(l));
    }
    // Loading is not a change; without this, the next commit would rewrite every map page.
    amap_.clear_dirty();
}

void NdbWriter::rebuild_maps() {
    for (uint64_t r = 0; r < amap_.region_count(); ++r) amap_.reset_region(r);
    const Layout& l = *layout_;
    // Every block is marked at its on-disk size, then every page of both trees. The walks load
    // pages through the trees, which drop the leaves they loaded.
    bbt_->for_each([&](const BbtEntry& e) {
        amap_.mark(e.bref.ib, l.block_disk_size(e.cb));
        return true;
    });
    nbt_->for_each_page([&](const Bref& b) { amap_.mark(b.ib, l.page_size); });
    bbt_->for_each_page([&](const Bref& b) { amap_.mark(b.ib, l.page_size); });
    // These flags make the next commit rewrite every map page, including the PMap and FPMap pages,
    // and the header.
    maps_rebuilt_ = true;
    rewrite_map_pages_ = true;
    maps_dirty_ = true;
    header_dirty_ = true;
}

void NdbWriter::write_page_at(Bytes& page, PageType type, Ib ib, Bid bid) {
    seal_page(page.data(), type, ib, bid, *layout_);
    // Map pages bypass the write buffer and go straight to the file; commit flushes the buffer
    // before write_maps runs.
    file_->write_at(ib, page.data(), page.size());
    ++stats_.pages_written;
    stats_.bytes_written += page.size();
}

void NdbWriter::write_maps() {
    const Layout& l = *layout_;
    const size_t data = map_data_offset(l);
    // The number of regions the committed header already covers. For example, an end at
    // kFirstAMapOffset + 3 * kAMapCoverage gives 3.
    const uint64_t committed_regions =
        header_.root.ibFileEof > kFirstAMapOffset ? (header_.root.ibFileEof - kFirstAMapOffset) / kAMapCoverage : 0;
    // Growing the file first puts every region's pages inside it before any of them is written.
    if (file_->size() < amap_.file_eof()) file_->set_size(amap_.file_eof());

    std::vector<uint64_t> fmap_pages;  // regions holding an FMap page to rewrite
    for (uint64_t r : amap_.dirty_regions()) {
        Bytes page(l.page_size, 0);
        std::memcpy(page.data() + data, amap_.region_bits(r), kMapDataSize);
        // Map pages use their own offset as their bid.
        write_page_at(page, PageType::AMap, region_start(r), region_start(r));
        // PMap and FPMap pages are written only for regions new since the last commit or after a
        // rebuild. Their contents are all 0xFF and do not change afterwards.
        bool is_new = r >= committed_regions || rewrite_map_pages_;
        if (is_new && region_has_pmap(r)) {
            Bytes pmap(l.page_size, 0);
            std::memset(pmap.data() + data, 0xFF, kMapDataSize);
            write_page_at(pmap, PageType::PMap, pmap_offset(r), pmap_offset(r));
        }
        if (is_new && region_has_fpmap(r, l.format)) {
            Bytes fpmap(l.page_size, 0);
            std::memset(fpmap.data() + data, 0xFF, kMapDataSize);
            write_page_at(fpmap, PageType::FPMap, fpmap_offset(r), fpmap_offset(r));
        }
        if (r >= kFirstFMapRegion) {
            // Rounds r down to the first region of its FMap group. For example, r =
            // kFirstFMapRegion + kRegionsPerFMap + 2 gives kFirstFMapRegion + kRegionsPerFMap.
            uint64_t holder = kFirstFMapRegion + (r - kFirstFMapRegion) / kRegionsPerFMap * kRegionsPerFMap;
            if (fmap_pages.empty() || fmap_pages.back() != holder) fmap_pages.push_back(holder);
        }
    }
    // The loop only skips repeats of the latest holder, so sort and unique remove the rest when
    // dirty regions come out of order.
    std::sort(fmap_pages.begin(), fmap_pages.end());
    fmap_pages.erase(std::unique(fmap_pages.begin(), fmap_pages.end()), fmap_pages.end());
    for (uint64_t holder : fmap_pages) {
        Bytes page(l.page_size, 0);
        for (uint64_t i = 0; i < kRegionsPerFMap; ++i) {
            uint64_t r = holder + i;
            // One byte per region of the group: that region's longest free run, or 0 for regions
            // past the end of the file.
            page[data + i] = r < amap_.region_count() ? amap_.longest_free_run(r) : 0;
        }
        write_page_at(page, PageType::FMap, fmap_offset(holder), fmap_offset(holder));
    }

    Bytes dlist(l.page_size, 0);
    amap_.density_list(l).write(dlist.data(), l);
    // The density list takes the working bidNextP as its bid without using it up.
    write_page_at(dlist, PageType::DList, kDListOffset, working_.bidNextP);
}

Ib NdbWriter::allocate(uint64_t size, uint64_t align) {
    // Outside a commit, headroom_ bytes below limit_ are held back so that a commit can still
    // place its pages. The min keeps the subtraction from wrapping when headroom_ exceeds limit_.
    const uint64_t kept = headroom_in_use_ ? 0 : std::min(headroom_, limit_);
    Ib ib = amap_.allocate(size, align, limit_ - kept);
    maps_dirty_ = true;
    return ib;
}

void NdbWriter::free_space(Ib ib, uint64_t size, bool fresh) {
    // fresh means the space was allocated in this transaction and nothing committed names it, so
    // it is reusable at once; otherwise it waits for commit.
    if (fresh) {
        amap_.release(ib, size);
        maps_dirty_ = true;
    } else {
        pending_free_.emplace_back(ib, size);
    }
}

// ---- ids ----------------------------------------------------------------------------------------

Nid NdbWriter::allocate_nid(NidType type) {
    uint32_t& counter = working_.rgnid[static_cast<size_t>(type)];
    // Indexes stay below 1 << 27. The counter holds the last index handed out and is incremented
    // before use.
    if (counter >= (1u << 27) - 1) throw Error(ErrorCode::TooLarge, "The PST file has run out of node ids.");
    ++counter;
    header_dirty_ = true;
    return make_nid(type, counter);
}

void NdbWriter::reserve_nid(Nid nid) {
    uint32_t& counter = working_.rgnid[static_cast<size_t>(nid_type(nid))];
    // The counter is only ever raised, so a nid taken from elsewhere is not handed out again; a
    // lower index leaves the counter unchanged.
    if (counter < nid_index(nid)) {
        counter = nid_index(nid);
        header_dirty_ = true;
    }
}

Bid NdbWriter::next_block_id(bool internal) {
    Bid bid = working_.bidNextB;
    working_.bidNextB += 4;
    // In ANSI, where ids are 4 bytes, the call that moves bidNextB past 0xFFFFFFF0 throws instead
    // of returning a bid.
    if (layout_->id_size == 4 && working_.bidNextB > 0xFFFFFFF0u)
        throw Error(ErrorCode::TooLarge, "The PST file has run out of block ids.");
    header_dirty_ = true;
    // The internal flag is set only in the returned bid; the counter steps by 4 for both kinds of
    // block.
    return internal ? (bid | kBidInternal) : bid;
}

// ---- blocks -------------------------------------------------------------------------------------

Bid NdbWriter::write_block(ByteView data, bool internal) {
    if (data.size() > layout_->max_block_data())
        throw Error(ErrorCode::InvalidArgument, "A block of " + std::to_string(data.size()) + " bytes is too large.");
    return place_block(data, internal, std::nullopt);
}

Bid NdbWriter::write_stored_block(ByteView stored, uint32_t crc) {
    // Stored bytes are copied with their CRC unchanged, which requires this file to encode blocks
    // the way the source did.
    if (!stores_like(crypt_method()))
        throw Error(ErrorCode::InvalidArgument, "Blocks cannot be copied as stored into a file with this encryption.");
    if (stored.size() > layout_->max_block_data())
        throw Error(ErrorCode::InvalidArgument, "A block of " + std::to_string(stored.size()) + " bytes is too large.");
    return place_block(stored, false, crc);
}

Bid NdbWriter::place_block(ByteView data, bool internal, std::optional<uint32_t> stored_crc) {
    const Layout& l = *layout_;
    Bid bid = next_block_id(internal);
    const size_t disk = l.block_disk_size(data.size());
    // Blocks are placed at kSlotSize alignment.
    Ib ib = allocate(disk, kSlotSize);
    // The block as it lies in the file, built in place in the write buffer: data (encoded when
    // external and not given as stored), zero padding, trailer.
    uint8_t* out = reserve_write(ib, disk);
    if (!data.empty()) std::memcpy(out, data.data(), data.size());
    std::memset(out + data.size(), 0, disk - data.size());
    // External blocks are encoded in place before the CRC is taken, so the CRC covers the stored
    // bytes. Internal blocks and stored copies are left as given.
    if (!internal && !stored_crc) encode_block_data(crypt_method(), bid, out, data.size());
    BlockTrailer t;
    t.cb = static_cast<uint16_t>(data.size());
    t.wSig = compute_sig(ib, bid);
    t.dwCRC = stored_crc ? *stored_crc : crc32(out, data.size());
    t.bid = bid;
    t.write(out + disk - l.block_trailer_size, l);
    BbtEntry e;
    e.bref = Bref{bid, ib};
    e.cb = static_cast<uint16_t>(data.size());
    // A new block starts at cRef 2, which release treats as its last reference. With 3, release
    // lowers the count to 2 and keeps the block; with 2, it frees the block.
    e.cRef = 2;
    bbt_->put(e);
    // Marked fresh, so that releasing or discarding the block before commit frees its space at
    // once.
    fresh_blocks_.insert(bid);
    // Trees just written are read back soon (sizes, releases): keep their internal blocks.
    if (internal) fresh_internal_[bid_key(bid)] = data.copy();
    ++stats_.blocks_written;
    stats_.bytes_written += disk;
    return bid;
}

Bid NdbWriter::copy_data_tree(const DataTree& tree) {
    const size_t count = tree.block_count();
    // An empty tree has no data and yields bid 0, as write_data does for empty input.
    if (count == 0) return 0;
    // An ANSI file's blocks hold 4 bytes more than a Unicode file's: cut them again.
    for (size_t i = 0; i < count; ++i) {
        if (tree.block_size(i) <= layout_->max_block_data()) continue;
        DataTreeBuilder b(*this);
        for (size_t k = 0; k < count; ++k) b.append(*tree.block(k));
        return b.finish();
    }
    std::vector<Bid> leaves;
    std::vector<uint32_t> sizes;
    leaves.reserve(count);
    sizes.reserve(count);
    // When both files encode alike, blocks are copied as stored, with their CRC, without decoding
    // and encoding them again.
    const bool as_stored = stores_like(tree.crypt_method());
    for (size_t i = 0; i < count; ++i) {
        if (as_stored) {
            uint32_t crc = tree.stored_block(i, copy_scratch_);
            leaves.push_back(write_stored_block(copy_scratch_, crc));
        } else {
            leaves.push_back(write_block(*tree.block(i), false));
        }
        sizes.push_back(static_cast<uint32_t>(tree.block_size(i)));
    }
    // A single block is its own root; more blocks go under an XBlock tree.
    if (count == 1) return leaves[0];
    return write_tree_over(leaves, sizes);
}

uint8_t* NdbWriter::reserve_write(Ib ib, size_t size) {
    // Consecutive blocks (the allocator places them side by side) go out in one write.
    constexpr size_t kWriteBuffer = 1 << 20;
    // A gap, or a buffer that would pass 1 MiB, sends the buffered run out first.
    if (!write_buffer_.empty() &&
        (ib != write_buffer_at_ + write_buffer_.size() || write_buffer_.size() + size > kWriteBuffer))
        flush_writes();
    if (write_buffer_.empty()) write_buffer_at_ = ib;
    write_buffer_.resize(write_buffer_.size() + size);
    // The returned pointer stays valid only until the next reserve_write or flush_writes, since
    // the buffer may grow or be cleared.
    return write_buffer_.data() + write_buffer_.size() - size;
}

void NdbWriter::flush_writes() {
    if (write_buffer_.empty()) return;
    file_->write_at(write_buffer_at_, write_buffer_.data(), write_buffer_.size());
    write_buffer_.clear();
}

std::optional<BbtEntry> NdbWriter::find_block(Bid bid) { return bbt_->find(bid_key(bid)); }

Bytes NdbWriter::read_block(Bid bid) {
    const Layout& l = *layout_;
    auto e = find_block(bid);
    if (!e) throw_corrupt(Corruption::MissingNode, "block " + hex(bid) + " is missing");
    if (e->cb > l.max_block_data()) throw_corrupt(Corruption::AbsurdCount, "block " + hex(bid) + " is too large");
    size_t disk = l.block_disk_size(e->cb);
    Bytes raw(disk);
    // Fresh internal blocks are served from memory without touching the file. Any other block
    // needs the buffer flushed first, so the read sees bytes still waiting there.
    if (auto it = fresh_internal_.find(bid_key(bid)); it != fresh_internal_.end()) return it->second;
    flush_writes();
    file_->read_at(e->bref.ib, raw.data(), disk);
    BlockTrailer t = BlockTrailer::parse(ByteView(raw).sub(disk - l.block_trailer_size), l);
    // The trailer's bid (compared by bid_key) and size must match what the BBT records. The CRC
    // covers the stored bytes, before decoding.
    if (bid_key(t.bid) != bid_key(bid) || t.cb != e->cb)
        throw_corrupt(Corruption::BadSignature, "block " + hex(bid) + " is not at offset " + std::to_string(e->bref.ib));
    if (t.dwCRC != crc32(raw.data(), e->cb)) throw_corrupt(Corruption::CrcMismatch, "block " + hex(bid) + " fails its checksum");
    raw.resize(e->cb);
    // Only external blocks are decoded, using the key of their bid.
    if (!bid_is_internal(bid)) decode_block_data(crypt_method(), bid_key(bid), raw.data(), raw.size());
    return raw;
}

void NdbWriter::add_ref(Bid bid) {
    auto e = find_block(bid);
    if (!e) throw_corrupt(Corruption::MissingNode, "block " + hex(bid) + " is missing");
    // cRef is 16 bits, so 0xFFFF is the ceiling.
    if (e->cRef == 0xFFFF) throw Error(ErrorCode::TooLarge, "Block " + hex(bid) + " has too many references.");
    ++e->cRef;
    bbt_->put(*e);
}

bool NdbWriter::release(Bid bid) {
    auto e = find_block(bid);
    if (!e) throw_corrupt(Corruption::MissingNode, "block " + hex(bid) + " is missing");
    // Above 2, other references remain, so only the count changes and false says the block is
    // kept.
    if (e->cRef > 2) {
        --e->cRef;
        bbt_->put(*e);
        return false;
    }
    bbt_->erase(bid_key(bid));
    bool fresh = fresh_blocks_.erase(bid_key(e->bref.bid)) > 0;
    fresh_internal_.erase(bid_key(e->bref.bid));
    // The space is reusable at once only if the block was created in this transaction.
    free_space(e->bref.ib, layout_->block_disk_size(e->cb), fresh);
    return true;
}

// ---- data trees ---------------------------------------------------------------------------------

void NdbWriter::DataTreeBuilder::flush_block() {
    if (pending_.empty()) return;
    leaves_.push_back(writer_->write_block(pending_, false));
    leaf_sizes_.push_back(static_cast<uint32_t>(pending_.size()));
    pending_.clear();
}

void NdbWriter::DataTreeBuilder::append(const uint8_t* data, size_t size) {
    // Fills pending_ up to the block maximum and writes each full block. With maximum M, appending
    // 2M + 5 bytes writes two blocks and leaves 5 bytes for finish.
    const size_t max = writer_->layout().max_block_data();
    total_ += size;
    while (size) {
        size_t n = std::min(size, max - pending_.size());
        pending_.insert(pending_.end(), data, data + n);
        data += n;
        size -= n;
        if (pending_.size() == max) flush_block();
    }
}

Bid NdbWriter::DataTreeBuilder::finish() {
    flush_block();
    // No data gives bid 0, and a single block is returned as the root itself, without a tree.
    if (leaves_.empty()) return 0;
    if (leaves_.size() == 1) return leaves_[0];
    Bid root = writer_->write_tree_over(leaves_, leaf_sizes_);
    leaves_.clear();
    leaf_sizes_.clear();
    return root;
}

Bid NdbWriter::write_tree_level(const std::vector<Bid>& children, const std::vector<uint64_t>& sizes, uint8_t level,
                                std::vector<uint64_t>* out_sizes) {
    const Layout& l = *layout_;
    uint64_t total = 0;
    for (uint64_t s : sizes) total += s;
    // lcbTotal is 32 bits, so a sum of children above 0xFFFFFFFF is refused.
    if (total > 0xFFFFFFFFull) throw Error(ErrorCode::TooLarge, "A value larger than 4 GB cannot be stored.");
    Bytes block(XBlockHeader::kSize + children.size() * l.id_size, 0);
    XBlockHeader h;
    h.cLevel = level;
    h.cEnt = static_cast<uint16_t>(children.size());
    h.lcbTotal = static_cast<uint32_t>(total);
    h.write(block.data());
    for (size_t i = 0; i < children.size(); ++i) put_uint(block.data() + XBlockHeader::kSize + i * l.id_size, children[i], l.id_size);
    // The level above needs each block's total, which is collected through out_sizes.
    if (out_sizes) out_sizes->push_back(total);
    return write_block(block, true);
}

Bid NdbWriter::write_tree_over(const std::vector<Bid>& leaves, const std::vector<uint32_t>& sizes) {
    // Leaves go in groups of cap under level-1 blocks and, when there are several of those, under
    // one level-2 block, so at most cap * cap leaves fit. For example, cap + 1 leaves give two
    // level-1 blocks and a level-2 root.
    const size_t cap = layout_->xblock_capacity();
    std::vector<Bid> xblocks;
    std::vector<uint64_t> xsizes;
    for (size_t i = 0; i < leaves.size(); i += cap) {
        size_t n = std::min(cap, leaves.size() - i);
        std::vector<Bid> kids(leaves.begin() + static_cast<long>(i), leaves.begin() + static_cast<long>(i + n));
        std::vector<uint64_t> kid_sizes(sizes.begin() + static_cast<long>(i), sizes.begin() + static_cast<long>(i + n));
        xblocks.push_back(write_tree_level(kids, kid_sizes, 1, &xsizes));
    }
    if (xblocks.size() == 1) return xblocks[0];
    if (xblocks.size() > cap) throw Error(ErrorCode::TooLarge, "A value this large cannot be stored.");
    return write_tree_level(xblocks, xsizes, 2, nullptr);
}

Bid NdbWriter::write_data(ByteView data) {
    if (data.empty()) return 0;
    // Data that fits in one block is stored as a single external block, without a tree.
    if (data.size() <= layout_->max_block_data()) return write_block(data, false);
    DataTreeBuilder b(*this);
    b.append(data);
    return b.finish();
}

uint64_t NdbWriter::data_size(Bid root) {
    if (root == 0) return 0;
    if (!bid_is_internal(root)) {
        auto e = find_block(root);
        // A missing external block counts as 0 bytes. An internal root reports the total in its
        // header without reading its leaves.
        return e ? e->cb : 0;
    }
    Bytes block = read_block(root);
    return XBlockHeader::parse(block).lcbTotal;
}

uint64_t NdbWriter::subnodes_data_size(Bid root) {
    uint64_t total = 0;
    // Recurses through nested subnode trees, adding each subnode's data size and the sizes below
    // it.
    for (const SlEntry& e : read_subnodes(root)) total += data_size(e.bidData) + subnodes_data_size(e.bidSub);
    return total;
}

std::vector<Bid> NdbWriter::data_leaves(Bid root) {
    std::vector<Bid> out;
    if (root == 0) return out;
    if (!bid_is_internal(root)) {
        out.push_back(root);
        return out;
    }
    const Layout& l = *layout_;
    Bytes block = read_block(root);
    XBlockHeader h = XBlockHeader::parse(block);
    // Level 1 lists leaves and level 2 lists level-1 blocks; the declared count must fit inside
    // the block.
    if (h.btype != kBlockTypeXBlock || h.cLevel < 1 || h.cLevel > 2 ||
        XBlockHeader::kSize + static_cast<size_t>(h.cEnt) * l.id_size > block.size())
        throw_corrupt(Corruption::Malformed, "data tree block " + hex(root) + " is malformed");
    ByteView v(block);
    for (size_t i = 0; i < h.cEnt; ++i) {
        Bid child = v.uint(XBlockHeader::kSize + i * l.id_size, l.id_size);
        if (h.cLevel == 1) out.push_back(child);
        else {
            auto sub = data_leaves(child);
            out.insert(out.end(), sub.begin(), sub.end());
        }
    }
    return out;
}

Bytes NdbWriter::read_data(Bid root) {
    Bytes out;
    for (Bid leaf : data_leaves(root)) {
        Bytes b = read_block(leaf);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// ---- subnode trees ------------------------------------------------------------------------------

Bid NdbWriter::write_subnodes(std::vector<SlEntry> entries) {
    if (entries.empty()) return 0;
    const Layout& l = *layout_;
    // Sorting by nid lets each SI entry name its SL block by that block's first nid.
    std::sort(entries.begin(), entries.end(), [](const SlEntry& a, const SlEntry& b) { return a.nid < b.nid; });
    // Each capacity is the block data size minus the subnode header, divided by the entry size.
    const size_t sl_cap = (l.max_block_data() - l.subnode_header_size) / l.sl_entry_size;
    const size_t si_cap = (l.max_block_data() - l.subnode_header_size) / l.si_entry_size;
    auto write_sl = [&](size_t first, size_t count) {
        Bytes block(l.subnode_header_size + count * l.sl_entry_size, 0);
        SubnodeBlockHeader h;
        h.cLevel = 0;
        h.cEnt = static_cast<uint16_t>(count);
        h.write(block.data(), l);
        for (size_t i = 0; i < count; ++i)
            entries[first + i].write(block.data() + l.subnode_header_size + i * l.sl_entry_size, l);
        return write_block(block, true);
    };
    // Entries that fit in one SL block need no index level.
    if (entries.size() <= sl_cap) return write_sl(0, entries.size());
    std::vector<SiEntry> index;
    for (size_t i = 0; i < entries.size(); i += sl_cap) {
        size_t n = std::min(sl_cap, entries.size() - i);
        SiEntry si;
        si.nid = entries[i].nid;
        si.bid = write_sl(i, n);
        index.push_back(si);
    }
    // Only two levels are built, so more SL blocks than one SI block can hold are refused.
    if (index.size() > si_cap) throw Error(ErrorCode::TooLarge, "An item with this many parts cannot be stored.");
    Bytes block(l.subnode_header_size + index.size() * l.si_entry_size, 0);
    SubnodeBlockHeader h;
    h.cLevel = 1;
    h.cEnt = static_cast<uint16_t>(index.size());
    h.write(block.data(), l);
    for (size_t i = 0; i < index.size(); ++i) index[i].write(block.data() + l.subnode_header_size + i * l.si_entry_size, l);
    return write_block(block, true);
}

std::vector<SlEntry> NdbWriter::read_subnodes(Bid root) {
    std::vector<SlEntry> out;
    if (root == 0) return out;
    const Layout& l = *layout_;
    // expected -1 lets the root be either SL or SI. Children of an SI block must be SL blocks,
    // which bounds the depth at two.
    std::function<void(Bid, int)> add = [&](Bid bid, int expected) {
        Bytes block = read_block(bid);
        SubnodeBlockHeader h = SubnodeBlockHeader::parse(block, l);
        if (h.btype != kBlockTypeSubnode || h.cLevel > 1 || (expected >= 0 && h.cLevel != expected))
            throw_corrupt(Corruption::Malformed, "subnode block " + hex(bid) + " is malformed");
        size_t esize = h.cLevel ? l.si_entry_size : l.sl_entry_size;
        if (l.subnode_header_size + static_cast<size_t>(h.cEnt) * esize > block.size())
            throw_corrupt(Corruption::AbsurdCount, "subnode block " + hex(bid) + " claims too many entries");
        ByteView v(block);
        for (size_t i = 0; i < h.cEnt; ++i) {
            ByteView e = v.sub(l.subnode_header_size + i * esize, esize);
            if (h.cLevel == 0) out.push_back(SlEntry::parse(e, l));
            else add(SiEntry::parse(e, l).bid, 0);
        }
    };
    add(root, -1);
    // The result is sorted by nid, whatever order the blocks held their entries in.
    std::sort(out.begin(), out.end(), [](const SlEntry& a, const SlEntry& b) { return a.nid < b.nid; });
    return out;
}

void NdbWriter::release_tree(Bid root) {
    if (root == 0) return;
    if (!bid_is_internal(root)) {
        release(root);
        return;
    }
    const Layout& l = *layout_;
    Bytes block = read_block(root);  // read before its space may be reused
    // Children are released only when this block's last reference goes; a tree that is still
    // shared keeps its children.
    if (!release(root)) return;
    // A block shorter than 4 bytes cannot hold a header, so nothing below it is released.
    if (block.size() < 4) return;
    ByteView v(block);
    uint8_t btype = block[0], level = block[1];
    uint16_t count = v.u16(2);
    if (btype == kBlockTypeXBlock) {
        // Each loop stops at the declared count or at the end of the block, whichever comes first.
        for (size_t i = 0; i < count && XBlockHeader::kSize + (i + 1) * l.id_size <= block.size(); ++i)
            release_tree(v.uint(XBlockHeader::kSize + i * l.id_size, l.id_size));
    } else if (btype == kBlockTypeSubnode) {
        size_t esize = level ? l.si_entry_size : l.sl_entry_size;
        for (size_t i = 0; i < count && l.subnode_header_size + (i + 1) * esize <= block.size(); ++i) {
            ByteView e = v.sub(l.subnode_header_size + i * esize, esize);
            if (level == 0) {
                SlEntry sl = SlEntry::parse(e, l);
                release_tree(sl.bidData);
                release_tree(sl.bidSub);
            } else {
                release_tree(SiEntry::parse(e, l).bid);
            }
        }
    }
}

// Unlike release_tree, only the SL and SI blocks themselves are released, not the data or nested
// trees their entries name. It returns false while the root is still referenced, and then nothing
// below it is touched.
bool NdbWriter::release_subnode_blocks(Bid root) {
    if (root == 0) return true;
    const Layout& l = *layout_;
    Bytes block = read_block(root);
    SubnodeBlockHeader h = SubnodeBlockHeader::parse(block, l);
    if (h.btype != kBlockTypeSubnode) throw_corrupt(Corruption::Malformed, "subnode block " + hex(root) + " is malformed");
    if (!release(root)) return false;
    if (h.cLevel == 1) {
        ByteView v(block);
        for (size_t i = 0; i < h.cEnt && l.subnode_header_size + (i + 1) * l.si_entry_size <= block.size(); ++i)
            release(SiEntry::parse(v.sub(l.subnode_header_size + i * l.si_entry_size, l.si_entry_size), l).bid);
    }
    return true;
}

// ---- nodes --------------------------------------------------------------------------------------

std::optional<NbtEntry> NdbWriter::find_node(Nid nid) { return nbt_->find(nid); }

void NdbWriter::put_node(const NbtEntry& entry) { nbt_->put(entry); }

void NdbWriter::erase_node(Nid nid) { nbt_->erase(nid); }

void NdbWriter::for_each_node(const std::function<bool(const NbtEntry&)>& visit) { nbt_->for_each(visit); }

void NdbWriter::for_each_block(const std::function<bool(const BbtEntry&)>& visit) { bbt_->for_each(visit); }

// ---- transactions -------------------------------------------------------------------------------

bool NdbWriter::dirty() const noexcept {
    // True when either tree changed, the counters or maps changed, or any region waits to be
    // rewritten.
    return nbt_->dirty() || bbt_->dirty() || header_dirty_ || maps_dirty_ || !amap_.dirty_regions().empty();
}

void NdbWriter::write_header(const Header& header) {
    Bytes buf(layout_->header_size, 0);
    header.write(buf.data());
    // The header goes straight to offset 0, bypassing the write buffer.
    file_->write_at(0, buf.data(), buf.size());
}

void NdbWriter::discard_blocks_since(BlockMark mark) {
    std::vector<Bid> since;
    // Block ids only grow, so fresh blocks with a key at or above the mark were created after it.
    for (Bid bid : fresh_blocks_)
        if (bid_key(bid) >= mark.next_bid) since.push_back(bid);
    for (Bid bid : since) {
        auto e = find_block(bid);
        fresh_blocks_.erase(bid);
        fresh_internal_.erase(bid_key(bid));
        if (!e) continue;
        bbt_->erase(bid_key(bid));
        // Fresh space: nothing committed refers to it. What the write buffer still holds for it
        // may reach the file; the space is free, and whatever is placed there later is written
        // after it.
        free_space(e->bref.ib, layout_->block_disk_size(e->cb), true);
    }
}

void NdbWriter::commit() {
    // Queued frees alone also need a commit to release their space.
    if (!dirty() && pending_free_.empty()) return;
    // Commits may use the space kept back for them.
    struct Headroom {
        NdbWriter& w;
        bool was;
        // Restores the previous flag on every exit from commit, including an exception.
        ~Headroom() { w.headroom_in_use_ = was; }
    } headroom{*this, headroom_in_use_};
    headroom_in_use_ = true;
    // 1. The B-tree pages, then the blocks and pages all in place before anything that refers
    //    to them. Growing the file may fail here, before anything the committed state uses was
    //    touched.
    Bref nbt = nbt_->commit();
    Bref bbt = bbt_->commit();
    flush_writes();
    // 2. Maps are about to change: a crash from here on leaves them marked invalid, and whoever
    //    opens the file next rebuilds them from the B-trees the header names.
    Header invalid = header_;
    invalid.root.fAMapValid = static_cast<uint8_t>(AMapValidity::Invalid);
    write_header(invalid);
    // 3. The maps and the density list, already without what this transaction gave up: once the
    //    header below is written nothing refers to that space any more.
    for (const auto& [ib, size] : pending_free_) amap_.release(ib, size);
    pending_free_.clear();
    write_maps();
    // 4. The header that makes it all current.
    Header h = working_;
    // dwUnique counts one more than the committed header's value.
    h.dwUnique = header_.dwUnique + 1;
    h.root.ibFileEof = amap_.file_eof();
    // ibAMapLast is the start of the last region, and rgbFM below holds the longest free run of
    // each region before kFirstFMapRegion.
    h.root.ibAMapLast = region_start(amap_.region_count() - 1);
    h.root.cbAMapFree = amap_.free_bytes();
    h.root.cbPMapFree = 0;
    h.root.brefNbt = nbt;
    h.root.brefBbt = bbt;
    h.root.fAMapValid = static_cast<uint8_t>(AMapValidity::Valid2);
    for (uint64_t r = 0; r < kFirstFMapRegion; ++r) h.rgbFM[r] = r < amap_.region_count() ? amap_.longest_free_run(r) : 0;
    // PMap bytes are kept all 0xFF, matching the PMap pages write_maps fills.
    h.rgbFP.fill(0xFF);
    write_header(h);
    // From here on, the new header is the committed state. The fresh sets are emptied, so later
    // releases of these blocks wait for the next commit, and the cached view is dropped because it
    // shows the previous state.
    header_ = h;
    working_ = h;
    amap_.clear_dirty();
    maps_dirty_ = false;
    header_dirty_ = false;
    maps_rebuilt_ = false;
    rewrite_map_pages_ = false;
    fresh_blocks_.clear();
    fresh_internal_.clear();
    view_.reset();
    ++stats_.commits;
}

void NdbWriter::rollback() {
    // Blocks of the transaction that have not reached the file need not now.
    write_buffer_.clear();
    // Everything in memory is rebuilt from the header on disk, which is the last one commit wrote.
    header_ = read_header(*file_);
    // Blocks written past the committed end belong to nothing: the file keeps its committed size.
    if (file_->size() > header_.root.ibFileEof) file_->set_size(header_.root.ibFileEof);
    working_ = header_;
    // The map is rebuilt for the committed end and filled by load_maps, which may instead rebuild
    // it from the trees just reset.
    amap_ = AllocationMap(layout_->format, header_.root.ibFileEof);
    nbt_->reset(header_.root.brefNbt);
    bbt_->reset(header_.root.brefBbt);
    fresh_blocks_.clear();
    fresh_internal_.clear();
    pending_free_.clear();
    maps_dirty_ = false;
    header_dirty_ = false;
    load_maps();
    view_.reset();
}

void NdbWriter::close() {
    commit();
    // commit does not flush the file itself; close does that after committing.
    file_->flush();
}

std::shared_ptr<Ndb> NdbWriter::committed_view() {
    // The view is opened on first request and kept until the next commit or rollback.
    if (!view_) view_ = Ndb::open(file_);
    return view_;
}

}  // namespace pst::ndb
