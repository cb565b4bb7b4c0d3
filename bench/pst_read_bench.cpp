// pst_read_bench: reads a whole store the way a copier does and prints how fast.
//
//   pst_read_bench FILE [--password P] [--repeat N]
//
// Every item of every folder of the tree (folder-associated items too), with every property
// value, every recipient row, every attachment's data and every embedded item, to any depth.
// Prints one line per run and a summary line:
//   items N  values N  value-bytes N  seconds S  items/s X  MB/s Y
// MB/s is the file's size (10^6 bytes) over the time to read it all.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "pst/messaging/store.h"
#include "pst/util/text.h"

namespace {

struct Totals {
    uint64_t items = 0, values = 0, bytes = 0;
};

void read_set(const pst::PropertySet& props, Totals& t) {
    static uint8_t buf[64 * 1024];
    for (const pst::Property& p : props.list()) {
        ++t.values;
        if (p.in_subnode) {
            auto s = props.open(p.id());
            while (size_t n = s->read(buf, sizeof buf)) t.bytes += n;
        } else {
            t.bytes += props.read(p.id()).size();
        }
    }
}

void read_message(const pst::Message& m, Totals& t) {
    read_set(m.properties(), t);
    for (size_t i = 0; i < m.recipient_count(); ++i) read_set(m.recipient(i).properties(), t);
    for (size_t i = 0; i < m.attachment_count(); ++i) {
        pst::Attachment a = m.attachment(i);
        read_set(a.properties(), t);  // the attachment's data is one of its properties
        if (a.is_embedded_message()) read_message(a.embedded_message(), t);
    }
}

Totals read_store(const std::filesystem::path& file, const std::optional<std::u16string>& password) {
    Totals t;
    pst::Store store = pst::Store::open(file, password);
    store.walk([&](const pst::Folder& f, int) {
        read_set(f.properties(), t);
        for (size_t i = 0; i < f.item_count(); ++i, ++t.items) read_message(f.item(i), t);
        for (size_t i = 0; i < f.associated_item_count(); ++i, ++t.items) read_message(f.associated_item(i), t);
    });
    return t;
}

template <class Char>
int main_impl(int argc, Char** argv) {
    std::optional<std::filesystem::path> file;
    std::optional<std::u16string> password;
    int repeat = 3;
    auto text = [](const Char* s) {
        std::basic_string<Char> str(s);
        if constexpr (sizeof(Char) == 1) return pst::from_utf8(std::string(str.begin(), str.end()));
        else return std::u16string(str.begin(), str.end());
    };
    for (int i = 1; i < argc; ++i) {
        std::u16string arg = text(argv[i]);
        if (arg == u"--password" && i + 1 < argc) password = text(argv[++i]);
        else if (arg == u"--repeat" && i + 1 < argc) repeat = std::stoi(pst::to_utf8(text(argv[++i])));
        else if (!file) file = std::filesystem::path(argv[i]);
        else file.reset(), i = argc;
    }
    if (!file || repeat < 1) {
        std::fputs("usage: pst_read_bench FILE [--password P] [--repeat N]\n", stderr);
        return 2;
    }
    try {
        double size_mb = static_cast<double>(std::filesystem::file_size(*file)) / 1e6;
        double best = 1e100;
        Totals t;
        for (int r = 0; r < repeat; ++r) {
            auto start = std::chrono::steady_clock::now();
            t = read_store(*file, password);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (s < best) best = s;
        }
        std::printf("items %llu  values %llu  value-bytes %llu  seconds %.4f  items/s %.0f  MB/s %.1f\n",
                    static_cast<unsigned long long>(t.items), static_cast<unsigned long long>(t.values),
                    static_cast<unsigned long long>(t.bytes), best, static_cast<double>(t.items) / best,
                    size_mb / best);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pst_read_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return main_impl(argc, argv); }
#else
int main(int argc, char** argv) { return main_impl(argc, argv); }
#endif
