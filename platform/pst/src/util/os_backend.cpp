// The operating-system side of the library: file access and code-page conversion.
// This is the only file that includes operating-system headers.
#include "pst/util/file.h"
#include "pst/util/text.h"

#include <cstring>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <mutex>
#else
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pst {

namespace {
std::string display(const std::filesystem::path& path) {
    // u8string keeps non-ASCII names readable in messages on both systems.
    auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}
}  // namespace

void ByteSource::throw_past_end(uint64_t offset, size_t length, uint64_t size) {
    throw_corrupt(Corruption::Truncated, "it ends at byte " + std::to_string(size) + " but a structure of " +
                                             std::to_string(length) + " bytes is expected at offset " +
                                             std::to_string(offset));
}

void MemorySource::read_at(uint64_t offset, void* buffer, size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset) throw_past_end(offset, length, bytes_.size());
    if (length) std::memcpy(buffer, bytes_.data() + offset, length);
}

#ifdef _WIN32

// Positioned reads and writes move the handle's file pointer and then read or write. A read or
// write given its offset in an OVERLAPPED is the same thing in one call on Windows, but under wine
// each such call is a round trip to the wine server (about 75 us against under 1 us here), and a
// copy makes hundreds of thousands of them. The lock keeps the pointer and the transfer together
// should two threads ever share a handle.
struct File::Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    uint64_t size = 0;
    std::mutex lock;
};

namespace {
bool seek(HANDLE h, uint64_t offset) {
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h, pos, nullptr, FILE_BEGIN) != 0;
}

[[noreturn]] void throw_open_error(const std::filesystem::path& path, DWORD err) {
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME)
        throw Error(ErrorCode::FileNotFound, "The file \"" + display(path) + "\" does not exist.");
    throw Error(ErrorCode::CannotOpen, "The file \"" + display(path) + "\" cannot be opened (Windows error " +
                                           std::to_string(err) + ").");
}

std::unique_ptr<File::Handle> open_handle(const std::filesystem::path& path, DWORD access, DWORD creation) {
    DWORD share = (access & GENERIC_WRITE) ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE);
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw_open_error(path, GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        throw Error(ErrorCode::CannotOpen, "\"" + display(path) + "\" is not a file that can be opened.");
    }
    auto handle = std::make_unique<File::Handle>();
    handle->h = h;
    handle->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return handle;
}
}  // namespace

std::unique_ptr<File> File::open_read(const std::filesystem::path& path) {
    std::unique_ptr<File> f(new File());
    f->handle_ = open_handle(path, GENERIC_READ, OPEN_EXISTING);
    f->path_ = path;
    return f;
}

std::unique_ptr<File> File::open_read_write(const std::filesystem::path& path) {
    std::unique_ptr<File> f(new File());
    f->handle_ = open_handle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    f->path_ = path;
    f->writable_ = true;
    return f;
}

std::unique_ptr<File> File::create(const std::filesystem::path& path, bool replace) {
    std::unique_ptr<File> f(new File());
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           replace ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS)
            throw Error(ErrorCode::CannotOpen, "The file \"" + display(path) + "\" already exists.");
        throw Error(ErrorCode::CannotOpen, "The file \"" + display(path) + "\" cannot be created (Windows error " +
                                               std::to_string(err) + ").");
    }
    f->handle_ = std::make_unique<Handle>();
    f->handle_->h = h;
    f->path_ = path;
    f->writable_ = true;
    return f;
}

File::~File() {
    if (handle_ && handle_->h != INVALID_HANDLE_VALUE) CloseHandle(handle_->h);
}

uint64_t File::size() const { return handle_->size; }

void File::read_at(uint64_t offset, void* buffer, size_t length) const {
    if (offset > handle_->size || length > handle_->size - offset) throw_past_end(offset, length, handle_->size);
    auto* out = static_cast<uint8_t*>(buffer);
    std::lock_guard<std::mutex> hold(handle_->lock);
    while (length) {
        DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD got = 0;
        if (!seek(handle_->h, offset) || !ReadFile(handle_->h, out, chunk, &got, nullptr) || got == 0)
            throw Error(ErrorCode::ReadFailed, "Reading \"" + display(path_) + "\" failed at offset " +
                                                   std::to_string(offset) + " (Windows error " +
                                                   std::to_string(GetLastError()) + ").");
        out += got;
        offset += got;
        length -= got;
    }
}

void File::write_at(uint64_t offset, const void* buffer, size_t length) {
    if (!writable_) throw Error(ErrorCode::ReadOnly, "The file \"" + display(path_) + "\" is open for reading only.");
    auto* in = static_cast<const uint8_t*>(buffer);
    std::lock_guard<std::mutex> hold(handle_->lock);
    while (length) {
        DWORD chunk = length > 0x40000000u ? 0x40000000u : static_cast<DWORD>(length);
        DWORD put = 0;
        if (!seek(handle_->h, offset) || !WriteFile(handle_->h, in, chunk, &put, nullptr) || put == 0)
            throw Error(ErrorCode::WriteFailed, "Writing \"" + display(path_) + "\" failed at offset " +
                                                    std::to_string(offset) + " (Windows error " +
                                                    std::to_string(GetLastError()) + ").");
        in += put;
        offset += put;
        length -= put;
        if (offset > handle_->size) handle_->size = offset;
    }
}

void File::set_size(uint64_t size) {
    if (!writable_) throw Error(ErrorCode::ReadOnly, "The file \"" + display(path_) + "\" is open for reading only.");
    std::lock_guard<std::mutex> hold(handle_->lock);
    if (!seek(handle_->h, size) || !SetEndOfFile(handle_->h))
        throw Error(ErrorCode::WriteFailed, "Resizing \"" + display(path_) + "\" failed (Windows error " +
                                                std::to_string(GetLastError()) + ").");
    handle_->size = size;
}

void File::flush() {
    if (writable_ && !FlushFileBuffers(handle_->h))
        throw Error(ErrorCode::WriteFailed, "Flushing \"" + display(path_) + "\" failed.");
}

#else  // POSIX

struct File::Handle {
    int fd = -1;
    uint64_t size = 0;
};

namespace {
std::unique_ptr<File::Handle> open_fd(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw Error(ErrorCode::FileNotFound, "The file \"" + display(path) + "\" does not exist.");
        if (err == EEXIST) throw Error(ErrorCode::CannotOpen, "The file \"" + display(path) + "\" already exists.");
        throw Error(ErrorCode::CannotOpen,
                    "The file \"" + display(path) + "\" cannot be opened (" + std::strerror(err) + ").");
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(ErrorCode::CannotOpen, "\"" + display(path) + "\" is not a file that can be opened.");
    }
    auto handle = std::make_unique<File::Handle>();
    handle->fd = fd;
    handle->size = static_cast<uint64_t>(st.st_size);
    return handle;
}
}  // namespace

std::unique_ptr<File> File::open_read(const std::filesystem::path& path) {
    std::unique_ptr<File> f(new File());
    f->handle_ = open_fd(path, O_RDONLY);
    f->path_ = path;
    return f;
}

std::unique_ptr<File> File::open_read_write(const std::filesystem::path& path) {
    std::unique_ptr<File> f(new File());
    f->handle_ = open_fd(path, O_RDWR);
    f->path_ = path;
    f->writable_ = true;
    return f;
}

std::unique_ptr<File> File::create(const std::filesystem::path& path, bool replace) {
    std::unique_ptr<File> f(new File());
    f->handle_ = open_fd(path, O_RDWR | O_CREAT | (replace ? O_TRUNC : O_EXCL));
    f->path_ = path;
    f->writable_ = true;
    return f;
}

File::~File() {
    if (handle_ && handle_->fd >= 0) ::close(handle_->fd);
}

uint64_t File::size() const { return handle_->size; }

void File::read_at(uint64_t offset, void* buffer, size_t length) const {
    if (offset > handle_->size || length > handle_->size - offset) throw_past_end(offset, length, handle_->size);
    auto* out = static_cast<uint8_t*>(buffer);
    while (length) {
        ssize_t got = ::pread(handle_->fd, out, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            throw Error(ErrorCode::ReadFailed, "Reading \"" + display(path_) + "\" failed at offset " +
                                                   std::to_string(offset) +
                                                   (got < 0 ? std::string(" (") + std::strerror(errno) + ")." : "."));
        out += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
}

void File::write_at(uint64_t offset, const void* buffer, size_t length) {
    if (!writable_) throw Error(ErrorCode::ReadOnly, "The file \"" + display(path_) + "\" is open for reading only.");
    auto* in = static_cast<const uint8_t*>(buffer);
    while (length) {
        ssize_t put = ::pwrite(handle_->fd, in, length, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0)
            throw Error(ErrorCode::WriteFailed, "Writing \"" + display(path_) + "\" failed at offset " +
                                                    std::to_string(offset) + " (" + std::strerror(errno) + ").");
        in += put;
        offset += static_cast<uint64_t>(put);
        length -= static_cast<size_t>(put);
        if (offset > handle_->size) handle_->size = offset;
    }
}

void File::set_size(uint64_t size) {
    if (!writable_) throw Error(ErrorCode::ReadOnly, "The file \"" + display(path_) + "\" is open for reading only.");
    if (::ftruncate(handle_->fd, static_cast<off_t>(size)) != 0)
        throw Error(ErrorCode::WriteFailed,
                    "Resizing \"" + display(path_) + "\" failed (" + std::strerror(errno) + ").");
    handle_->size = size;
}

void File::flush() {
    if (writable_ && ::fsync(handle_->fd) != 0)
        throw Error(ErrorCode::WriteFailed, "Flushing \"" + display(path_) + "\" failed (" + std::strerror(errno) + ").");
}

#endif

// ---- code pages ------------------------------------------------------------------------------

namespace text_detail {

#ifdef _WIN32

bool system_decode(const uint8_t* data, size_t size, uint32_t codepage, std::u16string& out) {
    if (size == 0) {
        out.clear();
        return true;
    }
    if (size > 0x7FFFFFFF) return false;
    if (!IsValidCodePage(codepage)) return false;
    int n = MultiByteToWideChar(codepage, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codepage, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), &wide[0], n);
    out.assign(wide.begin(), wide.end());
    return true;
}

int system_encode(const std::u16string& text, uint32_t codepage, std::string& out) {
    if (!IsValidCodePage(codepage) || text.size() > 0x7FFFFFFF) return -1;
    if (text.empty()) {
        out.clear();
        return 1;
    }
    std::wstring wide(text.begin(), text.end());
    BOOL lossy = FALSE;
    BOOL* lossy_ptr = (codepage == 65000 || codepage == 65001) ? nullptr : &lossy;
    int n = WideCharToMultiByte(codepage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, lossy_ptr);
    if (n <= 0) return -1;
    out.assign(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codepage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, lossy_ptr);
    return lossy ? 0 : 1;
}

#else

namespace {
// iconv names of the Windows code pages that mail clients declare.
std::string iconv_name(uint32_t codepage) {
    switch (codepage) {
    case 65001: return "UTF-8";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 50220:
    case 50221:
    case 50222: return "ISO-2022-JP";
    case 51932: return "EUC-JP";
    case 51936: return "GB2312";
    case 51949: return "EUC-KR";
    case 52936: return "HZ-GB-2312";
    case 54936: return "GB18030";
    case 950: return "BIG5-HKSCS";
    case 936: return "GBK";
    case 10000: return "MACINTOSH";
    default: break;
    }
    if (codepage >= 28591 && codepage <= 28606) return "ISO-8859-" + std::to_string(codepage - 28590);
    return "CP" + std::to_string(codepage);
}

// Converts with iconv; an invalid or unconvertible sequence becomes `replacement` and sets `lossy`.
bool run_iconv(const char* to, const char* from, const char* in, size_t in_size, const std::string& replacement,
               size_t unit, std::string& out, bool& lossy) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    lossy = false;
    char* src = const_cast<char*>(in);
    size_t left = in_size;
    char buf[4096];
    while (left) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            lossy = true;
            out += replacement;
            size_t skip = unit < left ? unit : left;
            src += skip;
            left -= skip;
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    iconv_close(cd);
    return true;
}
}  // namespace

bool system_decode(const uint8_t* data, size_t size, uint32_t codepage, std::u16string& out) {
    std::string utf16;
    bool lossy = false;
    if (!run_iconv("UTF-16LE", iconv_name(codepage).c_str(), reinterpret_cast<const char*>(data), size,
                   std::string("\xFD\xFF", 2), 1, utf16, lossy))
        return false;
    out.resize(utf16.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(utf16[2 * i]) | (static_cast<uint8_t>(utf16[2 * i + 1]) << 8));
    return true;
}

int system_encode(const std::u16string& text, uint32_t codepage, std::string& out) {
    std::string utf16(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        utf16[2 * i] = static_cast<char>(text[i] & 0xFF);
        utf16[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    bool lossy = false;
    if (!run_iconv(iconv_name(codepage).c_str(), "UTF-16LE", utf16.data(), utf16.size(), "?", 2, out, lossy))
        return -1;
    return lossy ? 0 : 1;
}

#endif

}  // namespace text_detail
}  // namespace pst
