#include "pst/ltp/ltp.h"

#include <algorithm>
#include <cstring>

namespace pst::ltp {

using ndb::Layout;

namespace {

// BTH levels beyond this are damage: two levels already index more records than a node holds.
constexpr unsigned kMaxBthLevels = 8;

int compare_keys(ByteView a, ByteView b) {
    // Little-endian unsigned integers of the same width: the last byte is the most significant.
    for (size_t i = a.size(); i-- > 0;) {
        if (a.data()[i] != b.data()[i]) return a.data()[i] < b.data()[i] ? -1 : 1;
    }
    return 0;
}

class MemoryStream final : public ValueStream {
public:
    MemoryStream(ndb::BlockData keep, ByteView bytes) : keep_(std::move(keep)), bytes_(bytes) {}
    MemoryStream(const uint8_t* data, size_t size) : owned_(data, data + size), bytes_(owned_) {}
    uint64_t size() const override { return bytes_.size(); }
    size_t read(uint8_t* out, size_t length) override {
        size_t n = std::min(length, bytes_.size() - pos_);
        if (n) std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    ndb::BlockData keep_;
    Bytes owned_;
    ByteView bytes_;
    size_t pos_ = 0;
};

class DataTreeStream final : public ValueStream {
public:
    explicit DataTreeStream(ndb::Node node) : node_(std::move(node)) {}
    uint64_t size() const override { return node_.data().size(); }
    const ndb::Node* node() const override { return &node_; }
    size_t read(uint8_t* out, size_t length) override {
        const ndb::DataTree& tree = node_.data();
        size_t done = 0;
        while (done < length) {
            if (!current_ || pos_in_block_ >= current_->size()) {
                if (next_block_ >= tree.block_count()) break;
                current_ = tree.block(next_block_++);
                pos_in_block_ = 0;
                continue;
            }
            size_t n = std::min(length - done, current_->size() - pos_in_block_);
            std::memcpy(out + done, current_->data() + pos_in_block_, n);
            pos_in_block_ += n;
            done += n;
        }
        return done;
    }

private:
    ndb::Node node_;
    ndb::BlockData current_;
    size_t next_block_ = 0;
    size_t pos_in_block_ = 0;
};

}  // namespace

// ---- HID ----------------------------------------------------------------------------------------

HidParts split_hid(Hid hid, const Layout& layout) {
    unsigned bits = layout.hid_index_bits;
    return HidParts{(hid >> 5) & ((1u << bits) - 1), hid >> (5 + bits)};
}

Hid make_hid(uint32_t index, uint32_t block, const Layout& layout) {
    unsigned bits = layout.hid_index_bits;
    return (block << (5 + bits)) | (index << 5);
}

HeapBlockKind heap_block_kind(size_t block_index) {
    if (block_index == 0) return HeapBlockKind::First;
    if (block_index >= 8 && (block_index - 8) % 128 == 0) return HeapBlockKind::Bitmap;
    return HeapBlockKind::Page;
}

// ---- structures ---------------------------------------------------------------------------------

HnHdr HnHdr::parse(ByteView block) {
    block.require(0, kSize, "a heap header");
    HnHdr h;
    h.ibHnpm = block.u16(0);
    h.bSig = block.u8(2);
    h.bClientSig = block.u8(3);
    h.hidUserRoot = block.u32(4);
    h.rgbFillLevel = block.u32(8);
    return h;
}

void HnHdr::write(uint8_t* out) const {
    put_u16(out, ibHnpm);
    out[2] = bSig;
    out[3] = bClientSig;
    put_u32(out + 4, hidUserRoot);
    put_u32(out + 8, rgbFillLevel);
}

HnPageMap HnPageMap::parse(ByteView block, size_t ibHnpm) {
    HnPageMap m;
    m.cAlloc = block.u16(ibHnpm);
    m.cFree = block.u16(ibHnpm + 2);
    block.require(ibHnpm + 4, (static_cast<size_t>(m.cAlloc) + 1) * 2, "a heap allocation map");
    m.rgibAlloc.resize(static_cast<size_t>(m.cAlloc) + 1);
    for (size_t i = 0; i <= m.cAlloc; ++i) {
        m.rgibAlloc[i] = block.u16(ibHnpm + 4 + 2 * i);
        if ((i > 0 && m.rgibAlloc[i] < m.rgibAlloc[i - 1]) || m.rgibAlloc[i] > ibHnpm)
            throw_corrupt(Corruption::Malformed, "a heap allocation map lists its allocations out of order");
    }
    return m;
}

void HnPageMap::write(uint8_t* out) const {
    put_u16(out, cAlloc);
    put_u16(out + 2, cFree);
    for (size_t i = 0; i < rgibAlloc.size(); ++i) put_u16(out + 4 + 2 * i, rgibAlloc[i]);
}

BthHeader BthHeader::parse(ByteView bytes) {
    bytes.require(0, kSize, "a BTH header");
    BthHeader h;
    h.bType = bytes.u8(0);
    h.cbKey = bytes.u8(1);
    h.cbEnt = bytes.u8(2);
    h.bIdxLevels = bytes.u8(3);
    h.hidRoot = bytes.u32(4);
    return h;
}

void BthHeader::write(uint8_t* out) const {
    out[0] = bType;
    out[1] = cbKey;
    out[2] = cbEnt;
    out[3] = bIdxLevels;
    put_u32(out + 4, hidRoot);
}

TcColDesc TcColDesc::parse(ByteView bytes) {
    TcColDesc c;
    c.tag = bytes.u32(0);
    c.ibData = bytes.u16(4);
    c.cbData = bytes.u8(6);
    c.iBit = bytes.u8(7);
    return c;
}

void TcColDesc::write(uint8_t* out) const {
    put_u32(out, tag);
    put_u16(out + 4, ibData);
    out[6] = cbData;
    out[7] = iBit;
}

TcInfo TcInfo::parse(ByteView bytes) {
    bytes.require(0, kFixedSize, "a table header");
    TcInfo t;
    t.bType = bytes.u8(0);
    t.cCols = bytes.u8(1);
    for (size_t i = 0; i < 4; ++i) t.rgib[i] = bytes.u16(2 + 2 * i);
    t.hidRowIndex = bytes.u32(10);
    t.hnidRows = bytes.u32(14);
    t.hidIndex = bytes.u32(18);
    bytes.require(kFixedSize, static_cast<size_t>(t.cCols) * TcColDesc::kSize, "a table's column list");
    for (size_t i = 0; i < t.cCols; ++i)
        t.cols.push_back(TcColDesc::parse(bytes.sub(kFixedSize + i * TcColDesc::kSize, TcColDesc::kSize)));
    return t;
}

void TcInfo::write(uint8_t* out) const {
    out[0] = bType;
    out[1] = static_cast<uint8_t>(cols.size());
    for (size_t i = 0; i < 4; ++i) put_u16(out + 2 + 2 * i, rgib[i]);
    put_u32(out + 10, hidRowIndex);
    put_u32(out + 14, hnidRows);
    put_u32(out + 18, hidIndex);
    for (size_t i = 0; i < cols.size(); ++i) cols[i].write(out + kFixedSize + i * TcColDesc::kSize);
}

std::vector<ByteView> split_multi_value(PropType type, ByteView value) {
    std::vector<ByteView> out;
    if (!is_multi_valued(type)) {
        out.push_back(value);
        return out;
    }
    size_t fs = fixed_size(single_type(type));
    if (fs) {
        if (value.size() % fs)
            throw_corrupt(Corruption::Malformed, "a multi-valued property of " + std::to_string(value.size()) +
                                                     " bytes does not hold whole values of " + std::to_string(fs));
        for (size_t off = 0; off < value.size(); off += fs) out.push_back(value.sub(off, fs));
        return out;
    }
    if (value.empty()) return out;
    uint32_t count = value.u32(0);
    if (count > (value.size() - 4) / 4)
        throw_corrupt(Corruption::AbsurdCount, "a multi-valued property claims " + std::to_string(count) + " values");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t start = value.u32(4 + 4 * i);
        uint32_t end = i + 1 < count ? value.u32(8 + 4 * i) : static_cast<uint32_t>(value.size());
        if (start < 4 + 4 * count || end < start || end > value.size())
            throw_corrupt(Corruption::OutOfRange, "a value of a multi-valued property lies outside it");
        out.push_back(value.sub(start, end - start));
    }
    return out;
}

// ---- Value --------------------------------------------------------------------------------------

Value Value::inline_bytes(ByteView bytes) {
    Value v;
    v.kind_ = Kind::Inline;
    v.inline_size_ = std::min(bytes.size(), v.inline_.size());
    std::memcpy(v.inline_.data(), bytes.data(), v.inline_size_);
    return v;
}

Value Value::heap(ndb::BlockData block, ByteView bytes) {
    Value v;
    v.kind_ = Kind::Heap;
    v.block_ = std::move(block);
    v.bytes_ = bytes;
    return v;
}

Value Value::subnode(ndb::Node node) {
    Value v;
    v.kind_ = Kind::Subnode;
    v.node_ = std::move(node);
    return v;
}

uint64_t Value::size() const {
    switch (kind_) {
    case Kind::Empty: return 0;
    case Kind::Inline: return inline_size_;
    case Kind::Heap: return bytes_.size();
    case Kind::Subnode: return node_.data().size();
    }
    return 0;
}

Bytes Value::read(uint64_t limit) const {
    switch (kind_) {
    case Kind::Empty: return {};
    case Kind::Inline: return Bytes(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(inline_size_));
    case Kind::Heap: return bytes_.copy();
    case Kind::Subnode: return node_.data().read_all(limit);
    }
    return {};
}

std::unique_ptr<ValueStream> Value::open() const {
    switch (kind_) {
    case Kind::Empty: return std::make_unique<MemoryStream>(nullptr, 0);
    case Kind::Inline: return std::make_unique<MemoryStream>(inline_.data(), inline_size_);
    case Kind::Heap: return std::make_unique<MemoryStream>(block_, bytes_);
    case Kind::Subnode: return std::make_unique<DataTreeStream>(node_);
    }
    return nullptr;
}

// ---- Heap ---------------------------------------------------------------------------------------

Heap::Heap(ndb::Node node) : node_(std::move(node)) {
    const ndb::DataTree& data = node_.data();
    if (data.block_count() == 0)
        throw_corrupt(Corruption::Malformed, "node " + hex(node_.nid()) + " should hold a heap but is empty");
    ndb::BlockData first = data.block(0);
    header_ = HnHdr::parse(*first);
    if (header_.bSig != kHnSignature)
        throw_corrupt(Corruption::BadSignature, "node " + hex(node_.nid()) + " does not start with a heap");
    maps_.resize(data.block_count());
}

const HnPageMap& Heap::page_map(uint32_t block) const {
    if (block >= maps_.size())
        throw_corrupt(Corruption::OutOfRange, "a heap reference names block " + std::to_string(block) + " of node " +
                                                  hex(node_.nid()) + ", which has " + std::to_string(maps_.size()));
    if (!maps_[block]) {
        ndb::BlockData data = node_.data().block(block);
        ByteView view(*data);
        maps_[block] = std::make_unique<HnPageMap>(HnPageMap::parse(view, view.u16(0)));
    }
    return *maps_[block];
}

Value Heap::item(Hid hid) const {
    if (!hnid_is_hid(hid))
        throw_corrupt(Corruption::Malformed, "heap reference " + hex(hid) + " of node " + hex(node_.nid()) + " is not a heap reference");
    HidParts parts = split_hid(hid, node_.ndb()->layout());
    const HnPageMap& map = page_map(parts.block);
    if (parts.index == 0 || parts.index > map.cAlloc)
        throw_corrupt(Corruption::OutOfRange, "heap reference " + hex(hid) + " of node " + hex(node_.nid()) +
                                                  " names no allocation");
    ndb::BlockData data = node_.data().block(parts.block);
    uint16_t start = map.rgibAlloc[parts.index - 1], end = map.rgibAlloc[parts.index];
    ByteView bytes = ByteView(*data).sub(start, static_cast<size_t>(end - start), "a heap allocation");
    return Value::heap(std::move(data), bytes);
}

Value Heap::resolve(Hnid hnid) const {
    if (hnid == 0) return Value::empty();
    if (hnid_is_hid(hnid)) return item(hnid);
    auto sub = node_.find_subnode(hnid);
    if (!sub)
        throw_corrupt(Corruption::MissingNode, "subnode " + hex(hnid) + " of node " + hex(node_.nid()) + " is missing");
    return Value::subnode(*sub);
}

// ---- BTH ----------------------------------------------------------------------------------------

Bth::Bth(const Heap& heap, Hid header) : heap_(&heap) {
    Value v = heap.item(header);
    Bytes bytes = v.read();
    header_ = BthHeader::parse(bytes);
    auto where = [&] { return "the B-tree-on-heap of node " + hex(heap.node().nid()); };
    if (header_.bType != client_sig::Bth) throw_corrupt(Corruption::BadSignature, where() + " has a wrong signature");
    if (header_.cbKey != 2 && header_.cbKey != 4 && header_.cbKey != 8 && header_.cbKey != 16)
        throw_corrupt(Corruption::Malformed, where() + " has keys of " + std::to_string(header_.cbKey) + " bytes");
    if (header_.cbEnt == 0 || header_.cbEnt > 32)
        throw_corrupt(Corruption::Malformed, where() + " has records of " + std::to_string(header_.cbEnt) + " bytes");
    if (header_.bIdxLevels > kMaxBthLevels)
        throw_corrupt(Corruption::AbsurdCount, where() + " claims " + std::to_string(header_.bIdxLevels) + " levels");
}

std::optional<Bytes> Bth::find(uint64_t key) const {
    uint8_t wanted[16] = {};
    for (size_t i = 0; i < 8; ++i) wanted[i] = static_cast<uint8_t>(key >> (8 * i));
    ByteView want(wanted, header_.cbKey);
    Hid hid = header_.hidRoot;
    unsigned level = header_.bIdxLevels;
    if (hid == 0) return std::nullopt;
    for (;;) {
        Value v = heap_->item(hid);
        Bytes records = v.read();
        size_t rec = header_.cbKey + (level ? 4 : header_.cbEnt);
        if (records.size() % rec)
            throw_corrupt(Corruption::Malformed, "a B-tree-on-heap level of node " + hex(heap_->node().nid()) +
                                                     " does not hold whole records");
        size_t count = records.size() / rec;
        ByteView view(records);
        size_t lo = 0, hi = count;
        if (level == 0) {
            while (lo < hi) {
                size_t mid = (lo + hi) / 2;
                int c = compare_keys(view.sub(mid * rec, header_.cbKey), want);
                if (c == 0) return view.sub(mid * rec + header_.cbKey, header_.cbEnt).copy();
                if (c < 0) lo = mid + 1;
                else hi = mid;
            }
            return std::nullopt;
        }
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (compare_keys(view.sub(mid * rec, header_.cbKey), want) <= 0) lo = mid + 1;
            else hi = mid;
        }
        if (lo == 0) return std::nullopt;
        hid = view.u32((lo - 1) * rec + header_.cbKey);
        --level;
    }
}

bool Bth::visit_level(Hid hid, unsigned level, const std::function<bool(ByteView, ByteView)>& visit,
                      uint64_t& records_left) const {
    Value v = heap_->item(hid);
    Bytes records = v.read();
    size_t rec = header_.cbKey + (level ? 4 : header_.cbEnt);
    if (records.size() % rec)
        throw_corrupt(Corruption::Malformed, "a B-tree-on-heap level of node " + hex(heap_->node().nid()) +
                                                 " does not hold whole records");
    ByteView view(records);
    for (size_t off = 0; off < records.size(); off += rec) {
        // Index records may name the same allocation many times over; a tree with more records
        // than its heap can hold is damage.
        if (records_left-- == 0)
            throw_corrupt(Corruption::Cycle, "the B-tree-on-heap of node " + hex(heap_->node().nid()) +
                                                 " refers to its records more than once");
        if (level == 0) {
            if (!visit(view.sub(off, header_.cbKey), view.sub(off + header_.cbKey, header_.cbEnt))) return false;
        } else if (!visit_level(view.u32(off + header_.cbKey), level - 1, visit, records_left)) {
            return false;
        }
    }
    return true;
}

void Bth::for_each(const std::function<bool(ByteView key, ByteView data)>& visit) const {
    if (header_.hidRoot == 0) return;
    uint64_t records_left = heap_->node().data().size() / header_.cbKey;
    visit_level(header_.hidRoot, header_.bIdxLevels, visit, records_left);
}

// ---- PC -----------------------------------------------------------------------------------------

PropertyContext::PropertyContext(ndb::Node node) : heap_(std::move(node)) {
    auto where = [&] { return "node " + hex(heap_.node().nid()); };
    if (heap_.client_signature() != client_sig::PropertyContext)
        throw_corrupt(Corruption::BadSignature, where() + " should hold properties but holds a heap of type " +
                                                    hex(heap_.client_signature()));
    Bth bth(heap_, heap_.user_root());
    if (bth.key_size() != 2 || bth.data_size() != 6)
        throw_corrupt(Corruption::Malformed, where() + " has a property list of the wrong shape");
    bth.for_each([&](ByteView key, ByteView data) {
        PcEntry e;
        e.id = key.u16(0);
        e.type = data.u16(0);
        e.dwValueHnid = data.u32(2);
        entries_.push_back(e);
        return true;
    });
    // Lookups binary-search by id; a damaged list out of order must not defeat them.
    std::stable_sort(entries_.begin(), entries_.end(), [](const PcEntry& a, const PcEntry& b) { return a.id < b.id; });
}

const PcEntry* PropertyContext::find(PropId id) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id, [](const PcEntry& e, PropId i) { return e.id < i; });
    if (it == entries_.end() || it->id != id) return nullptr;
    return &*it;
}

Value PropertyContext::value(const PcEntry& entry) const {
    if (!is_known_type(entry.type))
        throw_corrupt(Corruption::Malformed, "property " + hex(entry.tag()) + " of node " + hex(heap_.node().nid()) +
                                                 " has an unknown type");
    size_t fs = fixed_size(entry.type);
    if (fs && fs <= 4) {
        uint8_t raw[4];
        put_u32(raw, entry.dwValueHnid);
        return Value::inline_bytes(ByteView(raw, fs));
    }
    return heap_.resolve(entry.dwValueHnid);
}

// ---- TC -----------------------------------------------------------------------------------------

TableContext::TableContext(ndb::Node node) : heap_(std::move(node)) {
    auto where = [&] { return "table " + hex(heap_.node().nid()); };
    if (heap_.client_signature() != client_sig::TableContext)
        throw_corrupt(Corruption::BadSignature, where() + " holds a heap of type " + hex(heap_.client_signature()));
    Bytes raw = heap_.item(heap_.user_root()).read();
    info_ = TcInfo::parse(raw);
    if (info_.bType != client_sig::TableContext) throw_corrupt(Corruption::BadSignature, where() + " has a wrong signature");
    const auto& rgib = info_.rgib;
    if (!(rgib[TCI_4b] <= rgib[TCI_2b] && rgib[TCI_2b] <= rgib[TCI_1b] && rgib[TCI_1b] <= rgib[TCI_bm]))
        throw_corrupt(Corruption::Malformed, where() + " has a row layout out of order");
    if (rgib[TCI_bm] < 4 || static_cast<size_t>(rgib[TCI_bm] - rgib[TCI_1b]) * 8 < info_.cols.size())
        throw_corrupt(Corruption::Malformed, where() + " has rows too small for its columns");
    for (const TcColDesc& c : info_.cols) {
        if (static_cast<size_t>(c.ibData) + c.cbData > rgib[TCI_1b] || c.iBit >= (rgib[TCI_bm] - rgib[TCI_1b]) * 8)
            throw_corrupt(Corruption::OutOfRange, where() + " has column " + hex(c.tag) + " outside its rows");
    }
    const size_t row_size = rgib[TCI_bm];
    if (info_.hnidRows == 0) {
        row_count_ = 0;
    } else if (hnid_is_hid(info_.hnidRows)) {
        rows_in_heap_ = heap_.item(info_.hnidRows);
        row_count_ = static_cast<size_t>(rows_in_heap_.size() / row_size);
    } else {
        rows_node_ = heap_.node().subnode(info_.hnidRows);
        // Rows never straddle blocks: each block holds as many whole rows as fit.
        const ndb::DataTree& tree = rows_node_->data();
        size_t total = 0;
        rows_before_block_.reserve(tree.block_count());
        for (size_t b = 0; b < tree.block_count(); ++b) {
            rows_before_block_.push_back(total);
            total += tree.block_size(b) / row_size;
        }
        row_count_ = total;
    }
}

const TcColDesc* TableContext::column(PropId id) const {
    for (const TcColDesc& c : info_.cols)
        if (tag_id(c.tag) == id) return &c;
    return nullptr;
}

TableContext::Row TableContext::row(size_t index) const {
    if (index >= row_count_)
        throw Error(ErrorCode::NotFound, "Row " + std::to_string(index) + " does not exist (the table has " +
                                             std::to_string(row_count_) + ").");
    const size_t row_size = info_.rgib[TCI_bm];
    if (!rows_node_) {
        Row r;
        r.block = rows_in_heap_.block();
        r.bytes = rows_in_heap_.bytes().sub(index * row_size, row_size, "a table row");
        return r;
    }
    auto it = std::upper_bound(rows_before_block_.begin(), rows_before_block_.end(), index);
    size_t block = static_cast<size_t>(it - rows_before_block_.begin()) - 1;
    size_t in_block = index - rows_before_block_[block];
    Row r;
    r.block = rows_node_->data().block(block);
    r.bytes = ByteView(*r.block).sub(in_block * row_size, row_size, "a table row");
    return r;
}

bool TableContext::cell_exists(const Row& row, const TcColDesc& column) const {
    uint8_t bits = row.bytes.u8(info_.rgib[TCI_1b] + column.iBit / 8);
    return (bits & (0x80u >> (column.iBit % 8))) != 0;
}

Value TableContext::cell(const Row& row, const TcColDesc& column) const {
    PropType type = tag_type(column.tag);
    if (!is_known_type(type))
        throw_corrupt(Corruption::Malformed, "column " + hex(column.tag) + " of table " + hex(heap_.node().nid()) +
                                                 " has an unknown type");
    size_t fs = fixed_size(type);
    ByteView cell = row.bytes.sub(column.ibData, column.cbData, "a table cell");
    if (fs && fs == column.cbData && fs <= 8) return Value::inline_bytes(cell);
    if (column.cbData == 4) return heap_.resolve(cell.u32(0));
    throw_corrupt(Corruption::Malformed, "column " + hex(column.tag) + " of table " + hex(heap_.node().nid()) +
                                             " has cells of " + std::to_string(column.cbData) + " bytes");
}

}  // namespace pst::ltp
