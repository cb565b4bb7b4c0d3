// pstcopy SRC DST --format unicode|ansi --encryption none|compressible|high [--password P]
//         [--source-password P] [--display-name NAME] [--replace] [--quiet]
//
// A new PST file DST with the whole folder tree of SRC and every item (associated items too),
// through the library's reader and writer. Prints one line per failed item and a summary
// (folders, items, bytes, seconds, MB/s, items/s). Saved items share commits as the program's
// own copies do (StoreWriter::kCopyCommitPolicy). Exit code 0 when everything was copied, 1 when
// some items could not be, 2 on a usage error, 3 when the copy stopped (the source cannot be
// opened, the target cannot be created, or it reached its format's size limit).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/util/text.h"

namespace {

struct Totals {
    size_t folders = 0, items = 0, associated = 0, failed = 0, lossy = 0, skipped = 0;
};

std::string u8(const std::u16string& s) { return pst::to_utf8(s); }

// The source's Deleted Items (whatever its language calls it) goes into the new store's.
pst::ndb::Nid wastebasket_of(const pst::Store& s) {
    auto id = s.properties().get_binary(pst::tag_id(pst::tag::IpmWastebasketEntryId));
    return id && id->size() >= 24 ? pst::ByteView(*id).u32(20) : 0;
}

void copy_folder(const pst::Folder& src, pst::StoreWriter& dst, pst::FolderId target, Totals& t, bool quiet,
                 pst::ndb::Nid wastebasket) {
    auto copy_item = [&](const pst::Message& m, bool associated) {
        auto item = dst.add_item(target, m.message_class(), associated);
        item->copy_from(m);
        item->save();
        t.lossy += item->report().lossy_text_values;
        t.skipped += item->report().skipped_properties + item->report().skipped_objects;
        ++(associated ? t.associated : t.items);
    };
    for (size_t i = 0; i < src.item_count(); ++i) {
        try {
            copy_item(src.item(i), false);
        } catch (const pst::Error& e) {
            if (e.code() == pst::ErrorCode::TooLarge) throw;
            ++t.failed;
            if (!quiet) std::printf("item %zu of %s: %s\n", i + 1, u8(src.path()).c_str(), e.what());
        }
    }
    for (size_t i = 0; i < src.associated_item_count(); ++i) {
        try {
            copy_item(src.associated_item(i), true);
        } catch (const pst::Error& e) {
            if (e.code() == pst::ErrorCode::TooLarge) throw;
            ++t.failed;
            if (!quiet) std::printf("associated item %zu of %s: %s\n", i + 1, u8(src.path()).c_str(), e.what());
        }
    }
    for (const pst::Folder& sub : src.subfolders()) {
        std::u16string name = sub.nid() == wastebasket ? u"Deleted Items" : sub.name();
        auto existing = dst.find_subfolder(target, name);
        pst::FolderId id = existing ? *existing : dst.add_folder(target, name, sub.container_class());
        ++t.folders;
        copy_folder(sub, dst, id, t, quiet, wastebasket);
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: pstcopy SRC DST --format unicode|ansi --encryption none|compressible|high\n"
                 "               [--password P] [--source-password P] [--display-name NAME] [--replace] [--quiet]\n");
    return 2;
}

int run(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& paths) {
    std::vector<std::filesystem::path> files;
    pst::NewStoreOptions options;
    std::optional<std::u16string> source_password;
    bool replace = false, quiet = false, have_format = false, have_crypt = false;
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
    auto start = std::chrono::steady_clock::now();
    Totals t;
    uint64_t size = 0;
    try {
        pst::Store src = pst::Store::open(files[0], source_password);
        if (options.display_name.empty()) options.display_name = src.display_name();
        auto dst = pst::StoreWriter::create(files[1], options, replace);
        // Saves share commits as the store library stand-in's do.
        dst->set_commit_policy(pst::StoreWriter::kCopyCommitPolicy);
        try {
            copy_folder(src.root_folder(), *dst, dst->root_folder(), t, quiet, wastebasket_of(src));
        } catch (const pst::Error& e) {
            if (e.code() != pst::ErrorCode::TooLarge) throw;
            std::printf("stopped: %s\n", e.what());
            dst->close();
            return 3;
        }
        dst->close();
        size = std::filesystem::file_size(files[1]);
    } catch (const pst::Error& e) {
        std::fprintf(stderr, "pstcopy: %s\n", e.what());
        return 3;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t src_size = std::filesystem::file_size(files[0]);
    std::printf("copied %zu folders, %zu items, %zu associated items; %zu failed; %zu lossy texts; %zu skipped\n",
                t.folders, t.items, t.associated, t.failed, t.lossy, t.skipped);
    std::printf("source %llu bytes, target %llu bytes, %.2f s, %.1f MB/s, %.0f items/s\n",
                static_cast<unsigned long long>(src_size), static_cast<unsigned long long>(size), secs,
                secs > 0 ? src_size / 1e6 / secs : 0.0, secs > 0 ? (t.items + t.associated) / secs : 0.0);
    return t.failed ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        args.push_back(pst::to_utf8(std::u16string(reinterpret_cast<const char16_t*>(argv[i]))));
        paths.emplace_back(argv[i]);
    }
    return run(args, paths);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
        paths.emplace_back(argv[i]);
    }
    return run(args, paths);
}
#endif
