// The messaging API over a PST file, reading side: the store, its folders, their items.
//
//   Store       open(path, password): format, display name, record key, password check, the
//               root folder the user sees (the IPM subtree), folders by path, the walk.
//   Folder      name, container class, path, sub-folders (hierarchy-table order), items and
//               folder-associated (FAI) items by 0-based index (contents-table order).
//   Message     quick fields read without loading bodies or attachments (subject, class,
//               sender, size, dates), and the generic view: every property, the recipient rows,
//               the attachments, embedded messages opened as Messages to any depth.
//   Recipient   one row of a message's recipient table (every column that is set).
//   Attachment  its properties, its data streamed, or its embedded message.
//
// Objects are cheap handles: copies share state, and every object keeps the file open for as
// long as it lives. Nothing is read until asked for; opening a store and walking its folders
// reads no message. A store and its objects are for one thread at a time: open the file once
// per thread. The file is opened for reading only and is never written.
//
// Folder paths: the root folder's path is two backslashes followed by the store's display
// name ("\\Personal Folders"); each further folder adds one backslash and its name
// ("\\Personal Folders\Inbox\Project").
//
// Errors are pst::Error (see error.h). Damage is ErrorCode::Corrupt; a store with a password
// opened without one is PasswordRequired, with a wrong one WrongPassword.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pst/messaging/properties.h"
#include "pst/ndb/ndb.h"
#include "pst/util/crypt.h"
#include "pst/util/file.h"

namespace pst {

class Folder;
class Message;

namespace detail {
struct ReadStoreState;
struct ReadFolderState;
struct ReadMessageState;
}  // namespace detail

// FILETIME: 100-nanosecond intervals since 1 January 1601 (UTC).
using FileTime = uint64_t;

class Store {
public:
    // Opens a PST file for reading. `password`: when the store has one, a missing password
    // throws PasswordRequired and a wrong one WrongPassword; a store without a password opens
    // whatever is given. Other errors: FileNotFound, CannotOpen, NotPstFile,
    // UnsupportedVersion, Corrupt.
    static Store open(const std::filesystem::path& path, const std::optional<std::u16string>& password = std::nullopt);
    static Store open(std::shared_ptr<const ByteSource> source,
                      const std::optional<std::u16string>& password = std::nullopt);

    ndb::Format format() const;
    bool is_unicode() const { return format() != ndb::Format::Ansi; }
    uint16_t version() const;  // the header's wVer: 14/15 ANSI, 23 Unicode, 36 Unicode with 4 KB pages
    CryptMethod crypt_method() const;

    std::u16string display_name() const;
    Bytes record_key() const;  // PidTagRecordKey: the store's 16-byte provider UID

    // Whether the store has a password (PidTagPstPassword set and not zero).
    bool has_password() const;
    uint32_t password_crc() const;  // 0 when none
    bool check_password(const std::u16string& password) const;
    // The checksum a store keeps of a password: the PST CRC of its Windows-1252 bytes.
    static uint32_t password_hash(const std::u16string& password);

    // The root of the folder tree a mail client shows (the folder PidTagIpmSubTreeEntryId names).
    Folder root_folder() const;
    // The folder with this full path (case-insensitive names); nullopt when there is none.
    std::optional<Folder> folder_by_path(const std::u16string& path) const;
    // Every folder of the tree under root_folder(), the root first, then each folder followed
    // by its sub-folders in order (depth first). A folder reached twice is damage (Cycle).
    void walk(const std::function<void(const Folder& folder, int depth)>& visit) const;
    std::vector<std::u16string> folder_paths() const;

    // The message store's own properties.
    const PropertySet& properties() const;
    const NameToIdMap& name_to_id_map() const;
    // A message by node id (normal or folder-associated).
    Message message(ndb::Nid nid) const;

    const std::shared_ptr<ndb::Ndb>& ndb() const;

private:
    explicit Store(std::shared_ptr<detail::ReadStoreState> core) : core_(std::move(core)) {}
    std::shared_ptr<detail::ReadStoreState> core_;
};

class Folder {
public:
    ndb::Nid nid() const;
    std::u16string name() const;             // PidTagDisplayName
    std::u16string container_class() const;  // PidTagContainerClass ("IPF.Note"), empty when unset
    std::u16string path() const;
    bool is_search_folder() const;

    // Items of the contents table; index 0 to item_count() - 1.
    size_t item_count() const;
    Message item(size_t index) const;
    ndb::Nid item_nid(size_t index) const;
    // Folder-associated (hidden) items of the associated contents table.
    size_t associated_item_count() const;
    Message associated_item(size_t index) const;

    // Sub-folders in hierarchy-table order; index 0 to subfolder_count() - 1.
    size_t subfolder_count() const;
    Folder subfolder(size_t index) const;
    std::vector<Folder> subfolders() const;
    // The sub-folder with this name (exact match first, then ASCII case-insensitive).
    std::optional<Folder> find_subfolder(const std::u16string& name) const;

    const PropertySet& properties() const;

private:
    friend class Store;
    friend struct detail::ReadStoreState;
    explicit Folder(std::shared_ptr<detail::ReadFolderState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ReadFolderState> state_;
};

class Recipient {
public:
    const PropertySet& properties() const { return props_; }
    std::u16string display_name() const;
    std::u16string email_address() const;
    std::u16string address_type() const;
    int32_t recipient_type() const;  // 1 To, 2 Cc, 3 Bcc; 0 when unset

private:
    friend class Message;
    explicit Recipient(PropertySet props) : props_(std::move(props)) {}
    PropertySet props_;
};

class Attachment {
public:
    ndb::Nid nid() const;
    const PropertySet& properties() const;

    int32_t method() const;                  // PidTagAttachMethod (attach_method::...)
    std::u16string filename() const;         // the long file name, else the short one
    std::u16string display_name() const;
    uint64_t size() const;                   // PidTagAttachSize
    std::u16string mime_tag() const;
    std::u16string content_id() const;

    // The attached file's bytes (PidTagAttachDataBinary).
    bool has_data() const;
    uint64_t data_size() const;
    std::unique_ptr<ltp::ValueStream> open_data() const;
    Bytes read_data(uint64_t limit = 1ull << 31) const;

    // An attached message (method EmbeddedMessage with its object present).
    bool is_embedded_message() const;
    Message embedded_message() const;

    // The attachment's object (PidTagAttachDataObject) as raw bytes, whatever it holds: the
    // OLE storage of an object attachment (method Ole), or the nodes of an attached message.
    bool has_object_data() const;
    uint64_t object_data_size() const;
    std::unique_ptr<ltp::ValueStream> open_object_data() const;

private:
    friend class Message;
    struct State;
    ndb::Node object_node() const;
    explicit Attachment(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class Message {
public:
    ndb::Nid nid() const;
    bool is_associated() const;  // a folder-associated item
    bool is_embedded() const;    // opened from an attachment
    int embedding_depth() const; // 0 for an item of a folder

    // Quick fields: each reads only its own property.
    std::u16string subject() const;  // without the stored prefix marker
    std::u16string message_class() const;
    std::u16string sender_name() const;
    // PidTagSenderEmailAddress, or for an Exchange sender ("EX") the SMTP address when the item
    // has one.
    std::u16string sender_email_address() const;
    std::optional<uint64_t> message_size() const;  // PidTagMessageSize
    std::optional<FileTime> delivery_time() const;  // PidTagMessageDeliveryTime
    std::optional<FileTime> submit_time() const;    // PidTagClientSubmitTime
    std::optional<FileTime> creation_time() const;  // PidTagCreationTime
    std::optional<FileTime> last_modification_time() const;

    // The code page of the item's String8 values: PidTagMessageCodepage, else
    // PidTagInternetCodepage, else the parent message's, else Windows-1252.
    uint32_t codepage() const;

    // Generic view.
    const PropertySet& properties() const;
    size_t recipient_count() const;
    Recipient recipient(size_t index) const;
    std::vector<Recipient> recipients() const;
    // The recipient table's columns (every row lists the ones it sets).
    std::vector<PropTag> recipient_columns() const;
    size_t attachment_count() const;
    Attachment attachment(size_t index) const;
    std::vector<Attachment> attachments() const;

private:
    friend class Store;
    friend class Folder;
    friend class Attachment;
    explicit Message(std::shared_ptr<detail::ReadMessageState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::ReadMessageState> state_;
};

// FILETIME to the automation date of the system (days since 30 December 1899).
double filetime_to_variant_date(FileTime time);

}  // namespace pst
