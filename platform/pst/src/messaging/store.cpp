/*
 * Opens a PST file as a tree of stores, folders, messages, recipients and attachments. Store::open
 * builds one shared ReadStoreState holding the node database, the store's property context, the
 * name map, the code page, the root path and the NID of the top folder, and it checks the
 * password. Each Folder, Message and Attachment holds a shared_ptr to that state plus its own node
 * and PropertySet. Folder and message tables are opened on first use and cached in mutable
 * members. Folder walks, subfolder access and embedded messages check for repeats, so a looping
 * file ends in a Corruption error.
 */
#include "pst/messaging/store.h"

#include <algorithm>
#include <set>

#include "pst/util/crc.h"
#include "pst/util/text.h"

namespace pst {

namespace detail {

// State shared by a store and everything opened from it. display_name, root_path and ipm_subtree
// are filled by Store::open only after the password check.
struct ReadStoreState {
    std::shared_ptr<ndb::Ndb> ndb;
    std::shared_ptr<const ltp::PropertyContext> pc;
    std::shared_ptr<const NameToIdMap> names;
    PropertySet props;
    std::u16string display_name;
    std::u16string root_path;
    // Defaults to the root folder NID. Store::open replaces it with the NID from the IPM subtree
    // entry id when that id is present and at least 24 bytes long.
    ndb::Nid ipm_subtree = ndb::kNidRootFolder;
    uint32_t codepage = kCodepageWindows1252;
};

// Per-folder state. folder_table opens each table lazily, and each flag records that an attempt
// finished, so a folder that lacks a table is not searched again.
struct ReadFolderState {
    std::shared_ptr<ReadStoreState> core;
    ndb::Node node;
    PropertySet props;
    std::u16string name;
    std::u16string path;
    mutable std::shared_ptr<const ltp::TableContext> hierarchy, contents, associated;
    mutable bool hierarchy_loaded = false, contents_loaded = false, associated_loaded = false;
};

// Per-message state. depth counts embedding levels, with 0 for a message opened from a folder or
// by NID. codepage is what String8 values of this message, its recipients and its attachments
// decode with.
struct ReadMessageState {
    std::shared_ptr<ReadStoreState> core;
    ndb::Node node;
    PropertySet props;
    uint32_t codepage = kCodepageWindows1252;
    int depth = 0;
    // (bidData, bidSub) of this message and of every message it is embedded in, to refuse a
    // message that contains itself.
    std::vector<std::pair<ndb::Bid, ndb::Bid>> chain;
    mutable std::shared_ptr<const ltp::TableContext> recipients, attachments;
    mutable bool recipients_loaded = false, attachments_loaded = false;
};

}  // namespace detail

// An attachment keeps its parent message state alive, because its node is a subnode of the message
// and embedded_message needs the parent's chain.
struct Attachment::State {
    std::shared_ptr<detail::ReadMessageState> parent;
    ndb::Node node;
    PropertySet props;
};

namespace {

using detail::ReadFolderState;
using detail::ReadMessageState;
using detail::ReadStoreState;

// An absent node gives a null table, which callers treat as an empty one.
std::shared_ptr<const ltp::TableContext> open_table(const std::optional<ndb::Node>& node) {
    if (!node) return nullptr;
    return std::make_shared<const ltp::TableContext>(*node);
}

// The code page a property context declares for its String8 values; 0 when none.
uint32_t declared_codepage(const ltp::PropertyContext& pc) {
    // MessageCodepage is checked before InternetCodepage. For an Integer32 entry the number is
    // taken straight from dwValueHnid without fetching a value, and 0 counts as not declared.
    for (PropTag t : {tag::MessageCodepage, tag::InternetCodepage}) {
        const ltp::PcEntry* e = pc.find(tag_id(t));
        if (e && e->type == ptype::Integer32 && e->dwValueHnid != 0) return e->dwValueHnid;
    }
    return 0;
}

std::shared_ptr<ReadFolderState> make_folder(const std::shared_ptr<ReadStoreState>& core, ndb::Node node,
                                         const std::u16string* parent_path) {
    auto state = std::make_shared<ReadFolderState>();
    state->core = core;
    state->node = std::move(node);
    auto pc = std::make_shared<const ltp::PropertyContext>(state->node);
    // Folders decode 8-bit strings with the store's code page; unlike messages, they do not look
    // for a declared one.
    state->props = PropertySet(make_pc_source(pc), core->names, core->codepage);
    state->name = state->props.get_string(tag_id(tag::DisplayName)).value_or(u"");
    // parent_path is null only for the top folder, whose path is the store's root path. A
    // subfolder appends a backslash and its display name, so \\Mailbox and Inbox give
    // \\Mailbox\Inbox.
    state->path = parent_path ? *parent_path + u"\\" + state->name : core->root_path;
    return state;
}

std::shared_ptr<ReadMessageState> make_message(const std::shared_ptr<ReadStoreState>& core, ndb::Node node,
                                           const ReadMessageState* parent) {
    auto state = std::make_shared<ReadMessageState>();
    state->core = core;
    state->node = std::move(node);
    auto pc = std::make_shared<const ltp::PropertyContext>(state->node);
    // A code page declared on the message wins. Otherwise an embedded message inherits its
    // parent's, and a top-level message uses the store's.
    uint32_t codepage = declared_codepage(*pc);
    if (!codepage) codepage = parent ? parent->codepage : core->codepage;
    state->codepage = codepage;
    state->props = PropertySet(make_pc_source(pc), core->names, codepage);
    if (parent) {
        state->depth = parent->depth + 1;
        state->chain = parent->chain;
    }
    // The chain copied from the parent gains this message's own pair, so embedded_message can
    // refuse an attachment whose node matches this message or any message above it.
    state->chain.emplace_back(state->node.bid_data(), state->node.bid_sub());
    return state;
}

std::u16string strip_subject_prefix(std::u16string subject) {
    // A stored subject may start with U+0001 and the length of its prefix ("RE: ").
    if (subject.size() >= 2 && subject[0] == u'\x01') subject.erase(0, 2);
    return subject;
}

}  // namespace

// ---- Store --------------------------------------------------------------------------------------

Store Store::open(const std::filesystem::path& path, const std::optional<std::u16string>& password) {
    // Opens the file for reading and hands it to the ByteSource overload.
    std::shared_ptr<const ByteSource> file = File::open_read(path);
    return open(std::move(file), password);
}

Store Store::open(std::shared_ptr<const ByteSource> source, const std::optional<std::u16string>& password) {
    auto core = std::make_shared<ReadStoreState>();
    core->ndb = ndb::Ndb::open(std::move(source));

    auto store_node = ndb::Node::find(core->ndb, ndb::kNidMessageStore);
    if (!store_node) throw_corrupt(Corruption::MissingNode, "it has no message store");
    core->pc = std::make_shared<const ltp::PropertyContext>(*store_node);

    auto map_node = ndb::Node::find(core->ndb, ndb::kNidNameToIdMap);
    // A file without a name-to-id map gets an empty map, so named properties simply have no names.
    // Otherwise the map is parsed on its first lookup.
    core->names = map_node ? NameToIdMap::on_demand(*map_node) : std::make_shared<const NameToIdMap>();
    core->props = PropertySet(make_pc_source(core->pc), core->names, core->codepage);

    // The password is checked before the display name or top folder id is read, so a locked store
    // yields only an error. A stored CRC of 0 means no password is set.
    Store store(core);
    if (store.has_password()) {
        if (!password)
            throw Error(ErrorCode::PasswordRequired, "The PST file is protected by a password.");
        if (!store.check_password(*password))
            throw Error(ErrorCode::WrongPassword, "The password of the PST file is not correct.");
    }

    core->display_name = core->props.get_string(tag_id(tag::DisplayName)).value_or(u"");
    core->root_path = u"\\\\" + core->display_name;
    // Entry ids shorter than 24 bytes leave ipm_subtree at its default.
    if (auto entry_id = core->props.get_binary(tag_id(tag::IpmSubTreeEntryId)); entry_id && entry_id->size() >= 24) {
        // ENTRYID: 4 flag bytes, the store's 16-byte UID, then the folder's NID.
        core->ipm_subtree = ByteView(*entry_id).u32(20);
    }
    return store;
}

ndb::Format Store::format() const { return core_->ndb->format(); }
uint16_t Store::version() const { return core_->ndb->header().wVer; }
CryptMethod Store::crypt_method() const { return core_->ndb->crypt_method(); }
std::u16string Store::display_name() const { return core_->display_name; }

Bytes Store::record_key() const { return core_->props.get_binary(tag_id(tag::RecordKey)).value_or(Bytes{}); }

// A missing or non-integer PstPassword reads as 0, which has_password treats as no password.
uint32_t Store::password_crc() const {
    auto v = core_->props.get_int32(tag_id(tag::PstPassword));
    return v ? static_cast<uint32_t>(*v) : 0;
}

bool Store::has_password() const { return password_crc() != 0; }

// The password is encoded to Windows-1252 bytes, and the CRC-32 of those bytes is compared with
// the stored value.
uint32_t Store::password_hash(const std::u16string& password) {
    std::string bytes;
    encode_8bit(password, kCodepageWindows1252, bytes);
    return crc32(bytes.data(), bytes.size());
}

// Any password passes when none is set.
bool Store::check_password(const std::u16string& password) const {
    return !has_password() || password_hash(password) == password_crc();
}

// A missing top folder node is reported as corruption rather than as an empty store.
Folder Store::root_folder() const {
    auto node = ndb::Node::find(core_->ndb, core_->ipm_subtree);
    if (!node) throw_corrupt(Corruption::MissingNode, "its top folder (node " + hex(core_->ipm_subtree) + ") is missing");
    return Folder(make_folder(core_, *node, nullptr));
}

namespace {

// at must not exceed text.size(). descend guarantees this because it calls here only with at just
// past a backslash inside the path. exact selects a case-sensitive compare.
bool starts_with_ci(const std::u16string& text, size_t at, const std::u16string& prefix, bool exact) {
    if (text.size() - at < prefix.size()) return false;
    std::u16string part = text.substr(at, prefix.size());
    return exact ? part == prefix : equals_ignore_case(part, prefix);
}

// Descends from `folder` along `path` from `at` (which points at a backslash or the end).
std::optional<Folder> descend(const Folder& folder, const std::u16string& path, size_t at, int depth) {
    if (at == path.size()) return folder;
    // Recursion stops past depth 1000, so a deep or looping chain of subfolders gives nullopt
    // instead of deepening the call stack.
    if (path[at] != u'\\' || depth > 1000) return std::nullopt;
    ++at;
    std::vector<Folder> subs = folder.subfolders();
    // Exact names first; a name may itself hold a backslash, so try every one that fits.
    for (bool exact : {true, false}) {
        for (const Folder& sub : subs) {
            std::u16string name = sub.name();
            // A name matches only if the path ends or has a backslash right after it. A match
            // whose remainder fails is abandoned and the next candidate is tried. For a tail "A\B"
            // with subfolders "A" and "A\B", if "A" has no child "B", the search backtracks to
            // "A\B", which ends the path.
            if (name.empty() || !starts_with_ci(path, at, name, exact)) continue;
            size_t next = at + name.size();
            if (next != path.size() && path[next] != u'\\') continue;
            if (auto found = descend(sub, path, next, depth + 1)) return found;
        }
    }
    return std::nullopt;
}

}  // namespace

// The path must start with the root path, compared case-insensitively: \\mailbox\Inbox matches a
// store whose root path is \\Mailbox, and descend then resolves \Inbox.
std::optional<Folder> Store::folder_by_path(const std::u16string& path) const {
    const std::u16string& root = core_->root_path;
    if (path.size() < root.size() || !equals_ignore_case(path.substr(0, root.size()), root)) return std::nullopt;
    return descend(root_folder(), path, root.size(), 0);
}

void Store::walk(const std::function<void(const Folder&, int)>& visit) const {
    // Depth first with a stack of our own: a damaged file may nest folders deeper than the
    // call stack would survive.
    struct Level {
        Folder folder;
        size_t next, count;
    };
    std::set<ndb::Nid> seen;
    std::vector<Level> stack;
    // enter reports a folder before its children, at a depth equal to the stack size before the
    // push, so the top folder is 0. It throws on any NID seen before, which stops both cycles and
    // folders listed twice.
    auto enter = [&](Folder folder) {
        if (!seen.insert(folder.nid()).second)
            throw_corrupt(Corruption::Cycle, "folder " + hex(folder.nid()) + " appears twice in the folder tree");
        visit(folder, static_cast<int>(stack.size()));
        // The child count is taken once on entry. The loop then opens children by index, one at a
        // time, so each level holds only its own folder.
        size_t count = folder.subfolder_count();
        stack.push_back(Level{std::move(folder), 0, count});
    };
    enter(root_folder());
    while (!stack.empty()) {
        // The child is opened into a local before enter pushes onto the stack, so top is not used
        // after a push could move the vector's storage.
        Level& top = stack.back();
        if (top.next == top.count) {
            stack.pop_back();
            continue;
        }
        Folder child = top.folder.subfolder(top.next++);
        enter(std::move(child));
    }
}

std::vector<std::u16string> Store::folder_paths() const {
    std::vector<std::u16string> out;
    // Paths come out in walk's depth-first, parent-before-child order.
    walk([&](const Folder& f, int) { out.push_back(f.path()); });
    return out;
}

const PropertySet& Store::properties() const { return core_->props; }
const NameToIdMap& Store::name_to_id_map() const { return *core_->names; }
const std::shared_ptr<ndb::Ndb>& Store::ndb() const { return core_->ndb; }

// Opens the message with no parent, so it is top level with depth 0 and uses its own or the
// store's code page.
Message Store::message(ndb::Nid nid) const {
    return Message(make_message(core_, ndb::Node::open(core_->ndb, nid), nullptr));
}

// ---- Folder -------------------------------------------------------------------------------------

ndb::Nid Folder::nid() const { return state_->node.nid(); }
std::u16string Folder::name() const { return state_->name; }
std::u16string Folder::path() const { return state_->path; }
const PropertySet& Folder::properties() const { return state_->props; }

std::u16string Folder::container_class() const {
    return state_->props.get_string(tag_id(tag::ContainerClass)).value_or(u"");
}

bool Folder::is_search_folder() const { return ndb::nid_type(nid()) == ndb::NidType::SearchFolder; }

namespace {
// One of a folder's tables, opened on first use; search folders have none of these.
const std::shared_ptr<const ltp::TableContext>& folder_table(const ReadFolderState& s, ndb::NidType type,
                                                             std::shared_ptr<const ltp::TableContext>& slot,
                                                             bool& loaded) {
    // Tables are looked up only for normal folders, under ndb::with_type of the folder's NID and
    // the table type. Other folder types leave the slot null, so counts are 0 and item access
    // throws NotFound. When a normal folder lacks the table, the throw leaves loaded false, and
    // the next call looks again.
    if (!loaded) {
        if (ndb::nid_type(s.node.nid()) == ndb::NidType::NormalFolder) {
            auto node = ndb::Node::find(s.core->ndb, ndb::with_type(s.node.nid(), type));
            if (!node)
                throw_corrupt(Corruption::MissingNode, "a table of folder \"" + to_utf8(s.name) + "\" is missing");
            slot = open_table(node);
        }
        loaded = true;
    }
    return slot;
}
}  // namespace

size_t Folder::item_count() const {
    auto& t = folder_table(*state_, ndb::NidType::ContentsTable, state_->contents, state_->contents_loaded);
    return t ? t->row_count() : 0;
}

ndb::Nid Folder::item_nid(size_t index) const {
    auto& t = folder_table(*state_, ndb::NidType::ContentsTable, state_->contents, state_->contents_loaded);
    if (!t || index >= t->row_count())
        throw Error(ErrorCode::NotFound, "The folder \"" + to_utf8(state_->name) + "\" has no item " +
                                             std::to_string(index) + ".");
    // The contents row's id serves as the message's NID.
    return t->row(index).row_id();
}

Message Folder::item(size_t index) const {
    ndb::Nid nid = item_nid(index);
    // Each call builds a fresh message state; nothing is cached per item.
    return Message(make_message(state_->core, ndb::Node::open(state_->core->ndb, nid), nullptr));
}

size_t Folder::associated_item_count() const {
    auto& t = folder_table(*state_, ndb::NidType::AssocContentsTable, state_->associated, state_->associated_loaded);
    return t ? t->row_count() : 0;
}

Message Folder::associated_item(size_t index) const {
    auto& t = folder_table(*state_, ndb::NidType::AssocContentsTable, state_->associated, state_->associated_loaded);
    if (!t || index >= t->row_count())
        throw Error(ErrorCode::NotFound, "The folder \"" + to_utf8(state_->name) + "\" has no associated item " +
                                             std::to_string(index) + ".");
    ndb::Nid nid = t->row(index).row_id();
    return Message(make_message(state_->core, ndb::Node::open(state_->core->ndb, nid), nullptr));
}

size_t Folder::subfolder_count() const {
    auto& t = folder_table(*state_, ndb::NidType::HierarchyTable, state_->hierarchy, state_->hierarchy_loaded);
    return t ? t->row_count() : 0;
}

Folder Folder::subfolder(size_t index) const {
    auto& t = folder_table(*state_, ndb::NidType::HierarchyTable, state_->hierarchy, state_->hierarchy_loaded);
    if (!t || index >= t->row_count())
        throw Error(ErrorCode::NotFound, "The folder \"" + to_utf8(state_->name) + "\" has no sub-folder " +
                                             std::to_string(index) + ".");
    ndb::Nid nid = t->row(index).row_id();
    // This catches a folder that lists itself directly. walk's seen set and descend's depth limit
    // handle longer loops.
    if (nid == state_->node.nid())
        throw_corrupt(Corruption::Cycle, "folder \"" + to_utf8(state_->name) + "\" lists itself as its own sub-folder");
    return Folder(make_folder(state_->core, ndb::Node::open(state_->core->ndb, nid), &state_->path));
}

std::vector<Folder> Folder::subfolders() const {
    std::vector<Folder> out;
    size_t n = subfolder_count();
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) out.push_back(subfolder(i));
    return out;
}

// All subfolders are opened once. An exact name match anywhere wins over an earlier
// case-insensitive one.
std::optional<Folder> Folder::find_subfolder(const std::u16string& name) const {
    std::vector<Folder> subs = subfolders();
    for (const Folder& f : subs)
        if (f.name() == name) return f;
    for (const Folder& f : subs)
        if (equals_ignore_case(f.name(), name)) return f;
    return std::nullopt;
}

// ---- Message ------------------------------------------------------------------------------------

ndb::Nid Message::nid() const { return state_->node.nid(); }
bool Message::is_associated() const { return ndb::nid_type(nid()) == ndb::NidType::AssocMessage; }
bool Message::is_embedded() const { return state_->depth > 0; }
int Message::embedding_depth() const { return state_->depth; }
uint32_t Message::codepage() const { return state_->codepage; }
const PropertySet& Message::properties() const { return state_->props; }

std::u16string Message::subject() const {
    return strip_subject_prefix(state_->props.get_string(tag_id(tag::Subject)).value_or(u""));
}

std::u16string Message::message_class() const {
    return state_->props.get_string(tag_id(tag::MessageClass)).value_or(u"");
}

std::u16string Message::sender_name() const {
    return state_->props.get_string(tag_id(tag::SenderName)).value_or(u"");
}

// For EX senders a non-empty SMTP address is preferred. Otherwise, and for every other address
// type, the stored email address is returned.
std::u16string Message::sender_email_address() const {
    const PropertySet& p = state_->props;
    std::u16string type = p.get_string(tag_id(tag::SenderAddressType)).value_or(u"");
    if (equals_ignore_case(type, u"EX")) {
        std::u16string smtp = p.get_string(tag_id(tag::SenderSmtpAddress)).value_or(u"");
        if (!smtp.empty()) return smtp;
    }
    return p.get_string(tag_id(tag::SenderEmailAddress)).value_or(u"");
}

// An Integer32 size of -1 becomes 4294967295 instead of a huge 64-bit value, while an Integer64 is
// only reinterpreted as unsigned.
std::optional<uint64_t> Message::message_size() const {
    auto v = state_->props.get_int64(tag_id(tag::MessageSize));
    if (!v) return std::nullopt;
    // PidTagMessageSize is a 32-bit count stored signed.
    return state_->props.type_of(tag_id(tag::MessageSize)) == ptype::Integer32 ? static_cast<uint32_t>(*v)
                                                                                : static_cast<uint64_t>(*v);
}

// Each time is a raw FileTime count, and it is nullopt unless the property has the Time type.
std::optional<FileTime> Message::delivery_time() const { return state_->props.get_time(tag_id(tag::MessageDeliveryTime)); }
std::optional<FileTime> Message::submit_time() const { return state_->props.get_time(tag_id(tag::ClientSubmitTime)); }
std::optional<FileTime> Message::creation_time() const { return state_->props.get_time(tag_id(tag::CreationTime)); }
std::optional<FileTime> Message::last_modification_time() const {
    return state_->props.get_time(tag_id(tag::LastModificationTime));
}

namespace {
// Recipient and attachment tables are subnodes of the message node. A missing subnode gives a null
// table, read as empty, and loaded is set either way, so the search runs only once.
const std::shared_ptr<const ltp::TableContext>& message_table(const ReadMessageState& s, ndb::Nid nid,
                                                              std::shared_ptr<const ltp::TableContext>& slot,
                                                              bool& loaded) {
    if (!loaded) {
        slot = open_table(s.node.find_subnode(nid));
        loaded = true;
    }
    return slot;
}
}  // namespace

size_t Message::recipient_count() const {
    auto& t = message_table(*state_, ndb::kNidRecipientTable, state_->recipients, state_->recipients_loaded);
    return t ? t->row_count() : 0;
}

Recipient Message::recipient(size_t index) const {
    auto& t = message_table(*state_, ndb::kNidRecipientTable, state_->recipients, state_->recipients_loaded);
    if (!t || index >= t->row_count())
        throw Error(ErrorCode::NotFound, "The item has no recipient " + std::to_string(index) + ".");
    // Each recipient is a row source sharing the table, which keeps the table alive while any
    // Recipient exists. It decodes with the message's code page.
    return Recipient(PropertySet(make_row_source(t, t->row(index)), state_->core->names, state_->codepage));
}

std::vector<Recipient> Message::recipients() const {
    std::vector<Recipient> out;
    size_t n = recipient_count();
    for (size_t i = 0; i < n; ++i) out.push_back(recipient(i));
    return out;
}

// Lists every column tag of the table, including ones a given row may not set. An absent table
// gives an empty list.
std::vector<PropTag> Message::recipient_columns() const {
    auto& t = message_table(*state_, ndb::kNidRecipientTable, state_->recipients, state_->recipients_loaded);
    std::vector<PropTag> out;
    if (t)
        for (const auto& c : t->columns()) out.push_back(c.tag);
    return out;
}

size_t Message::attachment_count() const {
    auto& t = message_table(*state_, ndb::kNidAttachmentTable, state_->attachments, state_->attachments_loaded);
    return t ? t->row_count() : 0;
}

Attachment Message::attachment(size_t index) const {
    auto& t = message_table(*state_, ndb::kNidAttachmentTable, state_->attachments, state_->attachments_loaded);
    if (!t || index >= t->row_count())
        throw Error(ErrorCode::NotFound, "The item has no attachment " + std::to_string(index) + ".");
    auto state = std::make_shared<Attachment::State>();
    state->parent = state_;
    // The attachment row's id names a subnode of the message, and that subnode holds the
    // attachment's property context.
    state->node = state_->node.subnode(t->row(index).row_id());
    auto pc = std::make_shared<const ltp::PropertyContext>(state->node);
    state->props = PropertySet(make_pc_source(pc), state_->core->names, state_->codepage);
    return Attachment(state);
}

std::vector<Attachment> Message::attachments() const {
    std::vector<Attachment> out;
    size_t n = attachment_count();
    for (size_t i = 0; i < n; ++i) out.push_back(attachment(i));
    return out;
}

// ---- Recipient ----------------------------------------------------------------------------------

std::u16string Recipient::display_name() const { return props_.get_string(tag_id(tag::DisplayName)).value_or(u""); }
std::u16string Recipient::email_address() const { return props_.get_string(tag_id(tag::EmailAddress)).value_or(u""); }
std::u16string Recipient::address_type() const { return props_.get_string(tag_id(tag::AddressType)).value_or(u""); }
// 0 when the recipient type is absent or not an integer type get_int32 accepts.
int32_t Recipient::recipient_type() const { return props_.get_int32(tag_id(tag::RecipientType)).value_or(0); }

// ---- Attachment ---------------------------------------------------------------------------------

ndb::Nid Attachment::nid() const { return state_->node.nid(); }
const PropertySet& Attachment::properties() const { return state_->props; }
int32_t Attachment::method() const { return state_->props.get_int32(tag_id(tag::AttachMethod)).value_or(0); }

// A missing or empty long filename falls back to the short one.
std::u16string Attachment::filename() const {
    auto name = state_->props.get_string(tag_id(tag::AttachLongFilename));
    if (!name || name->empty()) name = state_->props.get_string(tag_id(tag::AttachFilename));
    return name.value_or(u"");
}

std::u16string Attachment::display_name() const {
    return state_->props.get_string(tag_id(tag::DisplayName)).value_or(u"");
}

// The size is read through get_int32 and made unsigned, so a stored -1 gives 4294967295. It is 0
// when absent.
uint64_t Attachment::size() const {
    auto v = state_->props.get_int32(tag_id(tag::AttachSize));
    return v ? static_cast<uint32_t>(*v) : 0;
}

std::u16string Attachment::mime_tag() const { return state_->props.get_string(tag_id(tag::AttachMimeTag)).value_or(u""); }
std::u16string Attachment::content_id() const {
    return state_->props.get_string(tag_id(tag::AttachContentId)).value_or(u"");
}

// Data counts as present only when AttachDataBinary has the Binary type. open_data and read_data
// throw NotFound otherwise.
bool Attachment::has_data() const {
    return state_->props.type_of(tag_id(tag::AttachDataBinary)) == ptype::Binary;
}

uint64_t Attachment::data_size() const { return has_data() ? state_->props.value(tag_id(tag::AttachDataBinary)).size() : 0; }

std::unique_ptr<ltp::ValueStream> Attachment::open_data() const {
    if (!has_data()) throw Error(ErrorCode::NotFound, "The attachment holds no file data.");
    return state_->props.open(tag_id(tag::AttachDataBinary));
}

Bytes Attachment::read_data(uint64_t limit) const {
    if (!has_data()) throw Error(ErrorCode::NotFound, "The attachment holds no file data.");
    return state_->props.read(tag_id(tag::AttachDataBinary), limit);
}

bool Attachment::has_object_data() const {
    return state_->props.type_of(tag_id(tag::AttachDataObject)) == ptype::Object;
}

bool Attachment::is_embedded_message() const {
    // An object attachment (method Ole) holds an OLE storage, not a message.
    return has_object_data() && method() == attach_method::EmbeddedMessage;
}

ndb::Node Attachment::object_node() const {
    if (!has_object_data()) throw Error(ErrorCode::NotFound, "The attachment holds no object.");
    ltp::Value object = state_->props.value(tag_id(tag::AttachDataObject));
    // When the value is stored in a subnode, that subnode is the object itself; otherwise the
    // inline value is a reference, handled below.
    if (object.kind() == ltp::Value::Kind::Subnode) return object.node();
    // The object's value is {NID of the subnode holding the object, its size}.
    Bytes ref = object.read();
    // Only the first 4 bytes, the NID, are used; the size after it is not read.
    if (ref.size() < 4) throw_corrupt(Corruption::Malformed, "an attachment's object reference is too short");
    return state_->node.subnode(ByteView(ref).u32(0));
}

// The size comes from the object node's data rather than from the reference's stored size.
uint64_t Attachment::object_data_size() const { return has_object_data() ? object_node().data().size() : 0; }

std::unique_ptr<ltp::ValueStream> Attachment::open_object_data() const {
    return ltp::Value::subnode(object_node()).open();
}

Message Attachment::embedded_message() const {
    if (!is_embedded_message()) throw Error(ErrorCode::NotFound, "The attachment is not an attached item.");
    ndb::Node node = object_node();
    // Refuses an object node whose (bidData, bidSub) matches the parent or any message above it.
    // The new message extends the parent's depth and chain.
    for (const auto& link : state_->parent->chain)
        if (link.first == node.bid_data() && link.second == node.bid_sub())
            throw_corrupt(Corruption::Cycle, "an attached item contains itself");
    return Message(make_message(state_->parent->core, node, state_->parent.get()));
}

// Divides the FileTime's 100-nanosecond ticks by 864000000000, the number of ticks in a day (86400
// × 10^7), to get days since 1601, then moves the origin. A value of exactly 109205 days gives
// 0.0, and 109206 days gives 1.0.
double filetime_to_variant_date(FileTime time) {
    // 109205 days lie between 1 January 1601 and 30 December 1899.
    return static_cast<double>(time) / 864000000000.0 - 109205.0;
}

}  // namespace pst
