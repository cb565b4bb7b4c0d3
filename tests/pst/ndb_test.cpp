// The node database layer: checksums, encodings, structure codecs, and the reader over small
// files built to the shape each test needs.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "ndb_image.h"
#include "pst/ndb/ndb.h"
#include "pst/util/crc.h"
#include "pst/util/crypt.h"

using namespace pst;
using pst::test::NdbImage;

namespace {

// Copies the characters only, with no terminating zero.
Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Byte i is seed + 7·i modulo 256 (seed 1 gives 1, 8, 15…), so blocks of different seed or length
// differ.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Runs `f` and returns the damage reason it reports (fails the test when it does not throw one).
template <class F>
Corruption corruption_of(F&& f) {
    // Only Error is caught; any other exception escapes and fails the test on its own.
    try {
        f();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
        // The message must also carry the damaged-file wording, not just the code.
        EXPECT_NE(std::string(e.what()).find("The file is damaged"), std::string::npos) << e.what();
        return e.corruption();
    }
    ADD_FAILURE() << "no error";
    return Corruption::None;
}

}  // namespace

TEST(Crc, MatchesTheFormatsChecksum) {
    // The PST checksum starts at 0 and is not inverted, unlike zlib's CRC-32.
    EXPECT_EQ(crc32("", 0), 0u);
    Bytes pw = bytes_of("pass12345");
    EXPECT_EQ(crc32(pw.data(), pw.size()), 0xB1031B28u);  // PidTagPstPassword of a sample store
    // Every path (tables for short runs, carry-less multiplication for long ones where the
    // processor has it, and the tail after it) agrees with the bit-by-bit definition, at every
    // length around the 16- and 64-byte steps, at odd alignments and from any running value.
    auto reference = [](const uint8_t* p, size_t n, uint32_t c) {
        // Bit-by-bit reflected CRC with polynomial 0xEDB88320 and no inversion at either end,
        // starting from the caller's value.
        while (n--) {
            c ^= *p++;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : (c >> 1);
        }
        return c;
    };
    Bytes data(9000);
    uint32_t state = 12345;
    // A fixed linear congruential sequence, taking the top byte of each state, so every run checks
    // the same data.
    for (uint8_t& b : data) b = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    // Offsets 1 and 8 run each length from an odd and from an 8-aligned start.
    for (size_t len = 0; len < 300; ++len)
        for (size_t offset : {1, 8}) EXPECT_EQ(crc32(&data[offset], len), reference(&data[offset], len, 0)) << len;
    // Longer lengths are checked with three different running values, including all ones.
    for (size_t len : {511u, 512u, 4096u, 8180u, 8191u})
        for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x12345678u})
            EXPECT_EQ(crc32(&data[3], len, seed), reference(&data[3], len, seed)) << len << " " << seed;
    // A checksum over two pieces is the checksum over the whole.
    EXPECT_EQ(crc32(&data[100], 5000, crc32(&data[0], 100)), crc32(data.data(), 5100));
}

TEST(Crypt, PermuteAndCyclicRoundTrip) {
    Bytes plain = pattern(600, 11);
    for (CryptMethod m : {CryptMethod::Permute, CryptMethod::Cyclic}) {
        Bytes b = plain;
        // The same id is used to decode, so the round trip holds only if decoding undoes encoding
        // with the same key.
        encode_block_data(m, 0x12345678ABull, b.data(), b.size());
        // Guards against an encoder that changes nothing, which would also pass the round trip.
        EXPECT_NE(b, plain);
        decode_block_data(m, 0x12345678ABull, b.data(), b.size());
        EXPECT_EQ(b, plain);
    }
    // The cyclic key is the low 32 bits of the block id: another id gives other bytes.
    Bytes a = plain, c = plain;
    // Ids 0x100 and 0x104 differ only in their low 32 bits' value, which is enough to change the
    // output.
    encode_block_data(CryptMethod::Cyclic, 0x100, a.data(), a.size());
    encode_block_data(CryptMethod::Cyclic, 0x104, c.data(), c.size());
    EXPECT_NE(a, c);
}

TEST(Crypt, PermuteTableIsTheReferenceTable) {
    std::ifstream in(CV_SAMPLES_DIR "/../reference/ms-pst/mpbbCrypt_768.bin", std::ios::binary);
    if (!in) GTEST_SKIP() << "reference table not found next to the samples";
    Bytes table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(table.size(), 768u);
    Bytes all(256);
    // Byte values 0 through 255, so the encoded bytes are the substitution table read in order.
    std::iota(all.begin(), all.end(), 0);
    Bytes enc = all;
    encode_block_data(CryptMethod::Permute, 0, enc.data(), enc.size());
    // Only the first 256 of the file's 768 bytes are compared, the part encoding produces.
    EXPECT_EQ(enc, Bytes(table.begin(), table.begin() + 256));
}

TEST(Header, WritesAndParsesBothFormats) {
    for (ndb::Format f : {ndb::Format::Ansi, ndb::Format::Unicode}) {
        ndb::Header h;
        h.wVer = f == ndb::Format::Ansi ? ndb::kVersionAnsi : ndb::kVersionUnicode;
        // Written as the raw byte 2, which parse must report as Cyclic.
        h.bCryptMethod = 2;
        h.bidNextB = 0x1234;
        h.bidNextP = 0x56;
        h.root.ibFileEof = 0x40000;
        h.root.brefNbt = {0x10, 0x8000};
        h.root.brefBbt = {0x12, 0x8200};
        h.root.fAMapValid = 2;
        h.rgnid[3] = 0x400;
        // Sized to the format's own header length, as the ANSI and Unicode headers differ in size.
        Bytes raw(ndb::layout_of(f).header_size);
        h.write(raw.data());
        ndb::Header back = ndb::Header::parse(raw);
        EXPECT_EQ(back.format(), f);
        EXPECT_EQ(back.crypt_method(), CryptMethod::Cyclic);
        EXPECT_EQ(back.bidNextB, 0x1234u);
        EXPECT_EQ(back.bidNextP, 0x56u);
        EXPECT_EQ(back.root.ibFileEof, 0x40000u);
        EXPECT_EQ(back.root.brefBbt.ib, 0x8200u);
        EXPECT_EQ(back.root.brefNbt.bid, 0x10u);
        EXPECT_EQ(back.rgnid[3], 0x400u);
    }
}

TEST(Header, RefusesWhatIsNotAReadablePst) {
    ndb::Header h;
    Bytes good(564);
    // A default header is the starting point; each case changes one byte of it.
    h.write(good.data());

    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        ErrorCode code;
    };
    const Case cases[] = {
        {"magic", 0, 'X', ErrorCode::NotPstFile},
        {"version", 10, 99, ErrorCode::UnsupportedVersion},
        {"a byte under the partial CRC", 100, 0x5A, ErrorCode::Corrupt},
        {"a byte under the full CRC only", 515, 0x5A, ErrorCode::Corrupt},
    };
    for (const Case& c : cases) {
        Bytes raw = good;
        raw[c.offset] = c.value;
        // Parse must throw for every case; returning at all is reported as a failure.
        try {
            ndb::Header::parse(raw);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.what << ": " << e.what();
        }
    }
}

TEST(Codecs, EntriesRoundTripInBothWidths) {
    for (ndb::Format f : {ndb::Format::Ansi, ndb::Format::Unicode}) {
        const ndb::Layout& l = ndb::layout_of(f);
        // Filled with 0xCC so any field the writer skips would parse back as garbage rather than
        // zero.
        Bytes buf(64, 0xCC);
        ndb::NbtEntry n{0x8022, 0x1004, 0x2006, 0x122};
        n.write(buf.data(), l);
        // Parse sees only nbt_entry_size bytes, so it must not read past the entry for its format.
        ndb::NbtEntry n2 = ndb::NbtEntry::parse(ByteView(buf.data(), l.nbt_entry_size), l);
        EXPECT_EQ(n2.nid, n.nid);
        EXPECT_EQ(n2.bidData, n.bidData);
        EXPECT_EQ(n2.bidSub, n.bidSub);
        EXPECT_EQ(n2.nidParent, n.nidParent);

        ndb::BbtEntry b{{0x1004, 0x4600}, 300, 2};
        b.write(buf.data(), l);
        ndb::BbtEntry b2 = ndb::BbtEntry::parse(ByteView(buf.data(), l.bbt_entry_size), l);
        EXPECT_EQ(b2.bref.bid, 0x1004u);
        EXPECT_EQ(b2.bref.ib, 0x4600u);
        EXPECT_EQ(b2.cb, 300);
        EXPECT_EQ(b2.cRef, 2);

        Bytes block = ndb::seal_block(pattern(100, 1), 0x4600, 0x1004, l);
        EXPECT_EQ(block.size(), 128u);  // 100 + trailer, rounded up to 64
        ndb::BlockTrailer t = ndb::BlockTrailer::parse(ByteView(block).sub(block.size() - l.block_trailer_size), l);
        EXPECT_EQ(t.cb, 100);
        EXPECT_EQ(t.bid, 0x1004u);
        EXPECT_EQ(t.wSig, ndb::compute_sig(0x4600, 0x1004));
        // The CRC covers only the 100 data bytes, not the padding or trailer.
        EXPECT_EQ(t.dwCRC, crc32(block.data(), 100));
    }
    // An ANSI field cannot hold a 64-bit id.
    Bytes buf(16);
    // put_uint refuses any value wider than the given width instead of cutting it.
    EXPECT_THROW(put_uint(buf.data(), 0x100000000ull, 4), Error);
}

TEST(ByteView, ReportsReadsOutsideAsDamage) {
    Bytes b(6, 1);
    ByteView v(b);
    // Offset 2 is the last place a u32 fits in 6 bytes.
    EXPECT_EQ(v.u32(2), 0x01010101u);
    // Offset 3 would need byte 6, one past the end.
    EXPECT_EQ(corruption_of([&] { v.u32(3); }), Corruption::OutOfRange);
    // Offset 4 plus length 3 ends at 7, past the 6-byte buffer.
    EXPECT_EQ(corruption_of([&] { v.sub(4, 3); }), Corruption::OutOfRange);
    // An offset of SIZE_MAX makes offset plus length wrap around, which must still count as
    // outside.
    EXPECT_EQ(corruption_of([&] { v.sub(SIZE_MAX, 2); }), Corruption::OutOfRange);
}

// ---- the reader over built files ----------------------------------------------------------------

class NdbReader : public ::testing::TestWithParam<ndb::Format> {};

TEST_P(NdbReader, TwoLevelTreesFindEveryKeyAndNothingElse) {
    NdbImage img(GetParam(), CryptMethod::Cyclic);
    img.set_leaf_capacity(3);  // 10 blocks and 10 nodes give two-level B-trees
    std::vector<ndb::Bid> bids;
    for (int i = 0; i < 10; ++i) {
        bids.push_back(img.add_block(pattern(50 + i, static_cast<uint8_t>(i))));
        // Each node's data is the matching block, so a lookup can be checked against a known id.
        img.add_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x100 + i), bids.back());
    }
    auto ndb = NdbImage::open(img.build());
    for (int i = 0; i < 10; ++i) {
        auto n = ndb->find_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x100 + i));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->bidData, bids[i]);
        EXPECT_EQ(*ndb->read_block(bids[i]), pattern(50 + i, static_cast<uint8_t>(i)));  // decoded
        EXPECT_TRUE(ndb->find_block(bids[i] | ndb::kBidReservedBit));  // bit 0 is ignored
    }
    EXPECT_FALSE(ndb->find_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x50)));   // before the first
    EXPECT_FALSE(ndb->find_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x105) + 1));  // between
    EXPECT_FALSE(ndb->find_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x200)));  // after the last
    size_t visited = 0;
    // The callback returns true to keep going; only the 10 data blocks are in the block B-tree,
    // not the pages.
    ndb->for_each_block([&](const ndb::BbtEntry&) { return ++visited, true; });
    EXPECT_EQ(visited, 10u);
}

TEST_P(NdbReader, DataTreesOfOneAndTwoLevels) {
    NdbImage img(GetParam(), CryptMethod::Permute);
    Bytes whole;
    std::vector<ndb::Bid> xblocks;
    for (int x = 0; x < 2; ++x) {
        std::vector<ndb::Bid> leaves;
        uint32_t total = 0;
        for (int i = 0; i < 3; ++i) {
            // Leaves of 100, 137 and 174 bytes, 411 per XBLOCK and 822 in all.
            Bytes part = pattern(100 + 37 * i, static_cast<uint8_t>(x * 10 + i));
            whole.insert(whole.end(), part.begin(), part.end());
            total += static_cast<uint32_t>(part.size());
            leaves.push_back(img.add_block(part));
        }
        xblocks.push_back(img.add_xblock(1, leaves, total));
    }
    // A level-2 root over the two XBLOCKs, giving three levels of blocks.
    ndb::Bid root = img.add_xblock(2, xblocks, static_cast<uint32_t>(whole.size()));
    auto ndb = NdbImage::open(img.build());

    ndb::DataTree tree(ndb, root);
    EXPECT_EQ(tree.size(), whole.size());
    // block_count counts the six leaves, not the XBLOCKs above them.
    EXPECT_EQ(tree.block_count(), 6u);
    EXPECT_EQ(tree.read_all(), whole);
    Bytes middle(150);
    // Bytes 90 to 239 take 10 from the first leaf (0–99), all 137 of the second (100–236) and 3
    // from the third.
    tree.read(90, middle.data(), middle.size());  // across two leaves
    EXPECT_EQ(middle, Bytes(whole.begin() + 90, whole.begin() + 240));
    ndb::DataTree single(ndb, xblocks[0]);
    EXPECT_EQ(single.block_count(), 3u);
    // Block id 0 means no data: size 0, with no block looked up.
    EXPECT_EQ(ndb::DataTree(ndb, 0).size(), 0u);
}

TEST_P(NdbReader, SubnodeTreesOfOneAndTwoLevels) {
    NdbImage img(GetParam());
    ndb::Bid d1 = img.add_block(pattern(10, 1)), d2 = img.add_block(pattern(20, 2));
    // sl1 holds 0x26 and 0x46, and 0x46 points at d2.
    ndb::Bid sl1 = img.add_slblock({{0x26, d1, 0}, {0x46, d2, 0}});
    ndb::Bid sl2 = img.add_slblock({{0x66, d2, 0}});
    ndb::Bid si = img.reserve_bid(true);
    // SI entries carry the first nid of each SLBLOCK, 0x26 and 0x66.
    img.set_block(si, img.siblock_bytes({{0x26, sl1}, {0x66, sl2}}));
    img.add_node(0x200024, d1, si);
    auto ndb = NdbImage::open(img.build());

    ndb::Node node = ndb::Node::open(ndb, 0x200024);
    // Three entries: two from sl1 and one from sl2, read through the SIBLOCK.
    EXPECT_EQ(node.subnodes().entries().size(), 3u);
    EXPECT_EQ(node.subnode(0x46).data().read_all(), pattern(20, 2));
    // 0x86 lies past the last subnode; find_subnode gives nothing, while subnode throws.
    EXPECT_FALSE(node.find_subnode(0x86));
    EXPECT_EQ(corruption_of([&] { node.subnode(0x86); }), Corruption::MissingNode);
}

// The 4 KB-page layout has no sample; these tests hold it to its own codecs.
INSTANTIATE_TEST_SUITE_P(Formats, NdbReader,
                         ::testing::Values(ndb::Format::Ansi, ndb::Format::Unicode, ndb::Format::Unicode4k),
                         [](const auto& info) {
                             // Keeps only letters and digits of the format's name, as gtest
                             // accepts only those and underscores in test names.
                             std::string name;
                             for (char c : std::string(ndb::to_string(info.param)))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

TEST(NdbDamage, StructuresThatReferToThemselvesAreRefused) {
    // An XXBLOCK that lists itself as one of its XBLOCKs.
    {
        NdbImage img;
        ndb::Bid self = img.reserve_bid(true);
        // Header plus one 8-byte id, the width of the default Unicode layout, written right after
        // the header.
        Bytes b(ndb::XBlockHeader::kSize + 8);
        ndb::XBlockHeader h;
        h.cLevel = 2;
        h.cEnt = 1;
        h.lcbTotal = 100;
        h.write(b.data());
        put_u64(b.data() + 8, self);
        img.set_block(self, b);
        auto ndb = NdbImage::open(img.build());
        // size() has to walk the tree, which is where the loop is met.
        EXPECT_EQ(corruption_of([&] { ndb::DataTree(ndb, self).size(); }), Corruption::Cycle);
    }
    // A SIBLOCK that lists itself instead of an SLBLOCK.
    {
        NdbImage img;
        ndb::Bid self = img.reserve_bid(true);
        img.set_block(self, img.siblock_bytes({{0x26, self}}));
        auto ndb = NdbImage::open(img.build());
        EXPECT_EQ(corruption_of([&] { ndb::SubnodeTree(ndb, self).entries(); }), Corruption::Cycle);
    }
    // A node B-tree whose index page points at itself.
    {
        NdbImage img;
        // Capacity 2 with 5 nodes gives three leaves and one index page as root.
        img.set_leaf_capacity(2);
        for (int i = 0; i < 5; ++i) img.add_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x100 + i), 0);
        Bytes file = img.build();
        const ndb::Layout& l = img.layout();
        ndb::Bref root = img.nbt_root();
        // Key 0 keeps the entry first, and the reference is the root's own, so descending leads
        // back to the root.
        ndb::BtEntry e{0, root};  // first index entry -> the root page itself
        e.write(file.data() + root.ib, l);
        // Resealed so CRC and signature are valid and the loop is the only damage.
        ndb::seal_page(file.data() + root.ib, ndb::PageType::NBT, root.ib, root.bid, l);
        auto ndb = NdbImage::open(file);
        EXPECT_EQ(corruption_of([&] { ndb->find_node(ndb::make_nid(ndb::NidType::NormalMessage, 0x100)); }),
                  Corruption::Cycle);
    }
}

TEST(NdbDamage, PagesAndBlocksAreChecked) {
    NdbImage img;
    ndb::Bid data = img.add_block(pattern(200, 5));
    ndb::Bid other = img.add_block(pattern(64, 9));
    img.add_node(0x21, data);
    Bytes good = img.build();
    const ndb::Layout& l = img.layout();
    // A copy of the offsets, since each case rebuilds nothing and damages a fresh copy of good.
    const auto placed = img.placed();
    const ndb::Bref nbt = img.nbt_root();

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        Corruption expected;
    };
    // Flipping one data bit leaves the trailer intact but breaks its CRC.
    const Case cases[] = {
        {"block byte", [&](Bytes& f) { f[placed.at(data).ib + 10] ^= 1; }, Corruption::CrcMismatch},
        {"block trailer id",
         [&](Bytes& f) { put_u64(f.data() + placed.at(data).ib + l.block_disk_size(200) - 8, other); },
         Corruption::BadSignature},
        {"node page byte", [&](Bytes& f) { f[nbt.ib + 3] ^= 1; }, Corruption::CrcMismatch},
        {"node page type", [&](Bytes& f) { f[nbt.ib + l.page_size - l.page_trailer_size] = 0x80; },
         Corruption::BadSignature},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        c.damage(f);
        auto ndb = NdbImage::open(f);
        // Damage to the node page is met by the lookup, damage to the block by the read.
        EXPECT_EQ(corruption_of([&] { ndb->read_block(ndb->node_entry(0x21).bidData); }), c.expected) << c.what;
    }
    // Cut short: the header still records the full length.
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 700));
    EXPECT_EQ(corruption_of([&] { NdbImage::open(cut); }), Corruption::Truncated);
}

TEST(NdbDamage, DataTreeTotalsMustAddUp) {
    NdbImage img;
    ndb::Bid a = img.add_block(pattern(100, 1)), b = img.add_block(pattern(100, 2));
    // Claims 150 while its two leaves hold 200.
    ndb::Bid wrong_total = img.add_xblock(1, {a, b}, 150);
    // A level-1 block must list leaves, but its second child is an XBLOCK.
    ndb::Bid internal_leaf = img.add_xblock(1, {a, wrong_total}, 200);
    auto ndb = NdbImage::open(img.build());
    EXPECT_EQ(corruption_of([&] { ndb::DataTree(ndb, wrong_total).size(); }), Corruption::Malformed);
    EXPECT_EQ(corruption_of([&] { ndb::DataTree(ndb, internal_leaf).size(); }), Corruption::Malformed);
    // 0x999C is never placed, so the lookup finds no block.
    EXPECT_EQ(corruption_of([&] { ndb::DataTree(ndb, 0x999C).size(); }), Corruption::MissingNode);
}

TEST(NdbDamage, ATreeThatRepeatsBlocksBeyondTheFileIsRefused) {
    // One 8000-byte block listed a thousand times: 8 MB of "data" in a file of a few kilobytes,
    // which would otherwise be allocated by whoever reads the value.
    NdbImage img;
    ndb::Bid leaf = img.add_block(pattern(8000, 3));
    // The declared total, 8,000,000, matches 1000 copies of 8000 bytes, so only the repetition
    // past the file's size is left to catch.
    ndb::Bid tree = img.add_xblock(1, std::vector<ndb::Bid>(1000, leaf), 8000u * 1000);
    auto ndb = NdbImage::open(img.build());
    EXPECT_EQ(corruption_of([&] { ndb::DataTree(ndb, tree).read_all(); }), Corruption::AbsurdCount);
}
