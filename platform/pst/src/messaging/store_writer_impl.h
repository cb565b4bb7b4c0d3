// Internals of StoreWriter shared by the store code (store_writer.cpp) and the item code
// (item_writer.cpp).
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pst/ltp/ltp_writer.h"
#include "pst/messaging/store_writer.h"
#include "pst/ndb/ndb_writer.h"

namespace pst::writing {

constexpr ndb::Nid kNidIpmSubtree = 0x8022;
constexpr ndb::Nid kNidSearchRoot = 0x8042;
constexpr ndb::Nid kNidDeletedItems = 0x8062;
constexpr ndb::Nid kNidSpamSearchFolder = 0x2223;

// Text properties take the store's string type: String in Unicode stores, String8 in ANSI ones.
PropTag store_text_tag(PropTag tag, ndb::Format format);

// The columns of the table templates (Unicode tags; store_text_tag adapts them).
const std::vector<PropTag>& hierarchy_columns();
const std::vector<PropTag>& contents_columns();
const std::vector<PropTag>& assoc_contents_columns();
const std::vector<PropTag>& search_contents_columns();
const std::vector<PropTag>& recipient_columns();
const std::vector<PropTag>& attachment_columns();
std::vector<PropTag> columns_for(const std::vector<PropTag>& unicode_columns, ndb::Format format);

// The store's name-to-id map as the writer keeps it: ids from 0x8000 in order.
class NameMapWriter {
public:
    // Reads the map of an existing store (node 0x61).
    void load(const NameToIdMap& map);
    // The id of a named property, a new one when the map does not have it yet.
    PropId id_for(const NamedProperty& named);
    std::optional<NamedProperty> lookup(PropId id) const;
    bool dirty() const noexcept { return dirty_; }
    void clear_dirty() { dirty_ = false; }
    // The properties of the map node.
    std::vector<ltp::PropertyValue> properties() const;
    size_t size() const noexcept { return entries_.size(); }

private:
    static std::string key_of(const NamedProperty& named);
    std::vector<std::optional<NamedProperty>> entries_;  // id 0x8000 + index
    std::unordered_map<std::string, PropId> ids_;
    bool dirty_ = false;
};

struct FolderState {
    ndb::Nid nid = 0;
    ndb::Nid parent = 0;
    bool search_folder = false;
    std::u16string name;
    std::u16string container_class;
    uint32_t content_count = 0;
    uint32_t unread_count = 0;
    bool has_subfolders = false;
    // Properties of the folder's property list other than the ones above, kept as they are.
    std::vector<ltp::PropertyValue> other_properties;
    bool pc_dirty = false;
    std::unique_ptr<ltp::TableEditor> hierarchy, contents, assoc;
};

// A property list to copy from: a reader's PropertySet or properties given directly.
class PropSource {
public:
    struct Entry {
        PropTag tag = 0;
        std::optional<NamedProperty> named;
        uint64_t size = 0;
    };
    virtual ~PropSource() = default;
    virtual std::vector<Entry> list() const = 0;
    virtual Bytes read(const Entry& e) const = 0;
    virtual std::unique_ptr<ltp::ValueStream> open(const Entry& e) const = 0;
};

class MessageSource {
public:
    struct Attachment {
        std::unique_ptr<PropSource> props;
        std::unique_ptr<MessageSource> message;      // an attached item
        std::unique_ptr<ltp::ValueStream> object;    // another object (an OLE storage), as bytes
    };
    virtual ~MessageSource() = default;
    virtual const PropSource& props() const = 0;
    virtual uint32_t codepage() const = 0;
    virtual size_t recipient_count() const = 0;
    virtual std::unique_ptr<PropSource> recipient(size_t index) const = 0;
    virtual size_t attachment_count() const = 0;
    virtual Attachment attachment(size_t index) const = 0;
};

std::unique_ptr<MessageSource> source_of(const Message& message);
std::unique_ptr<MessageSource> source_of(std::shared_ptr<const NewMessageContent> content);

// What writing one message produced.
struct WrittenMessage {
    ltp::BuiltNode node;
    uint64_t size = 0;
    // The top-level properties as stored (small values only), for the table rows.
    std::map<PropTag, Bytes> row_values;
};

// Writes a message (a folder's item or an attached one) from a source, with overrides of the
// top-level properties.
WrittenMessage write_message(StoreWriter::Impl& store, const MessageSource& source,
                             const std::vector<NewProperty>& overrides,
                             const std::vector<std::vector<NewProperty>>& extra_recipients,
                             const std::vector<NewAttachment>& extra_attachments, CopyReport& report);

}  // namespace pst::writing

namespace pst {

struct StoreWriter::Impl {
    std::unique_ptr<ndb::NdbWriter> w;
    ndb::Format format = ndb::Format::Unicode;
    CryptMethod crypt = CryptMethod::None;
    std::u16string display_name;
    uint32_t password_crc = 0;
    Bytes record_key;
    writing::NameMapWriter names;
    bool names_loaded = false;
    std::map<ndb::Nid, std::unique_ptr<writing::FolderState>> folders;
    uint64_t items_saved = 0;
    bool closed = false;
    // Saves sharing commits (see CommitPolicy): how many wait for the next commit, and what the
    // file had written and the time at the last commit.
    CommitPolicy policy;
    size_t pending_saves = 0;
    uint64_t bytes_at_commit = 0;
    std::chrono::steady_clock::time_point commit_time = std::chrono::steady_clock::now();

    writing::NameMapWriter& name_map();
    writing::FolderState& folder(ndb::Nid nid);
    ltp::TableEditor& hierarchy(writing::FolderState& f);
    ltp::TableEditor& contents(writing::FolderState& f);
    ltp::TableEditor& assoc(writing::FolderState& f);
    std::vector<ltp::TableEditor::Cell> hierarchy_row(const writing::FolderState& f) const;
    // The folder's row in its parent's hierarchy table follows its counts and flags.
    void update_parent_row(writing::FolderState& f);
    // Writes every pending table, property list and the name map, then commits.
    void commit();
    // Forgets everything since the last commit.
    void rollback();
    // Runs a change as one transaction: committed when it returns, forgotten when it throws.
    // Pending saves are committed first, on their own.
    template <class F>
    auto transaction(F&& change) -> decltype(change());
    bool shares_commits() const { return policy.items != 1 || policy.bytes != 0 || policy.interval.count() != 0; }
    // Commits the pending saves; when that fails they are forgotten, and the error says so.
    void commit_pending();
    [[noreturn]] void forget_pending(const Error& e, size_t lost);
    void rollback_or_close() noexcept;
    // Whether the policy asks for a commit now.
    bool commit_due() const;
    // A save under a policy that shares commits: `write` writes the item's blocks and may fail
    // (its blocks are then taken back, nothing else changes); `file` enters the item in its
    // folder and cannot fail short of damage or memory (which forgets the pending saves).
    template <class Write, class FileIn>
    auto save_shared(Write&& write, FileIn&& file) -> decltype(file(std::declval<decltype(write())&>()));
    Bytes text_value(const std::u16string& text) const;
    PropTag text_tag(PropTag unicode_tag) const { return writing::store_text_tag(unicode_tag, format); }
};

}  // namespace pst
