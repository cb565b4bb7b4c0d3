// Files the writer makes, read by independent readers: libpff's pffinfo and pffexport and
// libpst's readpst (Debian packages pff-tools and pst-utils). For every format, encryption and
// password, the samples are copied by pstcopy into a new store; then our strict check passes,
// pffinfo opens it, pffexport exports every item with the same subject, bodies, recipients and
// attachment bytes as from the source, and readpst converts every item as it does the source's.
// Also pstcopy on the fixtures of files other programs write and of damaged files. Native only
// (the tools are Linux programs).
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
#include "fixtures.h"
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

// The source's Deleted Items (named in its own language) goes into the new store's.
ndb::Nid wastebasket_of(const Store& s) {
    auto id = s.properties().get_binary(tag_id(tag::IpmWastebasketEntryId));
    return id && id->size() >= 24 ? ByteView(*id).u32(20) : 0;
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

std::string pstcopy_options(const Combo& c) {
    return std::string("--format ") + (c.format == ndb::Format::Ansi ? "ansi" : "unicode") + " --encryption " +
           (c.crypt == CryptMethod::None ? "none" : c.crypt == CryptMethod::Permute ? "compressible" : "high") +
           (c.password ? " --password interop" : "");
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
        std::string copied;
        EXPECT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(test::sample_path(sample.file)) + " " + quote(target) +
                          " --quiet " + pstcopy_options(combo) + (src_pw ? std::string(" --source-password ") + src_pw : ""),
                      &copied),
                  0)
            << copied;
        EXPECT_NE(copied.find("; 0 failed; 0 unreadable lists;"), std::string::npos) << copied;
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

// ---- pstcopy on files other programs write and on damaged files -----------------------------------

// Items of a store rooted at `top`, by folder path below it.
std::map<std::string, std::vector<std::u16string>> subjects_by_folder(const fs::path& file) {
    std::map<std::string, std::vector<std::u16string>> out;
    Store s = Store::open(file);
    const size_t top = s.root_folder().path().size();
    s.walk([&](const Folder& f, int depth) {
        if (depth == 0) return;
        auto& subjects = out[to_utf8(f.path().substr(top))];
        for (size_t i = 0; i < f.item_count(); ++i) subjects.push_back(f.item(i).subject());
    });
    return out;
}

TEST(PstcopyTest, ItemsWhoseNamedPropertiesBecomeOneAreCopied) {
    TempDir dir;
    const fs::path src = dir.path() / "names.pst";
    test::make_store_with_colliding_names(src);
    for (const char* format : {"unicode", "ansi"}) {
        SCOPED_TRACE(format);
        const fs::path copy = dir.path() / (std::string(format) + ".pst");
        std::string out;
        ASSERT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(src) + " " + quote(copy) + " --format " + format +
                          " --encryption compressible",
                      &out),
                  0)
            << out;
        // The second value of the item's and of its recipient's.
        EXPECT_NE(out.find("1 items, 0 associated items; 0 failed; 0 unreadable lists; 0 lossy texts; 2 skipped"),
                  std::string::npos)
            << out;
        CheckReport r = check_pst(copy, CheckOptions{true});
        EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults[0]);
        Store s = Store::open(copy);
        Message m = s.folder_by_path(u"\\\\Names\\Inbox")->item(0);
        EXPECT_EQ(m.subject(), test::CollidingNames::kSubject);
        std::optional<int32_t> value;
        for (const Property& p : m.properties().list())
            if (p.named && *p.named == test::CollidingNames::first()) value = m.properties().get_int32(p.id());
        EXPECT_EQ(value, test::CollidingNames::kItemValue);
    }
}

TEST(PstcopyTest, ADamagedFolderCostsOnlyItsOwnItems) {
    TempDir dir;
    const fs::path src = dir.path() / "damaged.pst", copy = dir.path() / "copy.pst";
    test::make_store_with_damaged_folder(src);
    std::string out;
    EXPECT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(src) + " " + quote(copy) + " --format ansi --encryption none", &out), 1)
        << out;
    // The folder that cannot be listed, once, with its path and the library's description.
    const std::string line = "items of \\\\Damaged store\\Damaged: The file is damaged: ";
    const size_t at = out.find(line);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(line, at + 1), std::string::npos) << out;
    EXPECT_NE(out.find("copied 5 folders, 6 items, 0 associated items; 0 failed; 1 unreadable lists;"), std::string::npos)
        << out;
    CheckReport r = check_pst(copy, CheckOptions{true});
    EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults[0]);
    const std::map<std::string, std::vector<std::u16string>> want = {
        {"\\Deleted Items", {}},
        {"\\Before", {u"Before 1", u"Before 2", u"Before 3"}},
        {"\\Damaged", {}},
        {"\\After", {u"After 1", u"After 2"}},
        {"\\After\\Deep", {u"Deep 1"}},
    };
    EXPECT_EQ(subjects_by_folder(copy), want);
}

// Every sample with items in two folders or more, the fullest folder's contents table damaged:
// the copy holds every other folder's items.
TEST(PstcopyTest, ASampleWithOneDamagedFolderKeepsEveryOtherFolder) {
    if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << test::samples_dir();
    TempDir dir;
    int samples = 0;
    for (const test::Sample& sample : test::all_samples()) {
        const fs::path damaged = dir.path() / sample.file, copy = dir.path() / "copy.pst";
        fs::copy_file(test::sample_path(sample), damaged, fs::copy_options::overwrite_existing);
        fs::permissions(damaged, fs::perms::owner_write, fs::perm_options::add);
        // Item counts by the copy's folder path (the source's Deleted Items under the copy's name).
        std::map<std::string, size_t> want;
        std::string damaged_path;
        {
            Store src = Store::open(damaged, test::password_of(sample));
            const std::u16string top = src.root_folder().path();
            std::string bin;
            for (const Folder& f : src.root_folder().subfolders())
                if (f.nid() == wastebasket_of(src)) bin = "\\" + to_utf8(f.name());
            size_t fullest = 0, holding = 0;
            ndb::Nid fullest_nid = 0;
            src.walk([&](const Folder& f, int depth) {
                if (depth == 0) return;
                std::string path = to_utf8(f.path().substr(top.size()));
                if (!bin.empty() && (path == bin || path.rfind(bin + "\\", 0) == 0))
                    path = "\\Deleted Items" + path.substr(bin.size());
                want[path] += f.item_count();
                holding += f.item_count() > 0;
                if (f.item_count() > fullest) {
                    fullest = f.item_count();
                    fullest_nid = f.nid();
                    damaged_path = path;
                }
            });
            if (holding < 2) continue;
            want[damaged_path] -= fullest;
            test::damage_node_data(damaged, ndb::with_type(fullest_nid, ndb::NidType::ContentsTable));
        }
        SCOPED_TRACE(std::string(sample.file) + ", damaged: " + damaged_path);
        ++samples;
        std::string out;
        EXPECT_EQ(run(quote(PSTCOPY_EXE) + " " + quote(damaged) + " " + quote(copy) +
                          " --format unicode --encryption none --replace" +
                          (sample.password ? std::string(" --source-password ") + sample.password : ""),
                      &out),
                  1)
            << out;
        EXPECT_NE(out.find("items of "), std::string::npos) << out;
        std::map<std::string, size_t> got;
        for (const auto& [path, subjects] : subjects_by_folder(copy)) got[path] = subjects.size();
        for (const auto& [path, count] : want) EXPECT_EQ(got[path], count) << path;
    }
    EXPECT_GE(samples, 5);
}

std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PstcopyTest, ACopyThatStopsLeavesNoPartialFileUnlessAsked) {
    TempDir dir;
    const fs::path gen = dir.path() / "gen.pst", existing = dir.path() / "existing.pst", copy = dir.path() / "copy.pst";
    std::string out;
    ASSERT_EQ(run(quote(PSTGEN_EXE) + " " + quote(gen) + " --size-mb 3 --seed 5 --quiet", &out), 0) << out;
    { std::ofstream(existing) << "someone else's file"; }
    const std::string source = file_bytes(gen);
    // The target cannot be written past 500 KB (a full disk): SIGXFSZ ignored, the write fails.
    const std::string small_disk = "sh -c \"trap '' XFSZ; ulimit -f 1000; exec \\\"\\$0\\\" \\\"\\$@\\\"\" ";
    struct Case {
        const char* what;
        std::string command;
        fs::path target;
        bool target_left;
    } cases[] = {
        {"the source cannot be opened", quote(PSTCOPY_EXE) + " " + quote(dir.path() / "none.pst") + " " + quote(copy), copy, false},
        {"the target exists", quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(existing), existing, true},
        {"the target is the source", quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(gen) + " --replace", gen, true},
        {"the target's folder is missing", quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(dir.path() / "no" / "x.pst"),
         dir.path() / "no" / "x.pst", false},
        {"the disk is full", small_disk + quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(copy), copy, false},
        {"the disk is full, --keep-partial", small_disk + quote(PSTCOPY_EXE) + " " + quote(gen) + " " + quote(copy) + " --keep-partial",
         copy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.command + " --format unicode --encryption none --quiet", &out), 3) << out;
        EXPECT_NE(out.find("pstcopy: "), std::string::npos) << out;
        EXPECT_EQ(fs::exists(c.target), c.target_left) << out;
    }
    EXPECT_EQ(file_bytes(existing), "someone else's file");
    EXPECT_TRUE(file_bytes(gen) == source) << "the source changed";
    // What was kept holds what the last commit held, and is sound.
    CheckReport r = check_pst(copy, CheckOptions{true});
    EXPECT_TRUE(r.ok()) << (r.faults.empty() ? "" : r.faults[0]);
    EXPECT_NO_THROW(subjects_by_folder(copy));
}

}  // namespace
