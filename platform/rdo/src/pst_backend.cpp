// The DLL's backend: PST files through the project's PST library. Sources are opened read-only with
// the library's reader; the library's errors become the status codes and descriptions clients see.
#include "pst_backend.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "pst/util/error.h"
#include "rdo/standin.h"

namespace rdo {
namespace {

// PidTagMessageFlags and the two bits the items' flags stand for.
constexpr pst::PropId kMessageFlags = 0x0E07;
constexpr std::int32_t kFlagRead = 0x01;
constexpr std::int32_t kFlagUnsent = 0x08;

std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string Utf16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

std::wstring FromUtf8(const std::string& s) {
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

// The library's error as a client sees it. Its messages are already end-user sentences; the ones that do
// not name the file get the file's path in front.
[[noreturn]] void Rethrow(const pst::Error& e, const std::wstring& path) {
  std::wstring what = FromUtf8(e.what());
  switch (e.code()) {
    case pst::ErrorCode::PasswordRequired:
      Fail(kStatusPasswordRequired, L"The PST file " + Quoted(path) + L" is protected by a password.");
    case pst::ErrorCode::WrongPassword:
      Fail(kStatusPasswordRequired, L"The password given for the PST file " + Quoted(path) + L" is not correct.");
    case pst::ErrorCode::FileNotFound: Fail(kStatusNotFound, what);
    case pst::ErrorCode::CannotOpen: Fail(kStatusNoAccess, what);
    case pst::ErrorCode::NotPstFile: Fail(kStatusNotAPst, Quoted(path) + L": " + what);
    case pst::ErrorCode::UnsupportedVersion: Fail(kStatusVersion, Quoted(path) + L": " + what);
    case pst::ErrorCode::Corrupt: Fail(kStatusCorrupt, Quoted(path) + L": " + what);
    case pst::ErrorCode::ReadFailed:
    case pst::ErrorCode::WriteFailed: Fail(kStatusDiskError, what);
    case pst::ErrorCode::ReadOnly: Fail(kStatusNoAccess, what);
    case pst::ErrorCode::TooLarge: Fail(kStatusTooBig, what);
    case pst::ErrorCode::FolderNotEmpty: Fail(kStatusHasMessages, what);
    case pst::ErrorCode::NotFound: Fail(kStatusNotFound, what);
    case pst::ErrorCode::InvalidArgument: Fail(kStatusInvalidArgument, what);
    case pst::ErrorCode::Unsupported: Fail(kStatusNoSupport, Quoted(path) + L": " + what);
  }
  Fail(E_FAIL, what);
}

// Runs a call into the library, translating its errors; path names the file in descriptions.
template <typename F>
auto Guarded(const std::wstring& path, F f) -> decltype(f()) {
  try {
    return f();
  } catch (const pst::Error& e) {
    Rethrow(e, path);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const StoreFailure&) {
    throw;
  } catch (const std::exception& e) {
    Fail(E_FAIL, Quoted(path) + L": " + FromUtf8(e.what()));
  }
}

// ---- reading ----

// A message the writer can copy from: a stored item of a source, or the saved copy of one.
class CopySource {
 public:
  virtual ~CopySource() = default;
  virtual const pst::Message* Source() const = 0;  // nullptr: an item made without content
};

class ReadMessage : public BackendMessage, public CopySource {
 public:
  ReadMessage(pst::Message m, std::shared_ptr<const std::wstring> path) : m_(std::move(m)), path_(std::move(path)) {}
  std::wstring Subject() override { return Guarded(*path_, [&] { return Wide(m_.subject()); }); }
  std::wstring MessageClass() override { return Guarded(*path_, [&] { return Wide(m_.message_class()); }); }
  std::wstring SenderName() override { return Guarded(*path_, [&] { return Wide(m_.sender_name()); }); }
  std::wstring SenderAddress() override { return Guarded(*path_, [&] { return Wide(m_.sender_email_address()); }); }
  std::uint32_t Size() override {
    return Guarded(*path_, [&] {
      std::uint64_t size = m_.message_size().value_or(0);
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    });
  }
  std::optional<FileTime> DeliveryTime() override { return Time([&] { return m_.delivery_time(); }); }
  std::optional<FileTime> SubmitTime() override { return Time([&] { return m_.submit_time(); }); }
  std::optional<FileTime> CreationTime() override { return Time([&] { return m_.creation_time(); }); }
  std::optional<FileTime> ModificationTime() override { return Time([&] { return m_.last_modification_time(); }); }
  bool ReadFlag() override { return (Flags() & kFlagRead) != 0; }
  bool UnsentFlag() override { return (Flags() & kFlagUnsent) != 0; }

  const pst::Message* Source() const override { return &m_; }

 private:
  template <typename F>
  std::optional<FileTime> Time(F f) {
    return Guarded(*path_, [&]() -> std::optional<FileTime> {
      std::optional<pst::FileTime> t = f();
      if (!t || *t > static_cast<pst::FileTime>(INT64_MAX)) return std::nullopt;
      return static_cast<FileTime>(*t);
    });
  }
  std::int32_t Flags() {
    return Guarded(*path_, [&] { return m_.properties().get_int32(kMessageFlags).value_or(0); });
  }

  pst::Message m_;
  std::shared_ptr<const std::wstring> path_;
};

class ReadFolder : public BackendFolder {
 public:
  ReadFolder(pst::Folder f, std::shared_ptr<const std::wstring> path) : f_(std::move(f)), path_(std::move(path)) {}
  std::wstring Name() override { return Guarded(*path_, [&] { return Wide(f_.name()); }); }
  std::wstring ContainerClass() override { return Guarded(*path_, [&] { return Wide(f_.container_class()); }); }
  int SubFolderCount() override {
    return Guarded(*path_, [&] { return static_cast<int>(std::min<size_t>(f_.subfolder_count(), INT32_MAX)); });
  }
  std::shared_ptr<BackendFolder> SubFolder(int index) override {
    return Guarded(*path_, [&] { return std::make_shared<ReadFolder>(f_.subfolder(index), path_); });
  }
  int ItemCount() override {
    return Guarded(*path_, [&] { return static_cast<int>(std::min<size_t>(f_.item_count(), INT32_MAX)); });
  }
  std::shared_ptr<BackendMessage> Item(int index) override {
    return Guarded(*path_, [&] { return std::make_shared<ReadMessage>(f_.item(index), path_); });
  }
  std::shared_ptr<BackendFolder> AddSubFolder(const std::wstring&, const std::wstring&) override { ReadOnly(); }
  std::shared_ptr<BackendMessage> AddMessage(const NewMessage&) override { ReadOnly(); }
  void Delete() override { ReadOnly(); }

 private:
  [[noreturn]] void ReadOnly() { Fail(kStatusNoAccess, L"The PST file " + Quoted(*path_) + L" is open for reading only."); }
  pst::Folder f_;
  std::shared_ptr<const std::wstring> path_;
};

class ReadStore : public BackendStore {
 public:
  ReadStore(pst::Store store, std::shared_ptr<const std::wstring> path)
      : store_(std::move(store)), path_(std::move(path)) {}
  int Format() override { return Guarded(*path_, [&] { return S().is_unicode() ? 2 : 1; }); }
  bool Writable() override { return false; }
  std::wstring DisplayName() override { return Guarded(*path_, [&] { return Wide(S().display_name()); }); }
  bool HasPassword() override { return Guarded(*path_, [&] { return S().has_password(); }); }
  std::shared_ptr<BackendFolder> Root() override {
    return Guarded(*path_, [&] { return std::make_shared<ReadFolder>(S().root_folder(), path_); });
  }
  // Objects handed out keep their own hold on the file; the store lets go of its own.
  void Close() override { store_.reset(); }

 private:
  const pst::Store& S() {
    if (!store_) Fail(kStatusObjectClosed, L"The PST file " + Quoted(*path_) + L" is closed.");
    return *store_;
  }
  std::optional<pst::Store> store_;
  std::shared_ptr<const std::wstring> path_;
};

// ---- writing ----

struct WriterState {
  std::unique_ptr<pst::StoreWriter> writer;
  std::wstring path;
  pst::StoreWriter& W() {
    if (!writer) Fail(kStatusObjectClosed, L"The PST file " + Quoted(path) + L" is closed.");
    return *writer;
  }
};

// An item once saved into a store being written. What it shows comes from the item it was copied
// from and from what the save wrote; the store itself is not read back while it is being written.
class SavedMessage : public BackendMessage, public CopySource {
 public:
  SavedMessage(std::shared_ptr<BackendMessage> origin, std::wstring messageClass, std::uint32_t flags,
               std::uint64_t size)
      : origin_(std::move(origin)), class_(std::move(messageClass)), flags_(flags), size_(size) {}
  std::wstring Subject() override { return origin_ ? origin_->Subject() : std::wstring(); }
  std::wstring MessageClass() override { return class_; }
  std::wstring SenderName() override { return origin_ ? origin_->SenderName() : std::wstring(); }
  std::wstring SenderAddress() override { return origin_ ? origin_->SenderAddress() : std::wstring(); }
  std::uint32_t Size() override { return static_cast<std::uint32_t>(std::min<std::uint64_t>(size_, 0xFFFFFFFFu)); }
  std::optional<FileTime> DeliveryTime() override { return origin_ ? origin_->DeliveryTime() : std::nullopt; }
  std::optional<FileTime> SubmitTime() override { return origin_ ? origin_->SubmitTime() : std::nullopt; }
  std::optional<FileTime> CreationTime() override { return origin_ ? origin_->CreationTime() : std::nullopt; }
  std::optional<FileTime> ModificationTime() override { return origin_ ? origin_->ModificationTime() : std::nullopt; }
  bool ReadFlag() override { return (flags_ & pst::NewItem::kFlagRead) != 0; }
  bool UnsentFlag() override { return (flags_ & pst::NewItem::kFlagUnsent) != 0; }
  const pst::Message* Source() const override {
    const CopySource* c = dynamic_cast<const CopySource*>(origin_.get());
    return c ? c->Source() : nullptr;
  }

 private:
  std::shared_ptr<BackendMessage> origin_;
  std::wstring class_;
  std::uint32_t flags_;
  std::uint64_t size_;
};

class WriteFolder : public BackendFolder {
 public:
  WriteFolder(std::shared_ptr<WriterState> state, pst::FolderId id) : state_(std::move(state)), id_(id) {}
  std::wstring Name() override { return Guarded(state_->path, [&] { return Wide(state_->W().folder_info(id_).name); }); }
  std::wstring ContainerClass() override {
    return Guarded(state_->path, [&] { return Wide(state_->W().folder_info(id_).container_class); });
  }
  int SubFolderCount() override {
    return Guarded(state_->path, [&] { return static_cast<int>(state_->W().subfolders(id_).size()); });
  }
  std::shared_ptr<BackendFolder> SubFolder(int index) override {
    return Guarded(state_->path, [&] {
      return std::make_shared<WriteFolder>(state_, state_->W().subfolders(id_).at(static_cast<size_t>(index)));
    });
  }
  int ItemCount() override {
    return Guarded(state_->path, [&] {
      return static_cast<int>(std::min<size_t>(state_->W().folder_info(id_).item_count, INT32_MAX));
    });
  }
  std::shared_ptr<BackendMessage> Item(int) override {
    Fail(kStatusNoSupport, L"The items of the PST file " + Quoted(state_->path) +
                               L" can be read once it is closed; it is open for adding items.");
  }
  std::shared_ptr<BackendFolder> AddSubFolder(const std::wstring& name, const std::wstring& containerClass) override {
    return Guarded(state_->path, [&] {
      return std::make_shared<WriteFolder>(state_, state_->W().add_folder(id_, Utf16(name), Utf16(containerClass)));
    });
  }
  std::shared_ptr<BackendMessage> AddMessage(const NewMessage& message) override {
    const pst::Message* source = nullptr;
    if (message.copyFrom) {
      const CopySource* c = dynamic_cast<const CopySource*>(message.copyFrom.get());
      if (!c) Fail(kStatusInvalidArgument, L"The item to copy does not come from a PST file.");
      source = c->Source();
    }
    return Guarded(state_->path, [&] {
      std::unique_ptr<pst::NewItem> item = state_->W().add_item(id_, Utf16(message.messageClass));
      if (source) item->copy_from(*source);
      item->set_message_flag(pst::NewItem::kFlagRead, message.read);
      item->set_message_flag(pst::NewItem::kFlagUnsent, message.unsent);
      item->save();
      std::wstring cls = source ? Wide(source->message_class()) : message.messageClass;
      if (cls.empty()) cls = message.messageClass;
      return std::make_shared<SavedMessage>(message.copyFrom, cls, item->message_flags(), item->size());
    });
  }
  void Delete() override {
    Guarded(state_->path, [&] {
      try {
        state_->W().delete_folder(id_);
      } catch (const pst::Error& e) {
        // The folders every store needs (Deleted Items among them) stay, like the top folder.
        if (e.code() != pst::ErrorCode::InvalidArgument) throw;
        Fail(kStatusNoAccess, L"The folder " + Quoted(Name()) + L" is one that every PST file needs; it cannot be deleted.");
      }
    });
  }

 private:
  std::shared_ptr<WriterState> state_;
  pst::FolderId id_;
};

class WriteStore : public BackendStore {
 public:
  explicit WriteStore(std::shared_ptr<WriterState> state) : state_(std::move(state)) {}
  int Format() override {
    return Guarded(state_->path, [&] { return state_->W().format() == pst::ndb::Format::Ansi ? 1 : 2; });
  }
  bool Writable() override { return true; }
  std::wstring DisplayName() override { return Guarded(state_->path, [&] { return Wide(state_->W().display_name()); }); }
  bool HasPassword() override { return Guarded(state_->path, [&] { return state_->W().has_password(); }); }
  std::shared_ptr<BackendFolder> Root() override {
    return Guarded(state_->path, [&] { return std::make_shared<WriteFolder>(state_, state_->W().root_folder()); });
  }
  // The writer is let go only once its final write succeeded; after a failure it stays, so the
  // failure can be reported again rather than the store passing for closed.
  void Close() override {
    if (!state_->writer) return;
    Guarded(state_->path, [&] { state_->writer->close(); });
    state_->writer.reset();
  }

 private:
  std::shared_ptr<WriterState> state_;
};

pst::CryptMethod CryptOf(int encryption) {
  switch (encryption) {
    case 1: return pst::CryptMethod::Permute;
    case 2: return pst::CryptMethod::Cyclic;
    default: return pst::CryptMethod::None;
  }
}

class PstBackend : public Backend {
 public:
  std::shared_ptr<BackendStore> OpenSource(const std::wstring& path,
                                           const std::optional<std::wstring>& password) override {
    auto shared = std::make_shared<const std::wstring>(path);
    return Guarded(path, [&] {
      std::optional<std::u16string> pw;
      if (password) pw = Utf16(*password);
      pst::Store store = pst::Store::open(std::filesystem::path(path), pw);
      return std::make_shared<ReadStore>(std::move(store), shared);
    });
  }
  // Only a new file: the library makes it with exclusive creation, so not even a file that appears
  // between the test below and the creation is written over.
  std::shared_ptr<BackendStore> Create(const std::wstring& path, const NewStoreOptions& options) override {
    auto state = std::make_shared<WriterState>();
    state->path = path;
    Guarded(path, [&] {
      std::optional<std::u16string> pw;
      if (options.password) pw = Utf16(*options.password);
      std::error_code ec;
      std::filesystem::path file(path);
      std::filesystem::path folder = file.parent_path();
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        Fail(kStatusNotFound, L"The folder " + Quoted(folder.wstring()) + L" for the PST file does not exist.");
      if (std::filesystem::exists(file, ec))
        Fail(kStatusCollision, L"The PST file " + Quoted(path) +
                                   L" already exists; a new PST file is never written over an existing file.");
      pst::NewStoreOptions o;
      o.format = options.format == 1 ? pst::ndb::Format::Ansi : pst::ndb::Format::Unicode;
      o.encryption = CryptOf(options.encryption);
      o.display_name = Utf16(options.displayName);
      o.password = pw;
      state->writer = pst::StoreWriter::create(std::filesystem::path(path), o);
      // Saves share commits: a commit per item costs more than the item's own writing, and more
      // as the folder grows. The file stays consistent; a crash loses at most the items saved
      // since the last commit. Close (LogOff, release) commits.
      state->writer->set_commit_policy(pst::StoreWriter::kCopyCommitPolicy);
    });
    return std::make_shared<WriteStore>(state);
  }
};

}  // namespace

std::shared_ptr<Backend> MakePstBackend() { return std::make_shared<PstBackend>(); }

}  // namespace rdo
