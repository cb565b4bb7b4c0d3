#include "pst/util/text.h"

namespace pst {

namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes it leaves undefined map to the C1 control of
// the same value, as Windows itself does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string decode_cp1252(ByteView bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t b = bytes.data()[i];
        out[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

bool encode_cp1252(const std::u16string& text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    bool exact = true;
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kCp1252High[i] == c) found = i;
        if (found >= 0) {
            out += static_cast<char>(0x80 + found);
        } else {
            out += '?';
            exact = false;
        }
    }
    return exact;
}

std::u16string decode_utf8(ByteView bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const uint8_t* p = bytes.data();
    size_t n = bytes.size(), i = 0;
    while (i < n) {
        uint8_t b = p[i];
        uint32_t cp;
        size_t len;
        if (b < 0x80) { cp = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
        else { out += u'\xFFFD'; ++i; continue; }
        if (i + len > n) { out += u'\xFFFD'; ++i; continue; }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\xFFFD';
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

}  // namespace

std::u16string decode_8bit(ByteView bytes, uint32_t codepage) {
    switch (codepage) {
    case 0:
    case kCodepageWindows1252:
    case 28591:  // ISO-8859-1 differs from 1252 only in C1 controls, which mail text does not use
        return decode_cp1252(bytes);
    case kCodepageUtf8:
    case 1200:  // "Unicode" declared for 8-bit strings: what such files hold is UTF-8
    case 1201:
        return decode_utf8(bytes);
    case 20127: {
        std::u16string out(bytes.size(), u'\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = bytes.data()[i] < 0x80 ? bytes.data()[i] : u'\xFFFD';
        return out;
    }
    default:
        break;
    }
    std::u16string out;
    if (text_detail::system_decode(bytes.data(), bytes.size(), codepage, out)) return out;
    return decode_cp1252(bytes);
}

std::u16string decode_utf16le(ByteView bytes) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(bytes.data()[2 * i] | (bytes.data()[2 * i + 1] << 8));
    return out;
}

bool encode_8bit(const std::u16string& text, uint32_t codepage, std::string& out) {
    if (codepage == 0 || codepage == kCodepageWindows1252) return encode_cp1252(text, out);
    if (codepage == kCodepageUtf8) {
        out = to_utf8(text);
        return true;
    }
    int result = text_detail::system_encode(text, codepage, out);
    if (result >= 0) return result == 1;
    encode_cp1252(text, out);  // a code page nobody here knows: keep the text readable, report the loss
    return false;
}

Bytes encode_utf16le(const std::u16string& text) {
    Bytes out(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) put_u16(out.data() + 2 * i, static_cast<uint16_t>(text[i]));
    return out;
}

std::string to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string from_utf8(const std::string& text) {
    return decode_utf8(ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::u16string trim_nuls(std::u16string text) {
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
}

bool equals_ignore_case(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace pst
