#include "pst/util/error.h"

#include <cstdio>

namespace pst {

void throw_corrupt(Corruption why, const std::string& detail) {
    std::string text = "The file is damaged: " + detail;
    if (!text.empty() && text.back() != '.') text += '.';
    throw Error(ErrorCode::Corrupt, text, why);
}

const char* to_string(ErrorCode code) noexcept {
    switch (code) {
    case ErrorCode::FileNotFound: return "file not found";
    case ErrorCode::CannotOpen: return "cannot open";
    case ErrorCode::ReadFailed: return "read failed";
    case ErrorCode::WriteFailed: return "write failed";
    case ErrorCode::NotPstFile: return "not a PST file";
    case ErrorCode::UnsupportedVersion: return "unsupported version";
    case ErrorCode::Corrupt: return "corrupt";
    case ErrorCode::PasswordRequired: return "password required";
    case ErrorCode::WrongPassword: return "wrong password";
    case ErrorCode::ReadOnly: return "read-only";
    case ErrorCode::TooLarge: return "too large";
    case ErrorCode::FolderNotEmpty: return "folder not empty";
    case ErrorCode::NotFound: return "not found";
    case ErrorCode::InvalidArgument: return "invalid argument";
    case ErrorCode::Unsupported: return "unsupported";
    }
    return "unknown";
}

const char* to_string(Corruption why) noexcept {
    switch (why) {
    case Corruption::None: return "none";
    case Corruption::CrcMismatch: return "CRC mismatch";
    case Corruption::BadSignature: return "bad signature";
    case Corruption::Cycle: return "cycle";
    case Corruption::OutOfRange: return "out of range";
    case Corruption::AbsurdCount: return "absurd count";
    case Corruption::Truncated: return "truncated";
    case Corruption::MissingNode: return "missing node";
    case Corruption::Malformed: return "malformed";
    }
    return "unknown";
}

std::string hex(uint64_t value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(value));
    return buf;
}

}  // namespace pst
