// The eight kinds of object a client reaches from a session, each answering its DISPIDs. The rules the
// callers rely on live here, the same for every backend:
//   - a session is bound to one PST file or one Outlook profile at a time;
//   - folder paths are "\\" + the store's display name for the top folder, then "\" + each name;
//   - folder names are compared without regard to case, both when looking up and when adding, so that
//     a look-up never misses a folder that adding would then refuse as a duplicate;
//   - a source store (format 1) is read-only; the top folder and non-empty folders are never deleted;
//   - the forms that make a new file (formats 0, 2, 3) never open one that exists: a run writes only
//     into files it made;
//   - LogOff unbinds a session only once its store's final write succeeded;
//   - a new item is kept by the object until Save hands it to the store, then counts in its folder;
//   - CopyInto carries everything but the read and sent flags, which it resets on the target, so that
//     a copy whose flags were not set explicitly is recognisable.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <initializer_list>
#include <vector>

#include "dispatch.h"
#include "rdo/backend.h"
#include "rdo/profiles.h"
#include "rdo/session.h"
#include "rdo/standin.h"

namespace rdo {
namespace {

// ---- DISPIDs, by kind of object ----
namespace session_id {
constexpr DISPID kOpenPstStore = 0x6002001F, kLogOff = 0x12, kLogOn = 4, kIsLoggedOn = 2,
                 kOutlookInfo = 0x6002001D, kProfiles = 0x60020018, kStores = 6, kFolderByPath = 0x60020016;
}
namespace profiles_id {
constexpr DISPID kCount = 0x60020000, kDefault = 0x60020004, kName = 0;
}
namespace stores_id {
constexpr DISPID kPrimary = 4, kAddPst = 5, kAddPstWithPassword = 0x6002000E;
}
namespace store_id {
constexpr DISPID kFormat = 0x65, kRoot = 0x68;
}
namespace folders_id {
constexpr DISPID kCount = 1, kFolder = 0, kAdd = 4;
}
namespace folder_id {
constexpr DISPID kPath = 0x60040001, kName = 0, kItemClass = 7, kItems = 0x11, kSubFolders = 0x12, kDelete = 0x14;
}
namespace items_id {
constexpr DISPID kCount = 1, kItem = 0, kAdd = 4;
}
namespace item_id {
constexpr DISPID kSubject = 0, kClass = 0x1E, kSenderName = 0x34, kSenderAddress = 0x32, kSize = 0x3E,
                 kFilterDate = 0x29, kFallbackDate = 0x12, kCopyInto = 5, kRead = 0x38, kSent = 0x41, kSave = 6;
}

// A date no automation date-time accepts (past 31 December 9999): an item without the date gives this,
// so that the caller sees an invalid date and can fall back to the other one.
constexpr double kNoDate = 1.0e7;

constexpr const wchar_t* kDefaultFolderType = L"IPF.Note";
constexpr const wchar_t* kDefaultItemClass = L"IPM.Note";

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::wstring Quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

bool OneOf(DISPID id, std::initializer_list<DISPID> ids) {
  for (DISPID i : ids)
    if (i == id) return true;
  return false;
}

// A stored time (UTC) as an automation date in local time, as a mail client shows it; nothing for a
// time outside what an automation date can hold.
std::optional<double> ToAutomationDate(FileTime t) {
  if (t < 0) return std::nullopt;
  FILETIME ft{static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(t) >> 32)};
  SYSTEMTIME utc, local;
  double date = 0;
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return std::nullopt;
  // Whole seconds, as the automation date of Windows carries them: a mail of 23:59:59.7 belongs to
  // its day, not to the next.
  local.wMilliseconds = 0;
  if (!SystemTimeToVariantTime(&local, &date)) return std::nullopt;
  return date;
}

double DateOr(std::optional<FileTime> first, std::optional<FileTime> second) {
  std::optional<double> date;
  if (first) date = ToAutomationDate(*first);
  if (!date && second) date = ToAutomationDate(*second);
  return date.value_or(kNoDate);
}

// A folder's default item class follows its container class: "IPF.Task" holds "IPM.Task" items; a
// folder without one holds mail.
std::wstring ItemClassOf(const std::wstring& containerClass) {
  if (containerClass.empty()) return kDefaultItemClass;
  if (StartsWithNoCase(containerClass, L"IPF.")) return L"IPM." + containerClass.substr(4);
  return containerClass;
}

std::wstring FileStem(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), L".pst")) name.resize(name.size() - 4);
  return name;
}

// ---- shared state ----

struct StoreContext {
  std::shared_ptr<BackendStore> store;
  std::wstring displayName;
  std::wstring rootPath;
  int format = 0;
  bool writable = false;
  bool open = true;
  // A final write that failed: its data is gone, so every later close reports the same failure
  // instead of passing for a success.
  std::optional<StoreFailure> closeFailure;

  StoreContext(std::shared_ptr<BackendStore> s) : store(std::move(s)) {
    displayName = store->DisplayName();
    rootPath = L"\\\\" + displayName;
    format = store->Format();
    writable = store->Writable();
  }
  ~StoreContext() {
    // A session released without LogOff still commits what was saved.
    try {
      Close();
    } catch (...) {
    }
  }
  // The store counts as closed only once the backend's close succeeded.
  void Close() {
    if (!open) return;
    if (closeFailure) throw *closeFailure;
    try {
      store->Close();
    } catch (const StoreFailure& failure) {
      closeFailure = failure;
      throw;
    }
    open = false;
  }
  void CheckOpen() const {
    if (!open) Fail(kStatusObjectClosed, L"The store " + Quoted(displayName) + L" is closed: its session logged off.");
  }
  void CheckWritable() const {
    CheckOpen();
    if (!writable)
      Fail(kStatusNoAccess, L"The store " + Quoted(displayName) + L" was opened read-only and cannot be changed.");
  }
};

struct SessionState {
  std::shared_ptr<Backend> backend;
  std::shared_ptr<StoreContext> store;
  std::wstring profile;
  bool LoggedOn() const { return store != nullptr || !profile.empty(); }
};

template <typename T, typename... A>
IDispatch* Make(A&&... args) {
  return static_cast<IDispatch*>(new T(std::forward<A>(args)...));
}

// ---- Profiles ----

class ProfilesObject : public DispatchObject {
 public:
  ProfilesObject(std::vector<std::wstring> names, std::wstring defaultName)
      : names_(std::move(names)), default_(std::move(defaultName)) {}

 protected:
  const wchar_t* KindName() const override { return L"Profiles"; }
  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind != kGet) return false;
    switch (id) {
      case profiles_id::kCount:
        args.AtMost(0);
        result.Int(static_cast<long>(names_.size()));
        return true;
      case profiles_id::kDefault:
        args.AtMost(0);
        result.Text(default_);
        return true;
      case profiles_id::kName: {
        args.AtMost(1);
        long index = args.Int(0);
        if (index < 1 || index > static_cast<long>(names_.size()))
          Fail(kStatusBadIndex, L"There is no profile number " + std::to_wstring(index) + L".");
        result.Text(names_[index - 1]);
        return true;
      }
    }
    return false;
  }

 private:
  std::vector<std::wstring> names_;
  std::wstring default_;
};

// ---- Item ----

class FolderObject;

class ItemObject : public DispatchObject {
 public:
  // A saved item of a folder.
  ItemObject(std::shared_ptr<StoreContext> ctx, std::shared_ptr<BackendMessage> message)
      : ctx_(std::move(ctx)), message_(std::move(message)) {}
  // A new item, not yet saved into folder.
  ItemObject(std::shared_ptr<StoreContext> ctx, std::shared_ptr<BackendFolder> folder, std::wstring messageClass)
      : ctx_(std::move(ctx)), folder_(std::move(folder)) {
    draft_.messageClass = std::move(messageClass);
    draft_.read = false;
    draft_.unsent = true;
  }

  bool IsNew() const { return message_ == nullptr; }

 protected:
  const wchar_t* KindName() const override { return L"Item"; }
  std::wstring Label() override {
    BackendMessage* m = Content();
    return m ? m->Subject() : std::wstring();
  }

  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind == kGet) {
      using namespace item_id;
      if (!OneOf(id, {kSubject, kClass, kSenderName, kSenderAddress, kSize, kFilterDate, kFallbackDate, kRead, kSent}))
        return false;
      args.AtMost(0);
      switch (id) {
        case item_id::kSubject: result.Text(Text(&BackendMessage::Subject)); return true;
        case item_id::kClass:
          ctx_->CheckOpen();
          result.Text(IsNew() ? draft_.messageClass : message_->MessageClass());
          return true;
        case item_id::kSenderName: result.Text(Text(&BackendMessage::SenderName)); return true;
        case item_id::kSenderAddress: result.Text(Text(&BackendMessage::SenderAddress)); return true;
        case item_id::kSize: {
          BackendMessage* m = OpenContent();
          // The count is unsigned in the store; it travels as the same 32 bits.
          result.Int(m ? static_cast<long>(m->Size()) : 0);
          return true;
        }
        case item_id::kFilterDate: {
          BackendMessage* m = OpenContent();
          result.Date(m ? DateOr(m->DeliveryTime(), m->SubmitTime()) : kNoDate);
          return true;
        }
        case item_id::kFallbackDate: {
          BackendMessage* m = OpenContent();
          result.Date(m ? DateOr(m->CreationTime(), m->ModificationTime()) : kNoDate);
          return true;
        }
        case item_id::kRead:
          ctx_->CheckOpen();
          result.Bool(IsNew() ? draft_.read : message_->ReadFlag());
          return true;
        case item_id::kSent:
          ctx_->CheckOpen();
          result.Bool(IsNew() ? !draft_.unsent : !message_->UnsentFlag());
          return true;
      }
      return false;
    }
    if (kind == kPut) {
      if (id != item_id::kRead && id != item_id::kSent) return false;
      SetFlag(id, args.PutBool());
      return true;
    }
    switch (id) {
      case item_id::kCopyInto:
        args.AtMost(1);
        CopyInto(args.Dispatch(0));
        return true;
      case item_id::kSave:
        args.AtMost(0);
        Save();
        return true;
    }
    return false;
  }

 private:
  // What the item shows: the saved message, or for a new item the message copied into it (if any).
  BackendMessage* Content() { return IsNew() ? draft_.copyFrom.get() : message_.get(); }
  BackendMessage* OpenContent() {
    ctx_->CheckOpen();
    return Content();
  }
  std::wstring Text(std::wstring (BackendMessage::*field)()) {
    BackendMessage* m = OpenContent();
    return m ? (m->*field)() : std::wstring();
  }

  void SetFlag(DISPID id, bool value) {
    if (!IsNew()) {
      ctx_->CheckWritable();
      Fail(kStatusNoSupport, L"The flags of a saved item cannot be changed; set them before Save.");
    }
    ctx_->CheckOpen();
    if (id == item_id::kRead) draft_.read = value;
    else draft_.unsent = !value;
  }

  void CopyInto(IDispatch* target) {
    ItemObject* to = dynamic_cast<ItemObject*>(FromDispatch(target));
    if (!to) Fail(kStatusInvalidArgument, L"CopyInto needs an item of this library as its target.");
    ctx_->CheckOpen();
    to->ctx_->CheckOpen();
    if (!to->IsNew()) Fail(kStatusNoSupport, L"CopyInto needs a new, unsaved item as its target.");
    std::shared_ptr<BackendMessage> source = IsNew() ? draft_.copyFrom : message_;
    std::wstring messageClass = IsNew() ? draft_.messageClass : message_->MessageClass();
    to->draft_.copyFrom = source;
    to->draft_.messageClass = messageClass;
    to->draft_.read = false;
    to->draft_.unsent = true;
  }

  void Save() {
    if (!IsNew()) {
      ctx_->CheckOpen();
      return;  // nothing of a saved item can have changed
    }
    ctx_->CheckWritable();
    message_ = folder_->AddMessage(draft_);
    draft_ = NewMessage();
    folder_.reset();
  }

  std::shared_ptr<StoreContext> ctx_;
  std::shared_ptr<BackendMessage> message_;  // set once saved
  std::shared_ptr<BackendFolder> folder_;    // a new item's folder, until saved
  NewMessage draft_;
};

// ---- Items ----

class ItemsObject : public DispatchObject {
 public:
  ItemsObject(std::shared_ptr<StoreContext> ctx, std::shared_ptr<BackendFolder> folder, std::wstring folderName)
      : ctx_(std::move(ctx)), folder_(std::move(folder)), folderName_(std::move(folderName)) {}

 protected:
  const wchar_t* KindName() const override { return L"Items"; }
  std::wstring Label() override { return folderName_; }
  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind == kGet && id == items_id::kCount) {
      args.AtMost(0);
      ctx_->CheckOpen();
      result.Int(folder_->ItemCount());
      return true;
    }
    if (kind == kGet && id == items_id::kItem) {
      args.AtMost(1);
      long index = args.Int(0);
      ctx_->CheckOpen();
      int count = folder_->ItemCount();
      if (index < 1 || index > count)
        Fail(kStatusBadIndex, L"The folder " + Quoted(folderName_) + L" has no item number " +
                                  std::to_wstring(index) + L" (it holds " + std::to_wstring(count) + L").");
      result.Dispatch(Make<ItemObject>(ctx_, folder_->Item(index - 1)));
      return true;
    }
    if (kind == kMethod && id == items_id::kAdd) {
      args.AtMost(1);
      std::optional<std::wstring> cls = args.OptionalText(0);
      ctx_->CheckWritable();
      result.Dispatch(Make<ItemObject>(ctx_, folder_, cls && !cls->empty() ? *cls : std::wstring(kDefaultItemClass)));
      return true;
    }
    return false;
  }

 private:
  std::shared_ptr<StoreContext> ctx_;
  std::shared_ptr<BackendFolder> folder_;
  std::wstring folderName_;
};

// ---- Folder and Folders ----

class FolderObject : public DispatchObject {
 public:
  FolderObject(std::shared_ptr<StoreContext> ctx, std::shared_ptr<BackendFolder> folder, std::wstring name,
               std::wstring path, bool isRoot)
      : ctx_(std::move(ctx)), folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)),
        isRoot_(isRoot) {}

  static IDispatch* Root(const std::shared_ptr<StoreContext>& ctx) {
    ctx->CheckOpen();
    return Make<FolderObject>(ctx, ctx->store->Root(), ctx->displayName, ctx->rootPath, true);
  }

 protected:
  const wchar_t* KindName() const override { return L"Folder"; }
  std::wstring Label() override { return name_; }
  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override;

 private:
  void Delete();

  std::shared_ptr<StoreContext> ctx_;
  std::shared_ptr<BackendFolder> folder_;
  std::wstring name_;
  std::wstring path_;
  bool isRoot_;
  bool deleted_ = false;
};

class FoldersObject : public DispatchObject {
 public:
  FoldersObject(std::shared_ptr<StoreContext> ctx, std::shared_ptr<BackendFolder> parent, std::wstring parentName,
                std::wstring parentPath)
      : ctx_(std::move(ctx)), parent_(std::move(parent)), parentName_(std::move(parentName)),
        parentPath_(std::move(parentPath)) {}

 protected:
  const wchar_t* KindName() const override { return L"Folders"; }
  std::wstring Label() override { return parentName_; }

  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind == kGet && id == folders_id::kCount) {
      args.AtMost(0);
      ctx_->CheckOpen();
      result.Int(parent_->SubFolderCount());
      return true;
    }
    if (kind == kGet && id == folders_id::kFolder) {
      args.AtMost(1);
      const VARIANT* key = args.Get(0);
      if (!key) args.Int(0);  // fails as a missing argument
      ctx_->CheckOpen();
      bool byName = V_VT(key) == VT_BSTR || V_VT(key) == (VT_BYREF | VT_BSTR);
      result.Dispatch(byName ? ByName(args.Text(0)) : ByIndex(args.Int(0)));
      return true;
    }
    if (kind == kMethod && id == folders_id::kAdd) {
      args.AtMost(2);
      std::wstring name = args.Text(0);
      std::optional<std::wstring> type = args.OptionalText(1);
      result.Dispatch(Add(name, type && !type->empty() ? *type : std::wstring(kDefaultFolderType)));
      return true;
    }
    return false;
  }

 private:
  IDispatch* Wrap(std::shared_ptr<BackendFolder> folder) {
    std::wstring name = folder->Name();
    return Make<FolderObject>(ctx_, std::move(folder), name, parentPath_ + L"\\" + name, false);
  }

  IDispatch* ByIndex(long index) {
    int count = parent_->SubFolderCount();
    if (index < 1 || index > count)
      Fail(kStatusBadIndex, L"The folder " + Quoted(parentName_) + L" has no sub-folder number " +
                                std::to_wstring(index) + L" (it has " + std::to_wstring(count) + L").");
    return Wrap(parent_->SubFolder(index - 1));
  }

  IDispatch* ByName(const std::wstring& name) {
    int count = parent_->SubFolderCount();
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<BackendFolder> f = parent_->SubFolder(i);
      if (EqualNoCase(f->Name(), name)) return Wrap(std::move(f));
    }
    Fail(kStatusNotFound, L"The folder " + Quoted(parentName_) + L" has no sub-folder named " + Quoted(name) + L".");
  }

  IDispatch* Add(const std::wstring& name, const std::wstring& type) {
    ctx_->CheckWritable();
    if (name.empty()) Fail(kStatusInvalidArgument, L"A folder needs a name.");
    if (name.find(L'\\') != std::wstring::npos)
      Fail(kStatusInvalidArgument, L"The folder name " + Quoted(name) + L" contains a backslash, which separates folders in paths.");
    int count = parent_->SubFolderCount();
    for (int i = 0; i < count; ++i)
      if (EqualNoCase(parent_->SubFolder(i)->Name(), name))
        Fail(kStatusCollision,
             L"The folder " + Quoted(parentName_) + L" already has a sub-folder named " + Quoted(name) + L".");
    return Wrap(parent_->AddSubFolder(name, type));
  }

  std::shared_ptr<StoreContext> ctx_;
  std::shared_ptr<BackendFolder> parent_;
  std::wstring parentName_;
  std::wstring parentPath_;
};

bool FolderObject::Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) {
  if (kind == kGet) {
    using namespace folder_id;
    if (!OneOf(id, {kPath, kName, kItemClass, kItems, kSubFolders})) return false;
    args.AtMost(0);
    switch (id) {
      case folder_id::kPath: result.Text(path_); return true;
      case folder_id::kName: result.Text(name_); return true;
      case folder_id::kItemClass:
        ctx_->CheckOpen();
        result.Text(ItemClassOf(folder_->ContainerClass()));
        return true;
      case folder_id::kItems:
        ctx_->CheckOpen();
        result.Dispatch(Make<ItemsObject>(ctx_, folder_, name_));
        return true;
      case folder_id::kSubFolders:
        ctx_->CheckOpen();
        result.Dispatch(Make<FoldersObject>(ctx_, folder_, name_, path_));
        return true;
    }
    return false;
  }
  if (kind == kMethod && id == folder_id::kDelete) {
    args.AtMost(0);
    Delete();
    return true;
  }
  return false;
}

void FolderObject::Delete() {
  ctx_->CheckWritable();
  if (deleted_) Fail(kStatusObjectClosed, L"The folder " + Quoted(name_) + L" was already deleted.");
  if (isRoot_) Fail(kStatusNoAccess, L"The top folder of the store " + Quoted(ctx_->displayName) + L" cannot be deleted.");
  if (folder_->SubFolderCount() > 0)
    Fail(kStatusHasFolders, L"The folder " + Quoted(name_) + L" still has sub-folders and cannot be deleted.");
  if (folder_->ItemCount() > 0)
    Fail(kStatusHasMessages, L"The folder " + Quoted(name_) + L" still holds items and cannot be deleted.");
  folder_->Delete();
  deleted_ = true;
}

// ---- Store and Stores ----

class StoreObject : public DispatchObject {
 public:
  explicit StoreObject(std::shared_ptr<StoreContext> ctx) : ctx_(std::move(ctx)) {}

 protected:
  const wchar_t* KindName() const override { return L"Store"; }
  std::wstring Label() override { return ctx_->displayName; }
  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind != kGet) return false;
    switch (id) {
      case store_id::kFormat:
        args.AtMost(0);
        result.Int(ctx_->format);
        return true;
      case store_id::kRoot:
        args.AtMost(0);
        result.Dispatch(FolderObject::Root(ctx_));
        return true;
    }
    return false;
  }

 private:
  std::shared_ptr<StoreContext> ctx_;
};

class StoresObject : public DispatchObject {
 public:
  explicit StoresObject(std::shared_ptr<SessionState> state) : state_(std::move(state)) {}

 protected:
  const wchar_t* KindName() const override { return L"Stores"; }
  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind == kGet && id == stores_id::kPrimary) {
      args.AtMost(0);
      if (!state_->store) Fail(kStatusNotLoggedOn, L"The session has no PST file open.");
      result.Dispatch(Make<StoreObject>(state_->store));
      return true;
    }
    if (kind == kMethod && id == stores_id::kAddPst) {
      args.AtMost(3);
      std::wstring path = args.Text(0);
      long format = args.OptionalInt(1).value_or(0);
      std::optional<std::wstring> name = args.OptionalText(2);
      result.Dispatch(AddToProfile(path, format, name, std::nullopt));
      return true;
    }
    if (kind == kMethod && id == stores_id::kAddPstWithPassword) {
      args.AtMost(6);
      std::wstring path = args.Text(0);
      long format = args.OptionalInt(1).value_or(0);
      std::optional<std::wstring> name = args.OptionalText(2);
      std::wstring password = args.Text(3);
      args.OptionalInt(4);  // a flag the profile does not need; checked only for its type
      result.Dispatch(AddToProfile(path, format, name, password));
      return true;
    }
    return false;
  }

 private:
  IDispatch* AddToProfile(const std::wstring& path, long format, const std::optional<std::wstring>& name,
                          const std::optional<std::wstring>& password) {
    if (state_->profile.empty())
      Fail(kStatusNotLoggedOn, L"The session is not logged on to an Outlook profile, so no file can be added to one.");
    if (path.empty()) Fail(kStatusInvalidArgument, L"No PST file path was given.");
    // The file must exist and open (with its password): a profile never gets a file that is not there.
    std::shared_ptr<BackendStore> store = state_->backend->OpenSource(path, password);
    auto ctx = std::make_shared<StoreContext>(store);
    ProfileStoreEntry entry;
    entry.path = path;
    entry.displayName = name && !name->empty() ? *name : ctx->displayName;
    entry.format = format;
    entry.hasPassword = store->HasPassword();
    ctx->Close();
    OutlookProfiles::AddStore(state_->profile, entry);
    // The result is the store as the profile knows it; nothing is kept open for it.
    return Make<StoreObject>(ctx);
  }

  std::shared_ptr<SessionState> state_;
};

// ---- Session ----

class SessionObject : public DispatchObject {
 public:
  explicit SessionObject(std::shared_ptr<Backend> backend) : state_(std::make_shared<SessionState>()) {
    state_->backend = std::move(backend);
  }

 protected:
  const wchar_t* KindName() const override { return L"Session"; }

  bool Call(DISPID id, MemberKind kind, const CallArgs& args, CallResult& result) override {
    if (kind == kGet) {
      using namespace session_id;
      if (!OneOf(id, {kIsLoggedOn, kOutlookInfo, kProfiles, kStores})) return false;
      args.AtMost(0);
      switch (id) {
        case session_id::kIsLoggedOn: result.Bool(state_->LoggedOn()); return true;
        case session_id::kOutlookInfo: {
          std::wstring version = OutlookProfiles::Version();
          result.Text(version.empty() ? std::wstring() : L"Outlook " + version + L" (32-bit)");
          return true;
        }
        case session_id::kProfiles:
          result.Dispatch(Make<ProfilesObject>(OutlookProfiles::Names(), OutlookProfiles::DefaultProfile()));
          return true;
        case session_id::kStores: result.Dispatch(Make<StoresObject>(state_)); return true;
      }
      return false;
    }
    if (kind != kMethod) return false;
    switch (id) {
      case session_id::kOpenPstStore: args.AtMost(5); OpenPstStore(args, result); return true;
      case session_id::kLogOff: args.AtMost(0); LogOff(); return true;
      case session_id::kLogOn: {
        args.AtMost(6);
        std::wstring profile = args.Text(0);
        args.OptionalText(1);  // the profile's password: the stand-in's profiles have none
        LogOn(profile);
        return true;
      }
      case session_id::kFolderByPath: args.AtMost(1); result.Dispatch(FolderByPath(args.Text(0))); return true;
    }
    return false;
  }

 private:
  void OpenPstStore(const CallArgs& args, CallResult& result) {
    std::wstring path = args.Text(0);
    std::optional<long> format = args.OptionalInt(1);
    std::optional<std::wstring> displayName = args.OptionalText(2);
    std::optional<std::wstring> password = args.OptionalText(3);
    std::optional<long> encryption = args.OptionalInt(4);
    if (password && password->empty()) password.reset();

    if (state_->LoggedOn()) Fail(kStatusAlreadyLoggedOn, L"The session is already logged on; log it off first.");
    if (path.empty()) Fail(kStatusInvalidArgument, L"No PST file path was given.");
    if (!format) Fail(kStatusInvalidArgument, L"No format was given for the PST file " + Quoted(path) + L".");

    std::shared_ptr<BackendStore> store;
    if (*format == 1) {
      // The source form: an existing file, read-only.
      store = state_->backend->OpenSource(path, password);
    } else if (*format == 0 || *format == 2 || *format == 3) {
      NewStoreOptions options;
      options.format = *format == 3 ? 1 : 2;
      // Without an encryption argument (the form with a password) new files get compressible
      // encryption, as Outlook gives them.
      options.encryption = encryption.value_or(1);
      if (options.encryption < 0 || options.encryption > 2)
        Fail(kStatusInvalidArgument, L"Unknown encryption " + std::to_wstring(options.encryption) + L".");
      options.displayName = displayName && !displayName->empty() ? *displayName : FileStem(path);
      options.password = password;
      store = state_->backend->Create(path, options);
    } else {
      Fail(kStatusInvalidArgument, L"Unknown PST format " + std::to_wstring(*format) + L".");
    }
    state_->store = std::make_shared<StoreContext>(store);
    result.Dispatch(Make<StoreObject>(state_->store));
  }

  // The session stays bound to its store until the store's final write has succeeded: a failed
  // LogOff can be seen again by a second call, and IsLoggedOn still says so.
  void LogOff() {
    state_->profile.clear();
    if (state_->store) state_->store->Close();
    state_->store.reset();
  }

  void LogOn(const std::wstring& profile) {
    if (state_->LoggedOn()) Fail(kStatusAlreadyLoggedOn, L"The session is already logged on; log it off first.");
    if (OutlookProfiles::Version().empty())
      Fail(kStatusLogonFailed, L"Outlook is not installed or not configured, so there is no profile to log on to.");
    std::wstring name = OutlookProfiles::Find(profile);
    if (name.empty()) Fail(kStatusLogonFailed, L"There is no Outlook profile named " + Quoted(profile) + L".");
    state_->profile = name;
  }

  IDispatch* FolderByPath(const std::wstring& path) {
    if (!state_->store) Fail(kStatusNotLoggedOn, L"The session has no PST file open.");
    const std::shared_ptr<StoreContext>& ctx = state_->store;
    ctx->CheckOpen();
    if (EqualNoCase(path, ctx->rootPath)) return FolderObject::Root(ctx);
    if (StartsWithNoCase(path, ctx->rootPath + L"\\")) {
      std::wstring rest = path.substr(ctx->rootPath.size() + 1);
      IDispatch* found = Walk(ctx->store->Root(), ctx->rootPath, rest);
      if (found) return found;
    }
    Fail(kStatusNotFound, L"There is no folder with the path " + Quoted(path) + L".");
  }

  // Folder names may themselves contain backslashes (stores made by other programs): every sub-folder
  // whose name starts the rest of the path is tried.
  IDispatch* Walk(const std::shared_ptr<BackendFolder>& folder, const std::wstring& folderPath,
                  const std::wstring& rest) {
    int count = folder->SubFolderCount();
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<BackendFolder> child = folder->SubFolder(i);
      std::wstring name = child->Name();
      if (EqualNoCase(rest, name))
        return Make<FolderObject>(state_->store, child, name, folderPath + L"\\" + name, false);
      if (StartsWithNoCase(rest, name + L"\\")) {
        IDispatch* found = Walk(child, folderPath + L"\\" + name, rest.substr(name.size() + 1));
        if (found) return found;
      }
    }
    return nullptr;
  }

  std::shared_ptr<SessionState> state_;
};

}  // namespace

HRESULT CreateSessionObject(std::shared_ptr<Backend> backend, IDispatch** session) {
  if (!session) return E_POINTER;
  *session = nullptr;
  if (!backend) return E_INVALIDARG;
  try {
    *session = Make<SessionObject>(std::move(backend));
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace rdo
