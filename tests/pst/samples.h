// The real PST files of ../shared/pst-samples and what is known of each: format, encryption,
// password, display name, and the folder and item counts of the tree under the IPM subtree
// (the item counts are libpff's, from the samples' README).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pst/ndb/ndb_format.h"
#include "pst/util/crypt.h"
#include "pst/util/text.h"

namespace pst::test {

// One known sample file: its name under samples_dir(), what Store::open must report for it, and
// the counts the full walk in samples_test.cpp must reach.
struct Sample {
    const char* file;
    ndb::Format format;
    CryptMethod crypt;
    // Passed on through password_of(); a sample with a password here is opened with it, and one
    // without is opened with no password at all.
    const char* password;  // nullptr: none
    const char* display_name;
    // Every folder the walk visits, the root at depth 0 included, so even an empty store counts 2
    // and never 0.
    size_t folders;
    // Normal items only: the walk adds each folder's item_count() and leaves out associated items.
    size_t items;
};

// Built once on first call as a function-local static and returned by reference, so test
// parameters built from it can keep pointing into it.
inline const std::vector<Sample>& all_samples() {
    using F = ndb::Format;
    using C = CryptMethod;
    // Every entry has a password or nullptr, never an empty string: password_of() would turn an
    // empty string into a given, empty password.
    static const std::vector<Sample> samples = {
        {"ansi-97-permute-pw.pst", F::Ansi, C::Permute, "pass12345", "Personal Folders", 10, 294},
        {"ansi-98-invalid-amap.pst", F::Ansi, C::Permute, nullptr, "Personal Folders", 2, 0},
        {"ansi-empty.pst", F::Ansi, C::Permute, nullptr, "Personal Folders", 2, 0},
        {"ansi-enron-sample.pst", F::Ansi, C::Permute, nullptr, "Personal Folders", 3, 1},
        {"ansi-sample2.pst", F::Ansi, C::Permute, nullptr, "sample2", 3, 1},
        {"uni-200-recipients.pst", F::Unicode, C::Permute, nullptr, "200 recipients.msg", 2, 1},
        {"uni-2003-cyclic-pw.pst", F::Unicode, C::Cyclic, "quickquick", "quickquick", 2, 36},
        {"uni-2003-none-pw.pst", F::Unicode, C::None, "quickquick", "quickquick", 2, 20},
        {"uni-2003-permute-pw.pst", F::Unicode, C::Permute, "quickquick", "Personal Folders", 2, 32},
        {"uni-2007-pw.pst", F::Unicode, C::Permute, "a1sellers", "a1sellers", 2, 17},
        {"uni-all-item-kinds.pst", F::Unicode, C::Permute, nullptr, "Personal Folders", 13, 6},
        {"uni-appointment-contact.pst", F::Unicode, C::Permute, nullptr, "Outlook", 14, 16},
        {"uni-attach-inline.pst", F::Unicode, C::Permute, nullptr, "attachAndInline", 2, 1},
        {"uni-dist-list.pst", F::Unicode, C::Permute, nullptr, "Personal Folders", 13, 3},
        {"uni-empty.pst", F::Unicode, C::Permute, nullptr, "Empty", 2, 0},
        {"uni-fai-items.pst", F::Unicode, C::Permute, nullptr, "Outlook Data File", 30, 2},
        {"uni-libyal-outlook.pst", F::Unicode, C::Permute, nullptr, "Personal Folders", 17, 2},
        {"uni-msg-in-msg.pst", F::Unicode, C::Permute, nullptr, "msgInMsg", 2, 1},
        {"uni-tika-bodytypes.pst", F::Unicode, C::Permute, nullptr, "Outlook Data File", 4, 4},
        {"uni-tika-embedded.pst", F::Unicode, C::Permute, nullptr, "hong-thai.nguyen", 2, 7},
    };
    return samples;
}

// Returns the same list as all_samples(), so every sample counts as readable.
inline const std::vector<Sample>& readable_samples() { return all_samples(); }

// CV_SAMPLES_DIR must be defined when this header is compiled; the path is neither checked nor
// made absolute here.
inline std::filesystem::path samples_dir() { return std::filesystem::path(CV_SAMPLES_DIR); }
// Presence is judged by one file only; another missing sample would still fail its own test rather
// than be skipped.
inline bool samples_present() { return std::filesystem::exists(samples_dir() / "uni-empty.pst"); }
inline std::filesystem::path sample_path(const char* file) { return samples_dir() / file; }
inline std::filesystem::path sample_path(const Sample& s) { return sample_path(s.file); }

// nullptr gives no password at all; any other text is converted from UTF-8 to the UTF-16 that
// Store::open takes.
inline std::optional<std::u16string> password_of(const Sample& s) {
    if (!s.password) return std::nullopt;
    return from_utf8(s.password);
}

// Test output names the file rather than dumping the struct's bytes.
inline void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

// Keeps the file name up to its first dot and turns every character that is not a letter or digit
// into an underscore, since test names allow only those. For example, "ansi-97-permute-pw.pst"
// becomes "ansi_97_permute_pw". The unsigned char cast keeps std::isalnum defined for bytes above
// 127.
inline std::string test_name(const Sample& s) {
    std::string name;
    for (const char* p = s.file; *p && *p != '.'; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

}  // namespace pst::test
