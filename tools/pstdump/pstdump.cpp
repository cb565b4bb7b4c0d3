// pstdump: prints the folder tree of a PST file, and optionally its items.
//
//   pstdump [--items] FILE [--password P]
//
// One line per folder of the tree a mail client shows, in walk order (the root first; a
// folder, then its sub-folders in order, depth first):
//   <folder path> TAB <item count> TAB <container class>
// With --items, after each folder one line per item (index from 1):
//   TAB <index> TAB <message class> TAB <subject> TAB <sender e-mail address> TAB <message size>
//   TAB <recipient count> TAB <attachment count>
// Text is UTF-8; tabs and line breaks inside a field are printed as spaces. Errors go to
// standard error and the exit status is non-zero (2 for a usage error).
#include <cstdio>
#include <optional>
#include <string>

#include "pst/messaging/store.h"
#include "pst/util/text.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::string field(const std::u16string& text) {
    std::string s = pst::to_utf8(text);
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

int usage() {
    std::fputs("usage: pstdump [--items] FILE [--password P]\n", stderr);
    return 2;
}

int run(const std::filesystem::path& file, const std::optional<std::u16string>& password, bool items) {
    bool item_failed = false;
    try {
        pst::Store store = pst::Store::open(file, password);
        store.walk([&](const pst::Folder& folder, int) {
            size_t count = folder.item_count();
            std::printf("%s\t%zu\t%s\n", field(folder.path()).c_str(), count, field(folder.container_class()).c_str());
            if (!items) return;
            for (size_t i = 0; i < count; ++i) {
                try {
                    pst::Message m = folder.item(i);
                    auto size = m.message_size();
                    std::printf("\t%zu\t%s\t%s\t%s\t%s\t%zu\t%zu\n", i + 1, field(m.message_class()).c_str(),
                                field(m.subject()).c_str(), field(m.sender_email_address()).c_str(),
                                size ? std::to_string(*size).c_str() : "", m.recipient_count(), m.attachment_count());
                } catch (const pst::Error& e) {
                    std::fflush(stdout);
                    std::fprintf(stderr, "pstdump: item %zu of %s: %s\n", i + 1, field(folder.path()).c_str(), e.what());
                    item_failed = true;
                }
            }
        });
    } catch (const pst::Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "pstdump: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "pstdump: %s\n", e.what());
        return 1;
    }
    return item_failed ? 1 : 0;
}

template <class Char>
int main_impl(int argc, Char** argv) {
    std::optional<std::filesystem::path> file;
    std::optional<std::u16string> password;
    bool items = false;
    auto text = [](const Char* s) {
        std::basic_string<Char> str(s);
        if constexpr (sizeof(Char) == 1) return pst::from_utf8(std::string(str.begin(), str.end()));
        else return std::u16string(str.begin(), str.end());
    };
    for (int i = 1; i < argc; ++i) {
        std::u16string arg = text(argv[i]);
        if (arg == u"--items") {
            items = true;
        } else if (arg == u"--password") {
            if (++i >= argc) return usage();
            password = text(argv[i]);
        } else if (!arg.empty() && arg[0] == u'-' && arg != u"-") {
            return usage();
        } else if (!file) {
            file = std::filesystem::path(argv[i]);
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    return run(*file, password, items);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    return main_impl(argc, argv);
}
#else
int main(int argc, char** argv) { return main_impl(argc, argv); }
#endif
