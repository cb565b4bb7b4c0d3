// The messaging API over a PST file, writing side: new stores, folders, items.
//
//   StoreWriter  create(path, options) a new store, or open(path) one this library wrote, to add
//                to it. Folders by id: the root (the folder tree a mail client shows), sub-folders
//                by name, add, delete when empty. Items: add_item() gives a NewItem.
//   NewItem      filled from an item read by the reader (copy_from) or from properties given
//                one by one (set_property, add_recipient, add_attachment); save() writes it.
//
// A new store holds what every store needs: the message store with its display name, record key
// and password checksum, the name-to-id map, the root folder with "Top of Personal Folders"
// (holding "Deleted Items"), "Search Root" and "SPAM Search Folder 2", the search management
// nodes and the table templates.
//
// Transactions. Every call that changes the store (add_folder, delete_folder, NewItem::save)
// ends with a commit: the data, then the B-trees, then the header, so that a crash leaves the
// state after the last completed call. A call that fails changes nothing: its partial writes are
// forgotten (rollback) and the error is thrown. This is also how an ANSI file stops at its size
// limit: the save that would pass it throws ErrorCode::TooLarge and the store stays as it was,
// usable for smaller items and readable by everyone.
//
// A commit policy (set_commit_policy) lets saves share commits: each save writes its item at
// once and the commit follows after a number of saves, bytes or time, and always before a folder
// is added or deleted and at close(). A crash then loses the saves since the last commit, never
// the file's consistency. A save that fails still changes nothing (only its own blocks are taken
// back; the saves before it stay pending); a commit that fails forgets the saves it would have
// committed and says so in its error. In ANSI files the policy keeps some space below the size
// limit for the commits (kCommitHeadroom), so that the limit stops a save, never a commit. What
// the store shows while saves are pending (folder counts, sub-folders) includes them.
//
// Cost. Saving an item writes the item, appends one row to its folder's contents table (only the
// table blocks that change are written) and rewrites the folder's small property list and its
// row in the parent's hierarchy table; the cost per item does not grow with the folder.
//
// Text. Unicode stores keep text as UTF-16 (8-bit values of a source are converted with the item's
// code page). ANSI stores keep text as 8-bit strings in the item's code page (PidTagMessageCodepage,
// else PidTagInternetCodepage, else Windows-1252); characters that code page lacks become '?' and
// are counted in the item's CopyReport.
//
// Threads: a StoreWriter and its NewItems are for one thread at a time.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pst/messaging/properties.h"
#include "pst/messaging/store.h"
#include "pst/ndb/ndb_format.h"
#include "pst/util/crypt.h"

namespace pst {

using FolderId = ndb::Nid;

struct NewStoreOptions {
    ndb::Format format = ndb::Format::Unicode;  // Unicode or Ansi
    CryptMethod encryption = CryptMethod::None;
    std::u16string display_name;
    std::optional<std::u16string> password;  // none when unset or empty
};

// When saves are committed: after `items` saves, or once `bytes` were written since the last
// commit, or at the first save `interval` after it, whichever comes first (a zero bound is no
// bound; at most kMaxSavesPerCommit saves share a commit whatever the policy, which is what the
// space kept for commits in ANSI files is sized for). The default commits every save.
struct CommitPolicy {
    size_t items = 1;
    uint64_t bytes = 0;
    std::chrono::milliseconds interval{0};
};

struct FolderInfo {
    FolderId id = 0;
    FolderId parent = 0;
    std::u16string name;
    std::u16string container_class;
    size_t item_count = 0;             // contents table rows (saved items)
    size_t unread_count = 0;
    size_t associated_item_count = 0;  // associated contents table rows
    size_t subfolder_count = 0;
};

// What a copy could not carry over exactly.
struct CopyReport {
    size_t lossy_text_values = 0;      // text with characters the ANSI code page lacks
    // Named properties the source's map cannot name, unknown types, and the further values of a
    // property the copy already has (a source map that names one property under two ids).
    size_t skipped_properties = 0;
    size_t skipped_objects = 0;        // attached objects that are neither data nor an item
};

// One property given directly (generated items, overrides). For a named property `named` is set
// and the id part of `tag` is ignored (the store's name-to-id map gives the id).
struct NewProperty {
    PropTag tag = 0;
    std::optional<NamedProperty> named;
    Bytes value;  // as stored: little-endian; String UTF-16LE; String8 8-bit
};

struct NewMessageContent;

struct NewAttachment {
    std::vector<NewProperty> properties;         // PidTagAttachDataBinary among them for files
    std::shared_ptr<NewMessageContent> message;  // an attached item (PidTagAttachMethod 5)
};

struct NewMessageContent {
    std::vector<NewProperty> properties;
    std::vector<std::vector<NewProperty>> recipients;
    std::vector<NewAttachment> attachments;
};

class NewItem;

class StoreWriter {
public:
    // Creates a new store. An existing file is an error (CannotOpen) unless `replace` is set.
    // Format Unicode4k is refused (Unsupported).
    static std::unique_ptr<StoreWriter> create(const std::filesystem::path& path, const NewStoreOptions& options,
                                               bool replace = false);
    // Opens a store to add to it. A store with a password needs it (PasswordRequired,
    // WrongPassword). Errors of the reader otherwise.
    static std::unique_ptr<StoreWriter> open(const std::filesystem::path& path,
                                             const std::optional<std::u16string>& password = std::nullopt);
    // Closes the store (see close()); errors are swallowed here: call close() to see them.
    ~StoreWriter();

    ndb::Format format() const;
    CryptMethod encryption() const;
    std::u16string display_name() const;
    bool has_password() const;
    const std::filesystem::path& path() const;
    // The file's size as committed, in bytes (what the file system shows).
    uint64_t file_size() const;
    // The largest size the format allows (about 1.94 GiB for ANSI).
    uint64_t size_limit() const;

    // The folder the user sees as the top ("Top of Personal Folders").
    FolderId root_folder() const;
    FolderInfo folder_info(FolderId folder);
    // Sub-folders in the hierarchy table's order.
    std::vector<FolderId> subfolders(FolderId folder);
    // A sub-folder by name (exact first, then ASCII case-insensitive); nullopt when none.
    std::optional<FolderId> find_subfolder(FolderId parent, const std::u16string& name);
    // Adds a sub-folder. Errors: InvalidArgument (empty name, a sub-folder of that name exists),
    // NotFound (no such parent).
    FolderId add_folder(FolderId parent, const std::u16string& name, const std::u16string& container_class);
    // Deletes a folder with no items, no associated items and no sub-folders. Errors:
    // FolderNotEmpty; InvalidArgument for the root and the other folders every store needs.
    void delete_folder(FolderId folder);

    // A new item of a message class in a folder (an associated item when `associated`); nothing
    // is written until NewItem::save().
    std::unique_ptr<NewItem> add_item(FolderId folder, const std::u16string& message_class, bool associated = false);

    // How saves are committed (see the top of this file). Pending saves are committed first.
    void set_commit_policy(const CommitPolicy& policy);
    const CommitPolicy& commit_policy() const;
    // Saves not committed yet.
    size_t pending_saves() const;
    // Space an ANSI file keeps for commits under a policy that lets saves share them: a commit
    // of 100 copied items writes about 100-200 KB (tables, property lists, B-tree pages), one of
    // kMaxSavesPerCommit a few MB.
    static constexpr uint64_t kCommitHeadroom = 16u << 20;
    static constexpr size_t kMaxSavesPerCommit = 1000;
    // The policy of copies item by item (pstcopy, the store library stand-in's Save): at most 100
    // items, 32 MB or a second of work wait for a commit.
    static constexpr CommitPolicy kCopyCommitPolicy{100, 32u << 20, std::chrono::milliseconds(1000)};

    // Commits what is pending (pending saves; every other changing call commits by itself).
    void commit();
    // Commits, gives the space of replaced pages back to the maps and flushes to disk. The
    // object is unusable afterwards.
    void close();

    // For tests and benchmarks.
    struct Stats {
        uint64_t items_saved = 0, commits = 0, blocks_written = 0, pages_written = 0, bytes_written = 0;
    };
    Stats stats() const;

    struct Impl;

private:
    explicit StoreWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend class NewItem;
};

class NewItem {
public:
    ~NewItem();

    FolderId folder() const;
    bool is_associated() const;
    // The item's node id once saved (0 before).
    ndb::Nid nid() const;

    // Copies everything of an item read by the reader: every property (named properties mapped
    // to this store's ids), the recipients, the attachments with their data, attached items to
    // any depth. Where two properties of the source become one of this store, the first one
    // is kept and the others are counted in report().skipped_properties. The source is read during
    // save(); keep its Store open until then. The message class given to add_item() is kept
    // unless the source has one.
    void copy_from(const Message& source);
    // Properties given directly; they replace the copied ones of the same tag (or name).
    void set_property(const NewProperty& property);
    void add_recipient(std::vector<NewProperty> properties);
    void add_attachment(NewAttachment attachment);

    // PidTagMessageFlags bits (MSGFLAG_READ 0x1, MSGFLAG_UNSENT 0x8...), as copied or set.
    uint32_t message_flags() const;
    void set_message_flag(uint32_t mask, bool on);

    // Writes the item into its folder and commits (or leaves the commit to the store's commit
    // policy). A second save() writes it again in place. Errors: TooLarge (the ANSI limit;
    // nothing is changed), the reader's errors for a damaged source item (nothing is changed),
    // and those of a commit the policy made (see the top of this file).
    void save();
    // The item's size as stored in PidTagMessageSize (after save()).
    uint64_t size() const;
    const CopyReport& report() const;

    static constexpr uint32_t kFlagRead = 0x01;
    static constexpr uint32_t kFlagUnsent = 0x08;

    struct State;

private:
    friend class StoreWriter;
    explicit NewItem(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace pst
