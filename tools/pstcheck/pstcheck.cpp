// pstcheck FILE [--strict] [--quiet]: the structural check of a PST file (see pst/check.h).
// Prints every fault (and, unless --quiet, every note) and a summary; exits 0 when the file
// has no fault, 1 when it has, 2 on a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "pst/check/check.h"
#include "pst/util/text.h"

#include "tool_main.h"

namespace {

int run(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& paths) {
    pst::CheckOptions options;
    bool quiet = false;
    std::vector<std::filesystem::path> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--strict") options.strict = true;
        else if (args[i] == "--quiet") quiet = true;
        else if (args[i] == "--max") {
            if (++i >= args.size()) return 2;
            options.max_faults = std::stoul(args[i]);
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "pstcheck: unknown option %s\n", args[i].c_str());
            return 2;
        } else {
            files.push_back(paths[i]);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: pstcheck FILE... [--strict] [--quiet] [--max N]\n");
        return 2;
    }
    int rc = 0;
    for (const auto& file : files) {
        pst::CheckReport r = pst::check_pst(file, options);
        auto u8 = file.u8string();
        std::string name(u8.begin(), u8.end());
        for (const auto& f : r.faults) std::printf("%s: FAULT: %s\n", name.c_str(), f.c_str());
        if (!quiet)
            for (const auto& n : r.notes) std::printf("%s: note: %s\n", name.c_str(), n.c_str());
        std::printf("%s: %s: %zu faults; %llu pages, %llu blocks, %llu nodes, %llu folders, %llu messages, %llu attachments\n",
                    name.c_str(), r.ok() ? "OK" : "DAMAGED", r.fault_count, (unsigned long long)r.pages,
                    (unsigned long long)r.blocks, (unsigned long long)r.nodes, (unsigned long long)r.folders,
                    (unsigned long long)r.messages, (unsigned long long)r.attachments);
        if (!r.ok()) rc = 1;
    }
    return rc;
}

}  // namespace

PST_TOOL_MAIN(run)
