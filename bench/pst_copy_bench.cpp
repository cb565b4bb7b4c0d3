// pst_copy_bench SOURCE TARGET_DIR [--password P] [--commit-items N] [--commit-mb M] [--commit-ms T]
//
// Times the library's end-to-end copy of SOURCE (the whole folder tree, every item and
// associated item, through the reader and the writer) into a new Unicode store with compressible
// encryption, and beside it a plain copy of the same file's bytes, in the same run. Prints one
// line of figures: the source size, items, seconds and MB/s of both copies, items/s, the ratio of
// the two throughputs, the commits made and the process's peak memory. Saves are committed as
// pstcopy commits them, or as the --commit-* options say (--commit-items 1: every save).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/util/text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t peak_memory_bytes() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS pmc{};
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PeakWorkingSetSize;
#else
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<uint64_t>(ru.ru_maxrss) * 1024;
#endif
}

// What `cp` does: the file's bytes into a new file, in large pieces, flushed.
void plain_copy(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("CopyFileW failed");
#else
    std::string cmd = "cp '" + from.string() + "' '" + to.string() + "' && sync '" + to.string() + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cp failed");
#endif
}

size_t copy_folder(const pst::Folder& src, pst::StoreWriter& dst, pst::FolderId target) {
    size_t n = 0;
    auto copy = [&](const pst::Message& m, bool associated) {
        auto item = dst.add_item(target, m.message_class(), associated);
        item->copy_from(m);
        item->save();
        ++n;
    };
    for (size_t i = 0; i < src.item_count(); ++i) copy(src.item(i), false);
    for (size_t i = 0; i < src.associated_item_count(); ++i) copy(src.associated_item(i), true);
    for (const pst::Folder& sub : src.subfolders()) {
        auto existing = dst.find_subfolder(target, sub.name());
        n += copy_folder(sub, dst, existing ? *existing : dst.add_folder(target, sub.name(), sub.container_class()));
    }
    return n;
}

int usage() {
    std::fprintf(stderr, "usage: pst_copy_bench SOURCE TARGET_DIR [--password P] [--commit-items N] [--commit-mb M] "
                         "[--commit-ms T]\n");
    return 2;
}

int run(const std::vector<fs::path>& args) {
    if (args.size() < 2) return usage();
    std::optional<std::u16string> password;
    pst::CommitPolicy policy = pst::StoreWriter::kCopyCommitPolicy;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        const std::string option = args[i].u8string(), value = args[i + 1].u8string();
        if (option == "--password") password = pst::from_utf8(value);
        else if (option == "--commit-items") policy.items = std::stoul(value);
        else if (option == "--commit-mb") policy.bytes = std::stoull(value) << 20;
        else if (option == "--commit-ms") policy.interval = std::chrono::milliseconds(std::stoll(value));
        else return usage();
    }
    const fs::path source = args[0];
    const fs::path plain = args[1] / "bench_plain_copy.pst", target = args[1] / "bench_library_copy.pst";
    const double mb = static_cast<double>(fs::file_size(source)) / 1e6;

    // The plain copy first: it also brings the source into the page cache, as the library's
    // copy will find it.
    double t0 = now();
    plain_copy(source, plain);
    double cp_secs = now() - t0;
    fs::remove(plain);

    t0 = now();
    size_t items = 0;
    uint64_t commits = 0;
    {
        pst::Store src = pst::Store::open(source, password);
        pst::NewStoreOptions o;
        o.format = pst::ndb::Format::Unicode;
        o.encryption = pst::CryptMethod::Permute;
        o.display_name = src.display_name();
        auto dst = pst::StoreWriter::create(target, o, true);
        dst->set_commit_policy(policy);
        items = copy_folder(src.root_folder(), *dst, dst->root_folder());
        dst->close();
        commits = dst->stats().commits;
    }
    double secs = now() - t0;
    const uint64_t out_size = fs::file_size(target);
    fs::remove(target);
    std::printf("source %.1f MB, %zu items | library copy %.2f s, %.1f MB/s, %.0f items/s, target %.1f MB, "
                "%llu commits | cp %.2f s, %.1f MB/s | library/cp throughput %.0f%% | peak memory %.1f MB\n",
                mb, items, secs, mb / secs, items / secs, out_size / 1e6, static_cast<unsigned long long>(commits),
                cp_secs, mb / cp_secs, 100.0 * cp_secs / secs, peak_memory_bytes() / 1048576.0);
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<fs::path> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pst_copy_bench: %s\n", e.what());
        return 3;
    }
}
#else
int main(int argc, char** argv) {
    std::vector<fs::path> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pst_copy_bench: %s\n", e.what());
        return 3;
    }
}
#endif
