// pstcopy SRC DST --format unicode|ansi --encryption none|compressible|high [--password P]
//         [--source-password P] [--display-name NAME] [--replace] [--keep-partial] [--quiet]
//
// A new PST file DST with the whole folder tree of SRC and every item (associated items too),
// through the library's reader and writer. A damaged part of SRC does not stop the copy: every
// item, item list or sub-folder that cannot be read is printed once (the folder's path, the
// item's number, the library's description) and the copy goes on with the rest. Ends with a
// summary (folders, items, bytes, seconds, MB/s, items/s). Saved items share commits as the
// program's own copies do (StoreWriter::kCopyCommitPolicy).
//
// Exit code 0 when everything was copied, 1 when some of it could not be read, 2 on a usage
// error, 3 when the copy stopped: the source cannot be opened, the target cannot be created or
// written, or it reached its format's size limit. A stopped copy's target is removed, so that a
// partial file is never taken for a whole one, unless --keep-partial is given.
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/util/text.h"

#include "tool_main.h"

namespace {

struct Totals {
    size_t folders = 0, items = 0, associated = 0, failed = 0, unreadable = 0, lossy = 0, skipped = 0;
};

std::string u8(const std::u16string& s) { return pst::to_utf8(s); }

// The source's Deleted Items (whatever its language calls it) goes into the new store's.
pst::ndb::Nid wastebasket_of(const pst::Store& s) {
    auto id = s.properties().get_binary(pst::tag_id(pst::tag::IpmWastebasketEntryId));
    return id && id->size() >= 24 ? pst::ByteView(*id).u32(20) : 0;
}

// Errors of the target (or its size limit) stop the copy; any other is damage of the source,
// which costs the part it is found in.
bool stops_the_copy(const pst::Error& e) {
    return e.code() == pst::ErrorCode::TooLarge || e.code() == pst::ErrorCode::WriteFailed;
}

class Copier {
public:
    Copier(pst::StoreWriter& dst, bool quiet, pst::ndb::Nid wastebasket)
        : dst_(dst), quiet_(quiet), wastebasket_(wastebasket) {}

    void folder(const pst::Folder& src, pst::FolderId target) {
        const std::string path = u8(src.path());
        items(src, target, false, path);
        items(src, target, true, path);
        size_t count = 0;
        if (!attempt([&] { count = src.subfolder_count(); }, [&] { return "sub-folders of " + path; })) return;
        for (size_t i = 0; i < count; ++i) {
            std::optional<pst::Folder> sub;
            attempt([&] { sub = src.subfolder(i); },
                    [&] { return "sub-folder " + std::to_string(i + 1) + " of " + path; });
            if (!sub) continue;
            // A damaged tree may lead back to a folder already copied.
            if (!seen_.insert(sub->nid()).second) {
                unreadable("sub-folder " + std::to_string(i + 1) + " of " + path,
                           "it is a folder that appears twice in the folder tree.");
                continue;
            }
            std::optional<pst::FolderId> id;
            attempt(
                [&] {
                    std::u16string name = sub->nid() == wastebasket_ ? u"Deleted Items" : sub->name();
                    auto existing = dst_.find_subfolder(target, name);
                    id = existing ? *existing : dst_.add_folder(target, name, sub->container_class());
                },
                [&] { return "sub-folder " + std::to_string(i + 1) + " of " + path; });
            if (!id) continue;
            ++totals_.folders;
            folder(*sub, *id);
        }
    }

    void root(const pst::Folder& src, pst::FolderId target) {
        seen_.insert(src.nid());
        folder(src, target);
    }

    const Totals& totals() const { return totals_; }

private:
    void items(const pst::Folder& src, pst::FolderId target, bool associated, const std::string& path) {
        const char* kind = associated ? "associated item" : "item";
        size_t count = 0;
        if (!attempt([&] { count = associated ? src.associated_item_count() : src.item_count(); },
                     [&] { return std::string(kind) + "s of " + path; }))
            return;
        for (size_t i = 0; i < count; ++i) {
            try {
                pst::Message m = associated ? src.associated_item(i) : src.item(i);
                auto item = dst_.add_item(target, m.message_class(), associated);
                item->copy_from(m);
                item->save();
                totals_.lossy += item->report().lossy_text_values;
                totals_.skipped += item->report().skipped_properties + item->report().skipped_objects;
                ++(associated ? totals_.associated : totals_.items);
            } catch (const pst::Error& e) {
                if (stops_the_copy(e)) throw;
                ++totals_.failed;
                say(std::string(kind) + " " + std::to_string(i + 1) + " of " + path, e.what());
            }
        }
    }

    // Runs a read of the source; damage is printed and counted, and false returned.
    template <typename Read, typename What>
    bool attempt(Read read, What what) {
        try {
            read();
            return true;
        } catch (const pst::Error& e) {
            if (stops_the_copy(e)) throw;
            unreadable(what(), e.what());
            return false;
        }
    }

    void unreadable(const std::string& what, const std::string& why) {
        ++totals_.unreadable;
        say(what, why);
    }

    void say(const std::string& what, const std::string& why) {
        if (!quiet_) std::printf("%s: %s\n", what.c_str(), why.c_str());
    }

    pst::StoreWriter& dst_;
    bool quiet_;
    pst::ndb::Nid wastebasket_;
    std::set<pst::ndb::Nid> seen_;
    Totals totals_;
};

int usage() {
    std::fprintf(stderr,
                 "usage: pstcopy SRC DST --format unicode|ansi --encryption none|compressible|high\n"
                 "               [--password P] [--source-password P] [--display-name NAME] [--replace]\n"
                 "               [--keep-partial] [--quiet]\n");
    return 2;
}

int run(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> files;
    pst::NewStoreOptions options;
    std::optional<std::u16string> source_password;
    bool replace = false, keep_partial = false, quiet = false, have_format = false, have_crypt = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::invalid_argument(a);
            return args[++i];
        };
        try {
            if (a == "--format") {
                std::string v = value();
                if (v == "unicode") options.format = pst::ndb::Format::Unicode;
                else if (v == "ansi") options.format = pst::ndb::Format::Ansi;
                else return usage();
                have_format = true;
            } else if (a == "--encryption") {
                std::string v = value();
                if (v == "none") options.encryption = pst::CryptMethod::None;
                else if (v == "compressible") options.encryption = pst::CryptMethod::Permute;
                else if (v == "high") options.encryption = pst::CryptMethod::Cyclic;
                else return usage();
                have_crypt = true;
            } else if (a == "--password") {
                options.password = pst::from_utf8(value());
            } else if (a == "--source-password") {
                source_password = pst::from_utf8(value());
            } else if (a == "--display-name") {
                options.display_name = pst::from_utf8(value());
            } else if (a == "--replace") {
                replace = true;
            } else if (a == "--keep-partial") {
                keep_partial = true;
            } else if (a == "--quiet") {
                quiet = true;
            } else if (!a.empty() && a[0] == '-') {
                return usage();
            } else {
                files.push_back(paths[i]);
            }
        } catch (const std::invalid_argument&) {
            return usage();
        }
    }
    if (files.size() != 2 || !have_format || !have_crypt) return usage();
    std::error_code ec;
    if (std::filesystem::equivalent(files[0], files[1], ec)) {
        std::fprintf(stderr, "pstcopy: the target is the source file, which is never written.\n");
        return 3;
    }
    auto start = std::chrono::steady_clock::now();
    const bool target_existed = std::filesystem::exists(files[1], ec);
    std::unique_ptr<pst::StoreWriter> dst;
    // A copy that stops leaves no file that could pass for a whole copy.
    auto stop = [&](const std::string& why) {
        std::fprintf(stderr, "pstcopy: stopped: %s\n", why.c_str());
        bool ours = dst != nullptr || !target_existed;
        if (dst && keep_partial) {
            try {
                dst->close();
            } catch (const pst::Error& e) {
                std::fprintf(stderr, "pstcopy: %s\n", e.what());
            }
        }
        dst.reset();
        if (!ours) return 3;
        if (keep_partial) {
            if (std::filesystem::exists(files[1], ec))
                std::fprintf(stderr, "pstcopy: the partial copy %s is kept.\n", files[1].u8string().c_str());
        } else if (std::filesystem::remove(files[1], ec)) {
            std::fprintf(stderr, "pstcopy: the partial copy was removed (--keep-partial keeps it).\n");
        }
        return 3;
    };
    Totals t;
    uint64_t size = 0;
    try {
        std::optional<pst::Store> src;
        try {
            src = pst::Store::open(files[0], source_password);
        } catch (const pst::Error& e) {
            std::fprintf(stderr, "pstcopy: %s\n", e.what());
            return 3;
        }
        if (options.display_name.empty()) options.display_name = src->display_name();
        dst = pst::StoreWriter::create(files[1], options, replace);
        // Saves share commits as the store library stand-in's do.
        dst->set_commit_policy(pst::StoreWriter::kCopyCommitPolicy);
        Copier copier(*dst, quiet, wastebasket_of(*src));
        copier.root(src->root_folder(), dst->root_folder());
        t = copier.totals();
        dst->close();
        dst.reset();
        size = std::filesystem::file_size(files[1]);
    } catch (const std::exception& e) {
        return stop(e.what());
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t src_size = std::filesystem::file_size(files[0]);
    std::printf("copied %zu folders, %zu items, %zu associated items; %zu failed; %zu unreadable lists; "
                "%zu lossy texts; %zu skipped\n",
                t.folders, t.items, t.associated, t.failed, t.unreadable, t.lossy, t.skipped);
    std::printf("source %llu bytes, target %llu bytes, %.2f s, %.1f MB/s, %.0f items/s\n",
                static_cast<unsigned long long>(src_size), static_cast<unsigned long long>(size), secs,
                secs > 0 ? src_size / 1e6 / secs : 0.0, secs > 0 ? (t.items + t.associated) / secs : 0.0);
    return t.failed || t.unreadable ? 1 : 0;
}

}  // namespace

PST_TOOL_MAIN(run)
