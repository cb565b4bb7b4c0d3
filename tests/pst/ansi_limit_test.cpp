// The ANSI format's size limit with a generated store: an ANSI file stops before it would pass
// what its header can address, with a typed error and nothing corrupted; the caller decides
// what comes next. Long: it writes about 2 GB.
#include <gtest/gtest.h>

#include "generator.h"
#include "pst/check/check.h"
#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/ndb/ndb_alloc.h"
#include "pst/util/text.h"

namespace {

namespace fs = std::filesystem;
using namespace pst;

TEST(AnsiLimitTest, AGeneratedStoreStopsAtTheLimitAndStaysSound) {
    const fs::path path = fs::temp_directory_path() / ("pstw_ansi_limit_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".pst");
    pstgen::Options o;
    o.format = ndb::Format::Ansi;
    o.encryption = CryptMethod::Permute;
    o.size_mb = 4096;  // more than the format holds
    o.seed = 11;
    pstgen::Result r = pstgen::generate(path, o);
    EXPECT_TRUE(r.stopped_at_limit);
    const uint64_t size = fs::file_size(path);
    EXPECT_LE(size, ndb::kAnsiMaxFileSize);
    EXPECT_GT(size, ndb::kAnsiMaxFileSize - 64ull * 1024 * 1024) << "it stopped long before the limit";

    CheckReport check = check_pst(path, CheckOptions{true});
    EXPECT_TRUE(check.ok()) << (check.faults.empty() ? "" : check.faults[0]);
    EXPECT_GE(check.messages, r.items);

    // The caller may go on with the same file: an item too large for what is left is refused
    // and changes nothing; the store stays readable and sound.
    {
        auto w = StoreWriter::open(path);
        FolderId top = w->root_folder();
        auto item = w->add_item(top, u"IPM.Note");
        NewAttachment big;
        big.properties = {{tag::AttachMethod, std::nullopt, Bytes{1, 0, 0, 0}},
                          {tag::AttachDataBinary, std::nullopt, Bytes(96u << 20, 0x41)}};
        item->add_attachment(big);
        try {
            item->save();
            ADD_FAILURE() << "96 MB more fitted into a full ANSI file";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::TooLarge);
        }
        EXPECT_EQ(w->file_size(), size);
        w->close();
    }
    EXPECT_EQ(fs::file_size(path), size);
    check = check_pst(path, CheckOptions{true});
    EXPECT_TRUE(check.ok()) << (check.faults.empty() ? "" : check.faults[0]);
    Store s = Store::open(path);
    size_t items = 0;
    s.walk([&](const Folder& f, int) { items += f.item_count(); });
    EXPECT_EQ(items, r.items);
    fs::remove(path);
}

}  // namespace
