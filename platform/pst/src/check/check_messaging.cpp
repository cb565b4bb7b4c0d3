// The lists, tables and messaging part of the structural check (see check.h).
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "pst/check/check.h"
#include "pst/ltp/ltp.h"
#include "pst/messaging/properties.h"
#include "pst/ndb/ndb.h"
#include "pst/util/crc.h"
#include "pst/util/text.h"

#include "check_log.h"

namespace pst::checking {

namespace {

using ndb::Nid;
using ndb::NidType;

constexpr uint32_t kMsgFlagRead = 0x01;

// Walks the node list handed over by the node-database half and records every messaging-level
// inconsistency through the inherited fault, note and strict calls; run is the only entry point
// and it must fill by_nid_ before any check uses exists or entry.
class MessagingChecker : private CheckLog {
public:
    // nodes is held by reference and by_nid_ stores pointers into it, so the caller's vector must
    // outlive the checker and must not be resized while it runs.
    MessagingChecker(std::shared_ptr<ndb::Ndb> ndb, const std::vector<ndb::NbtEntry>& nodes, CheckReport& rep,
                     const CheckOptions& opt)
        : CheckLog(rep, opt), ndb_(std::move(ndb)), nodes_(nodes) {}

    // The store-wide checks run first, then one pass over all nodes picks a check by node type;
    // node types not named here get no messaging check.
    void run() {
        // Indexes nodes by id; if an id appears twice, the later entry wins.
        for (const auto& n : nodes_) by_nid_[n.nid] = &n;
        check_mandatory();
        check_store();
        check_name_map();
        for (const auto& n : nodes_) {
            NidType t = ndb::nid_type(n.nid);
            if (t == NidType::NormalFolder) check_folder(n);
            else if (t == NidType::SearchFolder) check_search_folder(n);
            else if (t == NidType::NormalMessage || t == NidType::AssocMessage) check_top_message(n);
        }
    }

private:
    bool exists(Nid nid) const { return by_nid_.count(nid) != 0; }
    const ndb::NbtEntry* entry(Nid nid) const {
        auto it = by_nid_.find(nid);
        return it == by_nid_.end() ? nullptr : it->second;
    }

    // Each missing node is a fault; the six table templates that do exist are then opened and must
    // be empty, since they only supply column layouts.
    void check_mandatory() {
        static const std::pair<Nid, const char*> required[] = {
            {ndb::kNidMessageStore, "the message store"},
            {ndb::kNidNameToIdMap, "the name-to-id map"},
            {ndb::kNidRootFolder, "the root folder"},
            {ndb::with_type(ndb::kNidRootFolder, NidType::HierarchyTable), "the root folder's hierarchy table"},
            {ndb::with_type(ndb::kNidRootFolder, NidType::ContentsTable), "the root folder's contents table"},
            {ndb::with_type(ndb::kNidRootFolder, NidType::AssocContentsTable), "the root folder's associated contents table"},
            {ndb::kNidHierarchyTableTemplate, "the hierarchy table template"},
            {ndb::kNidContentsTableTemplate, "the contents table template"},
            {ndb::kNidAssocContentsTableTemplate, "the associated contents table template"},
            {ndb::kNidSearchContentsTableTemplate, "the search contents table template"},
            {ndb::kNidAttachmentTable, "the attachment table template"},
            {ndb::kNidRecipientTable, "the recipient table template"},
            {ndb::kNidSearchManagementQueue, "the search management queue"},
            {ndb::kNidSearchActivityList, "the search activity list"},
        };
        for (const auto& [nid, what] : required)
            if (!exists(nid)) fault("the store lacks " + std::string(what) + " (node " + hex(nid) + ")");
        for (Nid t : {ndb::kNidHierarchyTableTemplate, ndb::kNidContentsTableTemplate, ndb::kNidAssocContentsTableTemplate,
                      ndb::kNidSearchContentsTableTemplate, ndb::kNidAttachmentTable, ndb::kNidRecipientTable}) {
            // A missing template was already reported by the loop above, so it is skipped rather
            // than faulted twice.
            if (!exists(t)) continue;
            try {
                ltp::TableContext tc(ndb::Node::open(ndb_, t));
                if (tc.row_count() != 0) fault("the table template " + hex(t) + " has rows");
            } catch (const Error& e) {
                fault("table template " + hex(t) + ": " + e.what());
            }
        }
    }

    // Opens the node's property context and touches every value's size so that an unreadable value
    // fails here instead of later; any Error becomes one fault labelled with what, and the empty
    // result tells the caller to stop checking that node.
    std::optional<PropertySet> pc_of(const ndb::Node& node, const std::string& what) {
        try {
            auto pc = std::make_shared<const ltp::PropertyContext>(node);
            PropertySet set(make_pc_source(pc), nullptr, kCodepageWindows1252);
            // Every value must be reachable.
            for (const Property& p : set.list()) (void)set.value(p.id()).size();
            return set;
        } catch (const Error& e) {
            fault(what + ": " + e.what());
            return std::nullopt;
        }
    }

    // Every entry id is checked against the store's record key, so without a 16-byte key nothing
    // else here can be judged and the check ends.
    void check_store() {
        if (!exists(ndb::kNidMessageStore)) return;
        auto props = pc_of(ndb::Node::open(ndb_, ndb::kNidMessageStore), "the message store");
        if (!props) return;
        auto key = props->get_binary(tag_id(tag::RecordKey));
        if (!key || key->size() != 16) {
            fault("the message store has no 16-byte record key");
            return;
        }
        if (!props->has(tag_id(tag::DisplayName))) note("the message store has no display name");
        // An entry id passes only if it is 24 bytes, bytes 4 to 19 equal the record key and the
        // 32-bit value at offset 20 names an existing normal or search folder; for example a
        // 24-byte id whose offset-20 value is a message node faults as not a folder.
        auto check_id = [&](PropTag t, const char* what, bool required) {
            auto id = props->get_binary(tag_id(t));
            if (!id) {
                if (required) fault(std::string("the message store lacks the entry id of ") + what);
                return;
            }
            if (id->size() != 24 || !std::equal(key->begin(), key->end(), id->begin() + 4)) {
                fault(std::string("the entry id of ") + what + " does not name this store");
                return;
            }
            Nid nid = ByteView(*id).u32(20);
            if (!exists(nid)) fault(std::string("the entry id of ") + what + " names node " + hex(nid) + ", which is missing");
            else if (ndb::nid_type(nid) != NidType::NormalFolder && ndb::nid_type(nid) != NidType::SearchFolder)
                fault(std::string("the entry id of ") + what + " names node " + hex(nid) + ", which is not a folder");
        };
        // Only the folder tree's entry id is required; the other two are checked only when
        // present.
        check_id(tag::IpmSubTreeEntryId, "the folder tree (IPM subtree)", true);
        check_id(tag::IpmWastebasketEntryId, "Deleted Items", false);
        check_id(tag::FinderEntryId, "the search root", false);
    }

    // Reads the bucket count and three byte streams from properties 0x0001 to 0x0004, walks the
    // entry stream in 8-byte records and checks each against the GUID and string streams and its
    // hash bucket.
    void check_name_map() {
        if (!exists(ndb::kNidNameToIdMap)) return;
        auto props = pc_of(ndb::Node::open(ndb_, ndb::kNidNameToIdMap), "the name-to-id map");
        if (!props) return;
        auto buckets = props->get_int32(0x0001);
        auto guids = props->get_binary(0x0002);
        auto entries = props->get_binary(0x0003);
        auto strings = props->get_binary(0x0004);
        // A bucket count of zero or less would make the modulo below meaningless, so the check
        // ends here.
        if (!buckets || *buckets <= 0 || !guids || !entries || !strings) {
            fault("the name-to-id map lacks its bucket count or one of its streams");
            return;
        }
        if (entries->empty() || entries->size() % 8) fault("the name-to-id map's entry stream is empty or not whole entries");
        if (guids->empty() || guids->size() % 16) fault("the name-to-id map's GUID stream is empty or not whole GUIDs");
        ByteView e(*entries), s(*strings);
        std::set<uint32_t> ids;
        // A trailing partial record is not read; the size check above already reported it.
        for (size_t off = 0; off + 8 <= e.size(); off += 8) {
            uint32_t value = e.u32(off);
            uint16_t field = e.u16(off + 4), index = e.u16(off + 6);
            // The low bit of the 16-bit field marks a string name and the rest is a GUID index;
            // the index must be unique across entries.
            uint16_t g = field >> 1;
            bool is_string = field & 1;
            if (!ids.insert(index).second) fault("the name-to-id map names property " + hex(0x8000u + index) + " twice");
            // GUID index 0 is rejected, 1 and 2 need no stream data, and from 3 up the index
            // selects a 16-byte slot; for example index 5 needs at least (5-3)*16+16 = 48 bytes in
            // the GUID stream.
            if (g == 0 || (g > 2 && static_cast<size_t>(g - 3) * 16 + 16 > guids->size()))
                fault("the name-to-id map's entry for " + hex(0x8000u + index) + " names GUID " + std::to_string(g) +
                      ", which is not in its GUID stream");
            uint32_t hash = value;
            if (is_string) {
                // A string offset must be 4-aligned and leave room for the 4-byte length; the
                // arithmetic is done in 64 bits so an offset near 2^32 cannot wrap.
                if (value + 4ull > s.size() || value % 4) {
                    fault("the name-to-id map's entry for " + hex(0x8000u + index) + " points outside its string stream");
                    continue;
                }
                uint32_t len = s.u32(value);
                if (value + 4ull + len > s.size()) {
                    fault("a string of the name-to-id map runs past its stream");
                    continue;
                }
                // For a string name the bucket is chosen by the CRC of the string's bytes; for a
                // numeric name the value itself serves as the hash.
                hash = crc32(s.data() + value + 4, len);
            }
            // The entry must also be in the hash bucket its name leads to.
            uint32_t bucket = (hash ^ field) % static_cast<uint32_t>(*buckets);
            auto b = props->get_binary(static_cast<PropId>(0x1000 + bucket));
            bool found = false;
            if (b) {
                ByteView bv(*b);
                for (size_t k = 0; k + 8 <= bv.size(); k += 8)
                    if (bv.u32(k) == hash && bv.u16(k + 4) == field && bv.u16(k + 6) == index) found = true;
            }
            // A missing bucket or one without the matching 8-byte record is only a fault in strict
            // mode.
            if (!found) strict("the name-to-id map's entry for " + hex(0x8000u + index) + " is not in its hash bucket");
        }
    }

    // Returns nothing after recording one fault, either for a missing node or for a table that
    // cannot be opened.
    std::optional<ltp::TableContext> table(Nid nid, const std::string& what) {
        if (!exists(nid)) {
            fault(what + " (node " + hex(nid) + ") is missing");
            return std::nullopt;
        }
        try {
            return ltp::TableContext(ndb::Node::open(ndb_, nid));
        } catch (const Error& e) {
            fault(what + ": " + e.what());
            return std::nullopt;
        }
    }

    // The row ids of a table, checked against the row index.
    std::vector<uint32_t> row_ids(ltp::TableContext& tc, const std::string& what) {
        std::vector<uint32_t> ids;
        try {
            // Row ids are collected in row order, so ids[i] is row i's id; callers rely on this to
            // pair rows with ids.
            for (size_t i = 0; i < tc.row_count(); ++i) ids.push_back(tc.row(i).row_id());
            ltp::Heap heap(tc.node());
            ltp::Bth index(heap, tc.info().hidRowIndex);
            size_t n = 0;
            index.for_each([&](ByteView key, ByteView data) {
                uint32_t id = key.u32(0);
                // The row index stores a row number as 4 bytes or, when its data is shorter, 2
                // bytes; each entry must send its key to the row carrying that id, and the entry
                // count must equal the row count.
                uint32_t row = data.size() >= 4 ? data.u32(0) : data.u16(0);
                if (row >= ids.size() || ids[row] != id)
                    fault(what + ": the row index sends row " + hex(id) + " to row " + std::to_string(row));
                ++n;
                return true;
            });
            if (n != ids.size())
                fault(what + ": the row index has " + std::to_string(n) + " entries for " + std::to_string(ids.size()) + " rows");
        } catch (const Error& e) {
            fault(what + ": " + e.what());
        }
        // Whatever ids were collected before an Error are still returned, so callers compare a
        // partial list rather than none.
        return ids;
    }

    // Empty when the table has no such column or the row leaves that cell unset.
    std::optional<Bytes> cell(ltp::TableContext& tc, size_t row, PropId id) {
        const ltp::TcColDesc* c = tc.column(id);
        if (!c) return std::nullopt;
        auto r = tc.row(row);
        if (!tc.cell_exists(r, *c)) return std::nullopt;
        return tc.cell(r, *c).read();
    }

    // The folder is counted before its properties are read, so unreadable folders still appear in
    // the total.
    void check_folder(const ndb::NbtEntry& n) {
        ++rep_.folders;
        std::string where = "folder " + hex(n.nid);
        auto props = pc_of(ndb::Node::open(ndb_, n.nid), where);
        if (!props) return;
        // Only the root folder may lack a normal-folder parent.
        if (n.nid != ndb::kNidRootFolder) {
            const ndb::NbtEntry* parent = entry(n.nidParent);
            if (!parent || ndb::nid_type(n.nidParent) != NidType::NormalFolder)
                fault(where + " has parent " + hex(n.nidParent) + ", which is not a folder");
        }
        auto hier = table(ndb::with_type(n.nid, NidType::HierarchyTable), where + "'s hierarchy table");
        auto contents = table(ndb::with_type(n.nid, NidType::ContentsTable), where + "'s contents table");
        auto assoc = table(ndb::with_type(n.nid, NidType::AssocContentsTable), where + "'s associated contents table");
        // What the node B-tree says lives in this folder.
        std::set<uint32_t> child_folders, messages, assoc_messages;
        // Scans the whole node list for children of this folder; a node listed as its own parent
        // is not counted as its own child.
        for (const auto& c : nodes_) {
            if (c.nidParent != n.nid || c.nid == n.nid) continue;
            NidType t = ndb::nid_type(c.nid);
            if (t == NidType::NormalFolder || t == NidType::SearchFolder) child_folders.insert(c.nid);
            else if (t == NidType::NormalMessage) messages.insert(c.nid);
            else if (t == NidType::AssocMessage) assoc_messages.insert(c.nid);
        }
        // Checks both directions and duplicates: a row id listed twice makes the set smaller than
        // the list; the returned ids keep row order and duplicates.
        auto compare = [&](ltp::TableContext& tc, const std::set<uint32_t>& expected, const std::string& what) {
            std::vector<uint32_t> ids = row_ids(tc, what);
            std::set<uint32_t> got(ids.begin(), ids.end());
            if (got.size() != ids.size()) fault(what + " lists a row twice");
            for (uint32_t id : got)
                if (!expected.count(id)) fault(what + " lists " + hex(id) + ", which is not in this folder");
            for (uint32_t id : expected)
                if (!got.count(id)) fault(what + " lacks " + hex(id) + ", which is in this folder");
            return ids;
        };
        if (hier) {
            std::vector<uint32_t> ids = compare(*hier, child_folders, where + "'s hierarchy table");
            auto sub = props->get_bool(tag_id(tag::Subfolders));
            // The sub-folder flag must agree with whether the hierarchy table has any rows; an
            // absent flag is not checked.
            if (sub && *sub != !ids.empty())
                fault(where + " says it " + (*sub ? "has" : "has no") + " sub-folders but its hierarchy table has " +
                      std::to_string(ids.size()));
            // Each row repeats the sub-folder's name and counts.
            for (size_t i = 0; i < ids.size(); ++i) check_hierarchy_row(*hier, i, ids[i], where);
        }
        if (contents) {
            std::vector<uint32_t> ids = compare(*contents, messages, where + "'s contents table");
            auto count = props->get_int32(tag_id(tag::ContentCount));
            // The stored item count must equal the number of contents rows, duplicates included.
            if (count && static_cast<size_t>(*count) != ids.size())
                fault(where + " counts " + std::to_string(*count) + " items but its contents table has " + std::to_string(ids.size()));
            auto unread = props->get_int32(tag_id(tag::ContentUnreadCount));
            // A message is unread only if its flags can be read and lack the read bit; for rows
            // whose flags are 0x01, 0x00 and unreadable the actual count is 1.
            if (unread) {
                size_t actual = 0;
                for (uint32_t id : ids) {
                    auto flags = message_flags(id);
                    if (flags && (*flags & kMsgFlagRead) == 0) ++actual;
                }
                if (static_cast<size_t>(*unread) != actual)
                    fault(where + " counts " + std::to_string(*unread) + " unread items but " + std::to_string(actual) + " are unread");
            }
        }
        // Associated messages get only the membership comparison, no counts.
        if (assoc) compare(*assoc, assoc_messages, where + "'s associated contents table");
    }

    // Any Error yields nothing, so an unreadable message does not count as unread here.
    std::optional<uint32_t> message_flags(Nid nid) {
        try {
            auto pc = std::make_shared<const ltp::PropertyContext>(ndb::Node::open(ndb_, nid));
            PropertySet set(make_pc_source(pc), nullptr, kCodepageWindows1252);
            auto f = set.get_int32(tag_id(tag::MessageFlags));
            if (!f) return std::nullopt;
            return static_cast<uint32_t>(*f);
        } catch (const Error&) {
            return std::nullopt;  // reported with the message itself
        }
    }

    // Compares the row's count cells with the sub-folder's own values; a comparison is made only
    // when both exist and the cell holds at least 4 bytes, of which the first 32 bits are read.
    void check_hierarchy_row(ltp::TableContext& hier, size_t row, Nid child, const std::string& where) {
        // A missing sub-folder was already reported by the membership comparison.
        if (!exists(child)) return;
        try {
            auto pc = std::make_shared<const ltp::PropertyContext>(ndb::Node::open(ndb_, child));
            PropertySet set(make_pc_source(pc), nullptr, kCodepageWindows1252);
            for (PropId id : {tag_id(tag::ContentCount), tag_id(tag::ContentUnreadCount)}) {
                auto in_row = cell(hier, row, id);
                auto in_pc = set.get_int32(id);
                if (in_row && in_pc && in_row->size() >= 4 && ByteView(*in_row).u32(0) != static_cast<uint32_t>(*in_pc))
                    fault(where + "'s hierarchy row of " + hex(child) + " gives " + hex(tag_id(id)) + " as " +
                          std::to_string(ByteView(*in_row).u32(0)) + " where the folder has " + std::to_string(*in_pc));
            }
        } catch (const Error& e) {
            fault(where + "'s sub-folder " + hex(child) + ": " + e.what());
        }
    }

    // A search folder is counted and its property context made readable; nothing else about it is
    // checked.
    void check_search_folder(const ndb::NbtEntry& n) {
        ++rep_.folders;
        pc_of(ndb::Node::open(ndb_, n.nid), "search folder " + hex(n.nid));
    }

    // Top-level messages start at depth 0; embedded messages are reached through attachments, not
    // through this loop.
    void check_top_message(const ndb::NbtEntry& n) {
        const ndb::NbtEntry* parent = entry(n.nidParent);
        if (!parent || ndb::nid_type(n.nidParent) != NidType::NormalFolder)
            fault("item " + hex(n.nid) + " has parent " + hex(n.nidParent) + ", which is not a folder");
        try {
            check_message(ndb::Node::open(ndb_, n.nid), "item " + hex(n.nid), 0);
        } catch (const Error& e) {
            fault("item " + hex(n.nid) + ": " + e.what());
        }
    }

    // The bytes a node's data and its subnodes' data hold, nested.
    uint64_t data_size(const ndb::Node& node) {
        uint64_t total = node.data().size();
        for (const ndb::SlEntry& e : node.subnodes().entries()) total += data_size(ndb::Node(ndb_, e.nid, e.bidData, e.bidSub));
        return total;
    }

    // The message is counted before the depth limit is tested, so a message refused at depth 33 is
    // still counted.
    void check_message(const ndb::Node& node, const std::string& where, int depth) {
        ++rep_.messages;
        if (depth > 32) {
            fault(where + ": attached items nested too deeply");
            return;
        }
        auto props = pc_of(node, where);
        if (!props) return;
        auto size = props->get_int32(tag_id(tag::MessageSize));
        if (!size) strict(where + " has no message size");
        else if (static_cast<uint64_t>(*size) != std::min<uint64_t>(data_size(node), 0x7FFFFFFF))
            strict(where + " gives its size as " + std::to_string(*size) + " but takes " + std::to_string(data_size(node)) + " bytes");
        if (auto r = node.find_subnode(ndb::kNidRecipientTable)) {
            try {
                ltp::TableContext tc(*r);
                // Only the row index of the recipient table is checked; its ids are not compared
                // with anything.
                row_ids(tc, where + "'s recipient table");
            } catch (const Error& e) {
                fault(where + "'s recipient table: " + e.what());
            }
        } else {
            strict(where + " has no recipient table");
        }
        // Attachment subnodes are matched against the attachment table: each listed id is removed
        // as it is checked, so what remains afterwards is unlisted.
        std::set<uint32_t> attachment_nodes;
        for (const ndb::SlEntry& e : node.subnodes().entries())
            if (ndb::nid_type(e.nid) == NidType::Attachment) attachment_nodes.insert(e.nid);
        auto a = node.find_subnode(ndb::kNidAttachmentTable);
        if (!a) {
            // Without an attachment table the message is fine only if no subnode is an attachment.
            if (!attachment_nodes.empty()) fault(where + " has attachments but no attachment table");
            return;
        }
        std::vector<uint32_t> ids;
        try {
            ltp::TableContext tc(*a);
            ids = row_ids(tc, where + "'s attachment table");
        } catch (const Error& e) {
            fault(where + "'s attachment table: " + e.what());
            return;
        }
        for (uint32_t id : ids) {
            // An id listed twice faults here on its second appearance, because the first
            // appearance already removed it from the set.
            if (!attachment_nodes.count(id)) {
                fault(where + "'s attachment table lists " + hex(id) + ", which is not one of its attachments");
                continue;
            }
            attachment_nodes.erase(id);
            // The depth is passed unchanged; only an embedded message adds a level.
            check_attachment(node.subnode(id), where + "'s attachment " + hex(id), depth);
        }
        for (uint32_t id : attachment_nodes) fault(where + "'s attachment " + hex(id) + " is not in its attachment table");
    }

    // Counts the attachment, checks that its size and rendering position exist, and descends into
    // an embedded message when there is one.
    void check_attachment(const ndb::Node& node, const std::string& where, int depth) {
        ++rep_.attachments;
        auto props = pc_of(node, where);
        if (!props) return;
        if (!props->has(tag_id(tag::AttachSize))) strict(where + " has no attachment size");
        if (!props->has(tag_id(tag::RenderingPosition))) strict(where + " has no rendering position");
        auto method = props->get_int32(tag_id(tag::AttachMethod));
        // Descends only when the data property is an object and the method says embedded message;
        // the first 4 bytes of that property name the embedded item's subnode under this
        // attachment.
        if (props->type_of(tag_id(tag::AttachDataObject)) == ptype::Object && method &&
            *method == attach_method::EmbeddedMessage) {
            Bytes ref = props->read(tag_id(tag::AttachDataObject));
            if (ref.size() < 4) {
                fault(where + ": its attached item's reference is too short");
                return;
            }
            auto inner = node.find_subnode(ByteView(ref).u32(0));
            if (!inner) {
                fault(where + ": its attached item " + hex(ByteView(ref).u32(0)) + " is missing");
                return;
            }
            // The embedded item is checked as a full message one level deeper, bounded by the
            // depth limit in check_message.
            check_message(*inner, where + "'s item", depth + 1);
        }
    }

    std::shared_ptr<ndb::Ndb> ndb_;
    const std::vector<ndb::NbtEntry>& nodes_;
    // Filled once by run; exists and entry return nothing useful before that.
    std::unordered_map<Nid, const ndb::NbtEntry*> by_nid_;
};

}  // namespace

// Runs the checker as a temporary, so by_nid_'s pointers into nodes never outlive the call.
void check_messaging(const std::shared_ptr<ndb::Ndb>& ndb, const std::vector<ndb::NbtEntry>& nodes,
                     CheckReport& report, const CheckOptions& options) {
    MessagingChecker(ndb, nodes, report, options).run();
}

}  // namespace pst::checking
