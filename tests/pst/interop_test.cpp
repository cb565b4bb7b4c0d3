// Files the writer makes, read by independent readers: libpff's pffinfo and pffexport and
// libpst's readpst (Debian packages pff-tools and pst-utils). For every format, encryption and
// password, real items from the samples are copied into a new store; then our strict check
// passes, pffinfo opens it, pffexport exports every item with the same subject, bodies,
// recipients and attachment bytes as from the source, and readpst converts every item as it
// does the source's. Native only (the tools are Linux programs).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pst/check/check.h"
#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/ndb/ndb.h"
#include "pst/util/crc.h"
#include "pst/util/text.h"
#include "samples.h"

namespace {

namespace fs = std::filesystem;
using namespace pst;

bool have_tool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quote(const fs::path& p) {
    std::string s = p.string(), out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command; returns its exit status and standard output.
int run(const std::string& command, std::string* output = nullptr) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    int status = pclose(pipe);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("pstw_interop_" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// ---- what pffexport exports -----------------------------------------------------------------------

const std::regex kItemDir("(Message|Contact|DistributionList|Appointment|Task|Note|Activity|Meeting|Document|Conflict|Item)\\d{5}");

std::string normalize(std::string name) { return std::regex_replace(name, kItemDir, "$1#"); }

// The files of one exported item: path (numbering removed) -> digest of the content. The size
// line of the header files differs by design (a copy takes its own size).
using ItemDigest = std::map<std::string, uint32_t>;

ItemDigest digest_item(const fs::path& dir, bool text_files) {
    ItemDigest d;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string rel = normalize(fs::relative(e.path(), dir).generic_string());
        bool is_text = e.path().extension() == ".txt" || e.path().extension() == ".html" || e.path().extension() == ".rtf";
        if (is_text && !text_files) {
            d[rel] = 0;
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), {});
        if (e.path().extension() == ".txt") {
            std::string kept, line;
            std::istringstream lines(content);
            while (std::getline(lines, line))
                if (line.rfind("Size:", 0) != 0) kept += line + "\n";
            content = kept;
        }
        d[rel] = crc32(content.data(), content.size());
    }
    return d;
}

// Folder path (relative to the exported tree's top) -> the items it holds, in any order.
using ExportTree = std::map<std::string, std::multiset<ItemDigest>>;

ExportTree read_export(const fs::path& top, bool text_files) {
    ExportTree tree;
    if (!fs::exists(top)) return tree;
    std::vector<fs::path> dirs = {top};
    while (!dirs.empty()) {
        fs::path d = dirs.back();
        dirs.pop_back();
        for (const auto& e : fs::directory_iterator(d)) {
            if (!e.is_directory()) continue;
            if (std::regex_match(e.path().filename().string(), kItemDir)) {
                tree[fs::relative(d, top).generic_string()].insert(digest_item(e.path(), text_files));
            } else {
                dirs.push_back(e.path());
            }
        }
    }
    return tree;
}

// The folder of an export that holds the store's visible tree.
fs::path export_top(const fs::path& export_dir, const std::u16string& ipm_name) {
    return export_dir / to_utf8(ipm_name);
}

// readpst's per-folder counts ("name" - N items done, M items skipped), without the names: a
// store's localized folder names are its own.
std::multiset<std::string> readpst_counts(const std::string& output) {
    std::multiset<std::string> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        auto pos = line.find("\" - ");
        if (pos != std::string::npos && line.find(" items done, ") != std::string::npos) lines.insert(line.substr(pos + 4));
    }
    return lines;
}

// ---- copying ----------------------------------------------------------------------------------------

struct Copied {
    size_t items = 0;
    size_t lossy_items = 0;
};

// The source's Deleted Items (named in its own language) goes into the new store's.
ndb::Nid wastebasket_of(const Store& s) {
    auto id = s.properties().get_binary(tag_id(tag::IpmWastebasketEntryId));
    return id && id->size() >= 24 ? ByteView(*id).u32(20) : 0;
}

void copy_tree(const Folder& src, StoreWriter& dst, FolderId target, Copied& c, ndb::Nid wastebasket) {
    auto copy = [&](const Message& m, bool associated) {
        auto item = dst.add_item(target, m.message_class(), associated);
        item->copy_from(m);
        item->save();
        ++c.items;
        if (item->report().lossy_text_values) ++c.lossy_items;
    };
    for (size_t i = 0; i < src.item_count(); ++i) copy(src.item(i), false);
    for (size_t i = 0; i < src.associated_item_count(); ++i) copy(src.associated_item(i), true);
    for (const Folder& sub : src.subfolders()) {
        std::u16string name = sub.nid() == wastebasket ? u"Deleted Items" : sub.name();
        auto existing = dst.find_subfolder(target, name);
        copy_tree(sub, dst, existing ? *existing : dst.add_folder(target, name, sub.container_class()), c, wastebasket);
    }
}

// The export's folder paths with the source's Deleted Items under the new store's name.
ExportTree rename_wastebasket(const ExportTree& tree, const std::string& name) {
    if (name.empty() || name == "Deleted Items") return tree;
    ExportTree out;
    for (const auto& [path, items] : tree) {
        std::string p = path;
        if (p == name || p.rfind(name + "/", 0) == 0) p = "Deleted Items" + p.substr(name.size());
        out[p] = items;
    }
    return out;
}

struct SourceSample {
    const char* file;
    // Its text survives an ANSI store byte for byte as pffexport shows it (Western text in the
    // items' own code page); the others hold text pffexport only decodes as Windows-1252.
    bool western;
};
const SourceSample kSources[] = {
    {"uni-msg-in-msg.pst", false},        {"uni-200-recipients.pst", true},   {"uni-attach-inline.pst", true},
    {"uni-all-item-kinds.pst", true},     {"uni-dist-list.pst", true},        {"uni-fai-items.pst", true},
    {"uni-appointment-contact.pst", false}, {"uni-tika-embedded.pst", false}, {"uni-2003-cyclic-pw.pst", true},
    {"ansi-sample2.pst", true},           {"ansi-97-permute-pw.pst", true},
};

const char* password_of(const char* file) {
    for (const test::Sample& s : test::all_samples())
        if (std::string(s.file) == file) return s.password;
    return nullptr;
}

struct Combo {
    ndb::Format format;
    CryptMethod crypt;
    bool password;
};
const Combo kCombos[] = {
    {ndb::Format::Unicode, CryptMethod::None, false},   {ndb::Format::Unicode, CryptMethod::Permute, true},
    {ndb::Format::Unicode, CryptMethod::Cyclic, false}, {ndb::Format::Unicode, CryptMethod::None, true},
    {ndb::Format::Ansi, CryptMethod::None, false},      {ndb::Format::Ansi, CryptMethod::Permute, false},
    {ndb::Format::Ansi, CryptMethod::Cyclic, true},     {ndb::Format::Ansi, CryptMethod::Permute, true},
};

std::string combo_name(const Combo& c) {
    return std::string(c.format == ndb::Format::Ansi ? "ansi" : "unicode") + "_" +
           (c.crypt == CryptMethod::None ? "none" : c.crypt == CryptMethod::Permute ? "compressible" : "high") +
           (c.password ? "_pw" : "");
}

class InteropTest : public ::testing::TestWithParam<Combo> {
protected:
    void SetUp() override {
        if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << test::samples_dir();
        for (const char* tool : {"pffinfo", "pffexport", "readpst"})
            if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed (packages pff-tools, pst-utils)";
    }
};

// What the independent readers make of a source sample, computed once.
struct SourceView {
    ExportTree with_text, without_text;
    std::multiset<std::string> readpst;
};
std::map<std::string, SourceView>& source_views() {
    static std::map<std::string, SourceView> views;
    return views;
}

TEST_P(InteropTest, CopiesReadAsTheirSourcesInEveryReader) {
    const Combo combo = GetParam();
    TempDir dir;
    for (const SourceSample& sample : kSources) {
        SCOPED_TRACE(std::string(sample.file) + " -> " + combo_name(combo));
        const char* src_pw = password_of(sample.file);
        std::optional<std::u16string> src_password;
        if (src_pw) src_password = from_utf8(src_pw);
        Store src = Store::open(test::sample_path(sample.file), src_password);
        const std::u16string src_top = src.root_folder().name();

        SourceView& view = source_views()[sample.file];
        if (view.with_text.empty() && view.readpst.empty()) {
            fs::path out = dir.path() / ("src_" + std::string(sample.file));
            run("cd " + quote(dir.path()) + " && pffexport -q -m items -f all -t " + quote(out) + " " +
                quote(test::sample_path(sample.file)));
            std::string bin;
            if (ndb::Nid wb = wastebasket_of(src))
                for (const Folder& f : src.root_folder().subfolders())
                    if (f.nid() == wb) bin = to_utf8(f.name());
            view.with_text = rename_wastebasket(read_export(export_top(out.string() + ".export", src_top), true), bin);
            view.without_text = rename_wastebasket(read_export(export_top(out.string() + ".export", src_top), false), bin);
            // readpst writes what it converts: a directory of its own for every run. "-j 0" keeps it in
            // one process: with its worker processes it now and then drops a whole folder on a busy
            // machine (seen on unchanged files that read correctly straight afterwards).
            std::string text;
            fs::path rp = dir.path() / ("rp_src_" + std::string(sample.file));
            fs::create_directories(rp);
            run("readpst -j 0 -D -o " + quote(rp) + " " + quote(test::sample_path(sample.file)), &text);
            view.readpst = readpst_counts(text);
        }

        fs::path target = dir.path() / (std::string(sample.file) + "." + combo_name(combo) + ".pst");
        NewStoreOptions o;
        o.format = combo.format;
        o.encryption = combo.crypt;
        o.display_name = src.display_name();
        if (combo.password) o.password = u"interop";
        Copied copied;
        {
            auto w = StoreWriter::create(target, o);
            copy_tree(src.root_folder(), *w, w->root_folder(), copied, wastebasket_of(src));
            w->close();
        }
        CheckReport r = check_pst(target, CheckOptions{true});
        EXPECT_TRUE(r.ok()) << "pstcheck: " << (r.faults.empty() ? "" : r.faults[0]);
        std::string info;
        EXPECT_EQ(run("pffinfo " + quote(target), &info), 0) << info;

        fs::path out = dir.path() / ("dst_" + target.filename().string());
        run("cd " + quote(dir.path()) + " && pffexport -q -m items -f all -t " + quote(out) + " " + quote(target));
        const bool text_exact = combo.format == ndb::Format::Unicode || sample.western;
        ExportTree got = read_export(export_top(out.string() + ".export", u"Top of Personal Folders"), text_exact);
        const ExportTree& want = text_exact ? view.with_text : view.without_text;
        EXPECT_EQ(got.size(), want.size()) << "folders holding items";
        for (const auto& [folder, items] : want) {
            auto it = got.find(folder);
            ASSERT_TRUE(it != got.end()) << "folder " << folder << " is missing from the export";
            EXPECT_EQ(it->second.size(), items.size()) << "items of " << folder;
            EXPECT_TRUE(it->second == items) << "the items of " << folder << " differ from the source's";
        }

        std::string text;
        fs::path rp = dir.path() / ("rp_dst_" + target.filename().string());
        fs::create_directories(rp);
        EXPECT_EQ(run("readpst -j 0 -D -o " + quote(rp) + " " + quote(target), &text), 0) << text;
        // readpst reports each folder by name, with the items it converted and skipped: the same
        // as for the source (the store's own top line carries the source's display name).
        EXPECT_EQ(readpst_counts(text), view.readpst) << text;
        fs::remove(target);
    }
}

INSTANTIATE_TEST_SUITE_P(FormatEncryptionPassword, InteropTest, ::testing::ValuesIn(kCombos),
                         [](const ::testing::TestParamInfo<Combo>& i) { return combo_name(i.param); });

TEST(InteropEmptyStoreTest, AnEmptyStoreOpensInEveryReader) {
    for (const char* tool : {"pffinfo", "readpst"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    for (ndb::Format format : {ndb::Format::Unicode, ndb::Format::Ansi}) {
        SCOPED_TRACE(ndb::to_string(format));
        fs::path file = dir.path() / (std::string(ndb::to_string(format)) + ".pst");
        NewStoreOptions o;
        o.format = format;
        o.display_name = u"Empty";
        StoreWriter::create(file, o)->close();
        CheckReport r = check_pst(file, CheckOptions{true});
        EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults[0]);
        std::string out;
        EXPECT_EQ(run("pffinfo " + quote(file), &out), 0) << out;
        EXPECT_NE(out.find(format == ndb::Format::Ansi ? "32-bit" : "64-bit"), std::string::npos) << out;
        fs::create_directories(dir.path() / "rp");
        EXPECT_EQ(run("readpst -j 0 -D -o " + quote(dir.path() / "rp") + " " + quote(file), &out), 0) << out;
        // As for an empty store made by a mail client: the top folder and Deleted Items.
        EXPECT_NE(out.find("\"Empty\" - 1 items done, 0 items skipped."), std::string::npos) << out;
    }
}

// The tools: pstgen writes a store, pstcopy copies it, pstcheck judges both and a damaged copy.
TEST(ToolsTest, GenerateCopyAndCheckFromTheCommandLine) {
    TempDir dir;
    const fs::path gen = dir.path() / "gen.pst", copy = dir.path() / "copy.pst";
    std::string out;
    ASSERT_EQ(run(quote(PSTGEN_EXE) + " " + quote(gen) + " --size-mb 3 --seed 7 --quiet", &out), 0) << out;
    EXPECT_EQ(run(quote(PSTCHECK_EXE) + " --strict --quiet " + quote(gen), &out), 0) << out;
    ASSERT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(copy) + " --format ansi --encryption high --password p --quiet", &out), 0) << out;
    EXPECT_NE(out.find(" 0 failed"), std::string::npos) << out;
    EXPECT_EQ(run(quote(PSTCHECK_EXE) + " --strict " + quote(copy), &out), 0) << out;
    // A copy over an existing file is refused; usage errors say so.
    EXPECT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(copy) + " --format ansi --encryption high", &out), 3) << out;
    EXPECT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(copy) + " --format ebcdic --encryption none", &out), 2);
    EXPECT_EQ(run(quote(PSTCHECK_EXE), &out), 2);
    // Damage: one byte inside a data block.
    uint64_t offset = 0;
    {
        auto ndb = ndb::Ndb::open(File::open_read(copy));
        ndb->for_each_block([&](const ndb::BbtEntry& e) {
            if (ndb::bid_is_internal(e.bref.bid) || e.cb < 64) return true;
            offset = e.bref.ib + 10;
            return false;
        });
    }
    ASSERT_NE(offset, 0u);
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(static_cast<std::streamoff>(offset));
        char c = 0;
        f.read(&c, 1);
        c = static_cast<char>(c ^ 0x5A);
        f.seekp(static_cast<std::streamoff>(offset));
        f.write(&c, 1);
    }
    EXPECT_EQ(run(quote(PSTCHECK_EXE) + " --quiet " + quote(copy), &out), 1) << out;
    EXPECT_NE(out.find("FAULT"), std::string::npos) << out;
}

}  // namespace
