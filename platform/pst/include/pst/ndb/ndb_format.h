// On-disk structures of the node database (NDB) layer: one definition per structure, its
// parser and its serialiser side by side.
//
// The three file formats (ANSI, Unicode, Unicode with 4 KB pages) share the structures but not
// their field widths and sizes; Layout holds those numbers, and every codec here takes the
// Layout of the file, so ANSI and Unicode go through the same code. Names follow the public
// format document (HEADER, ROOT, BREF, PAGETRAILER, BTENTRY, BBTENTRY, NBTENTRY, BLOCKTRAILER,
// XBLOCK, SLENTRY, SIENTRY) so the two can be read side by side.
//
// Parsers check what can be checked locally (signatures, counts against sizes) and throw a
// pst::Error; they never read outside the ByteView they are given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pst/util/bytes.h"
#include "pst/util/crypt.h"

namespace pst::ndb {

using Nid = uint32_t;
using Bid = uint64_t;
using Ib = uint64_t;

// ---- file formats -----------------------------------------------------------------------------

enum class Format : uint8_t {
    Ansi,       // wVer 14 or 15: 32-bit ids and offsets, 512-byte pages
    Unicode,    // wVer 23: 64-bit ids and offsets, 512-byte pages
    Unicode4k,  // wVer 36: 64-bit, 4096-byte pages, blocks up to 64 KB
};

constexpr uint32_t kHeaderMagic = 0x4E444221;  // "!BDN"
constexpr uint16_t kMagicClientPst = 0x4D53;   // "SM"
constexpr uint16_t kVersionAnsi = 14;
constexpr uint16_t kVersionAnsiMax = 15;
constexpr uint16_t kVersionUnicode = 23;
constexpr uint16_t kVersionUnicode4k = 36;
constexpr uint16_t kVersionClient = 19;
constexpr uint8_t kSentinel = 0x80;

// Sizes and widths that differ between the formats.
struct Layout {
    Format format;
    size_t id_size;             // BID, IB and B-tree key width: 4 (ANSI) or 8
    size_t header_size;         // bytes of HEADER
    size_t page_size;           // 512 or 4096
    size_t page_trailer_size;   // PAGETRAILER
    size_t page_crc_size;       // bytes of a page covered by its CRC (all before the trailer)
    size_t bt_entries_size;     // bytes of BTPAGE.rgentries
    size_t bt_count_width;      // width of cEnt and cEntMax (1, or 2 with 4 KB pages)
    size_t bt_entry_size;       // BTENTRY (intermediate)
    size_t bbt_entry_size;      // BBTENTRY (leaf of the block B-tree)
    size_t nbt_entry_size;      // NBTENTRY (leaf of the node B-tree)
    size_t block_trailer_size;  // BLOCKTRAILER
    size_t block_align;         // blocks start and end on this boundary
    size_t max_block_size;      // a block with its trailer and padding never exceeds this
    size_t subnode_header_size; // SLBLOCK/SIBLOCK header (btype, cLevel, cEnt, padding)
    size_t sl_entry_size;       // SLENTRY
    size_t si_entry_size;       // SIENTRY
    unsigned hid_index_bits;    // width of HID.hidIndex (11; 14 with 4 KB pages)

    // The most data one block holds (8180 ANSI, 8176 Unicode).
    size_t max_block_data() const { return max_block_size - block_trailer_size; }
    // Bytes a block with `cb` bytes of data takes in the file, trailer and padding included.
    size_t block_disk_size(size_t cb) const {
        size_t raw = cb + block_trailer_size;
        return (raw + block_align - 1) / block_align * block_align;
    }
    size_t xblock_capacity() const { return (max_block_data() - 8) / id_size; }
};

const Layout& layout_of(Format format);
const char* to_string(Format format);

// ---- ids --------------------------------------------------------------------------------------

enum class NidType : uint8_t {
    Hid = 0x00,
    Internal = 0x01,
    NormalFolder = 0x02,
    SearchFolder = 0x03,
    NormalMessage = 0x04,
    Attachment = 0x05,
    SearchUpdateQueue = 0x06,
    SearchCriteriaObject = 0x07,
    AssocMessage = 0x08,
    ContentsTableIndex = 0x0A,
    ReceiveFolderTable = 0x0B,
    OutgoingQueueTable = 0x0C,
    HierarchyTable = 0x0D,
    ContentsTable = 0x0E,
    AssocContentsTable = 0x0F,
    SearchContentsTable = 0x10,
    AttachmentTable = 0x11,
    RecipientTable = 0x12,
    SearchTableIndex = 0x13,
    Ltp = 0x1F,
};

constexpr NidType nid_type(Nid nid) { return static_cast<NidType>(nid & 0x1F); }
constexpr uint32_t nid_index(Nid nid) { return nid >> 5; }
constexpr Nid make_nid(NidType type, uint32_t index) { return (index << 5) | static_cast<uint32_t>(type); }
// The node of the same index with another type (a folder's hierarchy/contents/FAI tables).
constexpr Nid with_type(Nid nid, NidType type) { return (nid & ~Nid(0x1F)) | static_cast<uint32_t>(type); }

constexpr Nid kNidMessageStore = 0x21;
constexpr Nid kNidNameToIdMap = 0x61;
constexpr Nid kNidNormalFolderTemplate = 0xA1;
constexpr Nid kNidSearchFolderTemplate = 0xC1;
constexpr Nid kNidRootFolder = 0x122;
constexpr Nid kNidSearchManagementQueue = 0x1E1;
constexpr Nid kNidSearchActivityList = 0x201;
constexpr Nid kNidReserved1 = 0x241;
constexpr Nid kNidSearchDomainObject = 0x261;
constexpr Nid kNidSearchGathererQueue = 0x281;
constexpr Nid kNidSearchGathererDescriptor = 0x2A1;
constexpr Nid kNidReserved2 = 0x2E1;
constexpr Nid kNidReserved3 = 0x301;
constexpr Nid kNidSearchGathererFolderQueue = 0x321;
constexpr Nid kNidHierarchyTableTemplate = 0x60D;
constexpr Nid kNidContentsTableTemplate = 0x60E;
constexpr Nid kNidAssocContentsTableTemplate = 0x60F;
constexpr Nid kNidSearchContentsTableTemplate = 0x610;
constexpr Nid kNidSmp = 0x630;
constexpr Nid kNidAttachmentTable = 0x671;
constexpr Nid kNidRecipientTable = 0x692;

// BID bit 1 marks internal blocks (data-tree and subnode-tree blocks), which are never encoded.
// Bit 0 is reserved; readers ignore it when they look a block up.
constexpr Bid kBidInternal = 0x2;
constexpr Bid kBidReservedBit = 0x1;
constexpr bool bid_is_internal(Bid bid) { return (bid & kBidInternal) != 0; }
constexpr Bid bid_key(Bid bid) { return bid & ~kBidReservedBit; }

// ---- HEADER and ROOT ----------------------------------------------------------------------------

enum class AMapValidity : uint8_t { Invalid = 0x00, Valid1 = 0x01, Valid2 = 0x02 };

struct Bref {
    Bid bid = 0;
    Ib ib = 0;

    static Bref parse(ByteView bytes, size_t offset, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct Root {
    uint32_t dwReserved = 0;
    uint64_t ibFileEof = 0;
    uint64_t ibAMapLast = 0;
    uint64_t cbAMapFree = 0;
    uint64_t cbPMapFree = 0;
    Bref brefNbt;
    Bref brefBbt;
    uint8_t fAMapValid = 0;
    uint8_t bReserved = 0;
    uint16_t wReserved = 0;

    static size_t size(const Layout& layout) { return layout.id_size == 4 ? 40 : 72; }
    static Root parse(ByteView bytes, size_t offset, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct Header {
    uint32_t dwMagic = kHeaderMagic;
    uint32_t dwCRCPartial = 0;
    uint16_t wMagicClient = kMagicClientPst;
    uint16_t wVer = kVersionUnicode;
    uint16_t wVerClient = kVersionClient;
    uint8_t bPlatformCreate = 0x01;
    uint8_t bPlatformAccess = 0x01;
    uint32_t dwReserved1 = 0;
    uint32_t dwReserved2 = 0;
    uint64_t bidUnused = 0;  // Unicode only
    uint64_t bidNextP = 0;
    uint64_t bidNextB = 0;
    uint32_t dwUnique = 0;
    std::array<uint32_t, 32> rgnid{};
    uint64_t qwUnused = 0;   // Unicode only
    Root root;
    uint32_t dwAlign = 0;    // Unicode only
    std::array<uint8_t, 128> rgbFM{};
    std::array<uint8_t, 128> rgbFP{};
    uint8_t bSentinel = kSentinel;
    uint8_t bCryptMethod = 0;
    uint16_t rgbReserved = 0;
    uint64_t ullReserved = 0;  // ANSI only
    uint32_t dwReserved = 0;   // ANSI only
    uint32_t dwCRCFull = 0;    // Unicode only
    std::array<uint8_t, 3> rgbReserved2{};
    uint8_t bReserved = 0;
    std::array<uint8_t, 32> rgbReserved3{};

    Format format() const;
    CryptMethod crypt_method() const { return static_cast<CryptMethod>(bCryptMethod); }

    // The format a header's bytes announce. Errors: NotPstFile (magic), UnsupportedVersion.
    static Format detect(ByteView bytes);
    // Parses and checks magic, version, sentinel, crypt method and the header CRCs.
    static Header parse(ByteView bytes);
    // Writes layout_of(format()).header_size bytes, computing dwCRCPartial and dwCRCFull.
    void write(uint8_t* out) const;
};

// Bytes of the header covered by its two checksums, from offset 8.
constexpr size_t kHeaderCrcPartialSize = 471;
constexpr size_t kHeaderCrcFullSize = 516;
// Bytes a reader must have to parse any header.
constexpr size_t kHeaderMaxSize = 564;

// ---- pages --------------------------------------------------------------------------------------

enum class PageType : uint8_t {
    BBT = 0x80,
    NBT = 0x81,
    FMap = 0x82,
    PMap = 0x83,
    AMap = 0x84,
    FPMap = 0x85,
    DList = 0x86,
};

// The allocation-map pages: the first AMap and PMap, and the bytes each map covers.
constexpr Ib kFirstAMapOffset = 0x4400;
constexpr Ib kFirstPMapOffset = 0x4600;
constexpr uint64_t kAMapCoverage = 496ull * 8 * 64;   // 253,952 bytes of data per AMap
constexpr uint64_t kPMapCoverage = 496ull * 8 * 512;  // 2,031,616 bytes per PMap
constexpr Ib kDListOffset = 0x4200;

// Back-pointer check of pages and blocks: a 16-bit hash of the offset and the id.
constexpr uint16_t compute_sig(Ib ib, Bid bid) {
    uint64_t x = ib ^ bid;
    return static_cast<uint16_t>(static_cast<uint16_t>(x >> 16) ^ static_cast<uint16_t>(x));
}

struct PageTrailer {
    uint8_t ptype = 0;
    uint8_t ptypeRepeat = 0;
    uint16_t wSig = 0;
    uint32_t dwCRC = 0;
    Bid bid = 0;

    // From a whole page.
    static PageTrailer parse(ByteView page, const Layout& layout);
    // Into a whole page (layout.page_size bytes).
    void write(uint8_t* page, const Layout& layout) const;
};

// Fills in a page's trailer for a page of type `type` at `ib` with id `bid`: the CRC of its
// data and, for B-tree pages, the signature (maps carry none).
void seal_page(uint8_t* page, PageType type, Ib ib, Bid bid, const Layout& layout);

// BTPAGE's counts (rgentries precede them).
struct BtPageInfo {
    unsigned cEnt = 0;
    unsigned cEntMax = 0;
    unsigned cbEnt = 0;
    unsigned cLevel = 0;

    static BtPageInfo parse(ByteView page, const Layout& layout);
    void write(uint8_t* page, const Layout& layout) const;
};

struct BtEntry {  // intermediate entry of either B-tree
    uint64_t btkey = 0;
    Bref bref;

    static BtEntry parse(ByteView entry, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct BbtEntry {  // leaf entry of the block B-tree
    Bref bref;
    uint16_t cb = 0;
    uint16_t cRef = 0;

    static BbtEntry parse(ByteView entry, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct NbtEntry {  // leaf entry of the node B-tree
    Nid nid = 0;
    Bid bidData = 0;
    Bid bidSub = 0;
    Nid nidParent = 0;

    static NbtEntry parse(ByteView entry, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

// ---- blocks -------------------------------------------------------------------------------------

struct BlockTrailer {
    uint16_t cb = 0;
    uint16_t wSig = 0;
    uint32_t dwCRC = 0;
    Bid bid = 0;
    uint16_t cbInflated = 0;  // 4 KB-page files only: the size before compression

    // From the trailer bytes (layout.block_trailer_size of them).
    static BlockTrailer parse(ByteView trailer, const Layout& layout);
    void write(uint8_t* trailer, const Layout& layout) const;
};

// Lays a block out for the file: `data` (already encoded when external) padded with zeros
// and followed by its trailer; returns layout.block_disk_size(data.size()) bytes.
Bytes seal_block(ByteView data, Ib ib, Bid bid, const Layout& layout);

constexpr uint8_t kBlockTypeXBlock = 0x01;   // XBLOCK (cLevel 1) and XXBLOCK (cLevel 2)
constexpr uint8_t kBlockTypeSubnode = 0x02;  // SLBLOCK (cLevel 0) and SIBLOCK (cLevel 1)

// XBLOCK / XXBLOCK: the list of child blocks of a data tree.
struct XBlockHeader {
    uint8_t btype = kBlockTypeXBlock;
    uint8_t cLevel = 1;
    uint16_t cEnt = 0;
    uint32_t lcbTotal = 0;

    static constexpr size_t kSize = 8;
    static XBlockHeader parse(ByteView block);
    void write(uint8_t* out) const;
};

// SLBLOCK / SIBLOCK header.
struct SubnodeBlockHeader {
    uint8_t btype = kBlockTypeSubnode;
    uint8_t cLevel = 0;
    uint16_t cEnt = 0;

    static SubnodeBlockHeader parse(ByteView block, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct SlEntry {  // leaf entry of a subnode tree
    Nid nid = 0;
    Bid bidData = 0;
    Bid bidSub = 0;

    static SlEntry parse(ByteView entry, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

struct SiEntry {  // intermediate entry of a subnode tree
    Nid nid = 0;
    Bid bid = 0;

    static SiEntry parse(ByteView entry, const Layout& layout);
    void write(uint8_t* out, const Layout& layout) const;
};

}  // namespace pst::ndb
