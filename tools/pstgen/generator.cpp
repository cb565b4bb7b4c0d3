/*
 * Writes a synthetic PST store of roughly a requested size, filled with random but plausible mail,
 * contacts, appointments, tasks, notes, journal entries and distribution lists. A seeded Gen
 * supplies every random choice, so one seed and one set of options always give the same sequence
 * of items. The builder functions each return a NewMessageContent whose first property is the
 * message class. generate() lays out a fixed folder tree, then repeatedly picks a folder, builds
 * an item of the folder's kind and saves it, until the file reaches the target size or the
 * format's size limit.
 */
#include "generator.h"

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pst/messaging/store_writer.h"
#include "pst/util/crc.h"
#include "pst/util/text.h"

namespace pstgen {

namespace {

using pst::Bytes;
using pst::NewProperty;
using pst::NewStoreOptions;
using pst::PropTag;

// Property tags of the generated items (Unicode types; the writer converts for ANSI stores).
constexpr PropTag kSubject = 0x0037001F;
constexpr PropTag kBody = 0x1000001F;
constexpr PropTag kHtml = 0x10130102;
constexpr PropTag kRtfCompressed = 0x10090102;
constexpr PropTag kSenderName = 0x0C1A001F;
constexpr PropTag kSenderEmail = 0x0C1F001F;
constexpr PropTag kSenderAddrType = 0x0C1E001F;
constexpr PropTag kSentRepName = 0x0042001F;
constexpr PropTag kSentRepEmail = 0x0065001F;
constexpr PropTag kSentRepAddrType = 0x0064001F;
constexpr PropTag kDeliveryTime = 0x0E060040;
constexpr PropTag kSubmitTime = 0x00390040;
constexpr PropTag kCreationTime = 0x30070040;
constexpr PropTag kModificationTime = 0x30080040;
constexpr PropTag kImportance = 0x00170003;
constexpr PropTag kDisplayTo = 0x0E04001F;
constexpr PropTag kDisplayCc = 0x0E03001F;
constexpr PropTag kInternetCodepage = 0x3FDE0003;
constexpr PropTag kMessageCodepage = 0x3FFD0003;
constexpr PropTag kHasAttachments = 0x0E1B000B;
constexpr PropTag kConversationTopic = 0x0070001F;
constexpr PropTag kDisplayName = 0x3001001F;
constexpr PropTag kAddrType = 0x3002001F;
constexpr PropTag kEmail = 0x3003001F;
constexpr PropTag kRecipientType = 0x0C150003;
constexpr PropTag kObjectType = 0x0FFE0003;
constexpr PropTag kDisplayType = 0x39000003;
constexpr PropTag kAttachMethod = 0x37050003;
constexpr PropTag kAttachFilename = 0x3704001F;
constexpr PropTag kAttachLongFilename = 0x3707001F;
constexpr PropTag kAttachMime = 0x370E001F;
constexpr PropTag kAttachData = 0x37010102;
constexpr PropTag kAttachExtension = 0x3703001F;
constexpr PropTag kGivenName = 0x3A06001F;
constexpr PropTag kSurname = 0x3A11001F;
constexpr PropTag kCompany = 0x3A16001F;
constexpr PropTag kBusinessPhone = 0x3A08001F;
constexpr PropTag kFileUnder = 0x8005001F;  // named below

// Builds a Guid whose first four bytes are d1, least significant byte first, and whose remaining
// twelve bytes come from the fixed table below; only the first field differs between the constants
// that follow.
pst::Guid guid(uint32_t d1) {
    pst::Guid g;
    uint8_t b[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    b[0] = static_cast<uint8_t>(d1);
    b[1] = static_cast<uint8_t>(d1 >> 8);
    b[2] = static_cast<uint8_t>(d1 >> 16);
    b[3] = static_cast<uint8_t>(d1 >> 24);
    std::memcpy(g.bytes.data(), b, 16);
    return g;
}
const pst::Guid kAppointment = guid(0x00062002);
const pst::Guid kTask = guid(0x00062003);
const pst::Guid kAddress = guid(0x00062004);
const pst::Guid kCommon = guid(0x00062008);
const pst::Guid kNote = guid(0x0006200E);
const pst::Guid kLog = guid(0x0006200A);
const pst::Guid kPublicStrings = guid(0x00020329);

// Property values are raw bytes; strings are always stored as UTF-16LE, as the Unicode tag types
// above require.
Bytes text(const std::u16string& s) { return pst::encode_utf16le(s); }
Bytes i32(uint32_t v) {
    Bytes b(4);
    pst::put_u32(b.data(), v);
    return b;
}
Bytes i64(uint64_t v) {
    Bytes b(8);
    pst::put_u64(b.data(), v);
    return b;
}
Bytes boolean(bool v) { return Bytes{static_cast<uint8_t>(v ? 1 : 0)}; }

// A plain property: the tag alone identifies it, so the named-property slot stays empty.
NewProperty prop(PropTag tag, Bytes v) { return NewProperty{tag, std::nullopt, std::move(v)}; }
// All named properties use tag id 0x8000 with the requested type; what tells them apart is the
// guid plus numeric lid carried in the NamedProperty.
NewProperty named(const pst::Guid& g, uint32_t lid, pst::PropType type, Bytes v) {
    pst::NamedProperty n;
    n.guid = g;
    n.kind = pst::NamedProperty::Kind::Id;
    n.lid = lid;
    return NewProperty{pst::make_tag(0x8000, type), n, std::move(v)};
}
// Same as named(), but the property is identified by guid plus a string name instead of a numeric
// lid.
NewProperty named_string(const pst::Guid& g, const std::u16string& name, pst::PropType type, Bytes v) {
    pst::NamedProperty n;
    n.guid = g;
    n.kind = pst::NamedProperty::Kind::String;
    n.name = name;
    return NewProperty{pst::make_tag(0x8000, type), n, std::move(v)};
}

// First and last names deliberately include accented and non-Latin letters, so that names and
// subjects exercise non-ASCII text in both store formats.
const char16_t* const kFirst[] = {u"Anna", u"Björn", u"Chloé", u"Dmitri", u"Eva", u"François", u"Grace", u"Hiroshi",
                                  u"Ingrid", u"José", u"Katarzyna", u"Liam", u"Mei", u"Nikolai", u"Olivia", u"Pedro",
                                  u"Quentin", u"Rania", u"Søren", u"Tomás", u"Uma", u"Viktor", u"Wang", u"Yusuf", u"Zoë"};
const char16_t* const kLast[] = {u"Andersson", u"Brown", u"Černý", u"Dubois", u"Evans", u"Fischer", u"García", u"Hansen",
                                 u"Ivanov", u"Jensen", u"Kowalski", u"López", u"Müller", u"Nakamura", u"O'Brien",
                                 u"Petrov", u"Rossi", u"Schmidt", u"Tanaka", u"Weiß"};
const char16_t* const kTopics[] = {u"Quarterly report", u"Project kickoff", u"Budget review", u"Re: invoice 4471",
                                   u"Meeting notes", u"Travel plans", u"Fwd: contract draft", u"Lunch on Friday?",
                                   u"Café opening — Überraschung", u"Résumé attached", u"進捗報告", u"Отчёт за месяц",
                                   u"Zusammenfassung der Besprechung", u"Ψ design review", u"Release 2.0 🚀",
                                   u"Customer feedback", u"Server maintenance window", u"Holiday schedule"};
const char16_t* const kWords[] = {u"the", u"project", u"schedule", u"review", u"customer", u"deadline", u"budget",
                                  u"team", u"meeting", u"please", u"attached", u"report", u"update", u"thanks",
                                  u"regards", u"naïve", u"façade", u"déjà", u"Straße", u"smörgåsbord", u"データ",
                                  u"проект", u"next", u"week", u"question", u"draft", u"final", u"numbers"};
// Gen's constructor picks a domain with i % 5, which relies on this list holding exactly five
// entries.
const char* const kDomains[] = {"example.com", "contoso.test", "fabrikam.test", "northwind.test", "adatum.test"};

struct Person {
    std::u16string name;
    std::u16string email;
};

class Gen {
public:
    explicit Gen(uint64_t seed) : rng_(seed) {
        for (int i = 0; i < 60; ++i) {
            Person p;
            std::u16string first = pick(kFirst), last = pick(kLast);
            p.name = first + u" " + last;
            std::string local;
            for (char16_t c : first + u"." + last)
                if (c < 128 && c != '\'') local += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            p.email = pst::from_utf8(local + std::to_string(i) + "@" + kDomains[i % 5]);
            people_.push_back(p);
        }
    }

    uint64_t next() { return rng_(); }
    // Uniform-ish index in [0, n) by modulo of a 64-bit draw; n must be positive.
    size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }
    bool chance(unsigned percent) { return below(100) < percent; }
    template <size_t N>
    std::u16string pick(const char16_t* const (&a)[N]) { return a[below(N)]; }
    const Person& person() { return people_[below(people_.size())]; }

    std::u16string sentence(size_t words) {
        std::u16string s;
        for (size_t i = 0; i < words; ++i) {
            if (i) s += u' ';
            s += pick(kWords);
        }
        // Capitalises only an ASCII lower-case first letter: "naïve" becomes "Naïve", while "データ"
        // is left as it is. With words = 0 the result is just ".".
        if (!s.empty() && s[0] >= u'a' && s[0] <= u'z') s[0] = static_cast<char16_t>(s[0] - 32);
        return s + u".";
    }
    std::u16string paragraphs(size_t n) {
        std::u16string s;
        // Each sentence has 8 to 27 words and each paragraph ends with a blank line in CRLF form.
        for (size_t i = 0; i < n; ++i) s += sentence(8 + below(20)) + u"\r\n\r\n";
        return s;
    }
    // FILETIME between 2015 and 2024.
    uint64_t date() { return 130645440000000000ull + (next() % (10ull * 365 * 24 * 3600)) * 10000000ull; }
    // Each 64-bit draw fills eight bytes, lowest byte first; for n = 10 the second draw
    // contributes only its two low bytes.
    Bytes random_bytes(size_t n) {
        Bytes b(n);
        for (size_t i = 0; i < n; i += 8) {
            uint64_t r = next();
            for (size_t k = 0; k < 8 && i + k < n; ++k) b[i + k] = static_cast<uint8_t>(r >> (8 * k));
        }
        return b;
    }

private:
    std::mt19937_64 rng_;
    std::vector<Person> people_;
};

// An RTF body as clients store it: the compressed-RTF stream ("LZFu"). Every character goes in
// as a literal (valid, if not small), closed by the reference to the write position that marks
// the end.
Bytes rtf_body(const std::u16string& plain) {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Calibri;}}\\f0\\fs22 ";
    for (char16_t c : plain) {
        if (c == u'\n') rtf += "\\par ";
        else if (c == u'\r') continue;
        else if (c < 128 && c != '\\' && c != '{' && c != '}') rtf += static_cast<char>(c);
        else rtf += "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
    }
    rtf += "}";
    const size_t kPrebuffer = 207;  // the length of the dictionary's initial text
    Bytes data;
    size_t i = 0;
    bool ended = false;
    // Tokens are grouped eight at a time behind one control byte; a clear bit means a literal byte
    // follows, a set bit means a two-byte reference. Once the literals run out, the next bit is
    // set and the reference is written. If the text length is a multiple of eight, that reference
    // starts a fresh group at bit 0.
    while (!ended) {
        size_t control_at = data.size();
        data.push_back(0);
        for (int bit = 0; bit < 8; ++bit) {
            if (i < rtf.size()) {
                data.push_back(static_cast<uint8_t>(rtf[i++]));
            } else {
                // The reference's 12-bit offset is the position just past all written text,
                // counted after the dictionary's initial text, shifted left by four with a zero
                // length. For 100 bytes of RTF, (207 + 100) % 4096 = 307, giving 0x1330, which is
                // written high byte first as 0x13, 0x30.
                uint16_t ref = static_cast<uint16_t>(((kPrebuffer + rtf.size()) % 4096) << 4);
                data[control_at] |= static_cast<uint8_t>(1u << bit);
                data.push_back(static_cast<uint8_t>(ref >> 8));
                data.push_back(static_cast<uint8_t>(ref));
                ended = true;
                break;
            }
        }
    }
    // The 16-byte header holds the size of everything after its first field (the other 12 header
    // bytes plus the data), the uncompressed RTF length, the magic, and a CRC over the compressed
    // data alone.
    Bytes out(16 + data.size());
    pst::put_u32(out.data(), static_cast<uint32_t>(data.size() + 12));
    pst::put_u32(out.data() + 4, static_cast<uint32_t>(rtf.size()));
    pst::put_u32(out.data() + 8, 0x75465A4C);  // "LZFu"
    pst::put_u32(out.data() + 12, pst::crc32(data.data(), data.size()));
    std::memcpy(out.data() + 16, data.data(), data.size());
    return out;
}

// The HTML body is UTF-8; the subject is inserted unescaped and CR characters are dropped, so each
// CRLF yields one <br>.
Bytes html_body(const std::u16string& subject, const std::u16string& plain) {
    std::string h = "<html><head><meta charset=\"utf-8\"><title>" + pst::to_utf8(subject) + "</title></head><body>";
    for (char16_t c : plain) {
        if (c == u'\n') h += "<br>";
        else if (c != u'\r') h += pst::to_utf8(std::u16string(1, c));
    }
    h += "</body></html>";
    return Bytes(h.begin(), h.end());
}

std::vector<NewProperty> recipient(const Person& p, uint32_t type) {
    // Each recipient is a property list; the type argument is passed through unchanged, with
    // mail() using 1 for the To list and 2 for the single Cc entry.
    return {prop(kDisplayName, text(p.name)), prop(kAddrType, text(u"SMTP")), prop(kEmail, text(p.email)),
            prop(kRecipientType, i32(type)), prop(kObjectType, i32(6)), prop(kDisplayType, i32(0))};
}

pst::NewAttachment file_attachment(Gen& g, size_t size) {
    static const char16_t* const kExt[] = {u".pdf", u".docx", u".xlsx", u".png", u".jpg", u".zip", u".txt", u".csv"};
    static const char16_t* const kMime[] = {u"application/pdf", u"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                                            u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                            u"image/png", u"image/jpeg", u"application/zip", u"text/plain", u"text/csv"};
    size_t k = g.below(8);
    // kExt and kMime are indexed by the same k, so the extension and MIME type always match.
    std::u16string name = g.pick(kWords) + u"_" + pst::from_utf8(std::to_string(g.below(1000))) + kExt[k];
    pst::NewAttachment a;
    // Names longer than 12 characters get a short name from their first 8 characters plus the
    // extension, so "schedule_412.docx" becomes "schedule.docx". The data is random, so it does
    // not compress.
    a.properties = {prop(kAttachMethod, i32(1)), prop(kAttachLongFilename, text(name)),
                    prop(kAttachFilename, text(name.size() > 12 ? name.substr(0, 8) + kExt[k] : name)),
                    prop(kAttachExtension, text(kExt[k])), prop(kAttachMime, text(kMime[k])),
                    prop(kDisplayName, text(name)), prop(kAttachData, g.random_bytes(size))};
    return a;
}

// Attachment sizes: mostly small, some large, a few of several megabytes.
size_t attachment_size(Gen& g) {
    // One draw of 0..99 picks the band: 5% are 1 to 64 bytes, 60% 1 KiB to just under 61 KiB, 27%
    // 64 KiB to just under 304 KiB, 7% 512 KiB to just under 2 MiB, and 1% 2 MiB to just under 6
    // MiB.
    unsigned r = static_cast<unsigned>(g.below(100));
    if (r < 5) return 1 + g.below(64);
    if (r < 65) return 1024 + g.below(60 * 1024);
    if (r < 92) return 64 * 1024 + g.below(240 * 1024);
    if (r < 99) return 512 * 1024 + g.below(1536 * 1024);
    return 2 * 1024 * 1024 + g.below(4 * 1024 * 1024);
}

std::shared_ptr<pst::NewMessageContent> mail(Gen& g, bool with_attachments, int depth) {
    auto m = std::make_shared<pst::NewMessageContent>();
    const Person& from = g.person();
    std::u16string subject = g.pick(kTopics);
    if (g.chance(30)) subject = u"RE: " + subject;
    std::u16string body = u"Hello,\r\n\r\n" + g.paragraphs(1 + g.below(6)) + u"Best regards,\r\n" + from.name + u"\r\n";
    uint64_t when = g.date();
    auto& p = m->properties;
    // The class property must stay first in every builder, because generate() decodes
    // properties[0] as the item's class.
    p.push_back(prop(0x001A001F, text(u"IPM.Note")));
    p.push_back(prop(kSubject, text(subject)));
    p.push_back(prop(kConversationTopic, text(subject)));
    p.push_back(prop(kBody, text(body)));
    // Equal odds: 0 keeps the plain body only, 1 adds an HTML body, 2 adds a compressed RTF body;
    // the plain body is always present.
    unsigned kind = static_cast<unsigned>(g.below(3));
    if (kind == 1) p.push_back(prop(kHtml, html_body(subject, body)));
    if (kind == 2) p.push_back(prop(kRtfCompressed, rtf_body(body)));
    p.push_back(prop(kSenderName, text(from.name)));
    p.push_back(prop(kSenderEmail, text(from.email)));
    p.push_back(prop(kSenderAddrType, text(u"SMTP")));
    p.push_back(prop(kSentRepName, text(from.name)));
    p.push_back(prop(kSentRepEmail, text(from.email)));
    p.push_back(prop(kSentRepAddrType, text(u"SMTP")));
    // Times are FILETIME ticks of 100 ns, so delivery comes 5 s after submission, and creation and
    // modification come 6 s after it.
    p.push_back(prop(kDeliveryTime, i64(when + 50000000)));
    p.push_back(prop(kSubmitTime, i64(when)));
    p.push_back(prop(kCreationTime, i64(when + 60000000)));
    p.push_back(prop(kModificationTime, i64(when + 60000000)));
    p.push_back(prop(kImportance, i32(static_cast<uint32_t>(g.below(3)))));
    p.push_back(prop(kInternetCodepage, i32(65001)));
    p.push_back(named(kCommon, 0x8580, pst::ptype::String, text(u"Inbox")));  // a common named string
    p.push_back(named_string(kPublicStrings, u"Keywords", pst::ptype::MultipleString,
                             [&] {
                                 // one or two categories
                                 std::vector<Bytes> cats = {text(u"Blue category")};
                                 if (g.chance(30)) cats.push_back(text(u"Work"));
                                 // Multi-valued string layout: a count, then one 32-bit offset per
                                 // string measured from the start of the buffer, then the UTF-16LE
                                 // strings back to back. With two categories the table ends at
                                 // byte 12, so "Blue category" sits at offset 12 and "Work" at 12
                                 // + 26 = 38.
                                 Bytes out(4 + 4 * cats.size(), 0);
                                 pst::put_u32(out.data(), static_cast<uint32_t>(cats.size()));
                                 for (size_t i = 0; i < cats.size(); ++i) {
                                     pst::put_u32(out.data() + 4 + 4 * i, static_cast<uint32_t>(out.size()));
                                     out.insert(out.end(), cats[i].begin(), cats[i].end());
                                 }
                                 return out;
                             }()));
    // Usually 1 to 4 To recipients; in 5% of mails 1 to 60, which produces large recipient tables.
    size_t to = 1 + g.below(g.chance(5) ? 60 : 4);
    std::u16string display_to;
    for (size_t i = 0; i < to; ++i) {
        const Person& r = g.person();
        m->recipients.push_back(recipient(r, 1));
        if (i) display_to += u"; ";
        display_to += r.name;
    }
    if (g.chance(30)) {
        const Person& r = g.person();
        m->recipients.push_back(recipient(r, 2));
        p.push_back(prop(kDisplayCc, text(r.name)));
    }
    p.push_back(prop(kDisplayTo, text(display_to)));
    if (with_attachments && g.chance(25)) {
        size_t n = 1 + g.below(2);
        for (size_t i = 0; i < n; ++i) m->attachments.push_back(file_attachment(g, attachment_size(g)));
    }
    // Embedded forwarded messages: 5% of top-level mails get one and 30% of first-level ones do,
    // while depth 2 never does, so nesting is at most two levels deep. The inner mail may carry
    // file attachments of its own.
    if (depth < 2 && g.chance(depth == 0 ? 5 : 30)) {
        pst::NewAttachment a;
        auto inner = mail(g, true, depth + 1);
        a.properties = {prop(kAttachMethod, i32(5)), prop(kDisplayName, text(u"Forwarded message"))};
        a.message = inner;
        m->attachments.push_back(std::move(a));
    }
    // Pushed last, once every file and embedded attachment has been decided, so the flag always
    // matches the list.
    p.push_back(prop(kHasAttachments, boolean(!m->attachments.empty())));
    return m;
}

std::shared_ptr<pst::NewMessageContent> contact(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    const Person& who = g.person();
    // Roster names are always "first last", so the first space splits the given name from the
    // surname.
    auto space = who.name.find(u' ');
    auto& p = m->properties;
    p.push_back(prop(0x001A001F, text(u"IPM.Contact")));
    p.push_back(prop(kSubject, text(who.name)));
    p.push_back(prop(kDisplayName, text(who.name)));
    p.push_back(prop(kGivenName, text(who.name.substr(0, space))));
    p.push_back(prop(kSurname, text(who.name.substr(space + 1))));
    p.push_back(prop(kCompany, text(u"Fabrikam GmbH")));
    // The seven-digit local number runs from 1000000 to 9999998.
    p.push_back(prop(kBusinessPhone, text(u"+49 30 " + pst::from_utf8(std::to_string(1000000 + g.below(8999999))))));
    p.push_back(named(kAddress, 0x8083, pst::ptype::String, text(who.email)));       // email 1 address
    p.push_back(named(kAddress, 0x8080, pst::ptype::String, text(who.name)));        // email 1 display name
    p.push_back(named(kAddress, 0x8082, pst::ptype::String, text(u"SMTP")));         // email 1 address type
    p.push_back(named(kAddress, 0x8005, pst::ptype::String, text(who.name)));        // file under
    p.push_back(prop(kBody, text(g.paragraphs(1))));
    (void)kFileUnder;
    return m;
}

std::shared_ptr<pst::NewMessageContent> appointment(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    uint64_t start = g.date();
    // Duration is 1 to 4 half-hours: 30 * 60 s * 10,000,000 ticks per second for each.
    uint64_t end = start + (1 + g.below(4)) * 30ull * 60 * 10000000;
    auto& p = m->properties;
    p.push_back(prop(0x001A001F, text(u"IPM.Appointment")));
    p.push_back(prop(kSubject, text(g.pick(kTopics))));
    p.push_back(prop(kBody, text(g.paragraphs(1))));
    p.push_back(named(kAppointment, 0x820D, pst::ptype::Time, i64(start)));  // start
    p.push_back(named(kAppointment, 0x820E, pst::ptype::Time, i64(end)));    // end
    p.push_back(named(kAppointment, 0x8208, pst::ptype::String, text(u"Room " + pst::from_utf8(std::to_string(100 + g.below(400))))));
    p.push_back(named(kAppointment, 0x8205, pst::ptype::Integer32, i32(2)));  // busy
    p.push_back(named(kCommon, 0x8516, pst::ptype::Time, i64(start)));        // common start
    p.push_back(named(kCommon, 0x8517, pst::ptype::Time, i64(end)));          // common end
    // 864,000,000,000 ticks is one day, so the appointment is created a day before it starts.
    p.push_back(prop(kCreationTime, i64(start - 864000000000ull)));
    return m;
}

std::shared_ptr<pst::NewMessageContent> task(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    uint64_t start = g.date();
    auto& p = m->properties;
    p.push_back(prop(0x001A001F, text(u"IPM.Task")));
    p.push_back(prop(kSubject, text(u"Follow up: " + g.pick(kTopics))));
    p.push_back(prop(kBody, text(g.paragraphs(1))));
    p.push_back(named(kTask, 0x8104, pst::ptype::Time, i64(start)));                    // start date
    // Due one day after the start date, using the same one-day tick count.
    p.push_back(named(kTask, 0x8105, pst::ptype::Time, i64(start + 864000000000ull)));  // due date
    p.push_back(named(kTask, 0x8101, pst::ptype::Integer32, i32(static_cast<uint32_t>(g.below(3)))));  // status
    p.push_back(named(kTask, 0x8102, pst::ptype::Floating64, Bytes(8, 0)));             // percent complete
    return m;
}

std::shared_ptr<pst::NewMessageContent> note(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    auto& p = m->properties;
    std::u16string s = g.sentence(4);
    p.push_back(prop(0x001A001F, text(u"IPM.StickyNote")));
    p.push_back(prop(kSubject, text(s)));
    p.push_back(prop(kBody, text(s + u"\r\n" + g.paragraphs(1))));
    p.push_back(named(kNote, 0x8B00, pst::ptype::Integer32, i32(static_cast<uint32_t>(g.below(5)))));  // colour
    return m;
}

std::shared_ptr<pst::NewMessageContent> journal(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    uint64_t start = g.date();
    auto& p = m->properties;
    p.push_back(prop(0x001A001F, text(u"IPM.Activity")));
    p.push_back(prop(kSubject, text(u"Phone call with " + g.person().name)));
    p.push_back(prop(kBody, text(g.paragraphs(1))));
    p.push_back(named(kLog, 0x8706, pst::ptype::Time, i64(start)));        // start
    // 3,000,000,000 ticks after the start, i.e. a five-minute call.
    p.push_back(named(kLog, 0x8708, pst::ptype::Time, i64(start + 3000000000ull)));
    p.push_back(named(kLog, 0x8700, pst::ptype::String, text(u"Phone call")));
    return m;
}

std::shared_ptr<pst::NewMessageContent> distribution_list(Gen& g) {
    auto m = std::make_shared<pst::NewMessageContent>();
    auto& p = m->properties;
    std::u16string name = u"Team " + g.pick(kWords);
    p.push_back(prop(0x001A001F, text(u"IPM.DistList")));
    p.push_back(prop(kSubject, text(name)));
    p.push_back(prop(kDisplayName, text(name)));
    p.push_back(named(kAddress, 0x8053, pst::ptype::String, text(name)));  // list name
    // One-off members: the display names of the members as a multi-valued string.
    size_t n = 2 + g.below(8);
    std::vector<Bytes> names;
    for (size_t i = 0; i < n; ++i) names.push_back(text(g.person().name));
    Bytes mv(4 + 4 * n, 0);
    pst::put_u32(mv.data(), static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        pst::put_u32(mv.data() + 4 + 4 * i, static_cast<uint32_t>(mv.size()));
        mv.insert(mv.end(), names[i].begin(), names[i].end());
    }
    p.push_back(named_string(kPublicStrings, u"MemberNames", pst::ptype::MultipleString, mv));
    return m;
}

struct Folder {
    pst::FolderId id;
    // Kind decides which builder fills items placed in the folder.
    int kind;  // 0 mail, 1 contact, 2 calendar, 3 task, 4 note, 5 journal
};

}  // namespace

// Folders are created up front and only then filled, so items land uniformly at random across all
// folders rather than in creation order.
Result generate(const std::filesystem::path& path, const Options& options,
                const std::function<void(const Result&)>& progress) {
    Gen g(options.seed);
    NewStoreOptions so;
    so.format = options.format;
    so.encryption = options.encryption;
    so.display_name = u"Generated store " + pst::from_utf8(std::to_string(options.seed));
    auto w = pst::StoreWriter::create(path, so, options.replace);
    Result r;
    std::vector<Folder> folders;
    // Every added folder is recorded with its kind, so all of them, sub-folders included, can
    // receive items; the root itself is never recorded.
    auto add = [&](pst::FolderId parent, const std::u16string& name, const std::u16string& cls, int kind) {
        pst::FolderId id = w->add_folder(parent, name, cls);
        folders.push_back({id, kind});
        ++r.folders;
        return id;
    };
    const pst::FolderId top = w->root_folder();
    pst::FolderId inbox = add(top, u"Inbox", u"IPF.Note", 0);
    // The fixed tree has 24 folders below the root, plus one "Older" sub-folder for each of these
    // six inbox folders that wins its 50% draw, so r.folders ends between 24 and 30.
    for (const char16_t* n : {u"Projects", u"Clients", u"Newsletters", u"Receipts", u"Archive 2019", u"Archive 2020"}) {
        pst::FolderId f = add(inbox, n, u"IPF.Note", 0);
        if (g.chance(50)) add(f, u"Older", u"IPF.Note", 0);
    }
    add(top, u"Sent Items", u"IPF.Note", 0);
    add(top, u"Drafts", u"IPF.Note", 0);
    add(top, u"Outbox", u"IPF.Note", 0);
    add(top, u"Junk E-mail", u"IPF.Note", 0);
    pst::FolderId contacts = add(top, u"Contacts", u"IPF.Contact", 1);
    add(contacts, u"Suppliers", u"IPF.Contact", 1);
    pst::FolderId calendar = add(top, u"Calendar", u"IPF.Appointment", 2);
    add(calendar, u"Holidays", u"IPF.Appointment", 2);
    add(top, u"Tasks", u"IPF.Task", 3);
    add(top, u"Notes", u"IPF.StickyNote", 4);
    add(top, u"Journal", u"IPF.Journal", 5);
    pst::FolderId personal = add(top, u"Personal — Privé", u"IPF.Note", 0);
    for (const char16_t* n : {u"Family", u"Travel", u"Finance", u"日本語フォルダ", u"Фото"}) add(personal, n, u"IPF.Note", 0);

    // The target is in MiB: size_mb = 5 gives 5,242,880 bytes. The loop checks the writer's
    // current size before each item, so the file usually ends a little past the target.
    const uint64_t target = options.size_mb << 20;
    try {
        while (w->file_size() < target) {
            const Folder& f = folders[g.below(folders.size())];
            std::shared_ptr<pst::NewMessageContent> m;
            switch (f.kind) {
            // Contact folders get contacts 85% of the time and distribution lists otherwise.
            case 1: m = g.chance(85) ? contact(g) : distribution_list(g); break;
            case 2: m = appointment(g); break;
            case 3: m = task(g); break;
            case 4: m = note(g); break;
            case 5: m = journal(g); break;
            default: m = mail(g, true, 0); break;
            }
            std::u16string cls = pst::decode_utf16le(m->properties[0].value);
            auto item = w->add_item(f.id, cls);
            for (const NewProperty& p : m->properties) item->set_property(p);
            for (auto& rcp : m->recipients) item->add_recipient(rcp);
            // Counts only the top-level attachments of each item; attachments inside embedded
            // messages are not counted.
            for (auto& a : m->attachments) {
                ++r.attachments;
                item->add_attachment(a);
            }
            item->set_message_flag(pst::NewItem::kFlagUnsent, false);
            item->set_message_flag(pst::NewItem::kFlagRead, g.chance(70));
            item->save();
            ++r.items;
            // A few folder-associated items, as clients keep views and rules there.
            if (r.items % 997 == 0) {
                auto fai = w->add_item(f.id, u"IPM.Microsoft.FolderDesign.NamedView", true);
                fai->set_property(prop(kSubject, text(u"View settings")));
                fai->set_property(prop(kDisplayName, text(u"Compact")));
                fai->save();
            }
            // Progress is reported every 500 items, with file_size refreshed only at those points.
            if (progress && r.items % 500 == 0) {
                r.file_size = w->file_size();
                progress(r);
            }
        }
    } catch (const pst::Error& e) {
        // Reaching the format's size limit ends generation normally, with the partial store still
        // closed and measured. Any other error leaves this function without closing the writer.
        if (e.code() != pst::ErrorCode::TooLarge) throw;
        r.stopped_at_limit = true;
    }
    w->close();
    // The size is read from disk after close, so it includes whatever closing writes.
    r.file_size = std::filesystem::file_size(path);
    return r;
}

}  // namespace pstgen
