// Structural check of a PST file, written from the format document and independent of the
// writer: what pstcheck prints and what the writer's tests assert.
//
// Node database: the header (magic, version, checksums, end of file), every B-tree page (type,
// back-pointer, signature, checksum, levels, key order, keys of intermediate entries), every
// block the block B-tree lists (trailer, signature, checksum), every reference from nodes, data
// trees and subnode trees to an existing block, reference counts against the references found,
// no two pages or blocks overlapping, every page and block inside the file and marked in use in
// the allocation maps, the free-space counts of the header and the density list against the
// maps, the map pages (AMap, PMap, FMap, FPMap) present where the format puts them.
//
// Lists, tables and properties: every heap (page maps, allocation bounds), B-tree-on-heap,
// property context and table context of every node and subnode that holds one.
//
// Messaging: the nodes every store needs (message store, name-to-id map, root folder, the
// templates, the search nodes), the folder tree (each folder's three tables present; its
// hierarchy table rows are exactly its sub-folders and its contents tables exactly its items;
// the counts the folder keeps agree with them), each message's recipient and attachment
// tables against its subnodes.
//
// Faults are damage or contradictions a reader or a mail client would trip over. Notes are
// oddities that real files from mail clients also show (space marked in use that nothing uses,
// stale deprecated maps); `strict` turns the notes about space and reference counts into faults,
// which is what a file this library wrote must pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pst/util/file.h"

namespace pst {

struct CheckOptions {
    bool strict = false;
    bool messaging = true;    // false: only the node database (files that hold no store)
    size_t max_faults = 200;  // stop collecting after this many (the count still grows)
};

struct CheckReport {
    std::vector<std::string> faults;
    std::vector<std::string> notes;
    size_t fault_count = 0;

    // What was looked at.
    uint64_t pages = 0, blocks = 0, nodes = 0, folders = 0, messages = 0, attachments = 0;

    bool ok() const { return fault_count == 0; }
};

CheckReport check_pst(const std::filesystem::path& path, const CheckOptions& options = {});
CheckReport check_pst(std::shared_ptr<const ByteSource> source, const CheckOptions& options = {});

}  // namespace pst
