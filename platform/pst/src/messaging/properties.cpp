/*
 * Reads message properties from a PST file. It has GUID helpers, the name-to-id map that gives
 * properties 0x8000 and up their GUID plus a string name or numeric id, and two property sources
 * behind one interface: a property context, or one row of a table context. PropertySet wraps a
 * source, the shared name map and a code page, and decodes raw values into typed results; it
 * returns nullopt when a property is absent or of another type. A NameToIdMap made by on_demand
 * keeps only its node until the first entries() or lookup() call parses it, and it caches either
 * the entries or the failure.
 */
#include "pst/messaging/properties.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pst/util/text.h"

namespace pst {

// ---- GUIDs --------------------------------------------------------------------------------------

Guid Guid::from_bytes(ByteView bytes) {
    // require checks that 16 bytes exist at offset 0 before the raw copy; a longer view is
    // accepted and only its first 16 bytes are used.
    bytes.require(0, 16, "a GUID");
    Guid g;
    std::memcpy(g.bytes.data(), bytes.data(), 16);
    return g;
}

std::string Guid::to_string() const {
    ByteView b(bytes.data(), bytes.size());
    char buf[40];
    // The first three fields are read through ByteView's u32 and u16 at offsets 0, 4 and 6, the
    // same accessors make_guid's put_u32 and put_u16 pair with, while the last eight bytes print
    // in stored order. The result is 38 characters (braces, 32 hex digits, 4 dashes), so it fits
    // the 40-byte buffer with its terminator.
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b.u32(0), b.u16(4), b.u16(6),
                  bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return buf;
}

namespace {
// Builds a GUID from its four textual fields: d1, d2 and d3 go through put_u32 and put_u16 so that
// to_string reads them back unchanged, and d4 is copied byte for byte.
Guid make_guid(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4) {
    Guid g;
    put_u32(g.bytes.data(), d1);
    put_u16(g.bytes.data() + 4, d2);
    put_u16(g.bytes.data() + 6, d3);
    std::memcpy(g.bytes.data() + 8, d4.data(), 8);
    return g;
}
}  // namespace

namespace guids {
// The two fixed GUIDs that NameToIdMap::read assigns to GUID indexes 1 and 2.
const Guid PS_MAPI = make_guid(0x00020328, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
const Guid PS_PUBLIC_STRINGS = make_guid(0x00020329, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46});
}  // namespace guids

// ---- name-to-id map -----------------------------------------------------------------------------

NameToIdMap NameToIdMap::read(const ltp::PropertyContext& map) {
    // Reads a whole stream property, capped at 64 MiB (64 << 20 bytes). An absent tag yields an
    // empty buffer rather than an error.
    auto stream = [&](PropTag tag) -> Bytes {
        const ltp::PcEntry* e = map.find(tag_id(tag));
        if (!e) return {};
        return map.value(*e).read(64u << 20);
    };
    Bytes guid_stream = stream(tag::NameidStreamGuid);
    Bytes entry_stream = stream(tag::NameidStreamEntry);
    Bytes string_stream = stream(tag::NameidStreamString);
    ByteView guids(guid_stream), entries(entry_stream), strings(string_stream);

    NameToIdMap out;
    // Each entry is 8 bytes: a 32-bit property field, a 16-bit field whose low bit is the kind and
    // whose other bits are a GUID index, and a 16-bit index. Integer division drops a trailing
    // partial entry, so a 20-byte stream gives 2 entries.
    const size_t count = entries.size() / 8;
    out.entries_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t property = entries.u32(8 * i);
        uint16_t guid_and_kind = entries.u16(8 * i + 4);
        uint16_t index = entries.u16(8 * i + 6);
        NamedProperty np;
        // Index 0 leaves the default GUID, 1 and 2 pick the fixed GUIDs, and 3 and up select
        // 16-byte records in the GUID stream; for example, index 5 reads bytes 32 through 47.
        uint16_t guid_index = guid_and_kind >> 1;
        if (guid_index == 1) np.guid = guids::PS_MAPI;
        else if (guid_index == 2) np.guid = guids::PS_PUBLIC_STRINGS;
        else if (guid_index >= 3) np.guid = Guid::from_bytes(guids.sub((guid_index - 3) * size_t{16}, 16, "a named property's GUID"));
        // For a string name the property field is a byte offset into the string stream, where a
        // 32-bit length precedes UTF-16LE text whose trailing NULs are trimmed. For a numeric name
        // the field is the id itself.
        if (guid_and_kind & 1) {
            np.kind = NamedProperty::Kind::String;
            uint32_t length = strings.u32(property);
            np.name = trim_nuls(decode_utf16le(strings.sub(size_t{property} + 4, length, "a named property's name")));
        } else {
            np.kind = NamedProperty::Kind::Id;
            np.lid = property;
        }
        if (index > 0x7FFF) continue;  // would name an id past 0xFFFF
        // The mapped property id is 0x8000 plus the index, so index 3 becomes 0x8003.
        out.entries_.emplace_back(static_cast<PropId>(0x8000 + index), std::move(np));
    }
    // Sorting by id lets lookup binary search. stable_sort keeps file order among duplicate ids,
    // so lookup returns the first one stored.
    std::stable_sort(out.entries_.begin(), out.entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Defers parsing: only the node is stored, and load() reads it on first use.
std::shared_ptr<const NameToIdMap> NameToIdMap::on_demand(ndb::Node node) {
    auto map = std::make_shared<NameToIdMap>();
    map->pending_ = std::move(node);
    return map;
}

void NameToIdMap::load() const {
    if (failure_) std::rethrow_exception(failure_);  // damage is reported by every call that needs a name
    if (!pending_) return;
    try {
        // On success the parsed entries replace the pending node, which is reset so later calls
        // return at once. An Error is stored and rethrown by every later call. Any other exception
        // passes through without being cached, which leaves pending_ set so the next call parses
        // again.
        entries_ = read(ltp::PropertyContext(*pending_)).entries_;
        pending_.reset();
    } catch (const Error&) {
        failure_ = std::current_exception();
        throw;
    }
}

const std::vector<std::pair<PropId, NamedProperty>>& NameToIdMap::entries() const {
    load();
    return entries_;
}

std::optional<NamedProperty> NameToIdMap::lookup(PropId id) const {
    load();
    // entries_ is sorted by id, so lower_bound lands on the first entry with this id. The result
    // is nullopt when no entry matches.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const auto& e, PropId i) { return e.first < i; });
    if (it == entries_.end() || it->first != id) return std::nullopt;
    return it->second;
}

// ---- sources ------------------------------------------------------------------------------------

namespace {

// PropertySource over a property context: tags come in the context's entry order, and lookups go
// through the context's find.
class PcSource final : public detail::PropertySource {
public:
    explicit PcSource(std::shared_ptr<const ltp::PropertyContext> pc) : pc_(std::move(pc)) {}
    std::vector<PropTag> tags() const override {
        std::vector<PropTag> out;
        out.reserve(pc_->entries().size());
        for (const auto& e : pc_->entries()) out.push_back(e.tag());
        return out;
    }
    std::optional<PropTag> find(PropId id) const override {
        const ltp::PcEntry* e = pc_->find(id);
        if (!e) return std::nullopt;
        return e->tag();
    }
    ltp::Value value(PropId id) const override {
        const ltp::PcEntry* e = pc_->find(id);
        // An absent id is an error here, unlike find, which reports it with nullopt.
        if (!e) throw Error(ErrorCode::NotFound, "The property " + hex(id) + " is not set.");
        return pc_->value(*e);
    }

private:
    std::shared_ptr<const ltp::PropertyContext> pc_;
};

// PropertySource over one table row. Only columns whose cell exists in this row count as set
// properties.
class RowSource final : public detail::PropertySource {
public:
    RowSource(std::shared_ptr<const ltp::TableContext> table, ltp::TableContext::Row row)
        : table_(std::move(table)), row_(std::move(row)) {
        for (const auto& c : table_->columns())
            if (table_->cell_exists(row_, c)) present_.push_back(&c);
        // Sorting by property id makes tags() list ids in ascending order. stable_sort keeps table
        // order for equal ids, so column() returns the first of them.
        std::stable_sort(present_.begin(), present_.end(),
                         [](const ltp::TcColDesc* a, const ltp::TcColDesc* b) { return tag_id(a->tag) < tag_id(b->tag); });
    }
    std::vector<PropTag> tags() const override {
        std::vector<PropTag> out;
        for (const auto* c : present_) out.push_back(c->tag);
        return out;
    }
    std::optional<PropTag> find(PropId id) const override {
        const ltp::TcColDesc* c = column(id);
        if (!c) return std::nullopt;
        return c->tag;
    }
    ltp::Value value(PropId id) const override {
        const ltp::TcColDesc* c = column(id);
        if (!c) throw Error(ErrorCode::NotFound, "The property " + hex(id) + " is not set.");
        return table_->cell(row_, *c);
    }

private:
    // Linear search over the present columns. It returns null both for a column absent from the
    // row and for one the table lacks.
    const ltp::TcColDesc* column(PropId id) const {
        for (const auto* c : present_)
            if (tag_id(c->tag) == id) return c;
        return nullptr;
    }
    std::shared_ptr<const ltp::TableContext> table_;
    ltp::TableContext::Row row_;
    std::vector<const ltp::TcColDesc*> present_;
};

}  // namespace

std::shared_ptr<const detail::PropertySource> make_pc_source(std::shared_ptr<const ltp::PropertyContext> pc) {
    return std::make_shared<PcSource>(std::move(pc));
}

std::shared_ptr<const detail::PropertySource> make_row_source(std::shared_ptr<const ltp::TableContext> table,
                                                              ltp::TableContext::Row row) {
    return std::make_shared<RowSource>(std::move(table), std::move(row));
}

// ---- PropertySet --------------------------------------------------------------------------------

PropertySet::PropertySet(std::shared_ptr<const detail::PropertySource> source, std::shared_ptr<const NameToIdMap> names,
                         uint32_t codepage)
    : source_(std::move(source)), names_(std::move(names)), codepage_(codepage ? codepage : kCodepageWindows1252) {}

// Builds one Property per tag, in the source's order. For known types the value is fetched to
// record its size and whether it lives in a subnode. Ids 0x8000 and up also get their
// named-property entry, which can trigger loading the name map and so rethrow its stored failure.
std::vector<Property> PropertySet::list() const {
    std::vector<Property> out;
    if (!source_) return out;
    for (PropTag t : source_->tags()) {
        Property p;
        p.tag = t;
        // A type the format does not define has no known size; reading it reports the damage.
        if (is_known_type(tag_type(t))) {
            ltp::Value v = source_->value(tag_id(t));
            p.size = v.size();
            p.in_subnode = v.kind() == ltp::Value::Kind::Subnode;
        }
        if (tag_id(t) >= 0x8000 && names_) p.named = names_->lookup(tag_id(t));
        out.push_back(std::move(p));
    }
    return out;
}

// Returns nullopt when there is no source or the id is not set. Otherwise it fills the size,
// subnode flag and named entry the way list does, fetching the value without a type check.
std::optional<Property> PropertySet::find(PropId id) const {
    if (!source_) return std::nullopt;
    auto t = source_->find(id);
    if (!t) return std::nullopt;
    Property p;
    p.tag = *t;
    ltp::Value v = source_->value(id);
    p.size = v.size();
    p.in_subnode = v.kind() == ltp::Value::Kind::Subnode;
    if (id >= 0x8000 && names_) p.named = names_->lookup(id);
    return p;
}

// Reports the stored type without reading the value. The typed getters use it to choose how to
// decode.
std::optional<PropType> PropertySet::type_of(PropId id) const {
    if (!source_) return std::nullopt;
    auto t = source_->find(id);
    if (!t) return std::nullopt;
    return tag_type(*t);
}

// A set without a source behaves as empty, so value throws NotFound just as it would for an unset
// id.
ltp::Value PropertySet::value(PropId id) const {
    if (!source_) throw Error(ErrorCode::NotFound, "The property " + hex(id) + " is not set.");
    return source_->value(id);
}

Bytes PropertySet::read(PropId id, uint64_t limit) const { return value(id).read(limit); }

std::unique_ptr<ltp::ValueStream> PropertySet::open(PropId id) const { return value(id).open(); }

// Integer32 and ErrorCode are read as they are, Integer16 is sign-extended (0xFFFF gives -1), and
// a Boolean's first byte becomes 0 or 1. Other types, and values too short for their type, give
// nullopt.
std::optional<int32_t> PropertySet::get_int32(PropId id) const {
    auto type = type_of(id);
    if (!type) return std::nullopt;
    Bytes b;
    switch (*type) {
    case ptype::Integer32:
    case ptype::ErrorCode:
        b = read(id);
        if (b.size() < 4) return std::nullopt;
        return static_cast<int32_t>(ByteView(b).u32(0));
    case ptype::Integer16:
        b = read(id);
        if (b.size() < 2) return std::nullopt;
        return static_cast<int16_t>(ByteView(b).u16(0));
    case ptype::Boolean:
        b = read(id);
        if (b.empty()) return std::nullopt;
        return b[0] ? 1 : 0;
    default:
        return std::nullopt;
    }
}

// Integer64 and Currency are read as 64 bits. Any other type goes through get_int32, so 16-bit,
// 32-bit and Boolean values widen to int64.
std::optional<int64_t> PropertySet::get_int64(PropId id) const {
    auto type = type_of(id);
    if (!type) return std::nullopt;
    if (*type == ptype::Integer64 || *type == ptype::Currency) {
        Bytes b = read(id);
        if (b.size() < 8) return std::nullopt;
        return static_cast<int64_t>(ByteView(b).u64(0));
    }
    auto v = get_int32(id);
    if (!v) return std::nullopt;
    return *v;
}

// Any type that get_int64 accepts counts, so an Integer32 holding 2 reads as true.
std::optional<bool> PropertySet::get_bool(PropId id) const {
    auto v = get_int64(id);
    if (!v) return std::nullopt;
    return *v != 0;
}

// Only the Time type is accepted, and the raw 64-bit count is returned undecoded.
std::optional<uint64_t> PropertySet::get_time(PropId id) const {
    if (type_of(id) != ptype::Time) return std::nullopt;
    Bytes b = read(id);
    if (b.size() < 8) return std::nullopt;
    return ByteView(b).u64(0);
}

// The stored bits are reinterpreted with memcpy into a double or float of the same width, and a
// Floating32 is widened to double. Any other type, or too few bytes, gives nullopt.
std::optional<double> PropertySet::get_double(PropId id) const {
    auto type = type_of(id);
    if (!type) return std::nullopt;
    Bytes b = read(id);
    if ((*type == ptype::Floating64 || *type == ptype::FloatingTime) && b.size() >= 8) {
        uint64_t bits = ByteView(b).u64(0);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    if (*type == ptype::Floating32 && b.size() >= 4) {
        uint32_t bits = ByteView(b).u32(0);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    return std::nullopt;
}

std::optional<std::u16string> PropertySet::get_string(PropId id) const {
    auto type = type_of(id);
    // Unicode strings are UTF-16LE with trailing NULs trimmed. 8-bit strings lose their trailing
    // zero bytes and are decoded with this set's code page, which the constructor sets to
    // Windows-1252 when given 0.
    if (type == ptype::String) return trim_nuls(decode_utf16le(read(id)));
    if (type == ptype::String8) {
        Bytes b = read(id);
        while (!b.empty() && b.back() == 0) b.pop_back();
        return decode_8bit(b, codepage_);
    }
    return std::nullopt;
}

// Accepts a property of any type and returns its raw bytes, using read's default limit.
std::optional<Bytes> PropertySet::get_binary(PropId id) const {
    if (!has(id)) return std::nullopt;
    return read(id);
}

}  // namespace pst
