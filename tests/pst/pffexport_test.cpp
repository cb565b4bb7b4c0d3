// Interoperability: what this library reads from each sample equals what libpff's pffexport
// exports from it. pffexport runs in the test (with -d, which also dumps every property).
//
// Folders and items are matched by node id, which pffexport logs. For every folder of the tree
// under the IPM subtree: the name, the parent, the item count and every property. For every item
// (embedded ones included): subject, sender, every property, the recipients (rows and their
// columns) and the attachments (names and sizes, embedded items compared in turn).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "pst/messaging/store.h"
#include "pst/util/text.h"
#include "samples.h"

namespace fs = std::filesystem;
using namespace pst;

namespace {

using Values = std::map<std::pair<uint32_t, uint32_t>, Bytes>;  // (property id, type) -> bytes

// ItemValues.txt: "Set: n", "Entry type: 0x...", "Value type: 0x...", then hex lines.
std::vector<Values> read_item_values(const fs::path& file) {
    std::vector<Values> sets;
    std::ifstream in(file);
    std::string line;
    long set = -1;
    uint32_t id = 0, type = 0;
    Bytes* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("Set:", 0) == 0) {
            set = std::stol(line.substr(4));
            if (set >= static_cast<long>(sets.size())) sets.resize(static_cast<size_t>(set) + 1);
            current = nullptr;
        } else if (line.rfind("Entry type:", 0) == 0) {
            id = static_cast<uint32_t>(std::stoul(line.substr(line.find("0x")), nullptr, 16));
        } else if (line.rfind("Value type:", 0) == 0) {
            type = static_cast<uint32_t>(std::stoul(line.substr(line.find("0x")), nullptr, 16));
            current = &sets[static_cast<size_t>(set)][{id, type}];
            current->clear();
        } else if (current && line.size() > 12 && line.compare(0, 2, "0x") == 0 && line.compare(10, 2, ": ") == 0) {
            // "0x00000010: 41 00 52 00 ... 00   A.R.]." : 16 hex bytes in the 49 columns after the offset.
            std::istringstream hex(line.substr(12, 49));
            std::string byte;
            while (hex >> byte) current->push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
        }
    }
    return sets;
}

// OutlookHeaders.txt / Recipients.txt: "Key:<tabs>value" lines; blocks separated by blank lines.
std::vector<std::map<std::string, std::string>> read_blocks(const fs::path& file) {
    std::vector<std::map<std::string, std::string>> blocks(1);
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!blocks.back().empty()) blocks.emplace_back();
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = line.find_first_not_of('\t', colon + 1);
        blocks.back()[line.substr(0, colon)] = v == std::string::npos ? "" : line.substr(v);
    }
    if (blocks.back().empty()) blocks.pop_back();
    return blocks;
}

struct PffExport {
    struct FolderDir {
        std::string dir, name, parent;
    };
    std::map<uint32_t, FolderDir> folders;
    std::map<std::pair<std::string, uint32_t>, std::string> items;  // (parent dir, node id) -> item dir
    std::map<std::string, size_t> item_counts;                        // folder dir -> items exported
    std::multiset<std::string> skipped;                                // classes of items not exported

    // Runs pffexport on `pst` into `work`; false when it is not installed.
    bool run(const fs::path& pst, const fs::path& work) {
        fs::remove_all(work);
        fs::create_directories(work);
        std::string cmd = "pffexport -q -d -l '" + (work / "log").string() + "' -t '" + (work / "x").string() + "' '" +
                          pst.string() + "' >/dev/null 2>&1";
        if (std::system("command -v pffexport >/dev/null 2>&1") != 0) return false;
        std::system(cmd.c_str());
        std::ifstream in(work / "log");
        std::string line, pending_parent;
        uint32_t pending_nid = 0;
        bool pending_folder = false, pending_item = false;
        static const std::regex processing(R"(^Processing ([a-z ]+): \d+ \(identifier: (\d+)\) in path: (.*)/$)");
        static const std::regex saving(R"(^Saving folder with name: (.*) as: (.*)$)");
        static const std::regex created(R"(^Created directory: (.*)\.$)");
        static const std::regex skipped_line(R"(^Skipped export of item: \d+ out of: \d+ of type: (.*) \(0x[0-9a-f]+\)\.$)");
        std::smatch m;
        while (std::getline(in, line)) {
            if (std::regex_match(line, m, processing)) {
                pending_nid = static_cast<uint32_t>(std::stoul(m[2]));
                pending_parent = m[3];
                pending_folder = m[1] == "folder";
                pending_item = !pending_folder;
                if (pending_item) ++item_counts[pending_parent];
            } else if (pending_folder && std::regex_match(line, m, saving)) {
                folders[pending_nid] = FolderDir{pending_parent + "/" + m[2].str(), m[1], pending_parent};
                pending_folder = false;
            } else if (pending_item && std::regex_match(line, m, created)) {
                items[{pending_parent, pending_nid}] = m[1];
                pending_item = false;
            } else if (std::regex_match(line, m, skipped_line)) {
                // The log does not say which folder a skipped item is in, only its class.
                skipped.insert(m[1]);
            }
        }
        return true;
    }
};

std::string utf8(const std::u16string& s) { return to_utf8(s); }

const char* recipient_type_name(int32_t t) {
    switch (t) {
    case 1: return "To";
    case 2: return "CC";
    case 3: return "BCC";
    default: return "";
    }
}

// Every property of `props` against a pffexport value set.
void expect_same_values(const PropertySet& props, const Values& theirs, const std::string& where) {
    Values ours;
    for (const Property& p : props.list()) ours[{p.id(), p.type()}] = props.read(p.id());
    for (const auto& [key, bytes] : theirs) {
        auto it = ours.find(key);
        if (it == ours.end()) {
            ADD_FAILURE() << where << ": libpff has property " << hex(key.first) << " type " << hex(key.second);
            continue;
        }
        EXPECT_EQ(it->second, bytes) << where << ": property " << hex(key.first) << " type " << hex(key.second);
    }
    for (const auto& [key, bytes] : ours)
        EXPECT_TRUE(theirs.count(key)) << where << ": libpff lacks property " << hex(key.first) << " type "
                                       << hex(key.second);
}

void expect_same_item(const Message& m, const fs::path& dir, const PffExport& pff, const std::string& where) {
    auto values = read_item_values(dir / "ItemValues.txt");
    ASSERT_FALSE(values.empty()) << where << ": no ItemValues.txt in " << dir;
    expect_same_values(m.properties(), values[0], where);

    // Mail items have their headers summarised (contacts, appointments... have other files).
    if (fs::exists(dir / "OutlookHeaders.txt")) {
        auto headers = read_blocks(dir / "OutlookHeaders.txt");
        std::map<std::string, std::string> h = headers.empty() ? std::map<std::string, std::string>{} : headers[0];
        EXPECT_EQ(utf8(m.subject()), h["Subject"]) << where;
        EXPECT_EQ(utf8(m.sender_name()), h["Sender name"]) << where;
        // libpff shows the stored address; for an Exchange sender ours is the SMTP address when known.
        std::u16string raw_sender = m.properties().get_string(tag_id(tag::SenderEmailAddress)).value_or(u"");
        EXPECT_EQ(utf8(raw_sender), h["Sender email address"]) << where;
        if (raw_sender != m.sender_email_address()) {
            EXPECT_EQ(m.sender_email_address(), m.properties().get_string(tag_id(tag::SenderSmtpAddress)).value_or(u"?"));
        }
    }

    // Recipients: the summary file and every column of every row.
    auto recipients = m.recipients();
    auto listed = read_blocks(dir / "Recipients.txt");
    ASSERT_EQ(listed.size(), recipients.size()) << where;
    auto rows = read_item_values(dir / "RecipientsItemValues.txt");
    for (size_t i = 0; i < recipients.size(); ++i) {
        EXPECT_EQ(utf8(recipients[i].display_name()), listed[i]["Display name"]) << where << " recipient " << i;
        EXPECT_EQ(utf8(recipients[i].email_address()), listed[i]["Email address"]) << where << " recipient " << i;
        EXPECT_EQ(recipient_type_name(recipients[i].recipient_type()), listed[i]["Recipient type"]) << where;
        if (i < rows.size()) {
            // libpff lists every column of a row; ours lists the cells the row sets.
            Values set_cells;
            for (const auto& [key, bytes] : rows[i])
                if (recipients[i].properties().has(static_cast<PropId>(key.first))) set_cells[key] = bytes;
            expect_same_values(recipients[i].properties(), set_cells, where + " recipient " + std::to_string(i));
        }
    }

    // Attachments: files as "<n>_<name>" (n padded to the width of the count) with the data's
    // size; items as Attachment<n>/<kind><n>.
    auto attachments = m.attachments();
    const size_t width = std::to_string(attachments.size()).size();
    for (size_t i = 0; i < attachments.size(); ++i) {
        const Attachment& a = attachments[i];
        std::string n = std::to_string(i + 1);
        n.insert(0, width - n.size(), '0');
        char numbered[32];
        std::snprintf(numbered, sizeof numbered, "Attachment%05zu", i + 1);
        fs::path adir = dir / "Attachments";
        std::string at = where + " attachment " + n;
        if (a.is_embedded_message()) {
            auto it = pff.items.find({(adir / numbered).string(), a.embedded_message().nid()});
            ASSERT_TRUE(it != pff.items.end()) << at << ": libpff exported no attached item";
            expect_same_item(a.embedded_message(), it->second, pff, at);
            continue;
        }
        if (!a.has_data()) continue;
        fs::path file;
        if (fs::is_directory(adir))
            for (const auto& e : fs::directory_iterator(adir)) {
                std::string name = e.path().filename().string();
                if (name.rfind(n + "_", 0) == 0 || name == numbered) file = e.path();
            }
        ASSERT_FALSE(file.empty()) << at << ": libpff exported no file";
        EXPECT_EQ(fs::file_size(file), a.data_size()) << at;
        std::string expected = a.filename().empty() ? numbered : n + "_" + utf8(a.filename());
        if (expected.find_first_of("/\\:*?\"<>|") == std::string::npos) {
            EXPECT_EQ(file.filename().string(), expected) << at;
        }
    }
}

class PffExportComparison : public ::testing::TestWithParam<test::Sample> {};

TEST_P(PffExportComparison, FoldersItemsAndPropertiesEqualLibpff) {
    const test::Sample& s = GetParam();
    if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << CV_SAMPLES_DIR;
    fs::path work = fs::temp_directory_path() / ("pst-pff-" + std::string(s.file));
    PffExport pff;
    if (!pff.run(test::sample_path(s), work)) GTEST_SKIP() << "pffexport is not installed (package pff-tools)";

    Store store = Store::open(test::sample_path(s), test::password_of(s));
    std::set<std::string> our_dirs;
    std::multiset<std::string> not_exported;
    size_t items = 0;
    store.walk([&](const Folder& f, int depth) {
        auto it = pff.folders.find(f.nid());
        ASSERT_TRUE(it != pff.folders.end()) << utf8(f.path()) << ": libpff did not export this folder";
        const auto& dir = it->second;
        our_dirs.insert(dir.dir);
        std::string where = utf8(f.path());
        if (depth > 0) {
            EXPECT_EQ(utf8(f.name()), dir.name) << where;
        }
        auto values = read_item_values(fs::path(dir.dir) / "ItemValues.txt");
        if (!values.empty()) {
            expect_same_values(f.properties(), values[0], where);
        }
        // With -d pffexport exports the folder-associated items too. An item it skips (a kind
        // it does not export) must be one it names as skipped.
        size_t exported = 0;
        auto compare = [&](const Message& m, const std::string& what) {
            auto item = pff.items.find({dir.dir, m.nid()});
            if (item == pff.items.end()) {
                not_exported.insert(utf8(m.message_class()));
                return;
            }
            ++exported;
            expect_same_item(m, item->second, pff, where + " " + what);
        };
        for (size_t i = 0; i < f.item_count(); ++i) {
            ++items;
            compare(f.item(i), "item " + std::to_string(i + 1));
        }
        for (size_t i = 0; i < f.associated_item_count(); ++i)
            compare(f.associated_item(i), "associated item " + std::to_string(i + 1));
        EXPECT_EQ(exported, pff.item_counts[dir.dir]) << where << ": libpff exported items that are not ours";
    });
    EXPECT_EQ(items, s.items);
    // Skipped items are named in the log wherever they are; ours outside the tree are not ours.
    for (const std::string& c : not_exported) {
        auto it = pff.skipped.find(c);
        ASSERT_TRUE(it != pff.skipped.end()) << "libpff neither exported nor skipped an item of class " << c;
        pff.skipped.erase(it);
    }
    // No folder of libpff's tree under the IPM subtree is missing from ours.
    const std::string root = pff.folders.at(store.root_folder().nid()).dir;
    for (const auto& [nid, dir] : pff.folders)
        if (dir.dir.rfind(root + "/", 0) == 0) {
            EXPECT_TRUE(our_dirs.count(dir.dir)) << dir.dir << " missing from ours";
        }
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Samples, PffExportComparison, ::testing::ValuesIn(test::readable_samples()),
                         [](const auto& info) { return test::test_name(info.param); });

}  // namespace
