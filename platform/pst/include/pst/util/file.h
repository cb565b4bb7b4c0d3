// Where the bytes of a PST file come from.
//
// ByteSource is what the reader needs: the size and positioned reads. File is the operating
// system's file (POSIX pread natively, CreateFileW/ReadFile with 64-bit offsets on Windows, so
// files above 4 GB work); MemorySource serves tests and the fuzzer from a buffer.
//
// A File opened with open_read() has read access only: nothing in the library can write to a
// source file. Writers open their own File with create() or open_read_write().
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "pst/util/bytes.h"

namespace pst {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly `length` bytes at `offset`. A range past the end of the source throws
    // Corruption::Truncated (the file ends before a structure it refers to); an operating
    // system failure throws ErrorCode::ReadFailed.
    virtual void read_at(uint64_t offset, void* buffer, size_t length) const = 0;

    Bytes read(uint64_t offset, size_t length) const {
        Bytes out(length);
        if (length) read_at(offset, out.data(), length);
        return out;
    }

protected:
    // The shared wording of a read past the end.
    [[noreturn]] static void throw_past_end(uint64_t offset, size_t length, uint64_t size);
};

class File final : public ByteSource {
public:
    // Opens an existing file for reading only. Errors: FileNotFound, CannotOpen.
    static std::unique_ptr<File> open_read(const std::filesystem::path& path);
    // Opens an existing file for reading and writing. Errors: FileNotFound, CannotOpen.
    static std::unique_ptr<File> open_read_write(const std::filesystem::path& path);
    // Creates a new file for reading and writing; an existing file is an error (CannotOpen)
    // unless `replace` is set, in which case it is truncated.
    static std::unique_ptr<File> create(const std::filesystem::path& path, bool replace = false);

    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    uint64_t size() const override;
    void read_at(uint64_t offset, void* buffer, size_t length) const override;

    // Writing (files from create() or open_read_write() only; otherwise ErrorCode::ReadOnly).
    void write_at(uint64_t offset, const void* buffer, size_t length);
    void set_size(uint64_t size);
    void flush();

    bool writable() const noexcept { return writable_; }
    const std::filesystem::path& path() const noexcept { return path_; }

    struct Handle;  // the operating system's handle; opaque

private:
    File() = default;
    std::unique_ptr<Handle> handle_;
    std::filesystem::path path_;
    bool writable_ = false;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    MemorySource(const uint8_t* data, size_t size) : bytes_(data, data + size) {}

    uint64_t size() const override { return bytes_.size(); }
    void read_at(uint64_t offset, void* buffer, size_t length) const override;
    const Bytes& bytes() const noexcept { return bytes_; }

private:
    Bytes bytes_;
};

}  // namespace pst
