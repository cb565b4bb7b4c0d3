/*
 * Creates and edits a PST message store: it builds a new empty store, opens one to add to, manages
 * folders and saves new items. StoreWriter is a thin front over Impl, which keeps a cache of
 * FolderState entries (their property values and lazily opened table editors) and a lazily loaded
 * name-to-id map on top of an NdbWriter. Each change either runs in its own transaction, which
 * commits pending saves first, or, when commits are shared, is batched by save_shared until the
 * commit policy says a commit is due. On commit, dirty tables, folder property lists and the name
 * map are written out before the NdbWriter commits. On failure the writer rolls back and drops the
 * cache, and if even that fails it marks the store closed.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <random>

#include "pst/util/crc.h"
#include "pst/util/text.h"
#include "store_writer_impl.h"

namespace pst {

using writing::FolderState;
using ndb::Nid;
using ndb::NidType;
using ndb::NbtEntry;

namespace writing {

// ---- templates ----------------------------------------------------------------------------------

PropTag store_text_tag(PropTag tag, ndb::Format format) {
    // Only the string and multi-string types change; every other type is returned unchanged. For
    // example, a String tag in an ANSI store keeps its id and becomes String8, and a String8 tag
    // in a Unicode store becomes String.
    PropType t = tag_type(tag);
    if (format == ndb::Format::Ansi) {
        if (t == ptype::String) return make_tag(tag_id(tag), ptype::String8);
        if (t == ptype::MultipleString) return make_tag(tag_id(tag), ptype::MultipleString8);
    } else {
        if (t == ptype::String8) return make_tag(tag_id(tag), ptype::String);
        if (t == ptype::MultipleString8) return make_tag(tag_id(tag), ptype::MultipleString);
    }
    return tag;
}

// The columns mail clients give these tables in a new store.
const std::vector<PropTag>& hierarchy_columns() {
    // Each list is built once on first call and shared afterwards; the tags are listed with
    // Unicode string types and columns_for converts them for ANSI stores.
    static const std::vector<PropTag> c = {0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x3001001F,
                                           0x36020003, 0x36030003, 0x360A000B, 0x3613001F, 0x66350003,
                                           0x66360003};
    return c;
}
const std::vector<PropTag>& contents_columns() {
    static const std::vector<PropTag> c = {
        0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x00390040, 0x0042001F, 0x0057000B, 0x0058000B,
        0x0070001F, 0x00710102, 0x0E03001F, 0x0E04001F, 0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003,
        0x0E300102, 0x0E330014, 0x0E340102, 0x0E380003, 0x0E3C0102, 0x0E3D0102, 0x10970003, 0x30080040,
        0x30130102, 0x65C60003};
    return c;
}
const std::vector<PropTag>& assoc_contents_columns() {
    static const std::vector<PropTag> c = {0x001A001F, 0x0E070003, 0x0E170003, 0x3001001F, 0x30080040,
                                           0x6800001F, 0x6803000B, 0x68051003, 0x682F001F, 0x685D0003,
                                           0x70030003, 0x70040102, 0x70050102, 0x7006001F, 0x70070003,
                                           0x7C060003};
    return c;
}
const std::vector<PropTag>& search_contents_columns() {
    static const std::vector<PropTag> c = {0x00170003, 0x001A001F, 0x00360003, 0x0037001F, 0x0042001F,
                                           0x0057000B, 0x0058000B, 0x0E03001F, 0x0E04001F, 0x0E05001F,
                                           0x0E060040, 0x0E070003, 0x0E080003, 0x0E170003, 0x0E2A000B,
                                           0x30080040, 0x67F10003};
    return c;
}
const std::vector<PropTag>& recipient_columns() {
    static const std::vector<PropTag> c = {0x0C150003, 0x0E0F000B, 0x0FF90102, 0x0FFE0003, 0x0FFF0102,
                                           0x3001001F, 0x3002001F, 0x3003001F, 0x300B0102, 0x39000003,
                                           0x39FF001F, 0x3A40000B};
    return c;
}
const std::vector<PropTag>& attachment_columns() {
    static const std::vector<PropTag> c = {0x0E200003, 0x3704001F, 0x37050003, 0x370B0003};
    return c;
}

// Returns a new list in the same order, with each string column switched to the store's text type
// by store_text_tag.
std::vector<PropTag> columns_for(const std::vector<PropTag>& unicode_columns, ndb::Format format) {
    std::vector<PropTag> out;
    for (PropTag t : unicode_columns) out.push_back(store_text_tag(t, format));
    return out;
}

// ---- name-to-id map -----------------------------------------------------------------------------

namespace {
// Number of hash buckets in the map; properties() writes it as the bucket-count value and spreads
// entries over bucket properties 0x1000 to 0x1000+250.
constexpr uint32_t kNameBuckets = 251;
constexpr PropTag kTagBucketCount = 0x00010003;
constexpr PropTag kTagGuidStream = 0x00020102;
constexpr PropTag kTagEntryStream = 0x00030102;
constexpr PropTag kTagStringStream = 0x00040102;
}  // namespace

// The key joins the GUID bytes with 'I' plus the decimal id or 'S' plus the UTF-8 name, so a
// numeric and a string name under the same GUID never collide.
std::string NameMapWriter::key_of(const NamedProperty& n) {
    std::string k(n.guid.bytes.begin(), n.guid.bytes.end());
    if (n.kind == NamedProperty::Kind::Id) {
        k += 'I';
        k += std::to_string(n.lid);
    } else {
        k += 'S';
        k += to_utf8(n.name);
    }
    return k;
}

// Rebuilds both lookups from a map read from the store and marks the writer clean, since nothing
// new has been named yet.
void NameMapWriter::load(const NameToIdMap& map) {
    entries_.clear();
    ids_.clear();
    for (const auto& [id, named] : map.entries()) {
        // Ids below 0x8000 are not named properties and are skipped; the rest sit at index id -
        // 0x8000, so any gap in the ids leaves an empty slot.
        if (id < 0x8000) continue;
        size_t index = id - 0x8000u;
        if (entries_.size() <= index) entries_.resize(index + 1);
        entries_[index] = named;
        ids_.emplace(key_of(named), id);
    }
    dirty_ = false;
}

// Returns the existing id when the name is known; otherwise appends it, so a new name gets 0x8000
// plus the current entry count and the map becomes dirty.
PropId NameMapWriter::id_for(const NamedProperty& named) {
    auto it = ids_.find(key_of(named));
    if (it != ids_.end()) return it->second;
    // At most 0x7FFF entries, so the highest id handed out is 0x8000 + 0x7FFE.
    if (entries_.size() >= 0x7FFF) throw Error(ErrorCode::TooLarge, "The store cannot name more properties.");
    PropId id = static_cast<PropId>(0x8000 + entries_.size());
    entries_.push_back(named);
    ids_.emplace(key_of(named), id);
    dirty_ = true;
    return id;
}

std::optional<NamedProperty> NameMapWriter::lookup(PropId id) const {
    // Ids below 0x8000 or past the last entry give nullopt; an empty slot left by load() also
    // comes back empty.
    if (id < 0x8000 || id - 0x8000u >= entries_.size()) return std::nullopt;
    return entries_[id - 0x8000u];
}

// Serialises the map as the bucket count, the GUID, entry and string streams, and one binary
// property per non-empty bucket.
std::vector<ltp::PropertyValue> NameMapWriter::properties() const {
    // GUID index: 1 and 2 name the two property sets every client knows; the others are listed
    // in the GUID stream from index 3 on.
    std::vector<Guid> guids;
    auto guid_index = [&](const Guid& g) -> uint16_t {
        if (g == guids::PS_MAPI) return 1;
        if (g == guids::PS_PUBLIC_STRINGS) return 2;
        for (size_t i = 0; i < guids.size(); ++i)
            if (guids[i] == g) return static_cast<uint16_t>(3 + i);
        guids.push_back(g);
        // A new GUID is appended, so the first one seen gets 2 + 1 = 3, the next 4, matching the
        // loop above.
        return static_cast<uint16_t>(2 + guids.size());
    };
    Bytes entry_stream, string_stream;
    std::vector<Bytes> buckets(kNameBuckets);
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Slots left empty by load() get no record; the index written below stays i, so the
        // surviving entries keep their ids.
        if (!entries_[i]) continue;
        const NamedProperty& n = *entries_[i];
        uint16_t g = guid_index(n.guid);
        bool is_string = n.kind == NamedProperty::Kind::String;
        uint32_t id_or_offset, hash_id;
        if (is_string) {
            Bytes name = encode_utf16le(n.name);
            // A string entry records its byte offset into the string stream instead of an id.
            id_or_offset = static_cast<uint32_t>(string_stream.size());
            uint8_t len[4];
            put_u32(len, static_cast<uint32_t>(name.size()));
            string_stream.insert(string_stream.end(), len, len + 4);
            string_stream.insert(string_stream.end(), name.begin(), name.end());
            while (string_stream.size() % 4) string_stream.push_back(0);
            // String names hash by CRC-32 over their UTF-16LE bytes; numeric names use the id
            // itself as hash.
            hash_id = crc32(name.data(), name.size());
        } else {
            id_or_offset = n.lid;
            hash_id = n.lid;
        }
        // The GUID index shifted left with the low bit marking a string name, so GUID index 3 with
        // a string gives 7.
        uint16_t guid_field = static_cast<uint16_t>((g << 1) | (is_string ? 1 : 0));
        uint8_t rec[8];
        put_u32(rec, id_or_offset);
        put_u16(rec + 4, guid_field);
        // The entry's position i, which is its property id minus 0x8000.
        put_u16(rec + 6, static_cast<uint16_t>(i));
        entry_stream.insert(entry_stream.end(), rec, rec + 8);
        // The bucket record reuses rec: only its first four bytes become the hash, the GUID field
        // and index stay.
        put_u32(rec, hash_id);
        // Bucket chosen by (hash XOR GUID field) mod 251; for a numeric id 0x8205 under PS_MAPI
        // (GUID field 2), that is 0x8207 mod 251.
        Bytes& bucket = buckets[(hash_id ^ guid_field) % kNameBuckets];
        bucket.insert(bucket.end(), rec, rec + 8);
    }
    Bytes guid_stream;
    for (const Guid& g : guids) guid_stream.insert(guid_stream.end(), g.bytes.begin(), g.bytes.end());
    std::vector<ltp::PropertyValue> props;
    Bytes count(4);
    put_u32(count.data(), kNameBuckets);
    props.push_back({kTagBucketCount, count});
    props.push_back({kTagGuidStream, guid_stream});
    props.push_back({kTagEntryStream, entry_stream});
    props.push_back({kTagStringStream, string_stream});
    for (uint32_t b = 0; b < kNameBuckets; ++b)
        if (!buckets[b].empty()) props.push_back({make_tag(static_cast<PropId>(0x1000 + b), ptype::Binary), buckets[b]});
    return props;
}

}  // namespace writing

// ---- helpers ------------------------------------------------------------------------------------

namespace {

Bytes le32(uint32_t v) {
    Bytes b(4);
    put_u32(b.data(), v);
    return b;
}

// A 24-byte entry id: four zero bytes, up to 16 bytes of the record key (a shorter key leaves
// zeros), and the node id in the last four bytes.
Bytes entry_id(const Bytes& record_key, Nid nid) {
    Bytes id(24, 0);
    std::memcpy(id.data() + 4, record_key.data(), std::min<size_t>(16, record_key.size()));
    put_u32(id.data() + 20, nid);
    return id;
}

Bytes new_record_key() {
    // A provider UID of our own: random, as a GUID would be.
    std::random_device rd;
    // Seeded from two random_device draws mixed with the steady clock, so the key differs even
    // where random_device is deterministic.
    std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Bytes key(16);
    // Two 64-bit draws fill the 16 bytes, each written low byte first.
    for (size_t i = 0; i < 16; i += 8) {
        uint64_t r = rng();
        for (size_t k = 0; k < 8; ++k) key[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    return key;
}

// {00062002-0000-0000-C000-000000000046} (appointments), {00062008-...} (common),
// {00062003-...} (tasks), as GUID bytes, and the ids named in a new store.
constexpr std::array<uint8_t, 16> guid_of(uint8_t b1) {
    return {0x00 == b1 ? uint8_t(0) : b1, 0x20, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
}
// Fourteen numeric names across three GUIDs; build_empty_store names them in this order, so they
// receive ids 0x8000 to 0x800D.
const std::vector<std::pair<std::array<uint8_t, 16>, uint32_t>> kPreNamed = {
    {guid_of(0x02), 0x8205}, {guid_of(0x02), 0x8223}, {guid_of(0x02), 0x8216}, {guid_of(0x02), 0x820D},
    {guid_of(0x02), 0x820E}, {guid_of(0x08), 0x8580}, {guid_of(0x08), 0x8510}, {guid_of(0x08), 0x8503},
    {guid_of(0x08), 0x8502}, {guid_of(0x08), 0x8560}, {guid_of(0x03), 0x8104}, {guid_of(0x03), 0x8105},
    {guid_of(0x03), 0x811C}, {guid_of(0x03), 0x8101},
};

// Folders every store needs: the root, IPM subtree, search root, Deleted Items and any search
// folder; delete_folder refuses these.
bool is_required_folder(Nid nid) {
    return nid == ndb::kNidRootFolder || nid == writing::kNidIpmSubtree || nid == writing::kNidSearchRoot ||
           nid == writing::kNidDeletedItems || ndb::nid_type(nid) == NidType::SearchFolder;
}

}  // namespace

Bytes StoreWriter::Impl::text_value(const std::u16string& text) const {
    // ANSI stores hold text as Windows-1252 bytes; Unicode stores hold UTF-16LE, matching the tag
    // type text_tag chooses.
    if (format == ndb::Format::Ansi) {
        std::string out;
        encode_8bit(text, kCodepageWindows1252, out);
        return Bytes(out.begin(), out.end());
    }
    return encode_utf16le(text);
}

writing::NameMapWriter& StoreWriter::Impl::name_map() {
    // Loaded from the committed map only on first use; build_empty_store sets names_loaded itself
    // since there is nothing to read yet.
    if (!names_loaded) {
        auto view = w->committed_view();
        ltp::PropertyContext pc(ndb::Node::open(view, ndb::kNidNameToIdMap));
        names.load(NameToIdMap::read(pc));
        names_loaded = true;
    }
    return names;
}

// Returns the cached state when present; otherwise reads the folder's property list from the
// committed view and caches it. A reference from an earlier call stays valid only while that
// folder is in the cache, which evicts clean folders.
FolderState& StoreWriter::Impl::folder(Nid nid) {
    auto it = folders.find(nid);
    if (it != folders.end()) return *it->second;
    auto entry = w->find_node(nid);
    NidType type = ndb::nid_type(nid);
    // Only normal and search folder ids are accepted; any other node type is reported as not found
    // too.
    if (!entry || (type != NidType::NormalFolder && type != NidType::SearchFolder))
        throw Error(ErrorCode::NotFound, "The folder " + hex(nid) + " does not exist.");
    // Only folders committed so far reach this point (changes keep theirs in the cache).
    auto view = w->committed_view();
    PropertySet props(make_pc_source(std::make_shared<const ltp::PropertyContext>(ndb::Node::open(view, nid))), nullptr,
                      kCodepageWindows1252);
    auto f = std::make_unique<FolderState>();
    f->nid = nid;
    f->parent = entry->nidParent;
    f->search_folder = type == NidType::SearchFolder;
    f->name = props.get_string(tag_id(tag::DisplayName)).value_or(u"");
    f->container_class = props.get_string(tag_id(tag::ContainerClass)).value_or(u"");
    f->content_count = static_cast<uint32_t>(props.get_int32(tag_id(tag::ContentCount)).value_or(0));
    f->unread_count = static_cast<uint32_t>(props.get_int32(tag_id(tag::ContentUnreadCount)).value_or(0));
    f->has_subfolders = props.get_bool(tag_id(tag::Subfolders)).value_or(false);
    // Every property except the five tracked in their own fields is kept as is, so folder_pc can
    // write it back unchanged.
    for (const Property& p : props.list()) {
        PropId id = p.id();
        if (id == tag_id(tag::DisplayName) || id == tag_id(tag::ContainerClass) || id == tag_id(tag::ContentCount) ||
            id == tag_id(tag::ContentUnreadCount) || id == tag_id(tag::Subfolders))
            continue;
        f->other_properties.push_back({p.tag, props.read(id)});
    }
    // Bound the cache: forget clean folders when it grows (their tables are committed).
    if (folders.size() >= 256) {
        for (auto i = folders.begin(); i != folders.end();) {
            const FolderState& s = *i->second;
            // Clean means the property list is unchanged and no opened table editor has unflushed
            // rows; evicting such a folder loses nothing.
            bool clean = !s.pc_dirty && (!s.hierarchy || !s.hierarchy->dirty()) && (!s.contents || !s.contents->dirty()) &&
                         (!s.assoc || !s.assoc->dirty());
            if (clean) i = folders.erase(i);
            else ++i;
        }
    }
    // Stores the new state under its id and returns a reference to the owned object, which moving
    // the pointer does not relocate.
    return *(folders[nid] = std::move(f));
}

namespace {
// Opens an editor over the table node's committed data and subnode trees; a missing table is
// treated as corruption.
std::unique_ptr<ltp::TableEditor> open_table(ndb::NdbWriter& w, Nid nid) {
    auto e = w.find_node(nid);
    if (!e) throw_corrupt(Corruption::MissingNode, "the table " + hex(nid) + " of a folder is missing");
    return std::make_unique<ltp::TableEditor>(w, e->bidData, e->bidSub);
}
}  // namespace

// The three table editors are opened only on first use and then kept with the folder until commit
// or eviction.
ltp::TableEditor& StoreWriter::Impl::hierarchy(FolderState& f) {
    if (!f.hierarchy) f.hierarchy = open_table(*w, ndb::with_type(f.nid, NidType::HierarchyTable));
    return *f.hierarchy;
}

ltp::TableEditor& StoreWriter::Impl::contents(FolderState& f) {
    if (!f.contents) f.contents = open_table(*w, ndb::with_type(f.nid, NidType::ContentsTable));
    return *f.contents;
}

ltp::TableEditor& StoreWriter::Impl::assoc(FolderState& f) {
    if (!f.assoc) f.assoc = open_table(*w, ndb::with_type(f.nid, NidType::AssocContentsTable));
    return *f.assoc;
}

// The row a folder has in its parent's hierarchy table; ContainerClass is left out when empty, as
// in folder_pc.
std::vector<ltp::TableEditor::Cell> StoreWriter::Impl::hierarchy_row(const FolderState& f) const {
    std::vector<ltp::TableEditor::Cell> cells;
    cells.push_back({text_tag(tag::DisplayName), text_value(f.name)});
    cells.push_back({tag::ContentCount, le32(f.content_count)});
    cells.push_back({tag::ContentUnreadCount, le32(f.unread_count)});
    cells.push_back({tag::Subfolders, Bytes{static_cast<uint8_t>(f.has_subfolders ? 1 : 0)}});
    if (!f.container_class.empty()) cells.push_back({text_tag(tag::ContainerClass), text_value(f.container_class)});
    return cells;
}

// Keeps the parent's hierarchy row in step with this folder's counts, name and subfolder flag.
void StoreWriter::Impl::update_parent_row(FolderState& f) {
    // The root is its own parent and 0 means no parent; neither has a row to update.
    if (f.parent == f.nid || f.parent == 0) return;
    FolderState& p = folder(f.parent);
    hierarchy(p).update_row(f.nid, hierarchy_row(f));
}

namespace {

// Rebuilds the whole property list: the untracked properties first, then the five tracked fields
// in the store's text type.
ltp::BuiltNode folder_pc(const StoreWriter::Impl& s, const FolderState& f) {
    std::vector<ltp::PropertyValue> props = f.other_properties;
    // An empty name is stored as an empty value instead of an encoded empty string.
    props.push_back({s.text_tag(tag::DisplayName), f.name.empty() ? Bytes() : s.text_value(f.name)});
    props.push_back({tag::ContentCount, le32(f.content_count)});
    props.push_back({tag::ContentUnreadCount, le32(f.unread_count)});
    props.push_back({tag::Subfolders, Bytes{static_cast<uint8_t>(f.has_subfolders ? 1 : 0)}});
    if (!f.container_class.empty()) props.push_back({s.text_tag(tag::ContainerClass), s.text_value(f.container_class)});
    return ltp::build_pc(*s.w, std::move(props));
}

// Puts a node's new trees in place and releases the ones it had.
void replace_node(ndb::NdbWriter& w, Nid nid, Nid parent, ndb::Bid data, ndb::Bid sub) {
    // The entry is replaced before the old trees are released, and a tree still used by the new
    // entry is kept; releasing it would free data the node still points at.
    auto old = w.find_node(nid);
    w.put_node(NbtEntry{nid, data, sub, parent});
    if (old) {
        if (old->bidData != data) w.release_tree(old->bidData);
        if (old->bidSub != sub) w.release_tree(old->bidSub);
    }
}

// Clean editors are skipped, so opened but untouched tables cause no writes.
void put_table(ndb::NdbWriter& w, Nid nid, ltp::TableEditor& table) {
    if (!table.dirty()) return;
    auto [data, sub] = table.flush();
    auto old = w.find_node(nid);
    // The editor released the blocks it replaced; only the entry changes.
    w.put_node(NbtEntry{nid, data, sub, old ? old->nidParent : 0});
}

}  // namespace

// Order matters: tables and folder property lists first, then the name map, and only then the
// NdbWriter commit that makes all of them durable together.
void StoreWriter::Impl::commit() {
    // Tables and property lists may use the space kept back for commits.
    w->use_headroom(true);
    for (auto& [nid, f] : folders) {
        if (f->hierarchy) put_table(*w, ndb::with_type(nid, NidType::HierarchyTable), *f->hierarchy);
        if (f->contents) put_table(*w, ndb::with_type(nid, NidType::ContentsTable), *f->contents);
        if (f->assoc) put_table(*w, ndb::with_type(nid, NidType::AssocContentsTable), *f->assoc);
        if (f->pc_dirty) {
            ltp::BuiltNode pc = folder_pc(*this, *f);
            // The subnodes are written first so the new entry can point at their tree.
            replace_node(*w, nid, f->parent, pc.data, w->write_subnodes(pc.subnodes));
            f->pc_dirty = false;
        }
    }
    // The map is written only if it was loaded and then gained a name.
    if (names_loaded && names.dirty()) {
        ltp::BuiltNode pc = ltp::build_pc(*w, names.properties());
        replace_node(*w, ndb::kNidNameToIdMap, 0, pc.data, w->write_subnodes(pc.subnodes));
        names.clear_dirty();
    }
    w->commit();
    w->use_headroom(false);
    // Resetting the counters starts the next commit_due interval, byte and item measures from
    // here.
    pending_saves = 0;
    bytes_at_commit = w->stats().bytes_written;
    commit_time = std::chrono::steady_clock::now();
}

// Drops every cached folder and the name map since they may hold uncommitted changes; later calls
// reload them from the committed view.
void StoreWriter::Impl::rollback() {
    folders.clear();
    names_loaded = false;
    names = writing::NameMapWriter();
    pending_saves = 0;
    // Headroom is turned off here as well, since a failing save may leave it on.
    w->use_headroom(false);
    w->rollback();
    bytes_at_commit = w->stats().bytes_written;
    commit_time = std::chrono::steady_clock::now();
}

// Rolls back and rethrows the error with its code and corruption kept, adding how many saves were
// lost: with 3 lost, the message ends "The 3 items saved since the last commit were not kept."
void StoreWriter::Impl::forget_pending(const Error& e, size_t lost) {
    try {
        rollback();
    } catch (...) {
        // A store that cannot roll back is closed; the original error is still the one thrown.
        closed = true;
    }
    throw Error(e.code(),
                std::string(e.what()) + " The " + std::to_string(lost) +
                    (lost == 1 ? " item saved since the last commit was" : " items saved since the last commit were") +
                    " not kept.",
                e.corruption());
}

void StoreWriter::Impl::rollback_or_close() noexcept {
    try {
        rollback();
    } catch (...) {
        closed = true;
    }
}

// Does nothing without pending saves; an Error during commit loses all pending saves and is
// rethrown with their count, any other exception rolls back and propagates unchanged.
void StoreWriter::Impl::commit_pending() {
    if (pending_saves == 0) return;
    try {
        commit();
    } catch (const Error& e) {
        forget_pending(e, pending_saves);
    } catch (...) {
        rollback_or_close();
        throw;
    }
}

// A commit is due at the hard limit of saves, at the policy's item count, after the policy's byte
// count written since the last commit, or once the interval has elapsed; a zero policy value
// disables that measure. With items = 100, the hundredth pending save triggers it.
bool StoreWriter::Impl::commit_due() const {
    if (pending_saves == 0) return false;
    if (pending_saves >= kMaxSavesPerCommit || (policy.items != 0 && pending_saves >= policy.items)) return true;
    if (policy.bytes != 0 && w->stats().bytes_written - bytes_at_commit >= policy.bytes) return true;
    return policy.interval.count() != 0 && std::chrono::steady_clock::now() - commit_time >= policy.interval;
}

// Saves one item without its own commit, in two phases: write builds the item's blocks, file links
// them into the store. Returns what file returns.
template <class Write, class FileIn>
auto StoreWriter::Impl::save_shared(Write&& write, FileIn&& file) -> decltype(file(std::declval<decltype(write())&>())) {
    if (closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    // Marks the block position so a failing write can undo only this item.
    const ndb::NdbWriter::BlockMark mark = w->block_mark();
    std::optional<decltype(write())> written;
    try {
        written.emplace(write());
    } catch (...) {
        // Only this item's blocks go; the saves before it stay pending. Should even that fail,
        // the transaction cannot be mended and goes back to the last commit.
        try {
            w->discard_blocks_since(mark);
        } catch (...) {
            rollback_or_close();
        }
        throw;
    }
    // Filing changes shared structures (node map, tables, counts), so a failure here cannot be
    // undone alone and all pending saves plus this one are lost.
    decltype(file(*written)) out{};
    try {
        // Headroom is switched off on success only; on failure the rollback in forget_pending or
        // rollback_or_close turns it off.
        w->use_headroom(true);
        out = file(*written);
        w->use_headroom(false);
    } catch (const Error& e) {
        forget_pending(e, pending_saves + 1);
    } catch (...) {
        rollback_or_close();
        throw;
    }
    // Counted only after filing succeeded; the commit may then run at once.
    ++pending_saves;
    if (commit_due()) commit_pending();
    return out;
}

// Runs one change and commits it. Pending saves are committed first so a failing change rolls back
// to a point that still includes them.
template <class F>
auto StoreWriter::Impl::transaction(F&& change) -> decltype(change()) {
    if (closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    commit_pending();
    try {
        // Void changes have no result to return, so both branches commit right after the change.
        if constexpr (std::is_void_v<decltype(change())>) {
            change();
            commit();
        } else {
            auto result = change();
            commit();
            return result;
        }
    } catch (...) {
        try {
            rollback();
        } catch (...) {
            // The first error is the one to report; a store that cannot even roll back is closed.
            closed = true;
        }
        throw;
    }
}

// ---- creating a store ---------------------------------------------------------------------------

namespace {

// An empty table node with these columns.
void put_empty_table(ndb::NdbWriter& w, Nid nid, const std::vector<PropTag>& columns, ndb::Format format) {
    // A fresh editor given only columns flushes to an empty table; the node has no parent.
    ltp::TableEditor t(w, writing::columns_for(columns, format));
    auto [data, sub] = t.flush();
    w.put_node(NbtEntry{nid, data, sub, 0});
}

// Writes a folder's property list and three empty tables straight to the NdbWriter, bypassing the
// folder cache; used only while building a new store.
void put_folder(StoreWriter::Impl& s, Nid nid, Nid parent, const std::u16string& name, bool has_subfolders,
                std::vector<ltp::PropertyValue> extra = {}) {
    FolderState f;
    f.nid = nid;
    f.parent = parent;
    f.name = name;
    f.has_subfolders = has_subfolders;
    f.other_properties = std::move(extra);
    ltp::BuiltNode pc = folder_pc(s, f);
    s.w->put_node(NbtEntry{nid, pc.data, s.w->write_subnodes(pc.subnodes), parent});
    // Reserving the node id and those of its three tables keeps allocate_nid from handing them out
    // again.
    s.w->reserve_nid(nid);
    for (NidType t : {NidType::HierarchyTable, NidType::ContentsTable, NidType::AssocContentsTable}) {
        s.w->reserve_nid(ndb::with_type(nid, t));
        const auto& cols = t == NidType::HierarchyTable  ? writing::hierarchy_columns()
                           : t == NidType::ContentsTable ? writing::contents_columns()
                                                          : writing::assoc_contents_columns();
        put_empty_table(*s.w, ndb::with_type(nid, t), cols, s.format);
    }
}

// Appends one hierarchy row per child to the parent's freshly written table and writes the table
// back at once.
void add_hierarchy_rows(StoreWriter::Impl& s, Nid parent, const std::vector<const FolderState*>& children) {
    auto e = s.w->find_node(ndb::with_type(parent, NidType::HierarchyTable));
    ltp::TableEditor t(*s.w, e->bidData, e->bidSub);
    for (const FolderState* c : children) t.append_row(c->nid, s.hierarchy_row(*c));
    auto [data, sub] = t.flush();
    s.w->put_node(NbtEntry{e->nid, data, sub, 0});
}

// Writes every node a new store starts with, in order: the message store, the name-to-id map, the
// table templates, search management nodes and the folders with their hierarchy rows.
void build_empty_store(StoreWriter::Impl& s) {
    ndb::NdbWriter& w = *s.w;
    const ndb::Format fmt = s.format;
    // The message store.
    std::vector<ltp::PropertyValue> store;
    store.push_back({tag::RecordKey, s.record_key});
    store.push_back({s.text_tag(tag::DisplayName), s.text_value(s.display_name)});
    store.push_back({0x35DF0003, le32(0x89)});  // PidTagValidFolderMask: IPM subtree, wastebasket, finder
    store.push_back({tag::IpmSubTreeEntryId, entry_id(s.record_key, writing::kNidIpmSubtree)});
    store.push_back({tag::IpmWastebasketEntryId, entry_id(s.record_key, writing::kNidDeletedItems)});
    store.push_back({tag::FinderEntryId, entry_id(s.record_key, writing::kNidSearchRoot)});
    // A zero hash means no password, so the property is left out entirely.
    if (s.password_crc) store.push_back({tag::PstPassword, le32(s.password_crc)});
    ltp::BuiltNode pc = ltp::build_pc(w, store);
    w.put_node(NbtEntry{ndb::kNidMessageStore, pc.data, w.write_subnodes(pc.subnodes), 0});
    // The name-to-id map. Readers expect its streams to hold something, as every client's new
    // store does: the common properties of appointments, tasks and reminders are named up front.
    s.names_loaded = true;
    for (const auto& [guid, lid] : kPreNamed) {
        NamedProperty n;
        n.guid = Guid::from_bytes(ByteView(guid.data(), guid.size()));
        n.kind = NamedProperty::Kind::Id;
        n.lid = lid;
        s.names.id_for(n);
    }
    // The map is written directly; its dirty flag stays set, so the first commit writes it again.
    ltp::BuiltNode names = ltp::build_pc(w, s.names.properties());
    w.put_node(NbtEntry{ndb::kNidNameToIdMap, names.data, w.write_subnodes(names.subnodes), 0});
    // The table templates.
    put_empty_table(w, ndb::kNidHierarchyTableTemplate, writing::hierarchy_columns(), fmt);
    put_empty_table(w, ndb::kNidContentsTableTemplate, writing::contents_columns(), fmt);
    put_empty_table(w, ndb::kNidAssocContentsTableTemplate, writing::assoc_contents_columns(), fmt);
    put_empty_table(w, ndb::kNidSearchContentsTableTemplate, writing::search_contents_columns(), fmt);
    put_empty_table(w, ndb::kNidAttachmentTable, writing::attachment_columns(), fmt);
    put_empty_table(w, ndb::kNidRecipientTable, writing::recipient_columns(), fmt);
    // Search management: an empty queue, the activity list naming the search folder, an empty
    // domain object.
    w.put_node(NbtEntry{ndb::kNidSearchManagementQueue, 0, 0, 0});
    // The activity list holds the spam search folder's id as a 4-byte little-endian value.
    w.put_node(NbtEntry{ndb::kNidSearchActivityList, w.write_data(le32(writing::kNidSpamSearchFolder)), 0, 0});
    w.put_node(NbtEntry{ndb::kNidSearchDomainObject, 0, 0, 0});
    // The folders: the root, the tree the user sees with Deleted Items, the search root, and the
    // spam search folder with its update queue, criteria and contents table.
    put_folder(s, ndb::kNidRootFolder, ndb::kNidRootFolder, u"", true);
    put_folder(s, writing::kNidIpmSubtree, ndb::kNidRootFolder, u"Top of Personal Folders", true);
    put_folder(s, writing::kNidSearchRoot, ndb::kNidRootFolder, u"Search Root", false);
    put_folder(s, writing::kNidDeletedItems, writing::kNidIpmSubtree, u"Deleted Items", false);
    {
        // The spam folder is a search folder, so it gets a search update queue, criteria object
        // and search contents table instead of the three tables of put_folder.
        FolderState spam;
        spam.nid = writing::kNidSpamSearchFolder;
        spam.parent = ndb::kNidRootFolder;
        spam.name = u"SPAM Search Folder 2";
        ltp::BuiltNode spc = folder_pc(s, spam);
        w.put_node(NbtEntry{spam.nid, spc.data, w.write_subnodes(spc.subnodes), spam.parent});
        w.put_node(NbtEntry{ndb::with_type(spam.nid, NidType::SearchUpdateQueue), 0, 0, 0});
        ltp::BuiltNode criteria = ltp::build_pc(w, {{0x660B0003, le32(0)}});
        w.put_node(NbtEntry{ndb::with_type(spam.nid, NidType::SearchCriteriaObject), criteria.data,
                            w.write_subnodes(criteria.subnodes), 0});
        put_empty_table(w, ndb::with_type(spam.nid, NidType::SearchContentsTable), writing::search_contents_columns(), fmt);
        for (NidType t : {NidType::SearchFolder, NidType::SearchUpdateQueue, NidType::SearchCriteriaObject,
                          NidType::SearchContentsTable})
            w.reserve_nid(ndb::with_type(spam.nid, t));
        // Stand-alone states used only to build hierarchy rows; their counts are zero and only the
        // IPM subtree reports subfolders.
        FolderState top, search, deleted;
        top.nid = writing::kNidIpmSubtree;
        top.name = u"Top of Personal Folders";
        top.has_subfolders = true;
        search.nid = writing::kNidSearchRoot;
        search.name = u"Search Root";
        deleted.nid = writing::kNidDeletedItems;
        deleted.name = u"Deleted Items";
        // The spam folder's row goes into the root's hierarchy next to the IPM subtree and search
        // root.
        add_hierarchy_rows(s, ndb::kNidRootFolder, {&top, &search, &spam});
        add_hierarchy_rows(s, writing::kNidIpmSubtree, {&deleted});
    }
}

}  // namespace

StoreWriter::StoreWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Closing commits pending saves; any failure is swallowed since a destructor cannot report it.
StoreWriter::~StoreWriter() {
    if (impl_ && !impl_->closed) {
        try {
            close();
        } catch (...) {
            // A destructor cannot report; close() does.
        }
    }
}

// Fails before any file work for formats other than ANSI and Unicode, and closes the store if
// building or the first commit fails.
std::unique_ptr<StoreWriter> StoreWriter::create(const std::filesystem::path& path, const NewStoreOptions& options,
                                                 bool replace) {
    if (options.format != ndb::Format::Ansi && options.format != ndb::Format::Unicode)
        throw Error(ErrorCode::Unsupported, "New PST files are either Unicode or ANSI.");
    auto impl = std::make_unique<Impl>();
    impl->format = options.format;
    impl->crypt = options.encryption;
    impl->display_name = options.display_name;
    // An empty password is treated like none, so no password hash is stored.
    if (options.password && !options.password->empty()) impl->password_crc = Store::password_hash(*options.password);
    impl->record_key = new_record_key();
    impl->w = ndb::NdbWriter::create(path, options.format, options.encryption, replace);
    try {
        build_empty_store(*impl);
        // The first commit makes the empty store complete on disk before the writer is handed out.
        impl->w->commit();
    } catch (...) {
        impl->closed = true;
        throw;
    }
    return std::unique_ptr<StoreWriter>(new StoreWriter(std::move(impl)));
}

std::unique_ptr<StoreWriter> StoreWriter::open(const std::filesystem::path& path,
                                               const std::optional<std::u16string>& password) {
    auto impl = std::make_unique<Impl>();
    impl->w = ndb::NdbWriter::open(path);
    // Whatever a crash left half-written before the last commit is gone with rollback: the maps
    // are rebuilt by NdbWriter::open when they were marked invalid.
    auto view = impl->w->committed_view();
    // Store settings are read from the committed message store node, not from anything pending.
    PropertySet props(make_pc_source(std::make_shared<const ltp::PropertyContext>(ndb::Node::open(view, ndb::kNidMessageStore))),
                      nullptr, kCodepageWindows1252);
    impl->format = impl->w->format();
    impl->crypt = impl->w->crypt_method();
    impl->display_name = props.get_string(tag_id(tag::DisplayName)).value_or(u"");
    impl->record_key = props.get_binary(tag_id(tag::RecordKey)).value_or(Bytes(16, 0));
    impl->password_crc = static_cast<uint32_t>(props.get_int32(tag_id(tag::PstPassword)).value_or(0));
    // The password is checked only when the store has a hash; a missing password and a wrong one
    // raise different errors.
    if (impl->password_crc) {
        if (!password) throw Error(ErrorCode::PasswordRequired, "The PST file is protected by a password.");
        if (Store::password_hash(*password) != impl->password_crc)
            throw Error(ErrorCode::WrongPassword, "The password of the PST file is not correct.");
    }
    // A store without the IPM subtree node at its usual id is refused, since folder and item code
    // relies on it.
    if (!impl->w->find_node(writing::kNidIpmSubtree))
        throw Error(ErrorCode::Unsupported, "The PST file was not written by this program and cannot be added to.");
    return std::unique_ptr<StoreWriter>(new StoreWriter(std::move(impl)));
}

ndb::Format StoreWriter::format() const { return impl_->format; }
CryptMethod StoreWriter::encryption() const { return impl_->crypt; }
std::u16string StoreWriter::display_name() const { return impl_->display_name; }
bool StoreWriter::has_password() const { return impl_->password_crc != 0; }
const std::filesystem::path& StoreWriter::path() const { return impl_->w->path(); }
// Taken from the committed header, so blocks written since the last commit are not counted.
uint64_t StoreWriter::file_size() const { return impl_->w->committed_header().root.ibFileEof; }
uint64_t StoreWriter::size_limit() const { return impl_->w->size_limit(); }
// Callers see the IPM subtree as the root; the actual root folder stays internal.
FolderId StoreWriter::root_folder() const { return writing::kNidIpmSubtree; }

// Combines this writer's own item count with the NdbWriter's commit, block, page and byte counts.
StoreWriter::Stats StoreWriter::stats() const {
    Stats s;
    s.items_saved = impl_->items_saved;
    const auto& n = impl_->w->stats();
    s.commits = n.commits;
    s.blocks_written = n.blocks_written;
    s.pages_written = n.pages_written;
    s.bytes_written = n.bytes_written;
    return s;
}

// Item, associated and subfolder counts come from table row counts; search folders report zero for
// all three without opening any table, while the unread count comes from the cached folder field.
FolderInfo StoreWriter::folder_info(FolderId id) {
    if (impl_->closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    FolderState& f = impl_->folder(id);
    FolderInfo info;
    info.id = id;
    info.parent = f.parent;
    info.name = f.name;
    info.container_class = f.container_class;
    info.item_count = f.search_folder ? 0 : impl_->contents(f).row_count();
    info.unread_count = f.unread_count;
    info.associated_item_count = f.search_folder ? 0 : impl_->assoc(f).row_count();
    info.subfolder_count = f.search_folder ? 0 : impl_->hierarchy(f).row_count();
    return info;
}

// Children in hierarchy-table row order; a search folder has none.
std::vector<FolderId> StoreWriter::subfolders(FolderId id) {
    if (impl_->closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    FolderState& f = impl_->folder(id);
    std::vector<FolderId> out;
    if (f.search_folder) return out;
    ltp::TableEditor& h = impl_->hierarchy(f);
    for (size_t i = 0; i < h.row_count(); ++i) out.push_back(h.row_id(i));
    return out;
}

// An exact match wins wherever it appears; otherwise the first case-insensitive match is returned.
// With children "Inbox" and "INBOX", looking up "INBOX" gives the second, "inbox" the first.
std::optional<FolderId> StoreWriter::find_subfolder(FolderId parent, const std::u16string& name) {
    std::optional<FolderId> folded;
    for (FolderId child : subfolders(parent)) {
        const std::u16string& n = impl_->folder(child).name;
        if (n == name) return child;
        if (!folded && equals_ignore_case(n, name)) folded = child;
    }
    return folded;
}

FolderId StoreWriter::add_folder(FolderId parent, const std::u16string& name, const std::u16string& container_class) {
    if (name.empty()) throw Error(ErrorCode::InvalidArgument, "A folder needs a name.");
    // Duplicates are checked case-insensitively before the transaction starts, so a taken name
    // never opens one.
    if (find_subfolder(parent, name))
        throw Error(ErrorCode::InvalidArgument, "A folder named \"" + to_utf8(name) + "\" already exists there.");
    Impl& s = *impl_;
    return s.transaction([&]() -> FolderId {
        FolderState& p = s.folder(parent);
        if (p.search_folder) throw Error(ErrorCode::InvalidArgument, "A search folder cannot hold folders.");
        // The folder id and its three table ids are claimed inside the transaction, so a rollback
        // drops them with everything else.
        Nid nid = s.w->allocate_nid(NidType::NormalFolder);
        for (NidType t : {NidType::HierarchyTable, NidType::ContentsTable, NidType::AssocContentsTable})
            s.w->reserve_nid(ndb::with_type(nid, t));
        auto f = std::make_unique<FolderState>();
        f->nid = nid;
        f->parent = parent;
        f->name = name;
        f->container_class = container_class;
        f->pc_dirty = true;
        // The new folder's tables exist only as in-memory editors until commit writes them through
        // put_table.
        f->hierarchy = std::make_unique<ltp::TableEditor>(*s.w, writing::columns_for(writing::hierarchy_columns(), s.format));
        f->contents = std::make_unique<ltp::TableEditor>(*s.w, writing::columns_for(writing::contents_columns(), s.format));
        f->assoc = std::make_unique<ltp::TableEditor>(*s.w, writing::columns_for(writing::assoc_contents_columns(), s.format));
        s.hierarchy(p).append_row(nid, s.hierarchy_row(*f));
        // The folder is cached dirty, so it stays until commit writes its property list.
        s.folders[nid] = std::move(f);
        // A parent gaining its first child changes its own row in the grandparent's hierarchy
        // table as well.
        if (!p.has_subfolders) {
            p.has_subfolders = true;
            p.pc_dirty = true;
            s.update_parent_row(p);
        }
        return nid;
    });
}

void StoreWriter::delete_folder(FolderId id) {
    Impl& s = *impl_;
    if (is_required_folder(id))
        throw Error(ErrorCode::InvalidArgument, "The folder is one every store needs and cannot be deleted.");
    s.transaction([&]() {
        FolderState& f = s.folder(id);
        // Only empty folders go: no items, associated items or subfolders.
        if (s.contents(f).row_count() || s.assoc(f).row_count() || s.hierarchy(f).row_count())
            throw Error(ErrorCode::FolderNotEmpty, "The folder \"" + to_utf8(f.name) + "\" is not empty.");
        FolderState& p = s.folder(f.parent);
        s.hierarchy(p).remove_row(id);
        // Removing the last child clears the parent's subfolder flag and updates the parent's own
        // row.
        if (s.hierarchy(p).row_count() == 0 && p.has_subfolders) {
            p.has_subfolders = false;
            p.pc_dirty = true;
            s.update_parent_row(p);
        }
        // The folder's nodes go, and with them their trees.
        for (Nid nid : {id, ndb::with_type(id, NidType::HierarchyTable), ndb::with_type(id, NidType::ContentsTable),
                        ndb::with_type(id, NidType::AssocContentsTable)}) {
            auto e = s.w->find_node(nid);
            if (!e) continue;
            s.w->erase_node(nid);
            s.w->release_tree(e->bidData);
            s.w->release_tree(e->bidSub);
        }
        // Dropping the cached state keeps commit from writing the deleted folder's editors back.
        s.folders.erase(id);
    });
}

void StoreWriter::set_commit_policy(const CommitPolicy& policy) {
    Impl& s = *impl_;
    if (s.closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    // Pending saves are committed under the old policy before the new one takes effect.
    s.commit_pending();
    s.policy = policy;
    // Headroom for commits is set aside only when saves share commits in an ANSI store; otherwise
    // it is zero.
    s.w->set_headroom(s.shares_commits() && s.format == ndb::Format::Ansi ? kCommitHeadroom : 0);
}

const CommitPolicy& StoreWriter::commit_policy() const { return impl_->policy; }
size_t StoreWriter::pending_saves() const { return impl_->pending_saves; }

// An empty transaction commits whatever saves are pending; on a closed store this does nothing.
void StoreWriter::commit() {
    if (impl_->closed) return;
    impl_->transaction([] {});
}

void StoreWriter::close() {
    if (impl_->closed) return;
    // Pending saves are committed before the store is marked closed and the file is closed.
    impl_->transaction([] {});
    impl_->closed = true;
    impl_->folders.clear();
    impl_->w->close();
}

// ---- NewItem ------------------------------------------------------------------------------------

struct NewItem::State {
    StoreWriter::Impl* store = nullptr;
    FolderId folder = 0;
    bool associated = false;
    std::u16string message_class;
    // Message the item is copied from, if any; without it the item starts from empty content.
    std::optional<Message> source;
    // Explicit properties, at most one per id or name; they are applied on top of the source.
    std::vector<NewProperty> overrides;
    std::vector<std::vector<NewProperty>> recipients;
    std::vector<NewAttachment> attachments;
    uint32_t flags = 0;
    bool flags_set = false;
    // Zero until the first successful save; afterwards each save rewrites the same node and row.
    Nid nid = 0;
    uint64_t size = 0;
    // Whether the last save counted the item as unread, so a later save can correct the folder's
    // unread count.
    bool was_unread = false;
    CopyReport report;
};

NewItem::NewItem(std::unique_ptr<State> state) : state_(std::move(state)) {}
NewItem::~NewItem() = default;

// Only checks the folder and records settings; nothing is written until save.
std::unique_ptr<NewItem> StoreWriter::add_item(FolderId folder, const std::u16string& message_class, bool associated) {
    if (impl_->closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    FolderState& f = impl_->folder(folder);
    if (f.search_folder) throw Error(ErrorCode::InvalidArgument, "Items cannot be added to a search folder.");
    auto st = std::make_unique<NewItem::State>();
    st->store = impl_.get();
    st->folder = folder;
    st->associated = associated;
    st->message_class = message_class;
    // A new item starts unsent and unread, as a client makes one.
    st->flags = NewItem::kFlagUnsent;
    return std::unique_ptr<NewItem>(new NewItem(std::move(st)));
}

FolderId NewItem::folder() const { return state_->folder; }
bool NewItem::is_associated() const { return state_->associated; }
ndb::Nid NewItem::nid() const { return state_->nid; }
uint64_t NewItem::size() const { return state_->size; }
const CopyReport& NewItem::report() const { return state_->report; }
uint32_t NewItem::message_flags() const { return state_->flags; }

// Replaces the flags with the source's, or 0 if it has none, discarding any flag set earlier.
void NewItem::copy_from(const Message& source) {
    state_->source = source;
    state_->flags = static_cast<uint32_t>(source.properties().get_int32(tag_id(tag::MessageFlags)).value_or(0));
}

void NewItem::set_property(const NewProperty& property) {
    // Named properties match only other named ones with the same name; plain ones match by id
    // whatever their type, so a new value replaces the old even if its type differs.
    auto same = [&](const NewProperty& p) {
        if (property.named || p.named) return property.named && p.named && *property.named == *p.named;
        return tag_id(p.tag) == tag_id(property.tag);
    };
    state_->overrides.erase(std::remove_if(state_->overrides.begin(), state_->overrides.end(), same),
                            state_->overrides.end());
    // A plain MessageFlags value of at least four bytes sets the item's flags instead of becoming
    // an override, so save writes it once.
    if (!property.named && tag_id(property.tag) == tag_id(tag::MessageFlags) && property.value.size() >= 4) {
        state_->flags = ByteView(property.value).u32(0);
        state_->flags_set = true;
        return;
    }
    state_->overrides.push_back(property);
}

void NewItem::add_recipient(std::vector<NewProperty> properties) { state_->recipients.push_back(std::move(properties)); }
void NewItem::add_attachment(NewAttachment attachment) { state_->attachments.push_back(std::move(attachment)); }

// Sets or clears the bits in mask; the flags are written by the next save.
void NewItem::set_message_flag(uint32_t mask, bool on) {
    if (on) state_->flags |= mask;
    else state_->flags &= ~mask;
    state_->flags_set = true;
}

// Writes the item or, when it was saved before, rewrites it in place; a batched save may leave the
// result uncommitted until a commit is due.
void NewItem::save() {
    State& st = *state_;
    StoreWriter::Impl& s = *st.store;
    if (s.closed) throw Error(ErrorCode::InvalidArgument, "The store is closed.");
    struct Written {
        writing::WrittenMessage message;
        ndb::Bid subnodes = 0;
        CopyReport report;
    };
    struct Saved {
        Nid nid;
        uint64_t size;
        bool unread;
        CopyReport report;
    };
    // The item's own blocks: everything that can fail (a damaged source, the size limit) fails
    // here, before anything else of the store changes.
    auto write = [&]() -> Written {
        // Called to fail early when the folder no longer exists.
        s.folder(st.folder);
        std::vector<NewProperty> overrides = st.overrides;
        // Appended after the other overrides, so the item's tracked flags always go in as
        // MessageFlags.
        overrides.push_back(NewProperty{tag::MessageFlags, std::nullopt, le32(st.flags)});
        // The class given to add_item when the source has none.
        bool source_has_class = st.source && st.source->properties().has(tag_id(tag::MessageClass));
        bool override_has_class = std::any_of(st.overrides.begin(), st.overrides.end(), [](const NewProperty& p) {
            return !p.named && tag_id(p.tag) == tag_id(tag::MessageClass);
        });
        // The class given to add_item fills in only when neither the source nor an override
        // supplies one.
        if (!source_has_class && !override_has_class)
            overrides.push_back(NewProperty{tag::MessageClass, std::nullopt, encode_utf16le(st.message_class)});
        std::unique_ptr<writing::MessageSource> src =
            st.source ? writing::source_of(*st.source) : writing::source_of(std::make_shared<NewMessageContent>());
        Written out;
        out.message = writing::write_message(s, *src, overrides, st.recipients, st.attachments, out.report);
        out.subnodes = s.w->write_subnodes(out.message.node.subnodes);
        return out;
    };
    // The item's node, its folder's table row and counts.
    auto file = [&](Written& item) -> Saved {
        // Looked up again since write may have evicted the folder from the cache.
        FolderState& f = s.folder(st.folder);
        const writing::WrittenMessage& m = item.message;
        Saved out{};
        out.report = item.report;
        // A first save allocates a node id and appends a table row; a later one reuses the id and
        // updates the row.
        const bool first = st.nid == 0;
        out.nid = first ? s.w->allocate_nid(st.associated ? NidType::AssocMessage : NidType::NormalMessage) : st.nid;
        // The node's parent is the folder; replace_node releases trees from a previous save.
        replace_node(*s.w, out.nid, st.folder, m.node.data, item.subnodes);
        std::vector<ltp::TableEditor::Cell> cells;
        for (const auto& [t, v] : m.row_values) cells.push_back({t, v});
        ltp::TableEditor& table = st.associated ? s.assoc(f) : s.contents(f);
        if (first) table.append_row(out.nid, cells);
        else table.update_row(out.nid, cells);
        // Associated items never count as unread; other items count as unread while the read flag
        // is clear.
        out.unread = !st.associated && (st.flags & kFlagRead) == 0;
        if (!st.associated) {
            // Example: a first save unread raises the item count to 1 and the unread count to 1;
            // saving again as read removes 1 for the earlier unread state and adds nothing.
            if (first) ++f.content_count;
            if (!first && st.was_unread) --f.unread_count;
            if (out.unread) ++f.unread_count;
            f.pc_dirty = true;
            s.update_parent_row(f);
        }
        out.size = m.size;
        return out;
    };
    // With shared commits the save is batched; otherwise it runs as its own transaction, which
    // commits pending saves and then this one.
    Saved saved = s.shares_commits() ? s.save_shared(write, file) : s.transaction([&] {
        Written item = write();
        return file(item);
    });
    // The item's state changes only after the save succeeded, so a failed save leaves it as it
    // was.
    st.nid = saved.nid;
    st.size = saved.size;
    st.was_unread = saved.unread;
    st.report = saved.report;
    ++s.items_saved;
}

}  // namespace pst
