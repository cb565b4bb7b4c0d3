/*
 * Encodes and decodes the fixed on-disk structures of the three PST formats: the header with its
 * root, B-tree page trailers and page info, B-tree, block and node entries, block trailers, and
 * the headers and entries of data and subnode trees. Every field width and position that varies by
 * format comes from a Layout chosen by layout_of, so one parse and write pair serves ANSI, Unicode
 * and 4K files, with id_size of 4 or 8 picking between the two field orders. Most write functions
 * zero their whole slot first, so padding and unused high halves go out as zero. seal_page and
 * seal_block fill in the signature and CRC last, after the bytes they cover are final.
 */
#include "pst/ndb/ndb_format.h"

#include <cstring>

#include "pst/util/crc.h"

namespace pst::ndb {

namespace {

// How the sizes chain for ANSI: the page CRC covers the 500 = 512 - 12 bytes before the trailer,
// and entries fill the first 496 bytes with BtPageInfo read right after them. So an inner page
// holds 496 / 12 = 41 entries, an NBT leaf 496 / 16 = 31 and a BBT leaf 41.
constexpr Layout kAnsiLayout{
    Format::Ansi,
    /*id_size*/ 4,
    /*header_size*/ 512,
    /*page_size*/ 512,
    /*page_trailer_size*/ 12,
    /*page_crc_size*/ 500,
    /*bt_entries_size*/ 496,
    /*bt_count_width*/ 1,
    /*bt_entry_size*/ 12,
    /*bbt_entry_size*/ 12,
    /*nbt_entry_size*/ 16,
    /*block_trailer_size*/ 12,
    /*block_align*/ 64,
    /*max_block_size*/ 8192,
    /*subnode_header_size*/ 4,
    /*sl_entry_size*/ 12,
    /*si_entry_size*/ 8,
    /*hid_index_bits*/ 11,
};

// Fields are in the same order as kAnsiLayout. Unicode ids are 8 bytes, and the 16-byte page
// trailer leaves 496 bytes under the CRC and 488 for entries. That gives 488 / 24 = 20 inner or
// BBT entries and 488 / 32 = 15 NBT entries per page.
constexpr Layout kUnicodeLayout{
    Format::Unicode,
    8,
    564,
    512,
    16,
    496,
    488,
    1,
    24,
    24,
    32,
    16,
    64,
    8192,
    8,
    24,
    16,
    11,
};

// The 4K layout uses two-byte entry counts in BtPageInfo (bt_count_width 2). It has 4072 = 4096 -
// 24 bytes under the CRC and 4056 for entries, which is 169 entries of 24 bytes. Blocks align to
// 512 and may reach 65536 bytes.
constexpr Layout kUnicode4kLayout{
    Format::Unicode4k,
    8,
    564,
    4096,
    24,
    4072,
    4056,
    2,
    24,
    24,
    32,
    24,
    512,
    65536,
    8,
    24,
    16,
    14,
};

}  // namespace

// Values outside the enum fall through to the Unicode layout instead of failing, as to_string
// below falls back to "?".
const Layout& layout_of(Format format) {
    switch (format) {
    case Format::Ansi: return kAnsiLayout;
    case Format::Unicode: return kUnicodeLayout;
    case Format::Unicode4k: return kUnicode4kLayout;
    }
    return kUnicodeLayout;
}

const char* to_string(Format format) {
    switch (format) {
    case Format::Ansi: return "ANSI";
    case Format::Unicode: return "Unicode";
    case Format::Unicode4k: return "Unicode (4K pages)";
    }
    return "?";
}

// ---- BREF, ROOT ---------------------------------------------------------------------------------

Bref Bref::parse(ByteView bytes, size_t offset, const Layout& layout) {
    Bref b;
    // A Bref is the bid then the ib, each id_size wide: 8 bytes in ANSI, 16 in Unicode.
    b.bid = bytes.uint(offset, layout.id_size);
    b.ib = bytes.uint(offset + layout.id_size, layout.id_size);
    return b;
}

void Bref::write(uint8_t* out, const Layout& layout) const {
    put_uint(out, bid, layout.id_size);
    put_uint(out + layout.id_size, ib, layout.id_size);
}

Root Root::parse(ByteView bytes, size_t offset, const Layout& layout) {
    const size_t w = layout.id_size;
    Root r;
    r.dwReserved = bytes.u32(offset);
    // Worked sizes: an ANSI Root spans 4 + 4*4 + 2*8 + 4 = 40 bytes, so from 164 it ends at 204,
    // where kAnsiOffsets puts rgbFM. A Unicode Root spans 4 + 4*8 + 2*16 + 4 = 72 bytes, so from
    // 180 it ends at 252, where dwAlign sits before rgbFM at 256.
    size_t p = offset + 4;
    r.ibFileEof = bytes.uint(p, w), p += w;
    r.ibAMapLast = bytes.uint(p, w), p += w;
    r.cbAMapFree = bytes.uint(p, w), p += w;
    r.cbPMapFree = bytes.uint(p, w), p += w;
    r.brefNbt = Bref::parse(bytes, p, layout), p += 2 * w;
    r.brefBbt = Bref::parse(bytes, p, layout), p += 2 * w;
    r.fAMapValid = bytes.u8(p);
    r.bReserved = bytes.u8(p + 1);
    r.wReserved = bytes.u16(p + 2);
    return r;
}

void Root::write(uint8_t* out, const Layout& layout) const {
    const size_t w = layout.id_size;
    put_u32(out, dwReserved);
    uint8_t* p = out + 4;
    put_uint(p, ibFileEof, w), p += w;
    put_uint(p, ibAMapLast, w), p += w;
    put_uint(p, cbAMapFree, w), p += w;
    put_uint(p, cbPMapFree, w), p += w;
    brefNbt.write(p, layout), p += 2 * w;
    brefBbt.write(p, layout), p += 2 * w;
    p[0] = fAMapValid;
    p[1] = bReserved;
    put_u16(p + 2, wReserved);
}

// ---- HEADER -------------------------------------------------------------------------------------

namespace {

// Field offsets that differ between the ANSI and Unicode headers.
struct HeaderOffsets {
    // Byte offsets into the header, filled positionally by the two constants below. ANSI puts
    // bidNextB (24) before bidNextP (28), while Unicode has bidNextP at 32 and bidNextB at 516,
    // after the sentinel and crypt bytes. tail starts three consecutive fields: 3 bytes of
    // rgbReserved2, 1 of bReserved and 32 of rgbReserved3.
    size_t bidNextB, bidNextP, dwUnique, rgnid, root, rgbFM, rgbFP, bSentinel, bCryptMethod, rgbReserved,
        tail;  // rgbReserved2 / bReserved / rgbReserved3
};
constexpr HeaderOffsets kAnsiOffsets{24, 28, 32, 36, 164, 204, 332, 460, 461, 462, 476};
constexpr HeaderOffsets kUnicodeOffsets{516, 32, 40, 44, 180, 256, 384, 512, 513, 514, 528};

const HeaderOffsets& offsets_of(const Layout& layout) {
    // Only the id width is checked, so the 4K format shares the Unicode offsets.
    return layout.id_size == 4 ? kAnsiOffsets : kUnicodeOffsets;
}

}  // namespace

Format Header::format() const {
    // format() maps ranges of versions and never throws. detect below accepts only the four exact
    // version values, and parse runs detect first.
    if (wVer <= kVersionAnsiMax) return Format::Ansi;
    if (wVer >= kVersionUnicode4k) return Format::Unicode4k;
    return Format::Unicode;
}

Format Header::detect(ByteView bytes) {
    // 12 bytes is the least that holds the magic at 0 and the version at 10.
    if (bytes.size() < 12 || bytes.u32(0) != kHeaderMagic)
        throw Error(ErrorCode::NotPstFile, "The file is not a PST file (its first bytes are not those of one).");
    uint16_t ver = bytes.u16(10);
    if (ver == kVersionAnsi || ver == kVersionAnsiMax) return Format::Ansi;
    if (ver == kVersionUnicode) return Format::Unicode;
    if (ver == kVersionUnicode4k) return Format::Unicode4k;
    throw Error(ErrorCode::UnsupportedVersion,
                "The PST file has version " + std::to_string(ver) + ", which this program cannot read.");
}

Header Header::parse(ByteView bytes) {
    Format format = detect(bytes);
    const Layout& layout = layout_of(format);
    // header_size comes from the layout: 512 bytes for ANSI, 564 for Unicode and 4K.
    if (bytes.size() < layout.header_size)
        throw_corrupt(Corruption::Truncated, "the file is shorter than its header");
    const HeaderOffsets& o = offsets_of(layout);
    const size_t w = layout.id_size;

    Header h;
    h.dwMagic = bytes.u32(0);
    h.dwCRCPartial = bytes.u32(4);
    h.wMagicClient = bytes.u16(8);
    h.wVer = bytes.u16(10);
    h.wVerClient = bytes.u16(12);
    h.bPlatformCreate = bytes.u8(14);
    h.bPlatformAccess = bytes.u8(15);
    h.dwReserved1 = bytes.u32(16);
    h.dwReserved2 = bytes.u32(20);
    // Fields that exist only in Unicode headers are read only when ids are 8 bytes wide; in ANSI
    // they keep the values Header starts with.
    if (w == 8) h.bidUnused = bytes.u64(24);
    h.bidNextP = bytes.uint(o.bidNextP, w);
    h.bidNextB = bytes.uint(o.bidNextB, w);
    h.dwUnique = bytes.u32(o.dwUnique);
    for (size_t i = 0; i < 32; ++i) h.rgnid[i] = bytes.u32(o.rgnid + 4 * i);
    if (w == 8) h.qwUnused = bytes.u64(172);
    h.root = Root::parse(bytes, o.root, layout);
    if (w == 8) h.dwAlign = bytes.u32(252);
    std::memcpy(h.rgbFM.data(), bytes.sub(o.rgbFM, 128).data(), 128);
    std::memcpy(h.rgbFP.data(), bytes.sub(o.rgbFP, 128).data(), 128);
    h.bSentinel = bytes.u8(o.bSentinel);
    h.bCryptMethod = bytes.u8(o.bCryptMethod);
    h.rgbReserved = bytes.u16(o.rgbReserved);
    if (w == 4) {
        h.ullReserved = bytes.u64(464);
        h.dwReserved = bytes.u32(472);
    } else {
        h.dwCRCFull = bytes.u32(524);
    }
    std::memcpy(h.rgbReserved2.data(), bytes.sub(o.tail, 3).data(), 3);
    h.bReserved = bytes.u8(o.tail + 3);
    std::memcpy(h.rgbReserved3.data(), bytes.sub(o.tail + 4, 32).data(), 32);

#ifndef PST_FUZZING_IGNORE_CRC
    // Both checksums start at offset 8, past the magic and the partial CRC field itself. Defining
    // PST_FUZZING_IGNORE_CRC compiles both checks out.
    uint32_t partial = crc32(bytes.sub(8, kHeaderCrcPartialSize).data(), kHeaderCrcPartialSize);
    if (partial != h.dwCRCPartial)
        throw_corrupt(Corruption::CrcMismatch, "the header checksum does not match (stored " + hex(h.dwCRCPartial) +
                                                   ", computed " + hex(partial) + ")");
    if (w == 8) {
        uint32_t full = crc32(bytes.sub(8, kHeaderCrcFullSize).data(), kHeaderCrcFullSize);
        if (full != h.dwCRCFull)
            throw_corrupt(Corruption::CrcMismatch, "the header's full checksum does not match (stored " +
                                                       hex(h.dwCRCFull) + ", computed " + hex(full) + ")");
    }
#endif
    // Crypt methods above Cyclic are refused after the checksums, so a damaged header reports a
    // checksum mismatch first.
    if (h.bCryptMethod > static_cast<uint8_t>(CryptMethod::Cyclic))
        throw Error(ErrorCode::Unsupported, "The PST file uses an encryption method (" + hex(h.bCryptMethod) +
                                                ") that this program cannot read.");
    return h;
}

void Header::write(uint8_t* out) const {
    // The layout is taken from wVer through format(), so the version must be set before a header
    // is written.
    const Layout& layout = layout_of(format());
    const HeaderOffsets& o = offsets_of(layout);
    const size_t w = layout.id_size;
    // Zeroing the whole header first leaves every byte that no field covers at zero, including
    // both checksum slots, before the CRCs are computed.
    std::memset(out, 0, layout.header_size);
    put_u32(out, dwMagic);
    put_u16(out + 8, wMagicClient);
    put_u16(out + 10, wVer);
    put_u16(out + 12, wVerClient);
    out[14] = bPlatformCreate;
    out[15] = bPlatformAccess;
    put_u32(out + 16, dwReserved1);
    put_u32(out + 20, dwReserved2);
    if (w == 8) put_u64(out + 24, bidUnused);
    put_uint(out + o.bidNextP, bidNextP, w);
    put_uint(out + o.bidNextB, bidNextB, w);
    put_u32(out + o.dwUnique, dwUnique);
    for (size_t i = 0; i < 32; ++i) put_u32(out + o.rgnid + 4 * i, rgnid[i]);
    if (w == 8) put_u64(out + 172, qwUnused);
    root.write(out + o.root, layout);
    if (w == 8) put_u32(out + 252, dwAlign);
    std::memcpy(out + o.rgbFM, rgbFM.data(), 128);
    std::memcpy(out + o.rgbFP, rgbFP.data(), 128);
    out[o.bSentinel] = bSentinel;
    out[o.bCryptMethod] = bCryptMethod;
    put_u16(out + o.rgbReserved, rgbReserved);
    if (w == 4) {
        put_u64(out + 464, ullReserved);
        put_u32(out + 472, dwReserved);
    }
    std::memcpy(out + o.tail, rgbReserved2.data(), 3);
    out[o.tail + 3] = bReserved;
    std::memcpy(out + o.tail + 4, rgbReserved3.data(), 32);
    // The CRCs go in last, once every byte they cover is final. The partial one is stored at 4,
    // outside the range starting at 8 that it covers.
    put_u32(out + 4, crc32(out + 8, kHeaderCrcPartialSize));
    if (w == 8) put_u32(out + 524, crc32(out + 8, kHeaderCrcFullSize));
}

// ---- pages --------------------------------------------------------------------------------------

PageTrailer PageTrailer::parse(ByteView page, const Layout& layout) {
    // The trailer is the last page_trailer_size bytes of the page: in ANSI, 12 bytes starting at
    // 500.
    ByteView t = page.sub(layout.page_size - layout.page_trailer_size, layout.page_trailer_size, "a page trailer");
    PageTrailer p;
    p.ptype = t.u8(0);
    p.ptypeRepeat = t.u8(1);
    p.wSig = t.u16(2);
    // ANSI stores the 4-byte bid before the CRC, while Unicode stores the CRC before the 8-byte
    // bid; block trailers below follow the same order.
    if (layout.id_size == 4) {
        p.bid = t.u32(4);
        p.dwCRC = t.u32(8);
    } else {
        p.dwCRC = t.u32(4);
        p.bid = t.u64(8);
    }
    return p;
}

void PageTrailer::write(uint8_t* page, const Layout& layout) const {
    uint8_t* t = page + layout.page_size - layout.page_trailer_size;
    std::memset(t, 0, layout.page_trailer_size);
    t[0] = ptype;
    t[1] = ptypeRepeat;
    put_u16(t + 2, wSig);
    if (layout.id_size == 4) {
        put_uint(t + 4, bid, 4);
        put_u32(t + 8, dwCRC);
    } else {
        put_u32(t + 4, dwCRC);
        put_u64(t + 8, bid);
    }
}

void seal_page(uint8_t* page, PageType type, Ib ib, Bid bid, const Layout& layout) {
    PageTrailer t;
    t.ptype = t.ptypeRepeat = static_cast<uint8_t>(type);
    // Only BBT, NBT and DList pages carry a signature derived from their place and id; every other
    // page type gets 0.
    t.wSig = (type == PageType::BBT || type == PageType::NBT || type == PageType::DList) ? compute_sig(ib, bid) : 0;
    t.bid = bid;
    // The CRC covers everything before the trailer and is computed before the trailer is written,
    // so the trailer is not part of it.
    t.dwCRC = crc32(page, layout.page_crc_size);
    t.write(page, layout);
}

BtPageInfo BtPageInfo::parse(ByteView page, const Layout& layout) {
    BtPageInfo info;
    // BtPageInfo sits directly after the entries area, at offset bt_entries_size.
    size_t p = layout.bt_entries_size;
    if (layout.bt_count_width == 1) {
        info.cEnt = page.u8(p);
        info.cEntMax = page.u8(p + 1);
        info.cbEnt = page.u8(p + 2);
        info.cLevel = page.u8(p + 3);
    } else {
        info.cEnt = page.u16(p);
        info.cEntMax = page.u16(p + 2);
        info.cbEnt = page.u8(p + 4);
        info.cLevel = page.u8(p + 5);
    }
    return info;
}

void BtPageInfo::write(uint8_t* page, const Layout& layout) const {
    uint8_t* p = page + layout.bt_entries_size;
    if (layout.bt_count_width == 1) {
        p[0] = static_cast<uint8_t>(cEnt);
        p[1] = static_cast<uint8_t>(cEntMax);
        p[2] = static_cast<uint8_t>(cbEnt);
        p[3] = static_cast<uint8_t>(cLevel);
    } else {
        put_u16(p, static_cast<uint16_t>(cEnt));
        put_u16(p + 2, static_cast<uint16_t>(cEntMax));
        p[4] = static_cast<uint8_t>(cbEnt);
        p[5] = static_cast<uint8_t>(cLevel);
    }
}

BtEntry BtEntry::parse(ByteView entry, const Layout& layout) {
    BtEntry e;
    // A B-tree entry is a key followed by a Bref: 4 + 8 = 12 bytes in ANSI and 8 + 16 = 24 in
    // Unicode, exactly bt_entry_size.
    e.btkey = entry.uint(0, layout.id_size);
    e.bref = Bref::parse(entry, layout.id_size, layout);
    return e;
}

void BtEntry::write(uint8_t* out, const Layout& layout) const {
    std::memset(out, 0, layout.bt_entry_size);
    put_uint(out, btkey, layout.id_size);
    bref.write(out + layout.id_size, layout);
}

BbtEntry BbtEntry::parse(ByteView entry, const Layout& layout) {
    BbtEntry e;
    e.bref = Bref::parse(entry, 0, layout);
    // cb and cRef follow the Bref. That makes 8 + 4 = 12 bytes in ANSI, and 16 + 4 = 20 of the 24
    // in Unicode, with the rest left zero by write.
    e.cb = entry.u16(2 * layout.id_size);
    e.cRef = entry.u16(2 * layout.id_size + 2);
    return e;
}

void BbtEntry::write(uint8_t* out, const Layout& layout) const {
    std::memset(out, 0, layout.bbt_entry_size);
    bref.write(out, layout);
    put_u16(out + 2 * layout.id_size, cb);
    put_u16(out + 2 * layout.id_size + 2, cRef);
}

NbtEntry NbtEntry::parse(ByteView entry, const Layout& layout) {
    const size_t w = layout.id_size;
    NbtEntry e;
    e.nid = entry.u32(0);  // the Unicode field is 8 bytes wide, its high half unused
    e.bidData = entry.uint(w, w);
    e.bidSub = entry.uint(2 * w, w);
    // nidParent is 4 bytes at 3 * w. The ANSI entry is 12 + 4 = 16 bytes; the Unicode one is 24 +
    // 4 = 28 of its 32.
    e.nidParent = entry.u32(3 * w);
    return e;
}

void NbtEntry::write(uint8_t* out, const Layout& layout) const {
    const size_t w = layout.id_size;
    std::memset(out, 0, layout.nbt_entry_size);
    put_u32(out, nid);
    put_uint(out + w, bidData, w);
    put_uint(out + 2 * w, bidSub, w);
    put_u32(out + 3 * w, nidParent);
}

// ---- blocks -------------------------------------------------------------------------------------

BlockTrailer BlockTrailer::parse(ByteView t, const Layout& layout) {
    BlockTrailer b;
    b.cb = t.u16(0);
    b.wSig = t.u16(2);
    if (layout.id_size == 4) {
        b.bid = t.u32(4);
        b.dwCRC = t.u32(8);
    } else {
        b.dwCRC = t.u32(4);
        b.bid = t.u64(8);
    }
    // Only the 4K layout has cbInflated, at byte 18 of its 24-byte trailer.
    if (layout.format == Format::Unicode4k) b.cbInflated = t.u16(18);
    return b;
}

void BlockTrailer::write(uint8_t* t, const Layout& layout) const {
    std::memset(t, 0, layout.block_trailer_size);
    put_u16(t, cb);
    put_u16(t + 2, wSig);
    if (layout.id_size == 4) {
        put_uint(t + 4, bid, 4);
        put_u32(t + 8, dwCRC);
    } else {
        put_u32(t + 4, dwCRC);
        put_u64(t + 8, bid);
    }
    // A cbInflated of 0 is written out as cb.
    if (layout.format == Format::Unicode4k) put_u16(t + 18, cbInflated ? cbInflated : cb);
}

Bytes seal_block(ByteView data, Ib ib, Bid bid, const Layout& layout) {
    if (data.size() > layout.max_block_data())
        throw Error(ErrorCode::InvalidArgument, "A block of " + std::to_string(data.size()) + " bytes is larger than " +
                                                    std::to_string(layout.max_block_data()) + ".");
    // block_disk_size gives the on-disk size for this much data. The bytes between the data and
    // the trailer stay zero, and the trailer fills the last block_trailer_size bytes.
    Bytes out(layout.block_disk_size(data.size()), 0);
    if (!data.empty()) std::memcpy(out.data(), data.data(), data.size());
    BlockTrailer t;
    t.cb = static_cast<uint16_t>(data.size());
    t.wSig = compute_sig(ib, bid);
    // The CRC covers only the data bytes, not the padding. The data is sealed exactly as given,
    // with no encoding applied here.
    t.dwCRC = crc32(data.data(), data.size());
    t.bid = bid;
    t.write(out.data() + out.size() - layout.block_trailer_size, layout);
    return out;
}

// The XBlock header has the same fixed fields in every format (type, level, 16-bit count, 32-bit
// total), so it needs no layout.
XBlockHeader XBlockHeader::parse(ByteView block) {
    XBlockHeader h;
    h.btype = block.u8(0);
    h.cLevel = block.u8(1);
    h.cEnt = block.u16(2);
    h.lcbTotal = block.u32(4);
    return h;
}

void XBlockHeader::write(uint8_t* out) const {
    out[0] = btype;
    out[1] = cLevel;
    put_u16(out + 2, cEnt);
    put_u32(out + 4, lcbTotal);
}

SubnodeBlockHeader SubnodeBlockHeader::parse(ByteView block, const Layout& layout) {
    // Only the header is bounds-checked here; callers check the entries against cEnt and the block
    // size.
    block.require(0, layout.subnode_header_size, "a subnode block header");
    SubnodeBlockHeader h;
    h.btype = block.u8(0);
    h.cLevel = block.u8(1);
    h.cEnt = block.u16(2);
    return h;
}

void SubnodeBlockHeader::write(uint8_t* out, const Layout& layout) const {
    std::memset(out, 0, layout.subnode_header_size);
    out[0] = btype;
    out[1] = cLevel;
    put_u16(out + 2, cEnt);
}

// An SL entry is a 4-byte nid at 0 then two ids at w and 2w: 12 bytes in ANSI, 24 in Unicode.
SlEntry SlEntry::parse(ByteView entry, const Layout& layout) {
    const size_t w = layout.id_size;
    SlEntry e;
    e.nid = entry.u32(0);
    e.bidData = entry.uint(w, w);
    e.bidSub = entry.uint(2 * w, w);
    return e;
}

void SlEntry::write(uint8_t* out, const Layout& layout) const {
    const size_t w = layout.id_size;
    std::memset(out, 0, layout.sl_entry_size);
    put_u32(out, nid);
    put_uint(out + w, bidData, w);
    put_uint(out + 2 * w, bidSub, w);
}

SiEntry SiEntry::parse(ByteView entry, const Layout& layout) {
    // An SI entry is a 4-byte nid then a bid at w: 8 bytes in ANSI, 16 in Unicode.
    const size_t w = layout.id_size;
    SiEntry e;
    e.nid = entry.u32(0);
    e.bid = entry.uint(w, w);
    return e;
}

void SiEntry::write(uint8_t* out, const Layout& layout) const {
    const size_t w = layout.id_size;
    std::memset(out, 0, layout.si_entry_size);
    put_u32(out, nid);
    put_uint(out + w, bid, w);
}

}  // namespace pst::ndb
