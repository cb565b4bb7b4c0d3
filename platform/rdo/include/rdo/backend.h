// The storage the stand-in's COM objects sit on. The objects own the library's rules (paths, name
// look-ups, which folders may be deleted, unsaved items, flags, read-only sources); a backend only keeps
// folders and items. The DLL uses the PST-file backend; tests may plug in an in-memory one.
//
// Every failure is a rdo::StoreFailure carrying the status code and the description the client sees.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace rdo {

class StoreFailure : public std::runtime_error {
 public:
  StoreFailure(HRESULT code, std::wstring description)
      : std::runtime_error("store failure"), code_(code), description_(std::move(description)) {}
  HRESULT Code() const { return code_; }
  const std::wstring& Description() const { return description_; }

 private:
  HRESULT code_;
  std::wstring description_;
};

[[noreturn]] inline void Fail(HRESULT code, std::wstring description) {
  throw StoreFailure(code, std::move(description));
}

// Times are FILETIME values (100 ns units since 1601-01-01 UTC); nullopt when the item has none.
using FileTime = std::int64_t;

class BackendMessage {
 public:
  virtual ~BackendMessage() = default;
  virtual std::wstring Subject() = 0;
  virtual std::wstring MessageClass() = 0;
  virtual std::wstring SenderName() = 0;
  virtual std::wstring SenderAddress() = 0;
  virtual std::uint32_t Size() = 0;
  virtual std::optional<FileTime> DeliveryTime() = 0;
  virtual std::optional<FileTime> SubmitTime() = 0;
  virtual std::optional<FileTime> CreationTime() = 0;
  virtual std::optional<FileTime> ModificationTime() = 0;
  virtual bool ReadFlag() = 0;
  virtual bool UnsentFlag() = 0;
};

// What saving a new item hands the backend: an item of this class, a copy of copyFrom when set (every
// property, recipient and attachment), with the read and unsent flags given here.
struct NewMessage {
  std::wstring messageClass;
  std::shared_ptr<BackendMessage> copyFrom;
  bool read = false;
  bool unsent = true;
};

class BackendFolder {
 public:
  virtual ~BackendFolder() = default;
  virtual std::wstring Name() = 0;
  virtual std::wstring ContainerClass() = 0;
  virtual int SubFolderCount() = 0;
  virtual std::shared_ptr<BackendFolder> SubFolder(int index) = 0;  // 0-based, in the store's order
  virtual int ItemCount() = 0;                                        // saved, ordinary items
  virtual std::shared_ptr<BackendMessage> Item(int index) = 0;        // 0-based
  // Writing; only called on folders of a writable store, after the objects' own checks.
  virtual std::shared_ptr<BackendFolder> AddSubFolder(const std::wstring& name, const std::wstring& containerClass) = 0;
  virtual std::shared_ptr<BackendMessage> AddMessage(const NewMessage& message) = 0;
  virtual void Delete() = 0;  // this folder, empty and not the root, from its parent
};

class BackendStore {
 public:
  virtual ~BackendStore() = default;
  virtual int Format() = 0;  // 1 ANSI, 2 Unicode
  virtual bool Writable() = 0;
  virtual std::wstring DisplayName() = 0;
  virtual bool HasPassword() = 0;
  virtual std::shared_ptr<BackendFolder> Root() = 0;  // the folder tree the user sees
  // Commits a writable store and lets go of the file; idempotent once it succeeded. A failure leaves
  // the store as it was, so the call can be made again.
  virtual void Close() = 0;
};

struct NewStoreOptions {
  int format = 2;      // 1 ANSI, 2 Unicode
  int encryption = 1;  // 0 none, 1 compressible, 2 high
  std::wstring displayName;
  std::optional<std::wstring> password;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // An existing file, read-only; never written. A password-protected file needs its password.
  virtual std::shared_ptr<BackendStore> OpenSource(const std::wstring& path,
                                                   const std::optional<std::wstring>& password) = 0;
  // A new file made with the options. A path where a file (or anything else) already is, is refused
  // with kStatusCollision: nothing ever writes into a file that was there before.
  virtual std::shared_ptr<BackendStore> Create(const std::wstring& path, const NewStoreOptions& options) = 0;
};

}  // namespace rdo
