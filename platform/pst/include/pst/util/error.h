// Typed errors of the PST library.
//
// Every failure the library reports is a pst::Error: a std::runtime_error whose what() is a
// sentence an end user can read ("The file is damaged: ..."), plus a code a caller can test
// without parsing text. Damage is one code (ErrorCode::Corrupt) with a finer reason, so that
// callers who only care about "damaged" test one value while tests and tools can tell a
// checksum failure from a loop in a B-tree.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pst {

enum class ErrorCode {
    FileNotFound,        // the path names no file
    CannotOpen,          // the file exists but cannot be opened (access denied, a directory, locked)
    ReadFailed,          // the operating system failed a read
    WriteFailed,         // the operating system failed a write
    NotPstFile,          // the magic number is not that of a PST file
    UnsupportedVersion,  // a PST file of a version this library does not read
    Corrupt,             // the file is damaged; see Error::corruption()
    PasswordRequired,    // the store has a password and none was given
    WrongPassword,       // the store has a password and the one given does not match
    ReadOnly,            // a change was asked of a store opened for reading
    TooLarge,            // the change would take the file past what its format can address
    FolderNotEmpty,      // a folder that still holds items or folders cannot be deleted
    NotFound,            // no folder, item, property or node of that name/index/id
    InvalidArgument,     // an argument the library cannot use (empty name, bad index...)
    Unsupported,         // a valid feature this library does not handle (e.g. compressed blocks)
};

// Why a file counts as damaged.
enum class Corruption {
    None,
    CrcMismatch,      // a header, page or block checksum does not match its bytes
    BadSignature,     // a signature, type tag or back-pointer that does not match
    Cycle,            // a structure that refers back to itself (B-tree, folder tree, embedding)
    OutOfRange,       // an offset, size or index past the end of the file or of its container
    AbsurdCount,      // a count or size no valid file can have
    Truncated,        // the file ends before a structure it refers to
    MissingNode,      // a node or block that the file refers to is not in its B-trees
    Malformed,        // any other impossible value
};

class Error : public std::runtime_error {
public:
    Error(ErrorCode code, const std::string& message, Corruption corruption = Corruption::None)
        : std::runtime_error(message), code_(code), corruption_(corruption) {}

    ErrorCode code() const noexcept { return code_; }
    Corruption corruption() const noexcept { return corruption_; }
    bool is_corrupt() const noexcept { return code_ == ErrorCode::Corrupt; }

private:
    ErrorCode code_;
    Corruption corruption_;
};

// "The file is damaged: <detail>." — the one wording of every damage report.
[[noreturn]] void throw_corrupt(Corruption why, const std::string& detail);

// A short English name of a code or reason, for tools and test output.
const char* to_string(ErrorCode code) noexcept;
const char* to_string(Corruption why) noexcept;

// Hexadecimal rendering used in error texts ("0x1A2B").
std::string hex(uint64_t value);

}  // namespace pst
