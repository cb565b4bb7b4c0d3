// pstgen OUT --size-mb N [--seed S] [--format unicode|ansi] [--encryption none|compressible|high]
//
// Writes a generated test store of about N MB (see generator.h). Prints what it wrote. Exit
// code 0, 2 on a usage error, 3 when it fails; an ANSI store that reaches its format's size
// limit before N MB stops there (exit 0, and says so).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "generator.h"
#include "pst/util/error.h"
#include "pst/util/text.h"

#include "tool_main.h"

namespace {

// Prints the synopsis to stderr and returns 2, the usage exit code, so every parse failure can
// simply `return usage()`.
int usage() {
    std::fprintf(stderr, "usage: pstgen OUT --size-mb N [--seed S] [--format unicode|ansi] "
                         "[--encryption none|compressible|high] [--quiet]\n");
    return 2;
}

// Walks `args` once, so each option's value is consumed in the same pass. `args` and `paths` come
// from the same argv, which means an index into one names the same argument in the other.
int run(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& paths) {
    pstgen::Options o;
    std::filesystem::path out;
    bool have_size = false, quiet = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns false when the option is the last argument (e.g. a bare `--seed`). Otherwise it
        // advances `i` past the value, so the loop does not read that value again as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        // `std::stoull` throws on text such as "abc" or a number too large for 64 bits, and the
        // handler turns that into a usage error.
        try {
            if (a == "--size-mb") {
                if (!value(v)) return usage();
                o.size_mb = std::stoull(v);
                have_size = true;
            } else if (a == "--seed") {
                if (!value(v)) return usage();
                o.seed = std::stoull(v);
            } else if (a == "--format") {
                if (!value(v)) return usage();
                if (v == "unicode") o.format = pst::ndb::Format::Unicode;
                else if (v == "ansi") o.format = pst::ndb::Format::Ansi;
                else return usage();
            } else if (a == "--encryption") {
                if (!value(v)) return usage();
                if (v == "none") o.encryption = pst::CryptMethod::None;
                else if (v == "compressible") o.encryption = pst::CryptMethod::Permute;
                else if (v == "high") o.encryption = pst::CryptMethod::Cyclic;
                else return usage();
            } else if (a == "--quiet") {
                quiet = true;
            } else if (!a.empty() && a[0] == '-') {
                return usage();
            } else {
                // Only one bare argument is allowed; a second one is a usage error.
                if (!out.empty()) return usage();
                // Taken from `paths` rather than `args` so the file name stays exactly as given.
                out = paths[i];
            }
        } catch (const std::exception&) {
            return usage();
        }
    }
    // The output path and `--size-mb` are both required; seed, format and encryption keep the
    // `Options` defaults.
    if (out.empty() || !have_size) return usage();
    auto start = std::chrono::steady_clock::now();
    try {
        pstgen::Result r = pstgen::generate(out, o, [&](const pstgen::Result& p) {
            // The leading `\r` redraws one stderr line each time; `>> 20` gives whole MB, e.g.
            // 15,728,640 bytes shows as 15.
            if (!quiet) std::fprintf(stderr, "\r%llu items, %llu MB", (unsigned long long)p.items, (unsigned long long)(p.file_size >> 20));
        });
        // Ends the progress line before the summary goes to stdout.
        if (!quiet) std::fprintf(stderr, "\n");
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("wrote %llu folders, %llu items, %llu attachments; %llu bytes in %.1f s%s\n",
                    (unsigned long long)r.folders, (unsigned long long)r.items, (unsigned long long)r.attachments,
                    (unsigned long long)r.file_size, secs,
                    r.stopped_at_limit ? "; stopped at the format's size limit" : "");
    } catch (const pst::Error& e) {
        std::fprintf(stderr, "pstgen: %s\n", e.what());
        // A failed generation exits with 3. Reaching the ANSI limit is not a failure: it still
        // returns 0 and is only noted in the summary.
        return 3;
    }
    return 0;
}

}  // namespace

PST_TOOL_MAIN(run)
