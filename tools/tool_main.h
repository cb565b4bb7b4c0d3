// The entry point of a PST tool: its arguments as UTF-8 texts (options, passwords, messages) and as
// paths (file names exactly as given, whatever the code page). A tool defines
//   int run(const std::vector<std::string>& args, const std::vector<std::filesystem::path>& paths);
// and ends with PST_TOOL_MAIN(run). Windows programs take their arguments as UTF-16 (wmain).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pst/util/text.h"

#ifdef _WIN32
#define PST_TOOL_MAIN(run)                                                                        \
    int wmain(int argc, wchar_t** argv) {                                                         \
        std::vector<std::string> args;                                                            \
        std::vector<std::filesystem::path> paths;                                                 \
        for (int i = 1; i < argc; ++i) {                                                          \
            args.push_back(pst::to_utf8(std::u16string(reinterpret_cast<const char16_t*>(argv[i])))); \
            paths.emplace_back(argv[i]);                                                          \
        }                                                                                         \
        return run(args, paths);                                                                  \
    }
#else
#define PST_TOOL_MAIN(run)                        \
    int main(int argc, char** argv) {             \
        std::vector<std::string> args;            \
        std::vector<std::filesystem::path> paths; \
        for (int i = 1; i < argc; ++i) {          \
            args.emplace_back(argv[i]);           \
            paths.emplace_back(argv[i]);          \
        }                                         \
        return run(args, paths);                  \
    }
#endif
