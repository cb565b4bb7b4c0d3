// Read-only property sets (a property context, or one row of a table) and named properties.
//
// A PropertySet is what every object of the messaging API exposes as its "generic view": the
// list of every property with its tag and size, the raw value bytes exactly as stored (so a
// writer can copy them unchanged), a stream for large values, and typed getters for callers
// that want numbers and text.
//
// Raw value bytes are little-endian as in the file: String is UTF-16LE, String8 is 8-bit text
// in the object's code page, multi-valued variable-size values are a count, 32-bit offsets and
// the elements (see ltp::split_multi_value), Object is the 8-byte {NID, size} of the object's
// subnode.
#pragma once

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pst/ltp/ltp.h"
#include "pst/ltp/props.h"

namespace pst {

struct Guid {
    std::array<uint8_t, 16> bytes{};  // as stored: Data1..Data3 little-endian, then Data4

    static Guid from_bytes(ByteView bytes);
    // "{00020329-0000-0000-C000-000000000046}"
    std::string to_string() const;
    bool operator==(const Guid& other) const { return bytes == other.bytes; }
    bool operator!=(const Guid& other) const { return bytes != other.bytes; }
};

namespace guids {
extern const Guid PS_MAPI;            // {00020328-0000-0000-C000-000000000046}
extern const Guid PS_PUBLIC_STRINGS;  // {00020329-0000-0000-C000-000000000046}
}  // namespace guids

// A named property: its property set GUID and either a numeric id (LID) or a string name.
struct NamedProperty {
    enum class Kind { Id, String };
    Guid guid;
    Kind kind = Kind::Id;
    uint32_t lid = 0;     // Kind::Id
    std::u16string name;  // Kind::String

    bool operator==(const NamedProperty& o) const {
        return guid == o.guid && kind == o.kind && (kind == Kind::Id ? lid == o.lid : name == o.name);
    }
};

// The store's name-to-id map: property ids 0x8000 and up stand for named properties.
class NameToIdMap {
public:
    NameToIdMap() = default;
    // Reads the map node's streams (GUIDs, entries, strings). Damage is reported as Corrupt.
    static NameToIdMap read(const ltp::PropertyContext& map);
    // A map read from `node` on first use, so that damage in it is reported by the calls that
    // need a name and not by opening the store.
    static std::shared_ptr<const NameToIdMap> on_demand(ndb::Node node);

    std::optional<NamedProperty> lookup(PropId id) const;
    // Every mapping, ordered by property id.
    const std::vector<std::pair<PropId, NamedProperty>>& entries() const;

private:
    void load() const;

    mutable std::optional<ndb::Node> pending_;
    mutable std::exception_ptr failure_;
    mutable std::vector<std::pair<PropId, NamedProperty>> entries_;
};

struct Property {
    PropTag tag = 0;
    uint64_t size = 0;        // bytes of the value as stored
    bool in_subnode = false;  // held in a subnode: may be large, read it with PropertySet::open
    std::optional<NamedProperty> named;  // ids from 0x8000, resolved through the name-to-id map

    PropId id() const { return tag_id(tag); }
    PropType type() const { return tag_type(tag); }
};

namespace detail {
// What a PropertySet reads from: a property context or a table row.
class PropertySource {
public:
    virtual ~PropertySource() = default;
    virtual std::vector<PropTag> tags() const = 0;  // in id order
    virtual std::optional<PropTag> find(PropId id) const = 0;
    virtual ltp::Value value(PropId id) const = 0;  // the property must exist
};
}  // namespace detail

class PropertySet {
public:
    PropertySet() = default;
    PropertySet(std::shared_ptr<const detail::PropertySource> source, std::shared_ptr<const NameToIdMap> names,
                uint32_t codepage);

    // Every property, in id order.
    std::vector<Property> list() const;
    std::optional<Property> find(PropId id) const;
    bool has(PropId id) const { return source_ && source_->find(id).has_value(); }
    // The type a property is stored with; nullopt when absent.
    std::optional<PropType> type_of(PropId id) const;

    // The value as stored (raw bytes). Errors: NotFound when absent; TooLarge past `limit`.
    Bytes read(PropId id, uint64_t limit = 1ull << 31) const;
    // The value as a stream, for large values (attachments, long bodies).
    std::unique_ptr<ltp::ValueStream> open(PropId id) const;
    ltp::Value value(PropId id) const;

    // Typed reads; nullopt when absent or stored with a type that does not convert.
    std::optional<int32_t> get_int32(PropId id) const;  // Integer32, Integer16, Boolean, ErrorCode
    std::optional<int64_t> get_int64(PropId id) const;  // Integer64, Currency, or any get_int32 type
    std::optional<bool> get_bool(PropId id) const;      // Boolean, or non-zero integer
    std::optional<uint64_t> get_time(PropId id) const;  // Time: FILETIME (100 ns since 1601)
    std::optional<double> get_double(PropId id) const;  // Floating64, FloatingTime, Floating32
    // String (UTF-16) or String8 (decoded with this set's code page); trailing NULs dropped.
    std::optional<std::u16string> get_string(PropId id) const;
    std::optional<Bytes> get_binary(PropId id) const;  // Binary (or any type: its raw bytes)

    // The code page String8 values are decoded with.
    uint32_t codepage() const noexcept { return codepage_; }
    const NameToIdMap* names() const noexcept { return names_.get(); }

private:
    std::shared_ptr<const detail::PropertySource> source_;
    std::shared_ptr<const NameToIdMap> names_;
    uint32_t codepage_ = 1252;
};

// Property sources over the LTP structures (used by the messaging objects and by writers).
std::shared_ptr<const detail::PropertySource> make_pc_source(std::shared_ptr<const ltp::PropertyContext> pc);
std::shared_ptr<const detail::PropertySource> make_row_source(std::shared_ptr<const ltp::TableContext> table,
                                                              ltp::TableContext::Row row);

}  // namespace pst
