// Small stores made for one fault each, written by the library and then changed the way files
// of other programs or damaged files are: no sample file needed. Used by the library's tests,
// pstcopy's and the store stand-in's.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pst/ltp/ltp_writer.h"
#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/ndb/ndb_writer.h"
#include "pst/util/text.h"

namespace pst::test {

// ---- a name-to-id map that names one property twice ----------------------------------------------

// The one item of "\\Names\Inbox" has two named properties that the store's map names alike once
// the fixture is made (a map such as some other programs write): `first` as an Integer32 and
// `second` as a String. Its one recipient has both too.
struct CollidingNames {
    static NamedProperty first() { return named(0x8101); }
    static NamedProperty second() { return named(0x8102); }
    static constexpr int32_t kItemValue = 41;       // the item's `first`
    static constexpr int32_t kRecipientValue = 42;  // the recipient's `first`
    static constexpr const char16_t* kSubject = u"two ids, one name";

    static NamedProperty named(uint32_t lid) {
        NamedProperty n;
        // A property set of our own: {6F0C3B1A-52D4-4E8B-9A77-3C2E5D1F0A46}.
        const uint8_t guid[16] = {0x1A, 0x3B, 0x0C, 0x6F, 0xD4, 0x52, 0x8B, 0x4E,
                                  0x9A, 0x77, 0x3C, 0x2E, 0x5D, 0x1F, 0x0A, 0x46};
        n.guid = Guid::from_bytes(ByteView(guid, 16));
        n.kind = NamedProperty::Kind::Id;
        n.lid = lid;
        return n;
    }
};

inline Bytes fixture_le32(uint32_t v) {
    Bytes b(4);
    put_u32(b.data(), v);
    return b;
}

inline void make_store_with_colliding_names(const std::filesystem::path& path) {
    using CN = CollidingNames;
    {
        NewStoreOptions o;
        o.display_name = u"Names";
        auto w = StoreWriter::create(path, o, true);
        FolderId inbox = w->add_folder(w->root_folder(), u"Inbox", u"IPF.Note");
        auto item = w->add_item(inbox, u"IPM.Note");
        item->set_property({tag::Subject, std::nullopt, encode_utf16le(CN::kSubject)});
        item->set_property({make_tag(0, ptype::Integer32), CN::first(), fixture_le32(CN::kItemValue)});
        item->set_property({make_tag(0, ptype::String), CN::second(), encode_utf16le(u"the second")});
        item->add_recipient({{tag::DisplayName, std::nullopt, encode_utf16le(u"Someone")},
                             {tag::RecipientType, std::nullopt, fixture_le32(1)},
                             {make_tag(0, ptype::Integer32), CN::first(), fixture_le32(CN::kRecipientValue)},
                             {make_tag(0, ptype::String), CN::second(), encode_utf16le(u"r")}});
        item->save();
        w->close();
    }
    // The map's entry of `second` made to name `first`: a new property context for the map node,
    // its other streams as they were.
    auto w = ndb::NdbWriter::open(path);
    const ndb::NbtEntry old = *w->find_node(ndb::kNidNameToIdMap);
    std::vector<ltp::PropertyValue> values;
    {
        ltp::PropertyContext pc(ndb::Node::open(w->committed_view(), ndb::kNidNameToIdMap));
        for (const ltp::PcEntry& e : pc.entries()) {
            Bytes v = pc.value(e).read();
            if (e.tag() == tag::NameidStreamEntry) {
                bool patched = false;
                for (size_t at = 0; at + 8 <= v.size(); at += 8) {
                    const bool by_id = (ByteView(v).u16(at + 4) & 1) == 0;
                    if (by_id && ByteView(v).u32(at) == CN::second().lid) {
                        put_u32(v.data() + at, CN::first().lid);
                        patched = true;
                    }
                }
                if (!patched) throw std::logic_error("fixture: the map does not name the second property");
            }
            values.push_back({e.tag(), std::move(v)});
        }
    }
    ltp::BuiltNode built = ltp::build_pc(*w, std::move(values));
    ndb::NbtEntry entry = old;
    entry.bidData = built.data;
    entry.bidSub = w->write_subnodes(built.subnodes);
    w->put_node(entry);
    w->release_tree(old.bidData);
    if (old.bidSub) w->release_tree(old.bidSub);
    w->close();
}

// ---- a folder whose items cannot be listed -------------------------------------------------------

// "\\Damaged store" holds, in this order: "Before" (3 items), "Damaged" (2 items, a byte of its
// contents table's block changed, so its checksum fails), "After" (2 items) with "Deep" (1 item)
// under it. Items are "<folder> <n>".
struct DamagedFolder {
    struct Folder {
        const char16_t* name;
        const char16_t* parent;  // nullptr: under the top folder
        size_t items;
    };
    static const std::vector<Folder>& folders() {
        static const std::vector<Folder> f = {
            {u"Before", nullptr, 3}, {u"Damaged", nullptr, 2}, {u"After", nullptr, 2}, {u"Deep", u"After", 1}};
        return f;
    }
};

// Changes one byte of the block that holds a node's data (the top block of a data tree), so that
// its checksum fails and the node cannot be read.
inline void damage_node_data(const std::filesystem::path& path, ndb::Nid nid) {
    uint64_t offset = 0;
    {
        auto ndb = ndb::Ndb::open(File::open_read(path));
        ndb::NbtEntry node = ndb->node_entry(nid);
        std::optional<ndb::BbtEntry> block = ndb->find_block(node.bidData);
        // The node's own block: damage to a shared one would reach other nodes too.
        if (!block || block->cRef > 2) throw std::logic_error("fixture: the node's block is shared");
        offset = block->bref.ib + block->cb / 2;
    }
    auto file = File::open_read_write(path);
    uint8_t byte = 0;
    file->read_at(offset, &byte, 1);
    byte ^= 0x5A;
    file->write_at(offset, &byte, 1);
}

inline void make_store_with_damaged_folder(const std::filesystem::path& path) {
    ndb::Nid damaged = 0;
    {
        NewStoreOptions o;
        o.display_name = u"Damaged store";
        o.encryption = CryptMethod::Permute;
        auto w = StoreWriter::create(path, o, true);
        std::vector<std::pair<std::u16string, FolderId>> made;
        for (const DamagedFolder::Folder& f : DamagedFolder::folders()) {
            FolderId parent = w->root_folder();
            for (const auto& [name, id] : made)
                if (f.parent && name == f.parent) parent = id;
            FolderId id = w->add_folder(parent, f.name, u"IPF.Note");
            made.emplace_back(f.name, id);
            if (std::u16string(f.name) == u"Damaged") damaged = id;
            for (size_t i = 1; i <= f.items; ++i) {
                auto item = w->add_item(id, u"IPM.Note");
                std::u16string subject = std::u16string(f.name) + u" " + from_utf8(std::to_string(i));
                item->set_property({tag::Subject, std::nullopt, encode_utf16le(subject)});
                item->save();
            }
        }
        w->close();
    }
    damage_node_data(path, ndb::with_type(damaged, ndb::NidType::ContentsTable));
}

}  // namespace pst::test
