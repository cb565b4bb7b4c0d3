// The LTP layer over nodes built by hand: values inline, in the heap and in subnodes; a BTH of
// two levels; a table whose rows span two blocks; and heaps that are damaged.
#include <gtest/gtest.h>

#include "ndb_image.h"
#include "pst/messaging/properties.h"
#include "pst/util/text.h"

using namespace pst;
using pst::test::heap_block;
using pst::test::le32;
using pst::test::NdbImage;

namespace {

const ndb::Layout& kUni = ndb::layout_of(ndb::Format::Unicode);
// Every heap reference built here names block 0 of the node's heap, so only the allocation index
// varies; the damaged-heap test builds the one reference with block 1 separately.
ltp::Hid hid(uint32_t index) { return ltp::make_hid(index, 0, kUni); }

// Builds one property-context leaf record: a 2-byte id, a 2-byte type and a 4-byte value or
// reference, 8 bytes in all, matching a BTH header of key size 2 and entry size 6.
Bytes pc_record(PropId id, PropType type, uint32_t hnid) {
    Bytes r(8);
    put_u16(r.data(), id);
    put_u16(r.data() + 2, type);
    put_u32(r.data() + 4, hnid);
    return r;
}

// Writes a BTH header into its own heap item, so callers can list it as the first allocation and
// name it as the user root.
Bytes bth_header(uint8_t key, uint8_t ent, uint8_t levels, ltp::Hid root) {
    Bytes b(ltp::BthHeader::kSize);
    ltp::BthHeader h;
    h.cbKey = key;
    h.cbEnt = ent;
    h.bIdxLevels = levels;
    h.hidRoot = root;
    h.write(b.data());
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr ndb::Nid kBodyNid = 0x123F;  // a subnode holding a long value
constexpr ndb::Nid kMessageNid = 0x200004;

// A message whose properties cover every place a value can live.
struct PcFixture {
    std::shared_ptr<ndb::Ndb> ndb;
    std::u16string body;

    // The body is 3000 UTF-16 units, or 6000 bytes, split into leaves of 4000 and 2000 bytes; the
    // xblock records the full 6000 so the reader must join both leaves.
    PcFixture() {
        NdbImage img;
        for (int i = 0; i < 3000; ++i) body += static_cast<char16_t>(u'a' + i % 26);
        Bytes body_bytes = encode_utf16le(body);
        // Two leaves: the stream must cross a block boundary.
        ndb::Bid b1 = img.add_block(Bytes(body_bytes.begin(), body_bytes.begin() + 4000));
        ndb::Bid b2 = img.add_block(Bytes(body_bytes.begin() + 4000, body_bytes.end()));
        ndb::Bid body_tree = img.add_xblock(1, {b1, b2}, static_cast<uint32_t>(body_bytes.size()));
        ndb::Bid sub = img.add_slblock({{kBodyNid, body_tree, 0}});

        // Multi-valued layout: count 2, then offsets 12 and 14 measured from the value's start;
        // the header is 4 + 2×4 = 12 bytes, so "ab" fills 12..14 and "cde" runs from 14 to the end
        // at 17.
        Bytes mv = concat({le32(2), le32(12), le32(14), bytes_of("ab"), bytes_of("cde")});
        // Ids ascend from 0x0037 to 0x8005 as keys of a one-level BTH; 0x6666 carries type 0x0099,
        // which the format does not define, and 0x0FFF has HNID 0.
        Bytes records = concat({
            pc_record(0x0037, ptype::String, hid(3)),
            pc_record(0x0E06, ptype::Time, hid(4)),
            pc_record(0x0E07, ptype::Integer32, 0x12345678),
            pc_record(0x0E1B, ptype::Boolean, 1),
            pc_record(0x0FFF, ptype::Binary, 0),
            pc_record(0x1000, ptype::String, kBodyNid),
            pc_record(0x3FFD, ptype::Integer32, 1251),
            pc_record(0x6666, 0x0099, 0),
            pc_record(0x8005, ptype::MultipleString8, hid(5)),
        });
        Bytes time(8);
        put_u64(time.data(), 0x01D3F0E5C0A0B000ull);
        // Items become allocations 1 to 5 in order: header at hid(1), records at hid(2), then
        // "Hello", the time and the multi-value at hid(3), hid(4) and hid(5), which is why the
        // records name those indices.
        Bytes heap = heap_block(ltp::client_sig::PropertyContext, hid(1),
                                {bth_header(2, 6, 0, hid(2)), records, encode_utf16le(u"Hello"), time, mv});
        // The node gets both its heap block and the subnode block, so the record with kBodyNid
        // resolves through the subnode tree rather than the heap.
        img.add_node(kMessageNid, img.add_block(heap), sub);
        ndb = NdbImage::open(img.build());
    }
    static Bytes bytes_of(const char* s) { return Bytes(s, s + std::strlen(s)); }
};

}  // namespace

TEST(PropertyContext, ValuesInlineInTheHeapAndInSubnodes) {
    PcFixture fx;
    auto pc = std::make_shared<const ltp::PropertyContext>(ndb::Node::open(fx.ndb, kMessageNid));
    PropertySet props(make_pc_source(pc), nullptr, 1251);

    EXPECT_EQ(props.get_int32(0x0E07), 0x12345678);
    EXPECT_EQ(props.get_bool(0x0E1B), true);
    EXPECT_EQ(props.get_string(0x0037), u"Hello");
    EXPECT_EQ(props.get_time(0x0E06), 0x01D3F0E5C0A0B000ull);
    EXPECT_EQ(props.read(0x0FFF), Bytes());  // HNID 0: an empty value
    EXPECT_FALSE(props.get_int32(0x0037));   // wrong type: no conversion
    EXPECT_FALSE(props.has(0x0E08));

    auto body = props.find(0x1000);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->in_subnode);
    // 3000 units × 2 bytes = 6000, the total written into the xblock header.
    EXPECT_EQ(body->size, fx.body.size() * 2);
    EXPECT_EQ(props.get_string(0x1000), fx.body);
    // Streamed in odd-sized chunks, the value comes out whole.
    auto stream = props.open(0x1000);
    Bytes streamed, chunk(333);
    // With chunks of 333 bytes, 18 full reads cover 5994 bytes and a 19th returns the last 6. The
    // 13th chunk spans 3996..4329, so one read crosses the leaf boundary at 4000. The loop ends
    // when read returns 0.
    for (size_t n; (n = stream->read(chunk.data(), chunk.size())) > 0;) streamed.insert(streamed.end(), chunk.begin(), chunk.begin() + n);
    EXPECT_EQ(streamed, encode_utf16le(fx.body));

    Bytes mv = props.read(0x8005);
    auto parts = ltp::split_multi_value(ptype::MultipleString8, mv);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::string(parts[1].begin(), parts[1].end()), "cde");

    // A property of a type the format does not define is listed, but reading it is an error.
    auto listed = props.list();
    // All nine records count, including the one of undefined type.
    EXPECT_EQ(listed.size(), 9u);
    // A tag is the id shifted left 16 bits joined with the type: 0x6666 and 0x0099 give
    // 0x66660099.
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const Property& p) { return p.tag == 0x66660099u; }));
    try {
        props.read(0x6666);
        ADD_FAILURE() << "read an unknown type";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Corrupt);
    }
}

TEST(PropertyContext, MultiValuedValuesWithBadOffsetsAreRefused) {
    struct Case {
        const char* what;
        Bytes value;
    };
    // Each case breaks one bound. Count 1000 would need 4 + 4000 bytes of offsets in an 8-byte
    // value. Offset 0 falls inside the 8-byte header. 99 is past the 16-byte value. 14 followed by
    // 12 runs backwards.
    const Case cases[] = {
        {"count larger than the value", concat({le32(1000), le32(8)})},
        {"offset before the data", concat({le32(1), le32(2), le32(0)})},
        {"offset past the end", concat({le32(2), le32(12), le32(99), le32(0)})},
        {"offsets going back", concat({le32(2), le32(14), le32(12), le32(0)})},
    };
    for (const Case& c : cases) {
        try {
            ltp::split_multi_value(ptype::MultipleBinary, c.value);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt) << c.what;
        }
    }
    // Six bytes is not a whole number of 4-byte integers.
    EXPECT_THROW(ltp::split_multi_value(ptype::MultipleInteger32, Bytes(6)), Error);  // not whole values
}

// The index at hid(2) holds key/HID pairs 8 bytes each; 10 leads to leaf_a at hid(3) and 40 to
// leaf_b at hid(4). A header with one index level makes lookups descend once before reading leaf
// records.
TEST(Bth, TwoLevelsFindAndVisitInOrder) {
    NdbImage img;
    auto rec = [](uint32_t key, uint32_t data) { return concat({le32(key), le32(data)}); };
    Bytes leaf_a = concat({rec(10, 100), rec(20, 200), rec(30, 300)});
    Bytes leaf_b = concat({rec(40, 400), rec(50, 500)});
    Bytes index = concat({le32(10), le32(hid(3)), le32(40), le32(hid(4))});
    Bytes heap = heap_block(ltp::client_sig::Bth, hid(1), {bth_header(4, 4, 1, hid(2)), index, leaf_a, leaf_b});
    img.add_node(0x10061, img.add_block(heap));
    auto ndb = NdbImage::open(img.build());

    ltp::Heap h(ndb::Node::open(ndb, 0x10061));
    ltp::Bth bth(h, h.user_root());
    for (uint32_t k = 10; k <= 50; k += 10) {
        auto v = bth.find(k);
        ASSERT_TRUE(v) << k;
        EXPECT_EQ(ByteView(*v).u32(0), k * 10);
    }
    // 5 lies below the first index key, 35 falls in the gap inside leaf_a's range, and 60 lies
    // past the last leaf record.
    EXPECT_FALSE(bth.find(5));
    EXPECT_FALSE(bth.find(35));
    EXPECT_FALSE(bth.find(60));
    std::vector<uint32_t> keys;
    // The comma operator pushes the key and then returns true, which lets the walk go on.
    bth.for_each([&](ByteView key, ByteView) { return keys.push_back(key.u32(0)), true; });
    EXPECT_EQ(keys, (std::vector<uint32_t>{10, 20, 30, 40, 50}));
}

TEST(Bth, IndexRecordsThatRepeatAnAllocationAreRefused) {
    // Two index levels of 20 records, each naming the same allocation below: 400 times the
    // leaf's records from a heap of a few hundred bytes.
    NdbImage img;
    Bytes top, middle;
    for (uint32_t k = 0; k < 20; ++k) {
        // top lands at hid(2) and points every record at middle (hid(3)); middle points every
        // record at the leaf (hid(4)). With a header of two index levels, a plain walk would reach
        // the same leaf 20 × 20 times.
        top = concat({top, le32(k), le32(hid(3))});
        middle = concat({middle, le32(k), le32(hid(4))});
    }
    Bytes leaf = concat({le32(1), le32(1), le32(2), le32(2)});
    Bytes heap = heap_block(ltp::client_sig::Bth, hid(1), {bth_header(4, 4, 2, hid(2)), top, middle, leaf});
    img.add_node(0x10061, img.add_block(heap));
    auto ndb = NdbImage::open(img.build());
    ltp::Heap h(ndb::Node::open(ndb, 0x10061));
    ltp::Bth bth(h, h.user_root());
    size_t seen = 0;
    try {
        bth.for_each([&](ByteView, ByteView) { return ++seen, true; });
        ADD_FAILURE() << "visited " << seen << " records";
    } catch (const Error& e) {
        // The walk must stop with the Cycle kind of corruption, not run to completion.
        EXPECT_EQ(e.corruption(), Corruption::Cycle);
    }
}

TEST(TableContext, RowsSpanningBlocksAndCellExistence) {
    NdbImage img;
    // Columns: row id (4), subject (HNID, 4), an 8-byte integer, a boolean; 4 existence bits.
    ltp::TcInfo info;
    // Each column gives a tag, a byte offset in the row, a size and an existence-bit index. rgib
    // ends the 4/8-byte group at 16, the empty 2-byte group at 16 and the 1-byte group at 17, and
    // the bitmap at 18, which is the row size.
    info.cols = {{tag::LtpRowId, 0, 4, 0}, {tag::Subject, 4, 4, 1}, {0x0E080014, 8, 8, 2}, {0x0E1B000B, 16, 1, 3}};
    info.cCols = 4;
    info.rgib = {16, 16, 17, 18};
    constexpr ndb::Nid kRowsNid = 0x3F;
    info.hnidRows = kRowsNid;
    Bytes tcinfo(info.size());
    info.write(tcinfo.data());

    auto row = [&](uint32_t id, bool with_subject) {
        Bytes r(18, 0);
        put_u32(r.data(), id);
        put_u32(r.data() + 4, hid(2));
        put_u64(r.data() + 8, 1000ull * id);
        r[16] = id % 2;
        // 0xF0 sets the first four bits, counted from the high end; 0xB0 (1011 0000) clears only
        // the second one, the subject's.
        r[17] = with_subject ? 0xF0 : 0xB0;  // bits 0..3, bit 1 (subject) cleared when absent
        return r;
    };
    // Three rows in the first block, two in the second: rows never straddle blocks.
    Bytes first = concat({row(100, true), row(101, true), row(102, false)});
    // The first block holds 3 × 18 = 54 bytes and the second 2 × 18 = 36; the xblock total of 90
    // gives five rows.
    Bytes second = concat({row(103, true), row(104, true)});
    ndb::Bid b1 = img.add_block(first), b2 = img.add_block(second);
    ndb::Bid rows = img.add_xblock(1, {b1, b2}, static_cast<uint32_t>(first.size() + second.size()));
    ndb::Bid sub = img.add_slblock({{kRowsNid, rows, 0}});
    // The tcinfo lands at hid(1), the user root, and "Re: plan" at hid(2), the reference every row
    // stores in its subject column.
    Bytes heap = heap_block(ltp::client_sig::TableContext, hid(1), {tcinfo, encode_utf16le(u"Re: plan")});
    img.add_node(0x12E, img.add_block(heap), sub);
    auto ndb = NdbImage::open(img.build());

    auto tc = std::make_shared<const ltp::TableContext>(ndb::Node::open(ndb, 0x12E));
    ASSERT_EQ(tc->row_count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        PropertySet r(make_row_source(tc, tc->row(i)), nullptr, 1252);
        EXPECT_EQ(tc->row(i).row_id(), 100 + i);
        EXPECT_EQ(r.get_int64(0x0E08), 1000 * (100 + i));
        // Only the odd ids, 101 and 103, have the boolean byte set.
        EXPECT_EQ(r.get_bool(0x0E1B), (100 + i) % 2 == 1);
        // Row 2 is id 102, built without the subject bit.
        EXPECT_EQ(r.has(0x0037), i != 2) << i;
        if (i != 2) {
            EXPECT_EQ(r.get_string(0x0037), u"Re: plan");
        }
    }
    // Rows are numbered 0 to 4, so index 5 is out of range.
    EXPECT_THROW(tc->row(5), Error);
}

TEST(Heap, ReferencesOutsideTheHeapAreDamage) {
    NdbImage img;
    // The empty BTH (root 0) is at hid(1) and four bytes of 7 are at hid(2); the heap has two
    // allocations in block 0.
    Bytes good = heap_block(ltp::client_sig::PropertyContext, hid(1), {bth_header(2, 6, 0, 0), Bytes(4, 7)});
    Bytes unordered = good;
    // The allocation map follows the items; make its offsets go backwards.
    size_t map_at = ByteView(unordered).u16(0);
    put_u16(unordered.data() + map_at + 4 + 2, 3);
    img.add_node(0x21, img.add_block(good));
    img.add_node(0x41, img.add_block(unordered));
    auto ndb = NdbImage::open(img.build());

    ltp::Heap heap(ndb::Node::open(ndb, 0x21));
    EXPECT_EQ(heap.item(hid(2)).size(), 4u);
    struct Case {
        const char* what;
        ltp::Hid hid;
    };
    // hid(3) asks for a third allocation of two, block 1 does not exist in a one-block node, and
    // setting the low bits turns hid(1) into something other than a heap reference.
    for (const Case& c : {Case{"allocation past the last", hid(3)}, Case{"block past the last", ltp::make_hid(1, 1, kUni)},
                          Case{"not a heap reference", hid(1) | 0x3}}) {
        try {
            heap.item(c.hid);
            ADD_FAILURE() << c.what;
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Corrupt) << c.what;
        }
    }
    ltp::Heap bad(ndb::Node::open(ndb, 0x41));
    // Even hid(1), whose bytes are intact, is refused once the map's offsets run backwards.
    EXPECT_THROW(bad.item(hid(1)), Error);
    // A property context whose BTH is empty lists nothing.
    EXPECT_TRUE(ltp::PropertyContext(ndb::Node::open(ndb, 0x21)).entries().empty());
}
