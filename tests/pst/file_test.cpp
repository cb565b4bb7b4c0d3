// The file backend: 64-bit offsets (files above 4 GB) and read-only opening.
#include <gtest/gtest.h>

#include <filesystem>

#include "pst/util/file.h"

using namespace pst;
namespace fs = std::filesystem;

TEST(File, OffsetsBeyondFourGigabytes) {
    fs::path path = fs::temp_directory_path() / "pst-file-test-large.bin";
    const uint64_t size = 5ull << 30;          // sparse: takes no disk space
    const uint64_t at = (4ull << 30) + 3;      // past what 32 bits address
    {
        auto f = File::create(path, true);
        f->set_size(size);
        f->write_at(at, "abcd", 4);
    }
    auto f = File::open_read(path);
    EXPECT_EQ(f->size(), size);
    char buf[4] = {};
    f->read_at(at, buf, 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    f->read_at(at - (4ull << 30), buf, 4);  // the same low 32 bits, 4 GB earlier: still zeros
    EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
    try {
        f->read_at(size - 2, buf, 4);
        ADD_FAILURE() << "read past the end";
    } catch (const Error& e) {
        EXPECT_EQ(e.corruption(), Corruption::Truncated);
    }
    f.reset();
    fs::remove(path);
}

TEST(File, OpenedForReadingCannotWrite) {
    fs::path path = fs::temp_directory_path() / "pst-file-test-ro.bin";
    File::create(path, true)->write_at(0, "pst", 3);
    auto f = File::open_read(path);
    EXPECT_FALSE(f->writable());
    try {
        f->write_at(0, "xyz", 3);
        ADD_FAILURE() << "wrote";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::ReadOnly);
    }
    char buf[3];
    f->read_at(0, buf, 3);
    EXPECT_EQ(std::string(buf, 3), "pst");
    // Creating over an existing file is refused unless asked for.
    EXPECT_THROW(File::create(path), Error);
    f.reset();
    fs::remove(path);
}
