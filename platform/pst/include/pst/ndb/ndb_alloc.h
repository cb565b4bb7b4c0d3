// Free-space bookkeeping of a PST file: the allocation maps and the density list.
//
// The data section of a file is cut into regions of 253,952 bytes, the first at 0x4400. Each
// region starts with its AMap page, one bit per 64 bytes of the region (set = in use). Some
// regions also carry, right after the AMap, a PMap page (every 8th region) and then an FMap page
// (the 128th region and every 496th after it) or, in Unicode files, an FPMap page (the 8192nd
// region and every 31,744th after it; the two never fall in one region); each of these pages is
// marked in use in its region's AMap.
//
// The AMaps are the truth. The others are kept the way current mail clients keep them: PMaps and
// FPMaps say "no free page here" (all bits set) and the header's free page count is 0, so that
// an old client never trusts them; FMaps and the header's 128-byte FMap hold the longest free run
// of each AMap (in 64-byte slots, at most 255). The density list at 0x4200 lists the regions
// other than the current one by free space, emptiest first.
//
// AllocationMap works on an in-memory copy of the AMap bits; NdbWriter writes the pages out at
// each commit (writeback()), after the data and B-tree pages and before the header.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "pst/ndb/ndb_format.h"

namespace pst::ndb {

constexpr uint64_t kSlotSize = 64;
constexpr size_t kSlotsPerAMap = 496 * 8;  // 3,968 slots of 64 bytes = one region
constexpr uint64_t kRegionsPerPMap = 8;
constexpr uint64_t kFirstFMapRegion = 128;
constexpr uint64_t kRegionsPerFMap = 496;
constexpr uint64_t kFirstFPMapRegion = 8192;
constexpr uint64_t kRegionsPerFPMap = 496ull * 8 * 8;

// An ANSI file addresses at most the 8,192 regions its header's FPMap covers: its end may not
// pass 0x4400 + 8192 * 253,952 bytes (about 1.94 GiB).
constexpr uint64_t kAnsiMaxFileSize = kFirstAMapOffset + kFirstFPMapRegion * kAMapCoverage;

// Geometry of the map pages.
constexpr uint64_t region_start(uint64_t region) { return kFirstAMapOffset + region * kAMapCoverage; }
constexpr bool region_has_pmap(uint64_t region) { return region % kRegionsPerPMap == 0; }
constexpr bool region_has_fmap(uint64_t region) {
    return region >= kFirstFMapRegion && (region - kFirstFMapRegion) % kRegionsPerFMap == 0;
}
constexpr bool region_has_fpmap(uint64_t region, Format format) {
    return format != Format::Ansi && region >= kFirstFPMapRegion &&
           (region - kFirstFPMapRegion) % kRegionsPerFPMap == 0;
}
constexpr Ib pmap_offset(uint64_t region) { return region_start(region) + 512; }
constexpr Ib fmap_offset(uint64_t region) { return region_start(region) + 1024; }
constexpr Ib fpmap_offset(uint64_t region) { return region_start(region) + 1024; }
// Number of map pages (512 bytes each) at the start of a region, the AMap included.
unsigned region_map_pages(uint64_t region, Format format);

// Bytes of map data in a map page: 496, after 4 bytes of padding in ANSI files.
size_t map_data_offset(const Layout& layout);
constexpr size_t kMapDataSize = 496;

// ---- density list -------------------------------------------------------------------------------

constexpr uint8_t kDListBackfillComplete = 0x01;

struct DListEntry {
    uint32_t page = 0;        // AMap ordinal (20 bits)
    uint32_t free_slots = 0;  // free 64-byte slots of that AMap (12 bits)
};

struct DListPage {
    uint8_t bFlags = kDListBackfillComplete;
    uint32_t ulCurrentPage = 0;
    std::vector<DListEntry> entries;

    // 119 entries in Unicode pages, 120 in ANSI ones.
    static size_t max_entries(const Layout& layout);
    static DListPage parse(ByteView page, const Layout& layout);
    // The page's data (the trailer is sealed by the caller).
    void write(uint8_t* page, const Layout& layout) const;
};

// ---- the in-memory allocation map -------------------------------------------------------------

class AllocationMap {
public:
    AllocationMap(Format format, uint64_t file_eof);

    Format format() const noexcept { return format_; }
    uint64_t region_count() const noexcept { return regions_.size(); }
    uint64_t file_eof() const noexcept { return region_start(regions_.size()); }
    uint64_t free_bytes() const noexcept { return free_slots_ * kSlotSize; }

    // Loads the bits of one region (its AMap page data, 496 bytes).
    void load_region(uint64_t region, const uint8_t* bits);
    // A region with only its map pages in use (a new region, or a rebuild).
    void reset_region(uint64_t region);
    const uint8_t* region_bits(uint64_t region) const { return regions_[region].bits.data(); }
    uint32_t region_free_slots(uint64_t region) const { return regions_[region].free_slots; }
    // Longest run of free slots of a region, at most 255 (the FMap's byte).
    uint8_t longest_free_run(uint64_t region) {
        settle();
        return static_cast<uint8_t>(std::min<uint32_t>(regions_[region].longest_run, 255));
    }

    // Finds and marks `size` bytes (a multiple of 64, at most one region's data) aligned to
    // `align` (64 or 512). Grows the file by whole regions when no region has room; `limit` is
    // the largest end of file allowed (ErrorCode::TooLarge beyond it). Returns the offset.
    // Cost: logarithmic in the number of regions (a tree of each region's longest free run).
    Ib allocate(uint64_t size, uint64_t align, uint64_t limit);
    // Marks a range in use (rebuilding from the B-trees) or free.
    void mark(Ib ib, uint64_t size);
    void release(Ib ib, uint64_t size);
    bool is_allocated(Ib ib, uint64_t size) const;

    // The regions whose bits changed since the last clear_dirty(), and those added.
    const std::vector<uint64_t>& dirty_regions() const noexcept { return dirty_list_; }
    void clear_dirty();
    uint64_t current_region() const noexcept { return cursor_region_; }

    // The density list for the current state. Cost: the regions whose free space changed since
    // the last call, not the whole file (a commit per item stays cheap in a large file).
    DListPage density_list(const Layout& layout);

private:
    struct Region {
        std::vector<uint8_t> bits;  // 496 bytes, bit 7 of byte 0 = first slot
        uint32_t free_slots = 0;
        uint32_t longest_run = 0;  // valid unless `stale`
        bool stale = false;
        bool dirty = false;
        bool relist = false;       // free_slots changed since `by_free_` was brought up to date
        uint32_t listed_free = 0;  // free_slots as `by_free_` has it (0: not in it)
    };
    void add_region();
    void touch(uint64_t region);
    bool find_in_region(uint64_t region, size_t slots, size_t align_slots, size_t from, size_t& found) const;
    void set_bits(uint64_t region, size_t first, size_t count, bool value);
    // Recounts a region's free slots and longest run and updates the search tree.
    void refresh(uint64_t region);
    // The longest runs of regions changed since they were last looked at, brought up to date
    // (allocations mostly hit the region in use: its run is recounted once, not per block).
    void settle();
    void mark_stale(uint64_t region);
    void note_free_change(uint64_t region);
    static uint64_t by_free_key(uint32_t free_slots, uint64_t region) {
        return (static_cast<uint64_t>(0xFFFF - free_slots) << 48) | region;
    }
    void tree_update(uint64_t region);
    // The lowest region whose longest free run is at least `run`; region_count() when none.
    uint64_t tree_find(uint32_t run) const;

    Format format_;
    std::vector<Region> regions_;
    std::vector<uint64_t> dirty_list_;
    std::vector<uint64_t> stale_list_;
    // Regions with free space, emptiest first (then by position): the density list's order.
    std::set<uint64_t> by_free_;
    std::vector<uint64_t> relist_list_;
    std::vector<uint32_t> tree_;  // max of the longest runs, a binary tree over the regions
    size_t tree_leaves_ = 0;
    uint64_t free_slots_ = 0;
    uint64_t cursor_region_ = 0;
    size_t cursor_slot_ = 0;
};

}  // namespace pst::ndb
