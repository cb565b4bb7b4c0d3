/*
 * Tracks which fixed-size slots of each allocation-map region of the file are in use, hands out
 * and takes back space, and builds the density list page from per-region free counts. Each region
 * keeps a bitmap, a free slot count and its longest free run. Free counts change at once, while
 * longest runs are recounted lazily by settle() for regions queued through mark_stale(). A max
 * segment tree over longest runs lets allocate() find the lowest region that can hold a request,
 * after first trying next fit at the cursor. Changed regions go on a dirty list that the caller
 * drains with clear_dirty(), and on a relist queue that density_list() drains to keep by_free_ in
 * step.
 */
#include "pst/ndb/ndb_alloc.h"

#include <algorithm>
#include <cstring>

namespace pst::ndb {

// Counts the map pages at the start of a region: the allocation map page always, one more with a
// page map, and one more with a free map or free page map (they share one page). The result is 1
// to 3.
unsigned region_map_pages(uint64_t region, Format format) {
    unsigned pages = 1;
    if (region_has_pmap(region)) ++pages;
    if (region_has_fmap(region) || region_has_fpmap(region, format)) ++pages;
    return pages;
}

size_t map_data_offset(const Layout& layout) { return layout.id_size == 4 ? 4 : 0; }

// ---- density list -------------------------------------------------------------------------------

size_t DListPage::max_entries(const Layout& layout) { return layout.id_size == 4 ? 120 : 119; }

// Byte 0 holds the flags, byte 1 the count and offset 4 the current page. Each 4-byte entry from
// offset 8 packs a page in its low 20 bits and free slots in its high 12 bits, so 0x00300005 gives
// page 5 with 3 free slots.
DListPage DListPage::parse(ByteView page, const Layout& layout) {
    DListPage d;
    d.bFlags = page.u8(0);
    unsigned count = page.u8(1);
    d.ulCurrentPage = page.u32(4);
    // A count above the page's capacity is rejected, which keeps every entry read inside the page.
    if (count > max_entries(layout))
        throw_corrupt(Corruption::AbsurdCount, "the density list claims " + std::to_string(count) + " entries");
    for (unsigned i = 0; i < count; ++i) {
        uint32_t v = page.u32(8 + 4 * i);
        d.entries.push_back(DListEntry{v & 0xFFFFF, v >> 20});
    }
    return d;
}

void DListPage::write(uint8_t* page, const Layout& layout) const {
    // Everything but the trailer is zeroed, so unused entries and bytes 2-3 read as zero.
    std::memset(page, 0, layout.page_size - layout.page_trailer_size);
    // Entries past capacity are dropped rather than written beyond the page.
    size_t count = std::min(entries.size(), max_entries(layout));
    page[0] = bFlags;
    page[1] = static_cast<uint8_t>(count);
    put_u32(page + 4, ulCurrentPage);
    for (size_t i = 0; i < count; ++i)
        put_u32(page + 8 + 4 * i, (entries[i].page & 0xFFFFF) | (std::min<uint32_t>(entries[i].free_slots, 0xFFF) << 20));
}

// ---- AllocationMap ------------------------------------------------------------------------------

namespace {
// Longest run of clear bits (bit 7 first) and the count of clear bits.
void scan_bits(const std::vector<uint8_t>& bits, uint32_t& free, uint32_t& longest) {
    // Whole 0x00 and 0xFF bytes take one step each, and mixed bytes go bit by bit. For bytes 00 0F
    // 00, the run reaches 12 and is broken by bit 3 of 0F, then a run of 8 follows, giving free 20
    // and longest 12.
    uint32_t run = 0;
    free = 0;
    longest = 0;
    for (uint8_t b : bits) {
        if (b == 0) {
            run += 8;
            free += 8;
        } else if (b == 0xFF) {
            longest = std::max(longest, run);
            run = 0;
        } else {
            for (int k = 7; k >= 0; --k) {
                if (b & (1u << k)) {
                    longest = std::max(longest, run);
                    run = 0;
                } else {
                    ++run;
                    ++free;
                }
            }
        }
    }
    // The run still open at the end counts too.
    longest = std::max(longest, run);
}
}  // namespace

// One region is made per whole kAMapCoverage span past kFirstAMapOffset, and a trailing partial
// span is ignored. Regions start with only their map pages in use, and the dirty list is cleared
// so these new regions are not reported as changed.
AllocationMap::AllocationMap(Format format, uint64_t file_eof) : format_(format) {
    uint64_t count = file_eof > kFirstAMapOffset ? (file_eof - kFirstAMapOffset) / kAMapCoverage : 0;
    for (uint64_t r = 0; r < count; ++r) add_region();
    clear_dirty();
}

// A region is queued once, however often it changes before clear_dirty().
void AllocationMap::touch(uint64_t region) {
    if (!regions_[region].dirty) {
        regions_[region].dirty = true;
        dirty_list_.push_back(region);
    }
}

void AllocationMap::clear_dirty() {
    for (uint64_t r : dirty_list_) regions_[r].dirty = false;
    dirty_list_.clear();
}

// Maintains a max segment tree over longest_run: the root is at 1, the children of i are at 2i and
// 2i+1, and the leaves are at tree_leaves_ + region.
void AllocationMap::tree_update(uint64_t region) {
    if (region >= tree_leaves_) {
        // Double the tree and place every region again.
        size_t n = std::max<size_t>(tree_leaves_ * 2, 64);
        while (n <= region) n *= 2;
        // Sizes grow from 64 by doubling until the region fits: with 0 leaves and region 200, n
        // goes 64, 128, 256. Leaves past the last region stay 0.
        tree_leaves_ = n;
        tree_.assign(2 * n, 0);
        for (uint64_t r = 0; r < regions_.size(); ++r) tree_[n + r] = regions_[r].longest_run;
        for (size_t i = n - 1; i >= 1; --i) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
        return;
    }
    size_t i = tree_leaves_ + region;
    tree_[i] = regions_[region].longest_run;
    // Only the path from this leaf to the root is recomputed.
    for (i /= 2; i >= 1; i /= 2) tree_[i] = std::max(tree_[2 * i], tree_[2 * i + 1]);
}

// Descends from the root, taking the left child whenever it is large enough. It returns the lowest
// region whose longest run is at least run, or regions_.size() if none is. The result is only as
// current as the last settle().
uint64_t AllocationMap::tree_find(uint32_t run) const {
    if (tree_leaves_ == 0 || tree_[1] < run) return regions_.size();
    size_t i = 1;
    while (i < tree_leaves_) i = tree_[2 * i] >= run ? 2 * i : 2 * i + 1;
    return i - tree_leaves_;
}

void AllocationMap::mark_stale(uint64_t region) {
    if (!regions_[region].stale) {
        regions_[region].stale = true;
        stale_list_.push_back(region);
    }
}

void AllocationMap::note_free_change(uint64_t region) {
    if (!regions_[region].relist) {
        regions_[region].relist = true;
        relist_list_.push_back(region);
    }
}

void AllocationMap::settle() {
    // A queued region may already have been refreshed directly, which clears its flag, so it is
    // skipped.
    for (uint64_t r : stale_list_)
        if (regions_[r].stale) refresh(r);
    stale_list_.clear();
}

void AllocationMap::refresh(uint64_t region) {
    Region& r = regions_[region];
    uint32_t free = 0, longest = 0;
    scan_bits(r.bits, free, longest);
    // The file-wide total moves by the difference, so refreshing an unchanged region leaves it as
    // it was.
    free_slots_ = free_slots_ - r.free_slots + free;
    r.free_slots = free;
    r.longest_run = longest;
    r.stale = false;
    tree_update(region);
    note_free_change(region);
}

void AllocationMap::load_region(uint64_t region, const uint8_t* bits) {
    // Copies kMapDataSize bytes, so bits must point at that many. Counts and the tree are rebuilt
    // from them, but the region is not marked dirty.
    regions_[region].bits.assign(bits, bits + kMapDataSize);
    refresh(region);
}

void AllocationMap::reset_region(uint64_t region) {
    auto& r = regions_[region];
    r.bits.assign(kMapDataSize, 0);
    // The map pages at the start of the region are in use: 8 slots per page.
    unsigned pages = region_map_pages(region, format_);
    // Each bitmap byte covers 8 slots, so filling the first `pages` bytes reserves the map pages.
    for (unsigned p = 0; p < pages; ++p) r.bits[p] = 0xFF;
    refresh(region);
    touch(region);
}

void AllocationMap::add_region() {
    regions_.emplace_back();
    reset_region(regions_.size() - 1);
}

void AllocationMap::set_bits(uint64_t region, size_t first, size_t count, bool value) {
    auto& bits = regions_[region].bits;
    for (size_t i = first; i < first + count; ++i) {
        // Slot i is bit 7 - i%8 of byte i/8. Callers adjust counts and staleness themselves.
        uint8_t mask = static_cast<uint8_t>(0x80u >> (i % 8));
        if (value) bits[i / 8] |= mask;
        else bits[i / 8] &= static_cast<uint8_t>(~mask);
    }
    touch(region);
}

// First fit within one region: found gets the lowest multiple of align_slots at or after from that
// starts `slots` clear slots. align_slots must be at least 1, since align_up divides by it. With
// slots 3, align 1 and a first byte of 1001 0000, slot 0 is set, the run from 1 breaks at 3, and
// 4-6 are found.
bool AllocationMap::find_in_region(uint64_t region, size_t slots, size_t align_slots, size_t from,
                                   size_t& found) const {
    const uint8_t* bits = regions_[region].bits.data();
    auto is_set = [&](size_t i) { return (bits[i / 8] & (0x80u >> (i % 8))) != 0; };
    auto align_up = [&](size_t v) { return (v + align_slots - 1) / align_slots * align_slots; };
    size_t i = align_up(from);
    while (i + slots <= kSlotsPerAMap) {
        // Skip bytes that are fully in use.
        if (i % 8 == 0 && bits[i / 8] == 0xFF) {
            i = align_up(i + 8);
            continue;
        }
        if (is_set(i)) {
            i = align_up(i + 1);
            continue;
        }
        // A free slot: how far does the run go (a byte at a time where possible)?
        size_t j = i + 1, end = i + slots;
        while (j < end) {
            // Zero bytes are skipped whole only when 8 or more slots of the run remain, so j never
            // passes end.
            if (j % 8 == 0 && end - j >= 8 && bits[j / 8] == 0) {
                j += 8;
                continue;
            }
            if (is_set(j)) break;
            ++j;
        }
        if (j >= end) {
            found = i;
            return true;
        }
        // No start at or before j can succeed, so the search resumes past the blocking slot.
        i = align_up(j + 1);
    }
    return false;
}

Ib AllocationMap::allocate(uint64_t size, uint64_t align, uint64_t limit) {
    const size_t slots = static_cast<size_t>((size + kSlotSize - 1) / kSlotSize);
    const size_t align_slots = static_cast<size_t>(align / kSlotSize);
    // Each region's first 8 slots always hold its allocation map page, so a larger request could
    // never fit.
    if (slots == 0 || slots > kSlotsPerAMap - 8)
        throw Error(ErrorCode::InvalidArgument, "An allocation of " + std::to_string(size) + " bytes is not possible.");
    // Claims a found run: the bits and both free counts change now, the longest run is left stale,
    // and the cursor moves just past the run.
    auto take = [&](uint64_t region, size_t slot) {
        set_bits(region, slot, slots, true);
        regions_[region].free_slots -= static_cast<uint32_t>(slots);
        free_slots_ -= slots;
        mark_stale(region);
        note_free_change(region);
        cursor_region_ = region;
        cursor_slot_ = slot + slots;
        return region_start(region) + slot * kSlotSize;
    };
    size_t found = 0;
    // Next fit in the region in use keeps consecutive writes close together.
    if (cursor_region_ < regions_.size() && regions_[cursor_region_].free_slots >= slots &&
        find_in_region(cursor_region_, slots, align_slots, cursor_slot_, found))
        return take(cursor_region_, found);
    // Stale longest runs are recounted first, so the tree does not pick or skip regions on
    // outdated values.
    settle();
    // Then the lowest region with a free run long enough whatever its alignment, so that freed
    // space is used before the file grows.
    uint64_t r = tree_find(static_cast<uint32_t>(slots + align_slots - 1));
    if (r < regions_.size() && find_in_region(r, slots, align_slots, 0, found)) return take(r, found);
    // A run just long enough may still be aligned: look before growing the file (rare: only
    // aligned pages in a fragmented file get here).
    if (align_slots > 1) {
        for (r = 0; r < regions_.size(); ++r)
            if (regions_[r].longest_run >= slots && find_in_region(r, slots, align_slots, 0, found)) return take(r, found);
    }
    // Growing adds a whole kAMapCoverage region, so it is refused if that would pass limit.
    if (file_eof() + kAMapCoverage > limit)
        throw Error(ErrorCode::TooLarge, "The PST file has reached the largest size its format allows (" +
                                             std::to_string(limit) + " bytes).");
    add_region();
    r = regions_.size() - 1;
    if (!find_in_region(r, slots, align_slots, 0, found))
        throw Error(ErrorCode::InvalidArgument, "An allocation of " + std::to_string(size) + " bytes is not possible.");
    return take(r, found);
}

namespace {
struct SlotRange {
    uint64_t region;
    size_t first, count;
};
SlotRange slot_range(Ib ib, uint64_t size) {
    // An offset must lie past kFirstAMapOffset on a slot boundary. kFirstAMapOffset +
    // kAMapCoverage + 3 * kSlotSize maps to region 1, slot 3.
    if (ib < kFirstAMapOffset || (ib - kFirstAMapOffset) % kSlotSize != 0)
        throw_corrupt(Corruption::Malformed, "space at offset " + std::to_string(ib) + " is not on a 64-byte boundary");
    uint64_t rel = ib - kFirstAMapOffset;
    SlotRange s;
    s.region = rel / kAMapCoverage;
    s.first = static_cast<size_t>((rel % kAMapCoverage) / kSlotSize);
    s.count = static_cast<size_t>((size + kSlotSize - 1) / kSlotSize);
    // A range must stay within one region. A size of 0 gives an empty range.
    if (s.first + s.count > kSlotsPerAMap)
        throw_corrupt(Corruption::Malformed, "space at offset " + std::to_string(ib) + " of " + std::to_string(size) +
                                                 " bytes crosses an allocation map boundary");
    return s;
}
}  // namespace

// Counts the slots of a range that are in use.
static uint32_t used_in(const std::vector<uint8_t>& bits, size_t first, size_t count) {
    uint32_t n = 0;
    for (size_t i = first; i < first + count; ++i) n += (bits[i / 8] >> (7 - i % 8)) & 1u;
    return n;
}

void AllocationMap::mark(Ib ib, uint64_t size) {
    SlotRange s = slot_range(ib, size);
    if (s.region >= regions_.size())
        throw_corrupt(Corruption::OutOfRange, "space at offset " + std::to_string(ib) + " lies past the end of the file");
    Region& r = regions_[s.region];
    // Slots already set are not subtracted again: a 4-slot range with 1 slot already set lowers
    // the counts by 3.
    uint32_t newly = static_cast<uint32_t>(s.count) - used_in(r.bits, s.first, s.count);
    set_bits(s.region, s.first, s.count, true);
    r.free_slots -= newly;
    free_slots_ -= newly;
    mark_stale(s.region);
    note_free_change(s.region);
}

void AllocationMap::release(Ib ib, uint64_t size) {
    SlotRange s = slot_range(ib, size);
    // Space past the last region is ignored here, unlike in mark().
    if (s.region >= regions_.size()) return;
    Region& r = regions_[s.region];
    // Only slots in use are counted, so releasing a range twice does not inflate the counts.
    uint32_t freed = used_in(r.bits, s.first, s.count);
    set_bits(s.region, s.first, s.count, false);
    r.free_slots += freed;
    free_slots_ += freed;
    mark_stale(s.region);
    note_free_change(s.region);
}

// True only if every slot is set, and false past the last region. An empty range in an existing
// region counts as allocated.
bool AllocationMap::is_allocated(Ib ib, uint64_t size) const {
    SlotRange s = slot_range(ib, size);
    if (s.region >= regions_.size()) return false;
    const auto& bits = regions_[s.region].bits;
    for (size_t i = s.first; i < s.first + s.count; ++i)
        if (!(bits[i / 8] & (0x80u >> (i % 8)))) return false;
    return true;
}

DListPage AllocationMap::density_list(const Layout& layout) {
    // Free slot counts are always current (only the longest runs are recounted lazily).
    for (uint64_t r : relist_list_) {
        Region& region = regions_[r];
        region.relist = false;
        // Unchanged counts skip the erase and insert. A listed_free of 0 means the region is
        // absent from by_free_, since regions with no free slots are never inserted.
        if (region.listed_free == region.free_slots) continue;
        if (region.listed_free) by_free_.erase(by_free_key(region.listed_free, r));
        if (region.free_slots) by_free_.insert(by_free_key(region.free_slots, r));
        region.listed_free = region.free_slots;
    }
    relist_list_.clear();
    DListPage d;
    d.bFlags = kDListBackfillComplete;
    d.ulCurrentPage = static_cast<uint32_t>(cursor_region_);
    const size_t max = DListPage::max_entries(layout);
    d.entries.reserve(max);
    for (auto it = by_free_.begin(); it != by_free_.end() && d.entries.size() < max; ++it) {
        // A key keeps the region in its low 48 bits and 0xFFFF minus the free count above them. In
        // ascending key order, the freest regions come first.
        uint64_t r = *it & ((1ull << 48) - 1);
        // The cursor region is left out here; its index goes in ulCurrentPage instead.
        if (r == cursor_region_) continue;
        d.entries.push_back(DListEntry{static_cast<uint32_t>(r), static_cast<uint32_t>(0xFFFF - (*it >> 48))});
    }
    return d;
}

}  // namespace pst::ndb
