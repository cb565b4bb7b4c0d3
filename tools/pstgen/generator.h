// A generator of test stores shaped like real mail: a few dozen folders of every kind, a mix of
// mail, contacts, appointments, tasks, notes, journal entries and distribution lists; plain,
// HTML and RTF bodies; attachments from a few bytes to several megabytes; attached items;
// named properties; text beyond ASCII; many senders and dates over several years. Everything
// follows from the seed, so a size and a seed always give the same store.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "pst/ndb/ndb_format.h"
#include "pst/util/crypt.h"

namespace pstgen {

struct Options {
    uint64_t size_mb = 10;  // stop once the file is at least this large
    uint64_t seed = 1;
    pst::ndb::Format format = pst::ndb::Format::Unicode;
    pst::CryptMethod encryption = pst::CryptMethod::Permute;
    bool replace = true;
};

struct Result {
    uint64_t folders = 0;
    uint64_t items = 0;
    uint64_t attachments = 0;
    uint64_t file_size = 0;
    bool stopped_at_limit = false;  // an ANSI store reached its format's size limit
};

// Writes the store. `progress` (optional) is called now and then with the items so far.
Result generate(const std::filesystem::path& path, const Options& options,
                const std::function<void(const Result&)>& progress = {});

}  // namespace pstgen
