// The PST library's writing side: allocation maps, the node database writer, heaps, property
// lists and tables, and the store writer. Every file written here must pass the structural
// check in its strict form and read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "pst/check/check.h"
#include "pst/ltp/ltp_writer.h"
#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/ndb/ndb_writer.h"
#include "pst/util/crc.h"
#include "pst/util/text.h"
#include "fixtures.h"
#include "samples.h"

namespace {

using namespace pst;
using namespace pst::ndb;

// A file path in the temp directory that is unique per test run and per object, from the random
// seed and a counter; the file is removed when the object is made and again when it goes away.
class TempFile {
public:
    explicit TempFile(const std::string& name) {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("pstw_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(counter++) + "_" + name);
        // Removing any leftover first means create calls that refuse an existing file start clean.
        std::filesystem::remove(path_);
    }
    ~TempFile() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs the checker in its strict form and, on failure, shows the first fault.
void expect_clean(const std::filesystem::path& path) {
    CheckReport r = check_pst(path, CheckOptions{true});
    EXPECT_TRUE(r.ok()) << "first fault: " << (r.faults.empty() ? "" : r.faults[0]);
}

// Files of the node database tests hold nodes but no store.
void expect_clean_ndb(const std::filesystem::path& path) {
    CheckOptions o;
    o.strict = true;
    o.messaging = false;
    CheckReport r = check_pst(path, o);
    EXPECT_TRUE(r.ok()) << "first fault: " << (r.faults.empty() ? "" : r.faults[0]);
}

// The same size and seed always give the same bytes, so expected data can be rebuilt rather than
// kept; each byte is the low 8 bits of one mt19937 output.
Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    std::mt19937 rng(seed);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Four bytes holding v, as put_u32 writes it.
Bytes le32(uint32_t v) {
    Bytes b(4);
    put_u32(b.data(), v);
    return b;
}

// The UTF-16LE bytes of s, the form string property values are given in.
Bytes u16(const std::u16string& s) { return encode_utf16le(s); }

// ---- allocation maps ----------------------------------------------------------------------------

TEST(AllocationMapTest, MapPagesSitWhereTheFormatPutsThem) {
    // Per region index and format: which map pages the region starts with and how many there are.
    struct Case {
        uint64_t region;
        Format format;
        bool pmap, fmap, fpmap;
        unsigned pages;
    };
    // Region 8192 differs by format, with an fpmap in Unicode and none in ANSI; regions 128 and
    // 624 add an fmap to the pmap.
    const Case cases[] = {
        {0, Format::Unicode, true, false, false, 2},      {1, Format::Unicode, false, false, false, 1},
        {8, Format::Ansi, true, false, false, 2},         {127, Format::Unicode, false, false, false, 1},
        {128, Format::Unicode, true, true, false, 3},     {624, Format::Ansi, true, true, false, 3},
        {8192, Format::Unicode, true, false, true, 3},    {8192, Format::Ansi, true, false, false, 2},
        {8192 + 31744, Format::Unicode, true, false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("region " + std::to_string(c.region));
        EXPECT_EQ(region_has_pmap(c.region), c.pmap);
        EXPECT_EQ(region_has_fmap(c.region), c.fmap);
        EXPECT_EQ(region_has_fpmap(c.region, c.format), c.fpmap);
        EXPECT_EQ(region_map_pages(c.region, c.format), c.pages);
    }
    // The first region starts at 0x4400, and the pmap of region 8 lies 0x4600 plus eight coverages
    // into the file.
    EXPECT_EQ(region_start(0), 0x4400u);
    EXPECT_EQ(pmap_offset(8), 0x4600u + 8 * kAMapCoverage);
    // The ANSI size limit equals 0x4400 plus 8192 spans of 253952 bytes.
    EXPECT_EQ(kAnsiMaxFileSize, 0x4400ull + 8192ull * 253952ull);
}

TEST(AllocationMapTest, AllocatesAlignedReusesFreedSpaceAndStopsAtTheLimit) {
    // The map starts with one region: its end of file is the start of region 1, and allocations
    // may grow it only up to the start of region 2.
    AllocationMap map(Format::Unicode, region_start(1));
    const uint64_t limit = region_start(2);
    Ib page = map.allocate(512, 512, limit);
    EXPECT_EQ(page % 512, 0u);
    // Region 0 has an AMap and a PMap page, two 512-byte pages, so the first free aligned page
    // lies 1024 bytes into it.
    EXPECT_GE(page, region_start(0) + 1024) << "the AMap and PMap pages are in use from the start";
    Ib block = map.allocate(128, 64, limit);
    EXPECT_TRUE(map.is_allocated(block, 128));
    map.release(block, 128);
    EXPECT_FALSE(map.is_allocated(block, 128));
    // Fill the region; the next allocation grows the file by one region, the one after stops.
    while (map.region_count() == 1) map.allocate(8000, 64, limit);
    EXPECT_EQ(map.file_eof(), region_start(2));
    // Allocation goes on until it throws, first with 8000-byte requests and then with 64-byte ones
    // for the smaller gaps, so afterwards no free byte is left.
    for (uint64_t size : {8000, 64}) {
        try {
            for (;;) map.allocate(size, 64, limit);
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TooLarge);
        }
    }
    EXPECT_EQ(map.file_eof(), region_start(2));
    EXPECT_EQ(map.free_bytes(), 0u);
    // Freed space is used before the file would grow.
    map.release(page, 512);
    EXPECT_EQ(map.free_bytes(), 512u);
    // With only the released page free, a same-size request must return that exact offset instead
    // of growing the file.
    EXPECT_EQ(map.allocate(512, 512, limit), page);
}

TEST(AllocationMapTest, DensityListPutsTheEmptiestRegionsFirst) {
    // The map covers three regions, 0 to 2.
    AllocationMap map(Format::Ansi, region_start(3));
    // Ten 64-byte slots are marked in region 1 and one in region 2, so the regions differ in free
    // space.
    for (int i = 0; i < 10; ++i) map.mark(region_start(1) + 2048 + 64 * i, 64);
    map.mark(region_start(2) + 2048, 64);
    DListPage d = map.density_list(layout_of(Format::Ansi));
    ASSERT_FALSE(d.entries.empty());
    // Entries are ordered by free slots, most first, and every count equals what the map reports
    // for that region.
    for (size_t i = 1; i < d.entries.size(); ++i) EXPECT_GE(d.entries[i - 1].free_slots, d.entries[i].free_slots);
    for (const auto& e : d.entries) EXPECT_EQ(e.free_slots, map.region_free_slots(e.page));
    Bytes page(512, 0);
    // A round trip through a 512-byte page must keep the entry count, the first entry and the
    // current page.
    d.write(page.data(), layout_of(Format::Ansi));
    DListPage back = DListPage::parse(page, layout_of(Format::Ansi));
    ASSERT_EQ(back.entries.size(), d.entries.size());
    EXPECT_EQ(back.entries[0].page, d.entries[0].page);
    EXPECT_EQ(back.ulCurrentPage, d.ulCurrentPage);
    // The list follows later changes: a region filled up leaves it, freed space moves a region
    // up, and every count stays exact.
    map.mark(region_start(2) + 512, kAMapCoverage - 512);
    for (int i = 0; i < 10; ++i) map.release(region_start(1) + 2048 + 64 * i, 64);
    map.release(region_start(2) + 4096, 640);
    d = map.density_list(layout_of(Format::Ansi));
    ASSERT_FALSE(d.entries.empty());
    for (size_t i = 1; i < d.entries.size(); ++i) EXPECT_GE(d.entries[i - 1].free_slots, d.entries[i].free_slots);
    for (const auto& e : d.entries) {
        EXPECT_EQ(e.free_slots, map.region_free_slots(e.page));
        // The current page is never among the listed entries.
        EXPECT_NE(e.page, d.ulCurrentPage);
    }
    // Region 2, with only its 10 slots free, must now be last.
    EXPECT_EQ(d.entries.back().page, 2u);
    EXPECT_EQ(d.entries.back().free_slots, 10u);
}

// ---- node database ------------------------------------------------------------------------------

struct FormatCrypt {
    Format format;
    CryptMethod crypt;
};
// Every combination of the two formats and three encryption methods.
const FormatCrypt kFormatCrypts[] = {{Format::Unicode, CryptMethod::None},  {Format::Unicode, CryptMethod::Permute},
                                     {Format::Unicode, CryptMethod::Cyclic}, {Format::Ansi, CryptMethod::None},
                                     {Format::Ansi, CryptMethod::Permute},   {Format::Ansi, CryptMethod::Cyclic}};

class NdbWriterTest : public ::testing::TestWithParam<FormatCrypt> {};

TEST_P(NdbWriterTest, DataTreesAndSubnodeTreesOfEverySizeReadBack) {
    TempFile f("ndb.pst");
    const Layout& l = layout_of(GetParam().format);
    const size_t max = l.max_block_data();
    // One block, a full block, two blocks (XBLOCK), past one XBLOCK (XXBLOCK).
    const size_t sizes[] = {1, max, max + 1, l.xblock_capacity() * max + 1};
    // How many subnode entries fit in one block: the block's data less the subnode header, divided
    // by the entry size. The counts 1, a full block and one more cover one block and the first
    // case that needs more than one.
    const size_t sl_cap = (max - l.subnode_header_size) / l.sl_entry_size;
    const size_t subnode_counts[] = {1, sl_cap, sl_cap + 1};
    std::vector<std::pair<Nid, Bytes>> data;
    {
        auto w = NdbWriter::create(f.path(), GetParam().format, GetParam().crypt);
        uint32_t seed = 1;
        for (size_t n : sizes) {
            Nid nid = w->allocate_nid(NidType::NormalMessage);
            Bytes b = pattern(n, seed++);
            // The entry holds the node id, data block, subnode block (0 here: none) and parent.
            w->put_node(NbtEntry{nid, w->write_data(b), 0, kNidRootFolder});
            data.emplace_back(nid, b);
            // One commit per node, so the file goes through many transactions before it is closed.
            w->commit();
        }
        for (size_t count : subnode_counts) {
            std::vector<SlEntry> subs;
            // Each subnode holds four bytes, its index, under Ltp node ids 1 up to the count.
            for (size_t i = 0; i < count; ++i) subs.push_back(SlEntry{make_nid(NidType::Ltp, static_cast<uint32_t>(i + 1)), w->write_data(le32(static_cast<uint32_t>(i))), 0});
            Nid nid = w->allocate_nid(NidType::AssocMessage);
            w->put_node(NbtEntry{nid, w->write_data(le32(7)), w->write_subnodes(subs), kNidRootFolder});
            w->commit();
            // The subnode tree is read back through the writer before the file is closed.
            EXPECT_EQ(w->read_subnodes(w->find_node(nid)->bidSub).size(), count);
        }
        w->close();
    }
    expect_clean_ndb(f.path());
    auto ndb = Ndb::open(File::open_read(f.path()));
    EXPECT_EQ(ndb->crypt_method(), GetParam().crypt);
    for (const auto& [nid, bytes] : data) {
        auto e = ndb->find_node(nid);
        ASSERT_TRUE(e);
        // Every data tree, from a single block up to the one past an XBLOCK, must read back byte
        // for byte.
        EXPECT_EQ(DataTree(ndb, e->bidData).read_all(), bytes) << "node " << nid;
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, NdbWriterTest, ::testing::ValuesIn(kFormatCrypts));

TEST(NdbWriterTest, ReplacedBlocksAreFreedOnlyAfterTheCommit) {
    TempFile f("free.pst");
    auto w = NdbWriter::create(f.path(), Format::Unicode, CryptMethod::None);
    Bid first = w->write_data(pattern(5000, 1));
    // The node id is chosen by hand, so it is reserved before use.
    w->reserve_nid(0x200004);
    w->put_node(NbtEntry{0x200004, first, 0, kNidRootFolder});
    w->commit();
    // The committed block's file offset, to show below that its space is not reused yet.
    auto offset = w->find_block(first)->bref.ib;
    // Replace it: the old block must keep its place until the header no longer names it.
    Bid second = w->write_data(pattern(5000, 2));
    EXPECT_NE(w->find_block(second)->bref.ib, offset) << "the committed block's space was reused before the commit";
    w->put_node(NbtEntry{0x200004, second, 0, kNidRootFolder});
    // release reports true when the last reference is gone; afterwards the block can no longer be
    // found.
    EXPECT_TRUE(w->release(first));
    EXPECT_FALSE(w->find_block(first));
    w->commit();
    w->close();
    // After the commit its space is free again: the maps mark nothing that nothing uses.
    expect_clean_ndb(f.path());
}

// One block is named by two nodes, and the reference count must keep it until both are gone.
TEST(NdbWriterTest, SharedBlocksLeaveWithTheirLastReference) {
    TempFile f("refs.pst");
    auto w = NdbWriter::create(f.path(), Format::Ansi, CryptMethod::Permute);
    Bid shared = w->write_data(pattern(100, 9));
    // Both ids used by hand, 0x200004 and 0x200024, are at most the reserved one.
    w->reserve_nid(0x200024);
    w->add_ref(shared);
    w->put_node(NbtEntry{0x200004, shared, 0, kNidRootFolder});
    w->put_node(NbtEntry{0x200024, shared, 0, kNidRootFolder});
    w->commit();
    // write_data's reference and add_ref's give 3: the stored count starts at 2 for one reference.
    EXPECT_EQ(w->find_block(shared)->cRef, 3);
    w->erase_node(0x200004);
    // With one node still naming it, release returns false and the block stays.
    EXPECT_FALSE(w->release(shared));
    w->commit();
    expect_clean_ndb(f.path());  // cRef 2 for one reference
    w->erase_node(0x200024);
    EXPECT_TRUE(w->release(shared));
    w->close();
    expect_clean_ndb(f.path());
}

TEST(NdbWriterTest, WritesNotCommittedAreNotSeenAfterACrash) {
    TempFile f("crash.pst");
    {
        auto w = NdbWriter::create(f.path(), Format::Unicode, CryptMethod::Cyclic);
        // Every id used by hand below, up to 0x200024 + 32 * 49, is at most the reserved one.
        w->reserve_nid(0x200004 + 32 * 60);
        w->put_node(NbtEntry{0x200004, w->write_data(pattern(20000, 1)), 0, kNidRootFolder});
        w->commit();
        // Data and B-tree changes of a transaction the process never finishes.
        for (int i = 0; i < 50; ++i) w->put_node(NbtEntry{0x200024 + 32u * i, w->write_data(pattern(3000, i)), 0, kNidRootFolder});
        // The committed node's block is released and the node erased in the same uncommitted
        // transaction, so the reopened file must still have both.
        w->release(w->find_node(0x200004)->bidData);
        w->erase_node(0x200004);
        // No commit: the writer goes away as a killed process would.
    }
    expect_clean_ndb(f.path());
    auto ndb = Ndb::open(File::open_read(f.path()));
    ASSERT_TRUE(ndb->find_node(0x200004));
    EXPECT_EQ(DataTree(ndb, ndb->find_node(0x200004)->bidData).read_all(), pattern(20000, 1));
    // None of the 50 uncommitted nodes may be visible after reopening.
    EXPECT_FALSE(ndb->find_node(0x200024));
}

TEST(NdbWriterTest, MapsMarkedInvalidAreRebuiltFromTheBTrees) {
    TempFile f("rebuild.pst");
    {
        auto w = NdbWriter::create(f.path(), Format::Ansi, CryptMethod::None);
        w->reserve_nid(0x300004);
        for (int i = 0; i < 40; ++i) w->put_node(NbtEntry{0x200004 + 32u * i, w->write_data(pattern(4000, i)), 0, kNidRootFolder});
        w->close();
    }
    // A crash in the middle of a commit: the maps are marked invalid and one of them is wrong.
    {
        auto file = File::open_read_write(f.path());
        Bytes head = file->read(0, 512);
        Header h = Header::parse(head);
        // Clearing fAMapValid marks the maps invalid.
        h.root.fAMapValid = 0;
        h.write(head.data());
        file->write_at(0, head.data(), head.size());
        Bytes zeros(64, 0);
        // Sixty-four bytes of the first region's AMap page are zeroed, so the map is also wrong
        // about what is in use.
        file->write_at(region_start(0) + 64, zeros.data(), zeros.size());
    }
    {
        auto w = NdbWriter::open(f.path());
        // Opening sees the flag and rebuilds the maps from the B-trees before any writing.
        EXPECT_TRUE(w->maps_were_rebuilt());
        w->put_node(NbtEntry{0x300004, w->write_data(pattern(100, 1)), 0, kNidRootFolder});
        w->close();
    }
    expect_clean_ndb(f.path());
}

TEST(NdbWriterTest, GrowingPastTheLimitFailsAndRollsBack) {
    TempFile f("limit.pst");
    auto w = NdbWriter::create(f.path(), Format::Ansi, CryptMethod::Permute);
    // Every id used by hand below is at most 0x900004, including the one written after the
    // rollback.
    w->reserve_nid(0x900004);
    w->put_node(NbtEntry{0x200004, w->write_data(pattern(1000, 1)), 0, kNidRootFolder});
    w->commit();
    const uint64_t size = w->file_size();
    // The limit leaves room for about two more allocation-map coverages beyond the committed file.
    w->lower_size_limit(size + 2 * kAMapCoverage);
    bool stopped = false;
    try {
        // Writes of 60000 bytes with a commit every fifth node must reach the limit and throw
        // TooLarge well before 1000 nodes.
        for (uint32_t i = 0; i < 1000; ++i) {
            w->put_node(NbtEntry{0x200024 + 32u * i, w->write_data(pattern(60000, i)), 0, kNidRootFolder});
            if (i % 5 == 4) w->commit();
        }
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooLarge);
        stopped = true;
        // rollback drops the uncommitted nodes and blocks so the writer can go on.
        w->rollback();
    }
    ASSERT_TRUE(stopped);
    // The file never grows past the limit, either during the writes or at close.
    EXPECT_LE(w->file_size(), size + 2 * kAMapCoverage);
    // Still usable for something small, and the committed items are all there.
    w->put_node(NbtEntry{0x900004, w->write_data(pattern(100, 2)), 0, kNidRootFolder});
    w->close();
    expect_clean_ndb(f.path());
    EXPECT_LE(std::filesystem::file_size(f.path()), size + 2 * kAMapCoverage);
}

TEST(NdbWriterTest, AFailedChangeTakesBackOnlyItsOwnBlocks) {
    // What saving an item relies on when saves share a commit: the blocks written since a mark
    // go, the rest of the transaction stays, and the file ends up with nothing orphaned or leaked.
    TempFile f("discard.pst");
    auto w = NdbWriter::create(f.path(), Format::Unicode, CryptMethod::Permute);
    // 0x200024 is the larger id used by hand, so both are covered.
    w->reserve_nid(0x200024);
    Bid kept = w->write_data(pattern(30000, 1));
    w->put_node(NbtEntry{0x200004, kept, 0, kNidRootFolder});
    NdbWriter::BlockMark mark = w->block_mark();
    // The size is one past 70 full blocks of data.
    Bid big = w->write_data(pattern(70 * 8176 + 5, 2));  // an XXBLOCK tree
    std::vector<SlEntry> subs{SlEntry{make_nid(NidType::Ltp, 1), w->write_data(pattern(10, 3)), 0}};
    Bid sub = w->write_subnodes(subs);
    // Removes the two data trees and the subnode tree written after the mark, and the subnode's
    // own data block with them.
    w->discard_blocks_since(mark);
    EXPECT_FALSE(w->find_block(big));
    EXPECT_FALSE(w->find_block(sub));
    EXPECT_FALSE(w->find_block(subs[0].bidData));
    ASSERT_TRUE(w->find_block(kept));
    // After the discard the writer goes on in the same transaction.
    w->put_node(NbtEntry{0x200024, w->write_data(pattern(100, 4)), 0, kNidRootFolder});
    // close commits nodes put without an explicit commit: both nodes read back afterwards.
    w->close();
    expect_clean_ndb(f.path());
    auto ndb = Ndb::open(File::open_read(f.path()));
    EXPECT_EQ(DataTree(ndb, ndb->find_node(0x200004)->bidData).read_all(), pattern(30000, 1));
    EXPECT_EQ(DataTree(ndb, ndb->find_node(0x200024)->bidData).read_all(), pattern(100, 4));
}

TEST(NdbWriterTest, HeadroomBelowTheLimitIsLeftForCommits) {
    TempFile f("headroom.pst");
    auto w = NdbWriter::create(f.path(), Format::Ansi, CryptMethod::None);
    // Four allocation-map coverages past the new file's size is the hard limit, and two of them
    // are kept as headroom.
    const uint64_t limit = w->file_size() + 4 * kAMapCoverage;
    w->lower_size_limit(limit);
    w->set_headroom(2 * kAMapCoverage);
    w->reserve_nid(0x900004);
    NdbWriter::BlockMark mark = w->block_mark();
    try {
        for (uint32_t n = 0;; ++n) {
            // The mark is taken before each write, so the discard below removes only the write
            // that failed.
            mark = w->block_mark();
            w->put_node(NbtEntry{0x200004 + 32 * n, w->write_data(pattern(60000, n)), 0, kNidRootFolder});
        }
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::TooLarge);
        w->discard_blocks_since(mark);
    }
    // Ordinary writes stop before the headroom, at limit minus two coverages.
    EXPECT_LE(w->file_size(), limit - 2 * kAMapCoverage);
    // What commits write may use the headroom; the commit itself always may.
    w->use_headroom(true);
    w->put_node(NbtEntry{0x900004, w->write_data(pattern(200000, 99)), 0, kNidRootFolder});
    w->use_headroom(false);
    EXPECT_GT(w->file_size(), limit - 2 * kAMapCoverage);
    w->close();
    expect_clean_ndb(f.path());
    EXPECT_LE(std::filesystem::file_size(f.path()), limit);
}

// ---- lists, tables and properties ---------------------------------------------------------------

TEST(LtpWriterTest, PropertyValuesLiveInlineInTheHeapOrInASubnodeBySize) {
    TempFile f("pc.pst");
    struct Case {
        PropTag tag;
        size_t size;
        ltp::Value::Kind kind;
    };
    // The heap holds values up to 3580 bytes, and 3581 bytes moves one to a subnode. Four bytes
    // stay inline, and zero bytes give Empty.
    const Case cases[] = {
        {0x0E070003, 4, ltp::Value::Kind::Inline},  {0x0E060040, 8, ltp::Value::Kind::Heap},
        {0x0037001F, 0, ltp::Value::Kind::Empty},   {0x1000001F, 3580, ltp::Value::Kind::Heap},
        {0x10090102, 3581, ltp::Value::Kind::Subnode}, {0x37010102, 100000, ltp::Value::Kind::Subnode},
    };
    std::vector<ltp::PropertyValue> props;
    // Each value is seeded by its own tag, so no two are equal and a mix-up would show.
    for (const Case& c : cases) props.push_back({c.tag, pattern(c.size, c.tag)});
    // Enough properties that the property B-tree needs an index level.
    for (PropId id = 0x8000; id < 0x8000 + 1000; ++id) props.push_back({make_tag(id, ptype::Integer32), le32(id)});
    {
        auto w = NdbWriter::create(f.path(), Format::Unicode, CryptMethod::Permute);
        ltp::BuiltNode pc = ltp::build_pc(*w, props);
        w->put_node(NbtEntry{0x200004, pc.data, w->write_subnodes(pc.subnodes), kNidRootFolder});
        w->close();
    }
    auto ndb = Ndb::open(File::open_read(f.path()));
    ltp::PropertyContext pc(Node::open(ndb, 0x200004));
    // The 6 cases and the 1000 extra properties must all be there.
    ASSERT_EQ(pc.entries().size(), props.size());
    for (const Case& c : cases) {
        SCOPED_TRACE("tag " + hex(c.tag));
        const ltp::PcEntry* e = pc.find(tag_id(c.tag));
        ASSERT_TRUE(e);
        ltp::Value v = pc.value(*e);
        EXPECT_EQ(v.kind(), c.kind);
        EXPECT_EQ(v.read(), pattern(c.size, c.tag));
    }
    // The last extra property, the highest id, reads back as its own id.
    EXPECT_EQ(pc.value(*pc.find(0x8000 + 999)).read(), le32(0x8000 + 999));
}

TEST(LtpWriterTest, TablesGrowShrinkAndSurviveReopening) {
    TempFile f("tc.pst");
    const std::vector<PropTag> cols = {0x0037001F, 0x0E070003, 0x0E060040, 0x0057000B, 0x0E04001F};
    std::vector<uint32_t> ids;
    std::vector<std::u16string> subjects;
    std::mt19937 rng(3);
    {
        auto w = NdbWriter::create(f.path(), Format::Ansi, CryptMethod::Cyclic);
        {
            // An empty table with the five columns is stored under node 0x802E and committed
            // before any rows exist.
            ltp::TableEditor t(*w, cols);
            auto [d, s] = t.flush();
            w->put_node(NbtEntry{0x802E, d, s, 0});
            w->commit();
        }
        // Three rounds, each adding 1500 rows and making 20 updates and 20 removals.
        for (int round = 0; round < 3; ++round) {
            // Each round edits the table as stored by the previous one.
            auto e = w->find_node(0x802E);
            // The editor is opened from the stored node, so each round reads back what the
            // previous flush wrote.
            ltp::TableEditor t(*w, e->bidData, e->bidSub);
            EXPECT_EQ(t.row_count(), ids.size());
            for (int i = 0; i < 1500; ++i) {
                // Ids stay unique: round 0 uses offsets 0 to 1499, and round 1 starts at 1480 +
                // 1000 = 2480, beyond any earlier one.
                uint32_t id = 0x200004 + 32u * static_cast<uint32_t>(ids.size() + 1000 * round);
                std::u16string subject = u"Item " + from_utf8(std::to_string(ids.size()));
                std::vector<ltp::TableEditor::Cell> cells = {{0x0037001F, u16(subject)}, {0x0E070003, le32(i)}};
                if (i % 300 == 0) cells.push_back({0x0E04001F, Bytes(5000, 'x')});  // a cell in a subnode
                t.append_row(id, cells);
                ids.push_back(id);
                subjects.push_back(subject);
            }
            for (int k = 0; k < 20; ++k) {
                // An update may hit a row that the following removal then takes; the expected
                // lists change the same way.
                size_t i = rng() % ids.size();
                subjects[i] = u"Changed " + from_utf8(std::to_string(k));
                EXPECT_TRUE(t.update_row(ids[i], {{0x0037001F, u16(subjects[i])}}));
                size_t j = rng() % ids.size();
                EXPECT_TRUE(t.remove_row(ids[j]));
                // ids and subjects are erased at the same index, so they stay parallel and in
                // table order.
                ids.erase(ids.begin() + static_cast<long>(j));
                subjects.erase(subjects.begin() + static_cast<long>(j));
            }
            // Removing an id that is not in the table returns false.
            EXPECT_FALSE(t.remove_row(0x7FFFFFF0));
            auto [d, s] = t.flush();
            w->put_node(NbtEntry{0x802E, d, s, 0});
            w->commit();
        }
        w->close();
    }
    expect_clean_ndb(f.path());
    auto ndb = Ndb::open(File::open_read(f.path()));
    ltp::TableContext tc(Node::open(ndb, 0x802E));
    // 1500 - 20 rows stay per round, so 4440 in all.
    ASSERT_EQ(tc.row_count(), ids.size());
    const ltp::TcColDesc* subject = tc.column(0x0037);
    ASSERT_TRUE(subject);
    EXPECT_EQ(tag_type(subject->tag), ptype::String) << "the editor keeps the column types it was given";
    // Rows must come back in the order they were appended, less those removed, each with its
    // latest subject.
    for (size_t i = 0; i < ids.size(); ++i) {
        auto row = tc.row(i);
        ASSERT_EQ(row.row_id(), ids[i]) << "row " << i;
        EXPECT_EQ(tc.cell(row, *subject).read(), u16(subjects[i])) << "row " << i;
    }
}

// ---- stores -------------------------------------------------------------------------------------

struct StoreCase {
    Format format;
    CryptMethod crypt;
    const char16_t* password;
};
// Passwords are set on three of the six cases, one of them with a non-ASCII character.
const StoreCase kStoreCases[] = {
    {Format::Unicode, CryptMethod::None, nullptr},       {Format::Unicode, CryptMethod::Permute, u"p\u00e4ss"},
    {Format::Unicode, CryptMethod::Cyclic, nullptr},     {Format::Ansi, CryptMethod::None, u"secret"},
    {Format::Ansi, CryptMethod::Permute, nullptr},       {Format::Ansi, CryptMethod::Cyclic, u"x"},
};

class NewStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(NewStoreTest, AnEmptyStoreHasEverythingAStoreNeeds) {
    TempFile f("empty.pst");
    NewStoreOptions o;
    o.format = GetParam().format;
    o.encryption = GetParam().crypt;
    o.display_name = u"Caf\u00e9 store";
    if (GetParam().password) o.password = std::u16string(GetParam().password);
    // Creates the store and closes it with nothing added.
    StoreWriter::create(f.path(), o)->close();
    expect_clean(f.path());
    std::optional<std::u16string> pw;
    if (GetParam().password) pw = std::u16string(GetParam().password);
    Store s = Store::open(f.path(), pw);
    EXPECT_EQ(s.format(), GetParam().format);
    EXPECT_EQ(s.crypt_method(), GetParam().crypt);
    EXPECT_EQ(s.display_name(), u"Caf\u00e9 store");
    EXPECT_EQ(s.has_password(), GetParam().password != nullptr);
    if (GetParam().password) {
        EXPECT_TRUE(s.check_password(*pw));
        EXPECT_FALSE(s.check_password(u"wrong"));
        // With a password set, opening without one must throw.
        EXPECT_THROW(Store::open(f.path()), Error);
    }
    // The record key is 16 bytes.
    EXPECT_EQ(s.record_key().size(), 16u);
    Folder root = s.root_folder();
    EXPECT_EQ(root.name(), u"Top of Personal Folders");
    // A new store's root holds exactly one subfolder, Deleted Items, and no items.
    ASSERT_EQ(root.subfolder_count(), 1u);
    EXPECT_EQ(root.subfolder(0).name(), u"Deleted Items");
    EXPECT_EQ(root.item_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, NewStoreTest, ::testing::ValuesIn(kStoreCases));

TEST(StoreWriterTest, CreatingOverAnExistingFileNeedsReplace) {
    TempFile f("exists.pst");
    StoreWriter::create(f.path(), NewStoreOptions{})->close();
    try {
        // create refuses an existing file with CannotOpen unless its third argument is true.
        StoreWriter::create(f.path(), NewStoreOptions{});
        FAIL() << "an existing file was overwritten";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::CannotOpen);
    }
    StoreWriter::create(f.path(), NewStoreOptions{}, true)->close();
    NewStoreOptions big;
    big.format = Format::Unicode4k;
    // Creating a Unicode4k store throws even when replacing is allowed.
    EXPECT_THROW(StoreWriter::create(f.path(), big, true), Error);
}

TEST(StoreWriterTest, FoldersAreAddedFoundAndDeletedOnlyWhenEmpty) {
    TempFile f("folders.pst");
    auto w = StoreWriter::create(f.path(), NewStoreOptions{});
    const FolderId top = w->root_folder();
    FolderId inbox = w->add_folder(top, u"Inbox", u"IPF.Note");
    FolderId sub = w->add_folder(inbox, u"Projekte \u00dc", u"IPF.Note");
    FolderId contacts = w->add_folder(top, u"Contacts", u"IPF.Contact");
    // Lookup ignores case: "inbox" finds "Inbox".
    EXPECT_EQ(w->find_subfolder(top, u"inbox"), inbox);
    EXPECT_EQ(w->find_subfolder(inbox, u"Projekte \u00dc"), sub);
    EXPECT_FALSE(w->find_subfolder(top, u"Outbox"));
    // The three are Deleted Items, Inbox and Contacts.
    EXPECT_EQ(w->subfolders(top).size(), 3u);  // Deleted Items, Inbox, Contacts
    EXPECT_EQ(w->folder_info(contacts).container_class, u"IPF.Contact");

    struct Refusal {
        FolderId folder;
        ErrorCode code;
    };
    // A folder with a subfolder counts as not empty; the root and Deleted Items cannot be deleted
    // at all.
    const Refusal refusals[] = {{inbox, ErrorCode::FolderNotEmpty},
                                {top, ErrorCode::InvalidArgument},
                                {*w->find_subfolder(top, u"Deleted Items"), ErrorCode::InvalidArgument}};
    for (const Refusal& r : refusals) {
        try {
            w->delete_folder(r.folder);
            ADD_FAILURE() << "folder " << r.folder << " was deleted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), r.code);
        }
    }
    EXPECT_THROW(w->add_folder(top, u"INBOX", u"IPF.Note"), Error) << "names are unique, ignoring case";
    // An empty folder name is refused.
    EXPECT_THROW(w->add_folder(top, u"", u"IPF.Note"), Error);
    // An item makes a folder non-empty; the item's removal is not this API's: delete the leaf.
    auto item = w->add_item(contacts, u"IPM.Contact");
    item->save();
    EXPECT_THROW(w->delete_folder(contacts), Error);
    // Deleting the leaf leaves Inbox with no subfolders, so Inbox can then be deleted.
    w->delete_folder(sub);
    EXPECT_FALSE(w->find_subfolder(inbox, u"Projekte \u00dc"));
    EXPECT_EQ(w->folder_info(inbox).subfolder_count, 0u);
    w->delete_folder(inbox);
    w->close();
    expect_clean(f.path());
    Store s = Store::open(f.path());
    std::vector<std::u16string> names;
    for (const Folder& x : s.root_folder().subfolders()) names.push_back(x.name());
    // The remaining folders keep their order of creation.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Deleted Items", u"Contacts"}));
    // subfolder(1) is Contacts, holding the one item saved there.
    EXPECT_EQ(s.root_folder().subfolder(1).item_count(), 1u);
}

TEST(StoreWriterTest, ItemsKeepTheirPropertiesRecipientsAttachmentsAndCounts) {
    TempFile f("items.pst");
    NamedProperty keywords;
    // A string-named property; its id in the file comes from the store's name map.
    keywords.guid = guids::PS_PUBLIC_STRINGS;
    keywords.kind = NamedProperty::Kind::String;
    keywords.name = u"Keywords";
    {
        auto w = StoreWriter::create(f.path(), NewStoreOptions{});
        FolderId inbox = w->add_folder(w->root_folder(), u"Inbox", u"IPF.Note");
        for (int i = 0; i < 3; ++i) {
            auto item = w->add_item(inbox, u"IPM.Note");
            // Each value is a tag, an optional name and the raw value bytes.
            item->set_property({tag::Subject, std::nullopt, u16(u"Subject " + from_utf8(std::to_string(i)))});
            // The tag id 0x8000 stands for the named property; on read-back it is found by name,
            // not by this id.
            item->set_property({make_tag(0x8000, ptype::String), keywords, u16(u"Red")});
            item->add_recipient({{0x3001001F, std::nullopt, u16(u"Ann")}, {tag::RecipientType, std::nullopt, le32(1)}});
            NewAttachment a;
            a.properties = {{tag::AttachMethod, std::nullopt, le32(1)},
                            {tag::AttachLongFilename, std::nullopt, u16(u"data.bin")},
                            {tag::AttachDataBinary, std::nullopt, pattern(70000, i)}};
            item->add_attachment(a);
            auto inner = std::make_shared<NewMessageContent>();
            inner->properties = {{tag::Subject, std::nullopt, u16(u"Inner")}};
            // Attach method 5 with message content as the second field makes this an embedded
            // message.
            item->add_attachment(NewAttachment{{{tag::AttachMethod, std::nullopt, le32(5)}}, inner});
            item->set_message_flag(NewItem::kFlagRead, i == 0);
            item->save();
            // The saved size includes the 70000-byte attachment.
            EXPECT_GT(item->size(), 70000u);
            if (i == 2) {
                // Saving again rewrites the item in place and keeps the counts right.
                item->set_message_flag(NewItem::kFlagRead, true);
                // Items 0 and 2 end up read and item 1 unread, so the folder must count 1 unread.
                item->save();
            }
        }
        FolderInfo info = w->folder_info(inbox);
        EXPECT_EQ(info.item_count, 3u);
        EXPECT_EQ(info.unread_count, 1u);
        w->close();
    }
    expect_clean(f.path());
    Store s = Store::open(f.path());
    // subfolder(1), because Deleted Items comes first.
    Folder inbox = s.root_folder().subfolder(1);
    ASSERT_EQ(inbox.item_count(), 3u);
    Message m = inbox.item(1);
    EXPECT_EQ(m.subject(), u"Subject 1");
    EXPECT_EQ(m.message_class(), u"IPM.Note");
    ASSERT_EQ(m.recipient_count(), 1u);
    EXPECT_EQ(m.recipient(0).display_name(), u"Ann");
    ASSERT_EQ(m.attachment_count(), 2u);
    EXPECT_EQ(m.attachment(0).read_data(), pattern(70000, 1));
    ASSERT_TRUE(m.attachment(1).is_embedded_message());
    EXPECT_EQ(m.attachment(1).embedded_message().subject(), u"Inner");
    bool found = false;
    for (const Property& p : m.properties().list())
        if (p.named && *p.named == keywords) found = m.properties().get_string(p.id()) == u"Red";
    EXPECT_TRUE(found) << "the named property went through the store's name map";
    // message_size() equals the stored MessageSize property.
    EXPECT_EQ(*m.message_size(), static_cast<uint64_t>(*m.properties().get_int32(tag_id(tag::MessageSize))));
}

TEST(StoreWriterTest, AnsiStoresHoldTextInTheItemsCodePageAndReportWhatWasLost) {
    TempFile f("ansi.pst");
    NewStoreOptions o;
    o.format = Format::Ansi;
    uint32_t lossy = 0;
    {
        auto w = StoreWriter::create(f.path(), o);
        auto item = w->add_item(w->root_folder(), u"IPM.Note");
        // A subject with é, €, and two CJK characters, for an ANSI store.
        item->set_property({tag::Subject, std::nullopt, u16(u"Caf\u00e9 \u20ac \u65e5\u672c")});
        item->save();
        lossy = static_cast<uint32_t>(item->report().lossy_text_values);
        w->close();
    }
    // lossy_text_values counts values, not characters: one subject with two lost characters gives
    // 1.
    EXPECT_EQ(lossy, 1u);
    expect_clean(f.path());
    Store s = Store::open(f.path());
    Message m = s.root_folder().item(0);
    EXPECT_EQ(m.properties().type_of(tag_id(tag::Subject)), ptype::String8);
    // é and € survive in the 8-bit subject; each CJK character becomes '?'.
    EXPECT_EQ(m.subject(), u"Caf\u00e9 \u20ac ??");
}

TEST(StoreWriterTest, AFileTakenRightAfterAnySaveIsCompleteAndSound) {
    // What a crash between two saves leaves: the file as the last save wrote it.
    TempFile f("snapshots.pst");
    NewStoreOptions o;
    o.encryption = CryptMethod::Permute;
    auto w = StoreWriter::create(f.path(), o);
    FolderId inbox = w->add_folder(w->root_folder(), u"Inbox", u"IPF.Note");
    for (int i = 0; i < 6; ++i) {
        auto item = w->add_item(inbox, u"IPM.Note");
        item->set_property({tag::Subject, std::nullopt, u16(u"n" + from_utf8(std::to_string(i)))});
        NewAttachment a;
        // Attachments grow by 20000 bytes per item, starting with an empty one.
        a.properties = {{tag::AttachMethod, std::nullopt, le32(1)}, {tag::AttachDataBinary, std::nullopt, pattern(20000 * i, i)}};
        item->add_attachment(a);
        item->save();
        // The bytes of the file as another process would find them now.
        auto file = File::open_read(f.path());
        // The file is read whole into memory right after the save and checked as another reader
        // would find it.
        auto image = std::make_shared<MemorySource>(file->read(0, static_cast<size_t>(file->size())));
        CheckReport r = check_pst(image, CheckOptions{true});
        EXPECT_TRUE(r.ok()) << "after save " << i << ": " << (r.faults.empty() ? "" : r.faults[0]);
        Store s = Store::open(image);
        // Each save is in the file at once: after save i there are i + 1 items.
        ASSERT_EQ(s.root_folder().subfolder(1).item_count(), static_cast<size_t>(i + 1));
    }
    w->close();
}

TEST(StoreWriterTest, SavesThatShareACommitAndAFailedSaveAmongThem) {
    // A source of four items with a 100 KB attachment each, the third one's data damaged.
    TempFile source("shared_src.pst");
    NewStoreOptions o;
    o.encryption = CryptMethod::Permute;
    {
        auto w = StoreWriter::create(source.path(), o);
        for (int i = 0; i < 4; ++i) {
            auto item = w->add_item(w->root_folder(), u"IPM.Note");
            item->set_property({tag::Subject, std::nullopt, u16(u"n" + from_utf8(std::to_string(i)))});
            NewAttachment a;
            a.properties = {{tag::AttachMethod, std::nullopt, le32(1)}, {tag::AttachDataBinary, std::nullopt, pattern(100000, i)}};
            item->add_attachment(a);
            item->save();
        }
        w->close();
    }
    {
        Bytes stored;
        {
            Store s = Store::open(source.path());
            // Raw bytes of block 5 of item 2's attachment data, as stored, so they can be found in
            // the file image.
            s.root_folder().item(2).attachment(0).open_data()->node()->data().stored_block(5, stored);
        }
        auto file = File::open_read_write(source.path());
        Bytes image = file->read(0, static_cast<size_t>(file->size()));
        // The stored bytes are found in the file image and one bit 100 bytes into them is flipped,
        // which breaks that block's check.
        auto at = std::search(image.begin(), image.end(), stored.begin(), stored.end());
        ASSERT_NE(at, image.end());
        uint8_t flipped = static_cast<uint8_t>(at[100] ^ 0x10);
        file->write_at(static_cast<uint64_t>(at - image.begin()) + 100, &flipped, 1);
    }
    auto snapshot = [](const std::filesystem::path& path) {
        auto file = File::open_read(path);
        return std::make_shared<MemorySource>(file->read(0, static_cast<size_t>(file->size())));
    };
    struct Case {
        const char* name;
        CommitPolicy policy;
        // "every save": 1, 2, then 2 after the failed save, then 3. "every third save": nothing is
        // in the file until the third successful save, which commits all three.
        size_t committed[4];  // items the file holds after each save
    };
    const Case cases[] = {
        {"every save", CommitPolicy{}, {1, 2, 2, 3}},
        {"every third save", CommitPolicy{3, 0, std::chrono::milliseconds(0)}, {0, 0, 0, 3}},
    };
    Store src = Store::open(source.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile f("shared.pst");
        // Both files compressible: the copy takes the blocks as stored, and still checks them.
        auto w = StoreWriter::create(f.path(), o);
        w->set_commit_policy(c.policy);
        FolderId inbox = w->add_folder(w->root_folder(), u"Inbox", u"IPF.Note");
        size_t saved = 0;
        for (size_t i = 0; i < 4; ++i) {
            auto item = w->add_item(inbox, u"IPM.Note");
            // copy_from takes the source item; the damaged block is only detected at save, which
            // throws CrcMismatch.
            item->copy_from(src.root_folder().item(i));
            if (i == 2) {
                try {
                    item->save();
                    ADD_FAILURE() << "an item with damaged data was saved";
                } catch (const Error& e) {
                    EXPECT_EQ(e.corruption(), Corruption::CrcMismatch) << e.what();
                }
            } else {
                item->save();
                ++saved;
            }
            // The store shows every save; the file, every commit.
            EXPECT_EQ(w->folder_info(inbox).item_count, saved);
            // Saves not yet in the file: for example, two after item 1 under every third save.
            EXPECT_EQ(w->pending_saves(), saved - c.committed[i]);
            auto image = snapshot(f.path());
            CheckReport r = check_pst(image, CheckOptions{true});
            EXPECT_TRUE(r.ok()) << "after item " << i << ": " << (r.faults.empty() ? "" : r.faults[0]);
            // What another reader sees is only what has been committed.
            EXPECT_EQ(Store::open(image).root_folder().subfolder(1).item_count(), c.committed[i]) << "after item " << i;
        }
        w->close();
        expect_clean(f.path());
        Store s = Store::open(f.path());
        Folder copies = s.root_folder().subfolder(1);
        ASSERT_EQ(copies.item_count(), 3u);
        // Item 2 of the copies is n3, since n2 failed to save.
        EXPECT_EQ(copies.item(2).subject(), u"n3");
        EXPECT_EQ(copies.item(2).attachment(0).read_data(), pattern(100000, 3));
    }
}

TEST(StoreWriterTest, ReopeningAddsToWhatIsThere) {
    TempFile f("reopen.pst");
    NewStoreOptions o;
    o.format = Format::Ansi;
    o.encryption = CryptMethod::Cyclic;
    o.password = u"pw";
    {
        auto w = StoreWriter::create(f.path(), o);
        FolderId a = w->add_folder(w->root_folder(), u"A", u"IPF.Note");
        for (int i = 0; i < 5; ++i) w->add_item(a, u"IPM.Note")->save();
        w->close();
    }
    // Reopening a password-protected store without the password, or with a wrong one, throws.
    EXPECT_THROW(StoreWriter::open(f.path()), Error);
    EXPECT_THROW(StoreWriter::open(f.path(), std::u16string(u"nope")), Error);
    for (int round = 0; round < 2; ++round) {
        auto w = StoreWriter::open(f.path(), std::u16string(u"pw"));
        EXPECT_EQ(w->format(), Format::Ansi);
        FolderId a = *w->find_subfolder(w->root_folder(), u"A");
        // The count grows by five each round: 5, then 10.
        EXPECT_EQ(w->folder_info(a).item_count, 5u + 5u * round);
        for (int i = 0; i < 5; ++i) w->add_item(a, u"IPM.Note")->save();
        w->add_folder(a, u"Round " + from_utf8(std::to_string(round)), u"IPF.Note");
        w->close();
        expect_clean(f.path());
    }
    Store s = Store::open(f.path(), std::u16string(u"pw"));
    Folder a = s.root_folder().subfolder(1);
    EXPECT_EQ(a.item_count(), 15u);
    // The end state: 5 items at creation plus 5 per round, and one new folder each round.
    EXPECT_EQ(a.subfolder_count(), 2u);
}

TEST(StoreWriterTest, CopiesOfRealItemsReadBackAsTheirSources) {
    if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << test::samples_dir();
    TempFile f("copies.pst");
    const char* files[] = {"uni-msg-in-msg.pst", "uni-200-recipients.pst", "uni-attach-inline.pst", "ansi-sample2.pst"};
    for (Format format : {Format::Unicode, Format::Ansi}) {
        SCOPED_TRACE(to_string(format));
        NewStoreOptions o;
        o.format = format;
        // replace is true so the second format's run reuses the same file.
        auto w = StoreWriter::create(f.path(), o, true);
        std::vector<Message> sources;
        // The stores stay open in this vector for as long as their messages are being copied.
        std::vector<Store> stores;
        for (const char* file : files) {
            stores.push_back(Store::open(test::sample_path(file)));
            stores.back().walk([&](const Folder& folder, int) {
                for (size_t i = 0; i < folder.item_count(); ++i) sources.push_back(folder.item(i));
            });
        }
        for (const Message& m : sources) {
            auto item = w->add_item(w->root_folder(), m.message_class());
            item->copy_from(m);
            item->save();
            // The saved item's flags equal the source's MessageFlags, or 0 when the source has
            // none.
            EXPECT_EQ(item->message_flags(), static_cast<uint32_t>(m.properties().get_int32(tag_id(tag::MessageFlags)).value_or(0)));
        }
        w->close();
        expect_clean(f.path());
        Store s = Store::open(f.path());
        Folder top = s.root_folder();
        ASSERT_EQ(top.item_count(), sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            Message copy = top.item(i);
            const Message& src = sources[i];
            // An ANSI copy holds the subject in the item's code page: the same text whenever that
            // code page can write it.
            std::string encoded;
            // The subject is compared only when the target can hold it: always in Unicode, and in
            // ANSI when the source code page encodes it, with UTF-16's 1200 checked as 1252.
            if (format == Format::Unicode || encode_8bit(src.subject(), src.codepage() == 1200 ? 1252 : src.codepage(), encoded)) {
                EXPECT_EQ(copy.subject(), src.subject()) << "item " << i;
            }
            EXPECT_EQ(copy.recipient_count(), src.recipient_count());
            ASSERT_EQ(copy.attachment_count(), src.attachment_count());
            for (size_t k = 0; k < src.attachment_count(); ++k) {
                Attachment a = src.attachment(k), b = copy.attachment(k);
                EXPECT_EQ(b.filename(), a.filename());
                // Attachment data is compared only where the source has it; embedded messages are
                // compared by kind.
                if (a.has_data()) {
                    EXPECT_EQ(b.read_data(), a.read_data());
                }
                EXPECT_EQ(b.is_embedded_message(), a.is_embedded_message());
            }
        }
    }
}

TEST(StoreWriterTest, TwoSourcePropertiesThatBecomeOneKeepTheFirstAndCountTheOther) {
    TempFile source("names_src.pst"), f("names.pst");
    test::make_store_with_colliding_names(source.path());
    Store src = Store::open(source.path());
    size_t naming_first = 0;
    // Counts map entries equal to the fixture's first name; there must be two, so two property ids
    // share one name.
    for (const auto& [id, named] : src.name_to_id_map().entries()) naming_first += named == test::CollidingNames::first();
    ASSERT_EQ(naming_first, 2u) << "the fixture's map names the property twice";
    Message m = src.folder_by_path(u"\\\\Names\\Inbox")->item(0);
    for (Format format : {Format::Unicode, Format::Ansi}) {
        SCOPED_TRACE(to_string(format));
        NewStoreOptions o;
        o.format = format;
        {
            auto w = StoreWriter::create(f.path(), o, true);
            auto item = w->add_item(w->root_folder(), u"IPM.Note");
            item->copy_from(m);
            item->save();
            // One in the item's properties, one in its recipient's.
            EXPECT_EQ(item->report().skipped_properties, 2u);
            w->close();
        }
        expect_clean(f.path());
        Store s = Store::open(f.path());
        Message copy = s.root_folder().item(0);
        EXPECT_EQ(copy.subject(), test::CollidingNames::kSubject);
        std::vector<Property> named;
        for (const Property& p : copy.properties().list())
            if (p.named) named.push_back(p);
        // Exactly one named property is left on the copy, and it carries the first name with the
        // item's value.
        ASSERT_EQ(named.size(), 1u);
        EXPECT_TRUE(*named[0].named == test::CollidingNames::first());
        EXPECT_EQ(copy.properties().get_int32(named[0].id()), test::CollidingNames::kItemValue);
        ASSERT_EQ(copy.recipient_count(), 1u);
        // The recipient's value is found under the same id the item's named property got.
        EXPECT_EQ(copy.recipient(0).properties().get_int32(named[0].id()), test::CollidingNames::kRecipientValue);
    }
}

// ---- the checker catches damage -----------------------------------------------------------------

TEST(CheckTest, DamageToAWrittenStoreIsFound) {
    TempFile f("damage.pst");
    NewStoreOptions o;
    {
        auto w = StoreWriter::create(f.path(), o);
        FolderId inbox = w->add_folder(w->root_folder(), u"Inbox", u"IPF.Note");
        auto item = w->add_item(inbox, u"IPM.Note");
        item->set_property({tag::Subject, std::nullopt, u16(u"hello")});
        item->save();
        w->close();
    }
    expect_clean(f.path());
    Bytes original;
    {
        std::ifstream in(f.path(), std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto ndb = Ndb::open(std::make_shared<MemorySource>(original));
    // The callback returns false to stop: at the first non-internal block larger than 20 bytes, or
    // otherwise after the last block.
    BbtEntry some_block{};
    ndb->for_each_block([&](const BbtEntry& e) {
        some_block = e;
        return !bid_is_internal(e.bref.bid) && e.cb > 20 ? false : true;
    });
    // The AMap byte that covers the block, at one bit per 64 bytes and 8 bits per byte: a block
    // 0x2000 bytes into the region gives 0x2000 / 64 / 8 = 16, byte 16 of the page.
    const uint64_t amap_byte = region_start(0) + (some_block.bref.ib - region_start(0)) / 64 / 8;
    struct Damage {
        const char* what;
        uint64_t offset;
        uint8_t value;
        const char* expect;
    };
    // Each damage needs a fault mentioning its word: a block's checksum, space marked free that a
    // block uses, and the header.
    const Damage damages[] = {
        {"a byte of a block", some_block.bref.ib + 3, 0, "checksum"},
        {"the block's space marked free", amap_byte, 0, "marked free"},
        {"a byte of the header", 0x20, 0x77, "header"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        Bytes damaged = original;
        // If the byte already holds the value, value + 1 is written, so the byte always changes.
        damaged[d.offset] = damaged[d.offset] == d.value ? static_cast<uint8_t>(d.value + 1) : d.value;
        // The map page keeps a valid checksum: the checker must see the contradiction itself.
        if (d.offset >= region_start(0) && d.offset < region_start(0) + 512)
            seal_page(damaged.data() + region_start(0), PageType::AMap, region_start(0), region_start(0),
                      layout_of(Format::Unicode));
        // Strict check of the damaged copy from memory.
        CheckReport r = check_pst(std::make_shared<MemorySource>(damaged), CheckOptions{true});
        ASSERT_FALSE(r.ok());
        bool mentioned = false;
        // Any fault may carry the expected word; the first is printed if none does.
        for (const auto& fault : r.faults) mentioned |= fault.find(d.expect) != std::string::npos;
        EXPECT_TRUE(mentioned) << "first fault: " << r.faults[0];
    }
}

TEST(CheckTest, SamplesFromMailClientsPassTheLenientCheck) {
    if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << test::samples_dir();
    for (const test::Sample& s : test::all_samples()) {
        SCOPED_TRACE(s.file);
        // The lenient check, with default options.
        CheckReport r = check_pst(test::sample_path(s.file));
        // One sample's density list names regions past its end: a real fault of its writer.
        bool expected_faulty = std::string(s.file) == "uni-appointment-contact.pst";
        EXPECT_EQ(r.ok(), !expected_faulty) << (r.faults.empty() ? "" : r.faults[0]);
    }
    // The file with the broken header must fail even the lenient check.
    EXPECT_FALSE(check_pst(test::sample_path("broken-header-crc.pst")).ok());
}

}  // namespace
