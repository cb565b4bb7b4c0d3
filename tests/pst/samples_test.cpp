// The real sample files: every one opens and is read whole (or, the damaged one, refused);
// passwords; chosen contents; damaged copies; reading on demand.
#include <gtest/gtest.h>

#include <fstream>

#include "pst/messaging/store.h"
#include "pst/util/crc.h"
#include "pst/util/text.h"
#include "samples.h"

namespace fs = std::filesystem;
using namespace pst;
using test::Sample;

namespace {

// GTEST_SKIP returns from the test body, so this must come before anything the test does with the
// files.
#define REQUIRE_SAMPLES() \
    if (!test::samples_present()) GTEST_SKIP() << "samples not found at " << CV_SAMPLES_DIR

// Reads the whole file as raw bytes; the extra parentheses make the first argument an expression
// rather than a function declaration. A file that cannot be opened gives empty Bytes.
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Running sums over one full read; bytes counts property values only, since attachment streams are
// drained and compared but not added.
struct ReadTotals {
    size_t items = 0, properties = 0, recipients = 0, attachments = 0, embedded = 0;
    uint64_t bytes = 0;
};

// Reads in 1000-byte chunks until read returns 0 and discards the data; only the count matters,
// and it is compared with a declared size.
uint64_t drain(ltp::ValueStream& s) {
    uint8_t buf[1000];
    uint64_t total = 0;
    for (size_t n; (n = s.read(buf, sizeof buf)) > 0;) total += n;
    return total;
}

// For each property, the size actually read must equal the size the list reports; a mismatch names
// the tag in hex.
void read_set(const PropertySet& props, ReadTotals& t) {
    for (const Property& p : props.list()) {
        ++t.properties;
        // Large values through the stream, the others whole: both must give the listed size.
        uint64_t got = p.in_subnode ? drain(*props.open(p.id())) : props.read(p.id()).size();
        EXPECT_EQ(got, p.size) << hex(p.tag);
        t.bytes += got;
    }
}

// Recurses through embedded messages, so totals cover messages nested to any depth; each level
// must report a depth one greater than its container.
void read_whole(const Message& m, ReadTotals& t) {
    read_set(m.properties(), t);
    for (const Recipient& r : m.recipients()) {
        ++t.recipients;
        read_set(r.properties(), t);
    }
    for (const Attachment& a : m.attachments()) {
        ++t.attachments;
        read_set(a.properties(), t);
        // Both attachment streams are read only when present, and each must give exactly its
        // declared size.
        if (a.has_data()) {
            EXPECT_EQ(drain(*a.open_data()), a.data_size());
        }
        if (a.has_object_data()) {
            EXPECT_EQ(drain(*a.open_object_data()), a.object_data_size());
        }
        if (a.is_embedded_message()) {
            ++t.embedded;
            Message e = a.embedded_message();
            EXPECT_EQ(e.embedding_depth(), m.embedding_depth() + 1);
            read_whole(e, t);
        }
    }
}

// Runs once per entry of all_samples(), named by test_name().
class EverySample : public ::testing::TestWithParam<Sample> {};

TEST_P(EverySample, OpensWalksAndReadsEveryItemWhole) {
    REQUIRE_SAMPLES();
    const Sample& s = GetParam();
    // password_of() gives nullopt for samples without a password, so those open with none.
    Store store = Store::open(test::sample_path(s), test::password_of(s));
    EXPECT_EQ(store.format(), s.format);
    EXPECT_EQ(store.crypt_method(), s.crypt);
    EXPECT_EQ(store.has_password(), s.password != nullptr);
    EXPECT_EQ(to_utf8(store.display_name()), s.display_name);

    // Every folder path starts with two backslashes and the display name: for "sample2" the root
    // path is \\sample2 and a child's starts with \\sample2\.
    const std::u16string root = u"\\\\" + store.display_name();
    size_t folders = 0;
    ReadTotals t;
    store.walk([&](const Folder& f, int depth) {
        ++folders;
        std::u16string path = f.path();
        // Only depth 0 may equal the root path exactly; deeper folders must carry the root and a
        // separator as their prefix.
        if (depth == 0) {
            EXPECT_EQ(path, root);
        } else {
            EXPECT_EQ(path.substr(0, root.size() + 1), root + u"\\");
        }
        // Each walked path must lead back to the same node through the path lookup, which tests
        // both directions at once.
        auto found = store.folder_by_path(path);
        ASSERT_TRUE(found) << to_utf8(path);
        EXPECT_EQ(found->nid(), f.nid());
        read_set(f.properties(), t);
        // Only normal items add to t.items; associated items are read whole but not counted,
        // matching the sample's items field.
        for (size_t i = 0; i < f.item_count(); ++i) {
            ++t.items;
            read_whole(f.item(i), t);
        }
        for (size_t i = 0; i < f.associated_item_count(); ++i) {
            Message fai = f.associated_item(i);
            // Every item reached through associated_item() must say it is associated.
            EXPECT_TRUE(fai.is_associated());
            read_whole(fai, t);
        }
    });
    EXPECT_EQ(folders, s.folders);
    EXPECT_EQ(t.items, s.items);
    // folder_paths() must list as many paths as the walk visited folders.
    EXPECT_EQ(store.folder_paths().size(), s.folders);
    // A name that is not in the store gives an empty result rather than an error.
    EXPECT_FALSE(store.folder_by_path(root + u"\\No Such Folder"));
}

INSTANTIATE_TEST_SUITE_P(Samples, EverySample, ::testing::ValuesIn(test::all_samples()),
                         [](const auto& info) { return test::test_name(info.param); });

// broken-header-crc.pst is not in all_samples(); only this test and the lenient check use it.
TEST(Samples, TheFileWithABrokenHeaderIsRefused) {
    REQUIRE_SAMPLES();
    try {
        Store::open(test::sample_path("broken-header-crc.pst"));
        // FAIL returns from the test body, so reaching it ends the test as failed.
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Corrupt);
        EXPECT_EQ(e.corruption(), Corruption::CrcMismatch);
        // rfind with position 0 can only match at the start, so this checks that the message
        // begins with the given words.
        EXPECT_EQ(std::string(e.what()).rfind("The file is damaged: ", 0), 0u) << e.what();
    }
}

// Each case either opens or throws the listed code; an error in a case with no expected code stops
// the test through ASSERT_TRUE.
TEST(Samples, Passwords) {
    REQUIRE_SAMPLES();
    struct Case {
        const char* file;
        const char* password;  // nullptr: none given
        std::optional<ErrorCode> error;
    };
    // "a1seller" and "A1SELLERS" show that a password one character short or differing in case is
    // refused; "" shows that an empty password counts as given and wrong.
    const Case cases[] = {
        {"ansi-97-permute-pw.pst", "pass12345", std::nullopt},
        {"uni-2003-cyclic-pw.pst", "quickquick", std::nullopt},
        {"uni-2007-pw.pst", "a1sellers", std::nullopt},
        {"uni-2007-pw.pst", nullptr, ErrorCode::PasswordRequired},
        {"uni-2007-pw.pst", "a1seller", ErrorCode::WrongPassword},
        {"uni-2007-pw.pst", "A1SELLERS", ErrorCode::WrongPassword},
        {"ansi-97-permute-pw.pst", "", ErrorCode::WrongPassword},
        {"uni-empty.pst", "anything", std::nullopt},  // no password: any opens it
        {"ansi-empty.pst", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<std::u16string> pw;
        if (c.password) pw = from_utf8(c.password);
        try {
            Store store = Store::open(test::sample_path(c.file), pw);
            EXPECT_FALSE(c.error) << c.file << " opened with " << (c.password ? c.password : "(none)");
            // check_password is only asked when a password was given and the store has one; a
            // store without one opens with any password, as uni-empty.pst shows.
            if (c.password && store.has_password()) {
                EXPECT_TRUE(store.check_password(*pw));
            }
        } catch (const Error& e) {
            ASSERT_TRUE(c.error) << c.file << ": " << e.what();
            EXPECT_EQ(e.code(), *c.error) << c.file << ": " << e.what();
        }
    }
    // The hash of the uni-2003 samples' password is pinned to a fixed value, so a change in the
    // hash function shows up even if opening still works.
    EXPECT_EQ(Store::password_hash(u"quickquick"), 0xFF939387u);
}

TEST(Samples, ChosenItems) {
    REQUIRE_SAMPLES();
    {
        Store s = Store::open(test::sample_path("uni-200-recipients.pst"));
        // The item is taken from root_folder() directly, by index.
        Message m = s.root_folder().item(0);
        EXPECT_EQ(m.subject(), u"200 recipients");
        ASSERT_EQ(m.recipient_count(), 200u);
        EXPECT_EQ(m.recipient(0).email_address(), u"xmailuser1@xmailserver.test");
        EXPECT_EQ(m.recipient(199).display_name(), u"xmailuser200@xmailserver.test");
        // The last recipient's type is expected to be 1.
        EXPECT_EQ(m.recipient(199).recipient_type(), 1);
    }
    {
        Store s = Store::open(test::sample_path("uni-attach-inline.pst"));
        Message m = s.root_folder().item(0);
        ASSERT_EQ(m.attachment_count(), 2u);
        EXPECT_EQ(m.attachment(0).filename(), u"attach.png");
        EXPECT_EQ(m.attachment(0).data_size(), 1558u);
        EXPECT_EQ(m.attachment(1).filename(), u"image001.png");
        EXPECT_EQ(m.attachment(1).data_size(), 809u);
        Bytes png = m.attachment(1).read_data();
        // The first four bytes are compared so the data is known to be a PNG stream, not just the
        // right length.
        EXPECT_EQ(Bytes(png.begin(), png.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
    }
    {
        Store s = Store::open(test::sample_path("uni-msg-in-msg.pst"));
        Message m = s.root_folder().item(0);
        EXPECT_EQ(m.subject(), u"I have attachments!");
        ASSERT_EQ(m.attachment_count(), 2u);
        ASSERT_TRUE(m.attachment(0).is_embedded_message());
        Message inner = m.attachment(0).embedded_message();
        // An message that came from an attachment reports itself as embedded.
        EXPECT_TRUE(inner.is_embedded());
        EXPECT_EQ(inner.subject(), u"Microsoft Outlook \u30C6\u30B9\u30C8 \u30E1\u30C3\u30BB\u30FC\u30B8");
        EXPECT_EQ(inner.message_class(), u"IPM.Note");
        EXPECT_EQ(m.attachment(1).filename(), u"green.png");
    }
    {
        // An ANSI item from an Exchange sender: the SMTP address in place of the X.500 one.
        Store s = Store::open(test::sample_path("ansi-sample2.pst"));
        // The path is dereferenced without a check: the sample must hold this folder.
        Message m = s.folder_by_path(u"\\\\sample2\\Sample2")->item(0);
        EXPECT_EQ(m.subject(), u"Here is a sample message");
        EXPECT_EQ(m.sender_email_address(), u"terrymah@microsoft.com");
        // In this ANSI file the subject is stored as an 8-bit string, and subject() still returns
        // UTF-16.
        EXPECT_EQ(m.properties().type_of(tag_id(tag::Subject)), ptype::String8);
        // The item declares code page 1252, by which its 8-bit text is decoded.
        EXPECT_EQ(m.codepage(), 1252u);
        EXPECT_EQ(m.message_size(), 103861u);
        EXPECT_EQ(m.attachment_count(), 1u);
    }
    {
        // A subject stored with its prefix marker; dates of a delivered item.
        Store s = Store::open(test::sample_path("uni-tika-embedded.pst"));
        Message m = s.root_folder().item(5);
        // The raw property begins with two U+0001 characters, and subject() returns the text after
        // them.
        EXPECT_EQ(m.properties().get_string(tag_id(tag::Subject))->substr(0, 2), std::u16string(u"\x01\x01"));
        EXPECT_EQ(m.subject(), u"[WEBINAR] - \"Introducing Couchbase Server 2.5\"");
        ASSERT_TRUE(m.submit_time());
        ASSERT_TRUE(m.delivery_time());
        // The submit time must not be later than the delivery time.
        EXPECT_LE(*m.submit_time(), *m.delivery_time());
        // 26 February 2014 lies 41696 days after the automation epoch.
        EXPECT_EQ(static_cast<int>(filetime_to_variant_date(*s.root_folder().item(3).delivery_time())), 41696);
    }
}

// Three ways to fail before any PST content is read: a missing file, a file that is not a PST, and
// a directory.
TEST(Samples, OpenErrors) {
    REQUIRE_SAMPLES();
    fs::path dir = fs::temp_directory_path() / "pst-open-errors";
    // create_directories does not fail if the directory is left over from an earlier run.
    fs::create_directories(dir);
    {
        // The temporary stream is destroyed at the end of the statement, so the text is on disk
        // before Store::open sees it.
        std::ofstream(dir / "text.pst") << "this is not a PST file at all";
    }
    struct Case {
        fs::path path;
        ErrorCode code;
    };
    // Opening the directory itself must give CannotOpen, not FileNotFound.
    for (const Case& c : {Case{dir / "missing.pst", ErrorCode::FileNotFound}, Case{dir / "text.pst", ErrorCode::NotPstFile},
                          Case{dir, ErrorCode::CannotOpen}}) {
        try {
            Store::open(c.path);
            ADD_FAILURE() << c.path << " opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << c.path << ": " << e.what();
        }
    }
    // Removes the directory and its file; no assertion above can return early, so this is always
    // reached.
    fs::remove_all(dir);
}

// Opens `bytes` and reads everything; returns the damage reported.
std::optional<Corruption> damage_of(Bytes bytes, const char* password) {
    // Every item of every folder is read whole, so damage anywhere in item data shows up, not only
    // damage in the header or B-trees.
    try {
        std::optional<std::u16string> pw;
        if (password) pw = from_utf8(password);
        // The damaged bytes are read from memory, so nothing is written to disk.
        Store store = Store::open(std::make_shared<MemorySource>(std::move(bytes)), pw);
        ReadTotals t;
        store.walk([&](const Folder& f, int) {
            for (size_t i = 0; i < f.item_count(); ++i) read_whole(f.item(i), t);
        });
    } catch (const Error& e) {
        // An error of any other code fails the expectation but still returns its corruption value.
        EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
        return e.corruption();
    }
    // nullopt means the whole store was opened and read without an error.
    return std::nullopt;
}

// Each kind of damage is applied to a fresh copy of two samples, one ANSI and one Unicode, and
// must give its own Corruption value.
TEST(Samples, DamagedCopiesAreRefusedWithTypedErrors) {
    REQUIRE_SAMPLES();
    for (const char* file : {"ansi-sample2.pst", "uni-tika-embedded.pst"}) {
        const Bytes good = read_file(test::sample_path(file));
        // The undamaged copy gives the offsets the cases aim at: the header's B-tree roots and a
        // data block of the first item.
        Store store = Store::open(std::make_shared<MemorySource>(good));
        const ndb::Header& h = store.ndb()->header();
        // A data block of the first item.
        std::optional<ndb::Nid> first_item;
        store.walk([&](const Folder& f, int) {
            // The first folder in walk order that has items supplies the item.
            if (!first_item && f.item_count()) first_item = f.item_nid(0);
        });
        ASSERT_TRUE(first_item);
        ndb::NbtEntry node = store.ndb()->node_entry(*first_item);
        // Dereferenced without a check: the item's data block must be in the block B-tree.
        ndb::BbtEntry block = *store.ndb()->find_block(node.bidData);

        struct Case {
            const char* what;
            std::function<void(Bytes&)> damage;
            Corruption expected;
        };
        // Every flip changes one bit with XOR, so the damaged byte always differs from the
        // original.
        const Case cases[] = {
            {"header byte", [](Bytes& b) { b[300] ^= 0x40; }, Corruption::CrcMismatch},
            {"node B-tree page byte", [&](Bytes& b) { b[h.root.brefNbt.ib + 5] ^= 0x01; }, Corruption::CrcMismatch},
            {"block B-tree page byte", [&](Bytes& b) { b[h.root.brefBbt.ib + 2] ^= 0x10; }, Corruption::CrcMismatch},
            {"item block byte", [&](Bytes& b) { b[block.bref.ib + block.cb / 2] ^= 0x08; }, Corruption::CrcMismatch},
            {"truncated to half", [](Bytes& b) { b.resize(b.size() / 2); }, Corruption::Truncated},
            {"B-tree root past the end",
             [&](Bytes& b) {
                 // Only the root offset changes, to 4096 bytes past the end of the file; the
                 // expected error is OutOfRange, not CrcMismatch, so the rewritten header must
                 // still pass its own check.
                 ndb::Header moved = h;
                 moved.root.brefNbt.ib = b.size() + 512 * 8;
                 moved.write(b.data());
             },
             Corruption::OutOfRange},
        };
        for (const Case& c : cases) {
            // Each case damages its own copy, so no case sees an earlier one's damage.
            Bytes copy = good;
            c.damage(copy);
            EXPECT_EQ(damage_of(copy, nullptr), c.expected) << file << ": " << c.what;
        }
    }
}

// Counts the bytes read from the file under it.
class CountingSource final : public ByteSource {
public:
    // Shares ownership of the wrapped source and forwards size and reads to it unchanged.
    explicit CountingSource(std::shared_ptr<const ByteSource> inner) : inner_(std::move(inner)) {}
    uint64_t size() const override { return inner_->size(); }
    // The requested length is counted before the read, so a read that throws still counts.
    void read_at(uint64_t offset, void* buffer, size_t length) const override {
        read_ += length;
        inner_->read_at(offset, buffer, length);
    }
    uint64_t bytes_read() const { return read_; }

private:
    std::shared_ptr<const ByteSource> inner_;
    // mutable because read_at is const in ByteSource.
    mutable uint64_t read_ = 0;
};

// Checks that opening and walking the folders read only the B-trees and folder data, not the item
// contents.
TEST(Samples, OpeningAndWalkingReadNoItems) {
    REQUIRE_SAMPLES();
    // 36 items with nine attachments each: the items are most of the file.
    auto counting = std::make_shared<CountingSource>(File::open_read(test::sample_path("uni-2003-cyclic-pw.pst")));
    Store store = Store::open(counting, u"quickquick");
    size_t items = 0;
    store.walk([&](const Folder& f, int) { items += f.item_count(); });
    EXPECT_EQ(items, 36u);
    uint64_t walking = counting->bytes_read();
    // The walk must read less than one twentieth of the file.
    EXPECT_LT(walking, counting->size() / 20) << "walking the folders read " << walking << " bytes";
    // Quick fields of an item read little more; its attachments are left alone.
    Message m = store.root_folder().subfolder(0).item(0);
    EXPECT_FALSE(m.subject().empty());
    // Reading one item's subject may add less than 64 KiB to what the walk read.
    EXPECT_LT(counting->bytes_read() - walking, 64u * 1024);
}

// Reading a password-protected store whole must leave the file's bytes and modification time as
// they were.
TEST(Samples, TheSourceFileIsNotChanged) {
    REQUIRE_SAMPLES();
    fs::path path = test::sample_path("uni-2007-pw.pst");
    Bytes before = read_file(path);
    auto time = fs::last_write_time(path);
    {
        Store store = Store::open(path, u"a1sellers");
        ReadTotals t;
        store.walk([&](const Folder& f, int) {
            for (size_t i = 0; i < f.item_count(); ++i) read_whole(f.item(i), t);
        });
        // Makes sure attachments were actually read, so the comparison covers that path too.
        EXPECT_GT(t.attachments, 0u);
    }
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(fs::last_write_time(path), time);
}

}  // namespace
