// Text conversions.
//
// Inside the library and its API text is UTF-16 (std::u16string). 8-bit strings of a file
// (PT_STRING8) carry no code page of their own: the message declares one
// (PidTagMessageCodepage or PidTagInternetCodepage), and Windows-1252 applies when none does.
#pragma once

#include <cstdint>
#include <string>

#include "pst/util/bytes.h"

namespace pst {

constexpr uint32_t kCodepageWindows1252 = 1252;
constexpr uint32_t kCodepageUtf8 = 65001;

// 8-bit text in `codepage` to UTF-16. Windows-1252 and UTF-8 are built in; other code pages use
// the operating system's converter, and an unknown code page falls back to Windows-1252.
// Bytes that do not decode become U+FFFD.
std::u16string decode_8bit(ByteView bytes, uint32_t codepage);

// UTF-16 little-endian bytes to text; an odd last byte is ignored.
std::u16string decode_utf16le(ByteView bytes);

// UTF-16 text to 8-bit text in `codepage`. Returns false when a character has no encoding in
// that code page (it is replaced by '?'), so a writer can report what could not be converted.
bool encode_8bit(const std::u16string& text, uint32_t codepage, std::string& out);

// UTF-16 text to little-endian bytes.
Bytes encode_utf16le(const std::u16string& text);

// For tools, logs and messages.
std::string to_utf8(const std::u16string& text);
std::u16string from_utf8(const std::string& text);

// Drops trailing NUL characters, which some writers store as part of a string value.
std::u16string trim_nuls(std::u16string text);

// ASCII-only case-insensitive comparison (address types, folder-name lookups).
bool equals_ignore_case(const std::u16string& a, const std::u16string& b);

namespace text_detail {
// The operating system's converters (os_backend.cpp). system_decode: false when the code page
// is unknown. system_encode: -1 unknown code page, 0 converted with losses, 1 converted exactly.
bool system_decode(const uint8_t* data, size_t size, uint32_t codepage, std::u16string& out);
int system_encode(const std::u16string& text, uint32_t codepage, std::string& out);
}  // namespace text_detail

}  // namespace pst
