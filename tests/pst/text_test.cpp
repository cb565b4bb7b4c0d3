// 8-bit text in the code pages items declare, and the UTF-8 the tools print.
#include <gtest/gtest.h>

#include "pst/util/text.h"

using namespace pst;

TEST(Text, DecodesTheDeclaredCodePage) {
    struct Case {
        uint32_t codepage;
        Bytes bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {1252, {'A', 0x80, 0x93, 0xE9, 0x9D}, u"A\u20AC\u201C\u00E9\u009D"},  // 0x9D is undefined: kept as C1
        {0, {0xFC}, u"\u00FC"},                                               // none declared: Windows-1252
        {65001, {0xE2, 0x82, 0xAC, 0xFF, 'x'}, u"\u20AC\uFFFDx"},             // invalid UTF-8 byte replaced
        {1251, {0xC0, 0xFF}, u"\u0410\u044F"},                                // Cyrillic, from the system
        {932, {0x82, 0xA0, 'a'}, u"\u3042a"},                                 // Shift-JIS, a double-byte page
        {99999, {0xE9}, u"\u00E9"},                                           // unknown page: Windows-1252
    };
    for (const Case& c : cases) EXPECT_EQ(decode_8bit(c.bytes, c.codepage), c.text) << c.codepage;
}

TEST(Text, EncodesAndReportsWhatDoesNotFit) {
    std::string out;
    EXPECT_TRUE(encode_8bit(u"caf\u00E9 \u20AC", 1252, out));
    EXPECT_EQ(out, "caf\xE9 \x80");
    EXPECT_FALSE(encode_8bit(u"\u3042", 1252, out));
    EXPECT_EQ(out, "?");
    EXPECT_TRUE(encode_8bit(u"\u0416", 1251, out));
    EXPECT_EQ(out, "\xC6");
}

TEST(Text, Utf8RoundTripsSurrogatePairs) {
    std::u16string text = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(to_utf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(from_utf8(to_utf8(text)), text);
    EXPECT_EQ(to_utf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");  // a lone surrogate
}
