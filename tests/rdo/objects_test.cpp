// The stand-in's objects called through their raw IDispatch, on the in-memory backend: DISPIDs, invoke
// kinds, argument forms, results, errors and the store rules the callers rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "dispatch_client.h"
#include "rdo/memory_backend.h"
#include "rdo/profiles.h"
#include "rdo/session.h"
#include "rdo/standin.h"

using namespace rdotest;
using rdo::MemoryBackend;

namespace {

constexpr WORD kGet = DISPATCH_PROPERTYGET, kMethod = DISPATCH_METHOD;

// The UTC FILETIME of a local wall-clock time, as a PST file holds times.
rdo::FileTime Ft(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
  SYSTEMTIME local{y, mo, 0, d, h, mi, s, 0}, utc;
  TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
  FILETIME ft;
  SystemTimeToFileTime(&utc, &ft);
  return (static_cast<rdo::FileTime>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

double AutomationDate(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0) {
  SYSTEMTIME st{y, mo, 0, d, h, mi, s, 0};
  double date = 0;
  SystemTimeToVariantTime(&st, &date);
  return date;
}

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    backend_ = std::make_shared<MemoryBackend>();
    source_ = &backend_->AddFile(L"C:\\data\\source.pst", L"Personal Folders", 1);
    MemoryBackend::Folder& inbox = source_->root.Add(L"Inbox");
    inbox.AddItem(L"first").senderAddress = L"a@example.com";
    inbox.AddItem(L"second");
    inbox.Add(L"Sub", L"IPF.Task").AddItem(L"task");
    source_->root.Add(L"Sent Items");
    session_ = NewSession();
  }
  void TearDown() override {
    session_.Reset();
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    EXPECT_EQ(rdo::LiveObjectCount(), 0) << "a test leaked stand-in objects";
    CoUninitialize();
  }

  Obj NewSession() {
    IDispatch* d = nullptr;
    EXPECT_EQ(rdo::CreateSessionObject(backend_, &d), S_OK);
    return Obj(d);
  }
  Outcome OpenSource(const Obj& session, const std::wstring& path, const Arg& password = Arg::Missing()) {
    return session.Call(id::kOpenPstStore, {Arg::Text(path), Arg::I4(1), Arg::Missing(), password, Arg::Missing()});
  }
  Outcome Create(const Obj& session, const std::wstring& path, long format, const std::wstring& name,
                 const Arg& encryption = Arg::I4(0), const Arg& password = Arg::Missing()) {
    return session.Call(id::kOpenPstStore, {Arg::Text(path), Arg::I4(format), Arg::Text(name), password, encryption});
  }
  static Obj Root(const Obj& session) {
    return session.GetObj(id::kStores).GetObj(id::kPrimaryStore).GetObj(id::kRootFolder);
  }
  static Obj Sub(const Obj& folder, const std::wstring& name) {
    return folder.GetObj(id::kSubFolders).GetObj(id::kFolder, {Arg::Text(name)});
  }

  std::shared_ptr<MemoryBackend> backend_;
  MemoryBackend::File* source_ = nullptr;
  Obj session_;
};

TEST_F(Objects, UnknownMembersAndWrongKindsAreNotFound) {
  struct Case { DISPID id; WORD kind; } cases[] = {
      {0x7777, kGet},                       // no such member
      {id::kIsLoggedOn, kMethod},           // a property asked for as a method only
      {id::kOpenPstStore, kGet},            // a method asked for as a property
      {id::kIsLoggedOn, DISPATCH_PROPERTYPUT},
  };
  for (const Case& c : cases) {
    Outcome o = c.kind == DISPATCH_PROPERTYPUT ? session_.Put(c.id, Arg::Bool(true)) : session_.Invoke(c.id, c.kind);
    EXPECT_EQ(o.hr, DISP_E_MEMBERNOTFOUND) << std::hex << c.id << " kind " << c.kind;
  }
  // An item's DISPID asked of a session, with an argument: still no such member, not a bad count.
  EXPECT_EQ(session_.Get(0x29, {Arg::I4(1)}).hr, DISP_E_MEMBERNOTFOUND);
  // Visual Basic's "property or method" form finds the property.
  Outcome both = session_.Invoke(id::kIsLoggedOn, kGet | kMethod);
  EXPECT_EQ(both.hr, S_OK);
  EXPECT_EQ(V_VT(&both.value), VT_BOOL);
  EXPECT_EQ(both.Flag(), 0);
  UINT count = 9;
  EXPECT_EQ(session_.Get()->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
}

TEST_F(Objects, MalformedCallsAreRefusedWithoutException) {
  // One argument too many for GetFolderByPath.
  Outcome tooMany = session_.Call(id::kFolderByPath, {Arg::Text(L"\\\\x"), Arg::Text(L"y")});
  EXPECT_EQ(tooMany.hr, DISP_E_BADPARAMCOUNT);
  // A path that is an object: a type mismatch naming the argument (rgvarg index 4 of 5).
  Outcome wrongType = session_.Call(id::kOpenPstStore, {Arg::Dispatch(session_.Get()), Arg::I4(1)});
  EXPECT_EQ(wrongType.hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(wrongType.argError, 1u);
  // A required argument omitted.
  EXPECT_EQ(session_.Call(id::kFolderByPath, {Arg::Missing()}).hr, DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(session_.Call(id::kFolderByPath).hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(Objects, SourceOpenTakesEveryArgumentForm) {
  // The same source open with the format as each integer type, by reference, and with the omitted
  // arguments passed as VT_ERROR or left off the end.
  const Arg formats[] = {Arg::I4(1), Arg::UI4(1), Arg::Int(1), Arg::I2(1), Arg::ByRef(Arg::I4(1)), Arg::Text(L"1")};
  for (const Arg& format : formats) {
    Obj s = NewSession();
    Outcome o = s.Call(id::kOpenPstStore, {Arg::Text(L"c:\\DATA\\source.pst"), format});
    ASSERT_TRUE(o.Ok()) << std::hex << o.hr << " vt " << V_VT(&format.Value());
    Obj store(o.TakeDispatch());
    EXPECT_EQ(store.Get(id::kPstFormat).Int(), 1);
    EXPECT_EQ(s.Get(id::kIsLoggedOn).Flag(), 1);
  }
}

TEST_F(Objects, OpenFailuresCarryTheirStatusAndDescription) {
  source_->password = L"secret";
  backend_->AddFile(L"C:\\other.pst", L"Other");
  struct Case {
    const wchar_t* path;
    Arg format, password;
    HRESULT status;
    const char* descriptionPart;
  } cases[] = {
      {L"C:\\data\\source.pst", Arg::I4(1), Arg::Missing(), rdo::kStatusPasswordRequired, "password"},
      {L"C:\\data\\source.pst", Arg::I4(1), Arg::Text(L"Secret"), rdo::kStatusPasswordRequired, "not correct"},
      {L"C:\\data\\source.pst", Arg::I4(1), Arg::Text(L""), rdo::kStatusPasswordRequired, "password"},
      {L"C:\\data\\missing.pst", Arg::I4(1), Arg::Missing(), rdo::kStatusNotFound, "does not exist"},
      {L"", Arg::I4(1), Arg::Missing(), rdo::kStatusInvalidArgument, "path"},
      {L"C:\\other.pst", Arg::I4(7), Arg::Missing(), rdo::kStatusInvalidArgument, "format"},
      {L"C:\\other.pst", Arg::Missing(), Arg::Missing(), rdo::kStatusInvalidArgument, "format"},
  };
  for (const Case& c : cases) {
    Outcome o = session_.Call(id::kOpenPstStore, {Arg::Text(c.path), c.format, Arg::Missing(), c.password, Arg::Missing()});
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, c.status) << std::hex << o.scode;
    std::string d(o.description.begin(), o.description.end());
    EXPECT_THAT(d, ::testing::HasSubstr(c.descriptionPart));
    EXPECT_EQ(session_.Get(id::kIsLoggedOn).Flag(), 0) << "a failed open binds nothing";
  }
  // The right password opens; a file without one ignores a password.
  EXPECT_TRUE(OpenSource(session_, L"C:\\data\\source.pst", Arg::Text(L"secret")).Ok());
  EXPECT_TRUE(OpenSource(NewSession(), L"C:\\other.pst", Arg::Text(L"anything")).Ok());
}

TEST_F(Objects, SessionHoldsOneBindingAtATime) {
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Outcome again = OpenSource(session_, L"C:\\data\\source.pst");
  EXPECT_EQ(again.scode, rdo::kStatusAlreadyLoggedOn);
  EXPECT_TRUE(session_.Call(id::kLogOff).Ok());
  EXPECT_EQ(session_.Get(id::kIsLoggedOn).Flag(), 0);
  EXPECT_TRUE(session_.Call(id::kLogOff).Ok()) << "log-off of an unbound session is a no-op";
  EXPECT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok()) << "bound again after the log-off";
  // No store: the store list gives no primary store and paths find nothing.
  Obj fresh = NewSession();
  EXPECT_EQ(fresh.GetObj(id::kStores).Get(id::kPrimaryStore).scode, rdo::kStatusNotLoggedOn);
  EXPECT_EQ(fresh.Call(id::kFolderByPath, {Arg::Text(L"\\\\Personal Folders")}).scode, rdo::kStatusNotLoggedOn);
}

TEST_F(Objects, ObjectsOfALoggedOffStoreFailCleanly) {
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj inbox = Sub(Root(session_), L"Inbox");
  Obj items = inbox.GetObj(id::kItems);
  Obj item = items.GetObj(id::kItem, {Arg::UI4(1)});
  ASSERT_TRUE(item);
  ASSERT_TRUE(session_.Call(id::kLogOff).Ok());
  EXPECT_EQ(source_->openCount, 0) << "log-off closes the file";
  EXPECT_EQ(items.Get(id::kCount).scode, rdo::kStatusObjectClosed);
  EXPECT_EQ(item.Get(id::kSubject).scode, rdo::kStatusObjectClosed);
  EXPECT_EQ(inbox.GetObj(id::kSubFolders).Get(id::kCount).scode, 0) << "no object for a closed store";
}

TEST_F(Objects, FolderTreePathsAndLookups) {
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj root = Root(session_);
  EXPECT_EQ(root.Get(id::kPath).Text(), L"\\\\Personal Folders");
  EXPECT_EQ(root.Get(id::kName).Text(), L"Personal Folders") << "the top folder carries the store's name";
  Obj folders = root.GetObj(id::kSubFolders);
  EXPECT_EQ(folders.Get(id::kCount).Int(), 2);
  EXPECT_EQ(folders.GetObj(id::kFolder, {Arg::UI4(2)}).Get(id::kPath).Text(), L"\\\\Personal Folders\\Sent Items");
  EXPECT_EQ(Sub(Sub(root, L"INBOX"), L"sub").Get(id::kPath).Text(), L"\\\\Personal Folders\\Inbox\\Sub");

  // Index and name look-ups that find nothing fail (the caller's retry then absorbs it).
  struct Case { Arg key; HRESULT status; } misses[] = {
      {Arg::UI4(0), rdo::kStatusBadIndex}, {Arg::UI4(3), rdo::kStatusBadIndex}, {Arg::I4(-1), rdo::kStatusBadIndex},
      {Arg::Text(L"Outbox"), rdo::kStatusNotFound}, {Arg::Text(L"1"), rdo::kStatusNotFound},
      {Arg::UI4(0x80000000u), 0},  // does not fit the index type: a type mismatch, no exception
  };
  for (const Case& c : misses) {
    Outcome o = folders.Get(id::kFolder, {c.key});
    if (c.status) {
      EXPECT_EQ(o.scode, c.status) << std::hex << o.scode;
      EXPECT_FALSE(o.description.empty());
    } else {
      EXPECT_NE(o.hr, S_OK);
    }
  }

  struct PathCase { const wchar_t* path; const wchar_t* found; } paths[] = {
      {L"\\\\Personal Folders", L"\\\\Personal Folders"},
      {L"\\\\personal folders\\inbox\\SUB", L"\\\\Personal Folders\\Inbox\\Sub"},
      {L"\\\\Personal Folders\\Sent Items", L"\\\\Personal Folders\\Sent Items"},
      {L"\\\\Personal Folders\\Inbox\\", nullptr},
      {L"\\\\Personal Folders\\Outbox", nullptr},
      {L"\\\\Other\\Inbox", nullptr},
      {L"\\Personal Folders\\Inbox", nullptr},
      {L"", nullptr},
  };
  for (const PathCase& c : paths) {
    Outcome o = session_.Call(id::kFolderByPath, {Arg::Text(c.path)});
    if (c.found) {
      ASSERT_TRUE(o.Ok()) << std::hex << o.hr;
      EXPECT_EQ(Obj(o.TakeDispatch()).Get(id::kPath).Text(), c.found);
    } else {
      EXPECT_EQ(o.scode, rdo::kStatusNotFound);
    }
  }
}

TEST_F(Objects, FolderNamesWithBackslashesStillResolveByPath) {
  source_->root.Add(L"A\\B").Add(L"C");
  source_->root.Add(L"A").Add(L"B\\C");
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj f = session_.CallObj(id::kFolderByPath, {Arg::Text(L"\\\\Personal Folders\\A\\B\\C")});
  ASSERT_TRUE(f);
  EXPECT_EQ(f.Get(id::kName).Text(), L"C") << "the first folder in order whose names make up the path";
}

TEST_F(Objects, DefaultItemClassFollowsTheContainerClass) {
  struct Case { const wchar_t* container; const wchar_t* itemClass; } cases[] = {
      {L"IPF.Note", L"IPM.Note"},       {L"IPF.Task", L"IPM.Task"},         {L"IPF.Appointment", L"IPM.Appointment"},
      {L"IPF.Contact", L"IPM.Contact"}, {L"IPF.StickyNote", L"IPM.StickyNote"}, {L"IPF.Journal", L"IPM.Journal"},
      {L"", L"IPM.Note"},               {L"ipf.note", L"IPM.note"},         {L"Custom", L"Custom"},
  };
  for (const Case& c : cases) source_->root.Add(L"f" + std::to_wstring(&c - cases), c.container);
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj root = Root(session_);
  for (const Case& c : cases)
    EXPECT_EQ(Sub(root, L"f" + std::to_wstring(&c - cases)).Get(id::kItemClass).Text(), c.itemClass) << c.container;
}

TEST_F(Objects, ProfilesIndexFromOne) {
  SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, L"Software\\RdoStandInTest\\ProfilesIndex");
  rdo::OutlookProfiles::RemoveAll();
  rdo::OutlookProfiles::Configure(L"16.0");
  rdo::OutlookProfiles::CreateProfile(L"Work");
  rdo::OutlookProfiles::CreateProfile(L"Home");
  rdo::OutlookProfiles::SetDefaultProfile(L"Elsewhere");  // a default that is no profile
  Obj profiles = session_.GetObj(id::kProfiles);
  EXPECT_EQ(profiles.Get(id::kProfilesCount).Int(), 2);
  EXPECT_EQ(profiles.Get(id::kDefaultProfile).Text(), L"Elsewhere");
  EXPECT_EQ(profiles.Get(id::kProfileName, {Arg::I4(1)}).Text(), L"Home");
  EXPECT_EQ(profiles.Get(id::kProfileName, {Arg::I4(2)}).Text(), L"Work");
  EXPECT_EQ(profiles.Get(id::kProfileName, {Arg::I4(0)}).scode, rdo::kStatusBadIndex);
  EXPECT_EQ(profiles.Get(id::kProfileName, {Arg::I4(3)}).scode, rdo::kStatusBadIndex);
  rdo::OutlookProfiles::RemoveAll();
  SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, nullptr);
}

// ---- Outlook and its profiles ----

// Every value under a registry key and its sub-keys, as text, to look for what must not be stored.
void CollectValues(HKEY root, const std::wstring& key, std::wstring& out) {
  HKEY h;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    BYTE data[2048];
    DWORD nameLen = 256, dataLen = sizeof(data) - 2, type = 0;
    if (RegEnumValueW(h, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
    data[dataLen] = data[dataLen + 1] = 0;
    out += name;
    out += L"=";
    if (type == REG_SZ) out += reinterpret_cast<wchar_t*>(data);
    out += L"\n";
  }
  for (DWORD i = 0;; ++i) {
    wchar_t sub[256];
    DWORD len = 256;
    if (RegEnumKeyExW(h, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    CollectValues(root, key + L"\\" + sub, out);
  }
  RegCloseKey(h);
}

class Outlook : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, kKey);
    rdo::OutlookProfiles::RemoveAll();
  }
  void TearDown() override {
    rdo::OutlookProfiles::RemoveAll();
    SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, nullptr);
    Objects::TearDown();
  }
  static void Configure() {
    rdo::OutlookProfiles::Configure(L"16.0");
    rdo::OutlookProfiles::CreateProfile(L"Outlook");
    rdo::OutlookProfiles::SetDefaultProfile(L"Outlook");
  }
  static constexpr const wchar_t* kKey = L"Software\\RdoStandInTest\\Outlook";
};

TEST_F(Outlook, MissingOutlookGivesEmptyInformationAndNoProfiles) {
  EXPECT_EQ(session_.Get(id::kOutlookInfo).hr, S_OK);
  EXPECT_EQ(session_.Get(id::kOutlookInfo).Text(), L"");
  Obj profiles = session_.GetObj(id::kProfiles);
  EXPECT_EQ(profiles.Get(id::kProfilesCount).Int(), 0);
  EXPECT_EQ(profiles.Get(id::kDefaultProfile).Text(), L"");
  EXPECT_EQ(session_.Call(id::kLogOn, {Arg::Text(L"Outlook")}).scode, rdo::kStatusLogonFailed);
  Configure();
  EXPECT_NE(session_.Get(id::kOutlookInfo).Text(), L"");
}

TEST_F(Outlook, LogOnBindsTheSessionToANamedProfile) {
  Configure();
  const Arg m = Arg::Missing();
  EXPECT_EQ(session_.Call(id::kLogOn, {Arg::Text(L"Nobody"), m, m, m, m, m}).scode, rdo::kStatusLogonFailed);
  EXPECT_EQ(session_.Call(id::kLogOn, {Arg::Text(L""), m, m, m, m, m}).scode, rdo::kStatusLogonFailed);
  ASSERT_TRUE(session_.Call(id::kLogOn, {Arg::Text(L"OUTLOOK"), Arg::Text(L"pw"), m, m, m, m}).Ok());
  EXPECT_EQ(session_.Get(id::kIsLoggedOn).Flag(), 1);
  EXPECT_EQ(OpenSource(session_, L"C:\\data\\source.pst").scode, rdo::kStatusAlreadyLoggedOn);
  EXPECT_EQ(session_.GetObj(id::kStores).Get(id::kPrimaryStore).scode, rdo::kStatusNotLoggedOn) << "no store";
  ASSERT_TRUE(session_.Call(id::kLogOff).Ok());
  EXPECT_EQ(session_.Get(id::kIsLoggedOn).Flag(), 0);
}

TEST_F(Outlook, FilesAddedToAProfileAreRecordedWithoutTheirPassword) {
  Configure();
  MemoryBackend::File& locked = backend_->AddFile(L"C:\\out\\Locked.pst", L"LOCKED");
  locked.password = L"Sesame-4711";
  backend_->AddFile(L"C:\\out\\Open.pst", L"OPEN");
  const Arg m = Arg::Missing();

  Obj unbound = NewSession();
  EXPECT_EQ(unbound.GetObj(id::kStores)
                .Call(id::kAddPst, {Arg::Text(L"C:\\out\\Open.pst"), Arg::I4(2), Arg::Text(L"OPEN")})
                .scode,
            rdo::kStatusNotLoggedOn);

  ASSERT_TRUE(session_.Call(id::kLogOn, {Arg::Text(L"Outlook"), m, m, m, m, m}).Ok());
  Obj stores = session_.GetObj(id::kStores);
  struct Case { const wchar_t* path; bool withPassword; const wchar_t* password; HRESULT status; } cases[] = {
      {L"C:\\out\\Open.pst", false, nullptr, 0},
      {L"c:\\OUT\\open.pst", false, nullptr, 0},  // the same file again: no second entry
      {L"C:\\out\\Missing.pst", false, nullptr, rdo::kStatusNotFound},
      {L"C:\\out\\Locked.pst", false, nullptr, rdo::kStatusPasswordRequired},
      {L"C:\\out\\Locked.pst", true, L"wrong", rdo::kStatusPasswordRequired},
      {L"C:\\out\\Locked.pst", true, L"Sesame-4711", 0},
  };
  for (const Case& c : cases) {
    Outcome o = c.withPassword
                    ? stores.Call(id::kAddPstWithPassword, {Arg::Text(c.path), Arg::I4(3), Arg::Text(L"NAME"),
                                                            Arg::Text(c.password), Arg::Int(1), m})
                    : stores.Call(id::kAddPst, {Arg::Text(c.path), Arg::I4(2), Arg::Text(L"NAME")});
    EXPECT_EQ(o.scode, c.status) << std::hex << o.scode;
    if (!c.status) {
      EXPECT_EQ(V_VT(&o.value), VT_DISPATCH) << "a store object, though nobody uses it";
    }
  }
  std::vector<rdo::ProfileStoreEntry> entries = rdo::OutlookProfiles::Stores(L"Outlook");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].path, L"C:\\out\\Open.pst");
  EXPECT_EQ(entries[0].format, 2);
  EXPECT_FALSE(entries[0].hasPassword);
  EXPECT_EQ(entries[1].displayName, L"NAME");
  EXPECT_EQ(entries[1].format, 3);
  EXPECT_TRUE(entries[1].hasPassword);
  std::wstring everything;
  CollectValues(HKEY_CURRENT_USER, kKey, everything);
  EXPECT_EQ(everything.find(L"Sesame"), std::wstring::npos) << "a password reached the registry";
  EXPECT_EQ(locked.openCount, 0) << "adding a file keeps nothing open";
}

// ---- a new store ----

class NewStore : public Objects {
 protected:
  void SetUp() override {
    Objects::SetUp();
    ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
    target_ = NewSession();
    ASSERT_TRUE(Create(target_, L"C:\\out\\new.pst", 2, L"CORVANE_NEW").Ok());
  }
  void TearDown() override {
    target_.Reset();
    Objects::TearDown();
  }
  Obj target_;
};

TEST_F(NewStore, FormatsAndDisplayNames) {
  struct Case { long format; Arg encryption; int reported; int encryptionKept; } cases[] = {
      {2, Arg::I4(0), 2, 0}, {3, Arg::I4(1), 1, 1}, {0, Arg::I4(2), 2, 2}, {2, Arg::Missing(), 2, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    Obj s = NewSession();
    std::wstring path = L"C:\\out\\f" + std::to_wstring(n++) + L".pst";
    Outcome o = Create(s, path, c.format, L"NAME", c.encryption);
    ASSERT_TRUE(o.Ok()) << std::hex << o.scode;
    EXPECT_EQ(Obj(o.TakeDispatch()).Get(id::kPstFormat).Int(), c.reported);
    EXPECT_EQ(Root(s).Get(id::kPath).Text(), L"\\\\NAME");
    EXPECT_EQ(backend_->FindFile(path)->encryption, c.encryptionKept);
  }
  EXPECT_EQ(Create(NewSession(), L"C:\\out\\bad.pst", 2, L"x", Arg::I4(3)).scode, rdo::kStatusInvalidArgument);
  // Without a display name the file's name is shown.
  Obj s = NewSession();
  ASSERT_TRUE(s.Call(id::kOpenPstStore, {Arg::Text(L"C:\\out\\Plain.PST"), Arg::I4(2)}).Ok());
  EXPECT_EQ(Root(s).Get(id::kPath).Text(), L"\\\\Plain");
}

TEST_F(NewStore, AnExistingFileIsNeverOpenedForWriting) {
  // The source and a file this session made before alike: every form that makes a file refuses them
  // and leaves them as they were.
  for (const wchar_t* path : {L"C:\\data\\source.pst", L"C:\\OUT\\NEW.PST"}) {
    for (long format : {0L, 2L, 3L}) {
      Obj s = NewSession();
      Outcome o = Create(s, path, format, L"X", Arg::I4(0));
      EXPECT_EQ(o.scode, rdo::kStatusCollision) << std::hex << o.scode;
      EXPECT_NE(o.description.find(L"already exists"), std::wstring::npos);
      EXPECT_EQ(s.Get(id::kIsLoggedOn).Flag(), 0) << "a refused create binds nothing";
    }
  }
  EXPECT_EQ(source_->writes, 0);
}

TEST_F(NewStore, LogOffUnbindsOnlyAfterTheFinalWriteSucceeded) {
  rdo::MemoryBackend::File* file = backend_->FindFile(L"C:\\out\\new.pst");
  file->failCloses = 1;
  Outcome first = target_.Call(id::kLogOff);
  EXPECT_EQ(first.scode, rdo::kStatusDiskError);
  EXPECT_EQ(target_.Get(id::kIsLoggedOn).Flag(), 1) << "still bound to the store whose write failed";
  // The data of the failed write is gone: a second try must not pass for a success.
  Outcome again = target_.Call(id::kLogOff);
  EXPECT_EQ(again.scode, rdo::kStatusDiskError);
  EXPECT_EQ(again.description, first.description);
  EXPECT_EQ(target_.Get(id::kIsLoggedOn).Flag(), 1);
  // A store whose final write worked unbinds at once.
  Obj other = NewSession();
  ASSERT_TRUE(Create(other, L"C:\\out\\other.pst", 2, L"O").Ok());
  EXPECT_TRUE(other.Call(id::kLogOff).Ok());
  EXPECT_EQ(other.Get(id::kIsLoggedOn).Flag(), 0);
}

TEST_F(NewStore, TheSourceIsNeverChanged) {
  Obj root = Root(session_);
  Obj inbox = Sub(root, L"Inbox");
  Obj item = inbox.GetObj(id::kItems).GetObj(id::kItem, {Arg::UI4(1)});
  Outcome outcomes[] = {
      root.GetObj(id::kSubFolders).Call(id::kAddFolder, {Arg::Text(L"New"), Arg::Missing()}),
      Sub(root, L"Sent Items").Call(id::kDelete),
      inbox.GetObj(id::kItems).Call(id::kAddItem, {Arg::Text(L"IPM.Note")}),
      item.Put(id::kRead, Arg::Bool(false)),
  };
  for (const Outcome& o : outcomes) EXPECT_EQ(o.scode, rdo::kStatusNoAccess) << std::hex << o.scode;
  EXPECT_EQ(source_->writes, 0);
}

TEST_F(NewStore, AddFolderTypesAndRefusals) {
  Obj folders = Root(target_).GetObj(id::kSubFolders);
  struct Case { const wchar_t* name; Arg type; const wchar_t* container; HRESULT status; } cases[] = {
      {L"Inbox", Arg::Missing(), L"IPF.Note", 0},
      {L"Tasks", Arg::Text(L"IPF.Task"), L"IPF.Task", 0},
      {L"Journal", Arg::Text(L"IPF.Journal"), L"IPF.Journal", 0},
      {L"Blank", Arg::Text(L""), L"IPF.Note", 0},
      {L"INBOX", Arg::Missing(), nullptr, rdo::kStatusCollision},
      {L"", Arg::Missing(), nullptr, rdo::kStatusInvalidArgument},
      {L"a\\b", Arg::Missing(), nullptr, rdo::kStatusInvalidArgument},
  };
  for (const Case& c : cases) {
    Outcome o = folders.Call(id::kAddFolder, {Arg::Text(c.name), c.type});
    if (c.status) {
      EXPECT_EQ(o.scode, c.status) << std::hex << o.scode;
      continue;
    }
    ASSERT_TRUE(o.Ok()) << std::hex << o.scode;
    Obj f(o.TakeDispatch());
    EXPECT_EQ(f.Get(id::kPath).Text(), std::wstring(L"\\\\CORVANE_NEW\\") + c.name);
  }
  MemoryBackend::File* file = backend_->FindFile(L"C:\\out\\new.pst");
  ASSERT_EQ(file->root.folders.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(file->root.folders[i]->containerClass, cases[i].container);
  // The folder added is looked up by name from then on.
  EXPECT_EQ(folders.GetObj(id::kFolder, {Arg::Text(L"tasks")}).Get(id::kItemClass).Text(), L"IPM.Task");
}

TEST_F(NewStore, DeleteOnlyEmptyFoldersBelowTheTop) {
  Obj root = Root(target_);
  Obj folders = root.GetObj(id::kSubFolders);
  Obj a = folders.CallObj(id::kAddFolder, {Arg::Text(L"A"), Arg::Missing()});
  Obj b = a.GetObj(id::kSubFolders).CallObj(id::kAddFolder, {Arg::Text(L"B"), Arg::Missing()});
  Obj c = folders.CallObj(id::kAddFolder, {Arg::Text(L"C"), Arg::Missing()});
  Obj draft = c.GetObj(id::kItems).CallObj(id::kAddItem, {Arg::Text(L"IPM.Note")});
  ASSERT_TRUE(draft.Call(id::kSave).Ok());

  EXPECT_EQ(root.Call(id::kDelete).scode, rdo::kStatusNoAccess) << "the top folder is never deleted";
  EXPECT_EQ(a.Call(id::kDelete).scode, rdo::kStatusHasFolders);
  EXPECT_EQ(c.Call(id::kDelete).scode, rdo::kStatusHasMessages);
  EXPECT_TRUE(b.Call(id::kDelete).Ok());
  EXPECT_EQ(b.Get(id::kName).Text(), L"B") << "the object of a deleted folder still answers what it knew";
  EXPECT_EQ(b.GetObj(id::kItems).Get(id::kCount).scode, rdo::kStatusObjectClosed);
  EXPECT_EQ(b.Call(id::kDelete).scode, rdo::kStatusObjectClosed);
  EXPECT_TRUE(a.Call(id::kDelete).Ok()) << "empty once its sub-folder went";
  EXPECT_EQ(folders.Get(id::kCount).Int(), 1);
  EXPECT_EQ(folders.Get(id::kFolder, {Arg::Text(L"A")}).scode, rdo::kStatusNotFound);
  // The empty top folder of an empty store stays: it is refused like any top folder.
  ASSERT_TRUE(c.GetObj(id::kItems).Get(id::kCount).Int() == 1);
}

TEST_F(NewStore, ItemCopyCarriesContentAndLeavesTheFlagsToTheCaller) {
  MemoryBackend::Message& m = source_->root.folders[0]->AddItem(L"copied");
  m.messageClass = L"IPM.Note.Custom";
  m.senderName = L"Ann";
  m.senderAddress = L"ann@example.com";
  m.size = 0xFFFFFFF0u;
  m.read = true;
  m.unsent = false;
  Obj sourceItems = Sub(Root(session_), L"Inbox").GetObj(id::kItems);
  Obj source = sourceItems.GetObj(id::kItem, {Arg::UI4(3)});
  Obj targetFolder = Root(target_).GetObj(id::kSubFolders).CallObj(id::kAddFolder, {Arg::Text(L"Inbox"), Arg::Missing()});
  Obj targetItems = targetFolder.GetObj(id::kItems);

  Obj copy = targetItems.CallObj(id::kAddItem, {Arg::Text(L"IPM.Note.Custom")});
  ASSERT_TRUE(copy);
  EXPECT_EQ(targetItems.Get(id::kCount).Int(), 0) << "a new item counts once saved";
  ASSERT_TRUE(source.Call(id::kCopyInto, {Arg::Dispatch(copy.Get())}).Ok());
  EXPECT_EQ(copy.Get(id::kSubject).Text(), L"copied");
  EXPECT_EQ(copy.Get(id::kRead).Flag(), 0) << "CopyInto resets the flags";
  EXPECT_EQ(copy.Get(id::kSent).Flag(), 0);
  ASSERT_TRUE(copy.Put(id::kRead, Arg::Bool(source.Get(id::kRead).Flag() == 1)).Ok());
  ASSERT_TRUE(copy.Put(id::kSent, Arg::Bool(source.Get(id::kSent).Flag() == 1)).Ok());
  ASSERT_TRUE(copy.Call(id::kSave).Ok());
  EXPECT_TRUE(copy.Call(id::kSave).Ok()) << "saving again changes nothing";
  EXPECT_EQ(targetItems.Get(id::kCount).Int(), 1);

  Obj saved = targetItems.GetObj(id::kItem, {Arg::UI4(1)});
  EXPECT_EQ(saved.Get(id::kClass).Text(), L"IPM.Note.Custom");
  EXPECT_EQ(saved.Get(id::kSenderName).Text(), L"Ann");
  EXPECT_EQ(saved.Get(id::kSenderAddress).Text(), L"ann@example.com");
  EXPECT_EQ(static_cast<unsigned long>(saved.Get(id::kSize).Int()), 0xFFFFFFF0ul) << "all 32 bits travel";
  EXPECT_EQ(saved.Get(id::kRead).Flag(), 1);
  EXPECT_EQ(saved.Get(id::kSent).Flag(), 1);
  EXPECT_EQ(backend_->FindFile(L"C:\\out\\new.pst")->root.folders[0]->items[0]->unsent, false);

  // Targets that cannot take a copy.
  EXPECT_EQ(source.Call(id::kCopyInto, {Arg::Dispatch(saved.Get())}).scode, rdo::kStatusNoSupport);
  EXPECT_EQ(source.Call(id::kCopyInto, {Arg::Dispatch(targetItems.Get())}).scode, rdo::kStatusInvalidArgument);
  EXPECT_EQ(saved.Put(id::kRead, Arg::Bool(false)).scode, rdo::kStatusNoSupport);
  // An item dropped without Save leaves nothing behind.
  Obj dropped = targetItems.CallObj(id::kAddItem, {Arg::Missing()});
  EXPECT_EQ(dropped.Get(id::kClass).Text(), L"IPM.Note");
  dropped.Reset();
  EXPECT_EQ(targetItems.Get(id::kCount).Int(), 1);
}

TEST_F(NewStore, ItemDatesAndTheirFallbacks) {
  struct Case {
    std::optional<rdo::FileTime> delivery, submit, creation, modification;
    double filter, fallback;  // 0: the out-of-range "no date"
  } cases[] = {
      {Ft(2024, 3, 5, 21, 7, 3), Ft(2024, 3, 4), Ft(2020, 1, 1), Ft(2021, 1, 1), AutomationDate(2024, 3, 5, 21, 7, 3),
       AutomationDate(2020, 1, 1)},
      {std::nullopt, Ft(2024, 3, 4), std::nullopt, Ft(2021, 1, 1), AutomationDate(2024, 3, 4), AutomationDate(2021, 1, 1)},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, 0},
      {Ft(1899, 12, 29, 6), std::nullopt, Ft(1899, 12, 30), std::nullopt, -1.25, 0.0},
  };
  MemoryBackend::Folder& f = source_->root.Add(L"Dates");
  for (const Case& c : cases) {
    MemoryBackend::Message& m = f.AddItem(L"d");
    m.delivery = c.delivery;
    m.submit = c.submit;
    m.creation = c.creation;
    m.modification = c.modification;
  }
  ASSERT_TRUE(session_.Call(id::kLogOff).Ok());
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj items = Sub(Root(session_), L"Dates").GetObj(id::kItems);
  unsigned long i = 0;
  for (const Case& c : cases) {
    Obj item = items.GetObj(id::kItem, {Arg::UI4(++i)});
    Outcome filter = item.Get(id::kFilterDate), fallback = item.Get(id::kFallbackDate);
    ASSERT_EQ(V_VT(&filter.value), VT_DATE);
    ASSERT_EQ(V_VT(&fallback.value), VT_DATE);
    // The "no date" value lies past 9999-12-31, where no automation date is valid.
    if (c.filter == 0) EXPECT_GT(V_DATE(&filter.value), 2958466.0);
    else EXPECT_NEAR(V_DATE(&filter.value), c.filter, 1e-9) << i;
    if (c.fallback == 0 && !c.creation) EXPECT_GT(V_DATE(&fallback.value), 2958466.0);
    else EXPECT_NEAR(V_DATE(&fallback.value), c.fallback, 1e-9) << i;
  }
}

// ---- failure injection ----

std::wstring FailVariable() {
  wchar_t buf[512];
  DWORD n = GetEnvironmentVariableW(rdo::kFailEnvVar, buf, 512);
  return std::wstring(buf, n);
}

TEST_F(Objects, InjectedFailuresAreCountedDown) {
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj root = Root(session_);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Folder.0x60040001=2:0x8004011D, Folders.1=1:raw:0x80020009");
  Outcome first = root.Get(id::kPath);
  EXPECT_EQ(first.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(first.scode, rdo::kStatusPasswordRequired);
  EXPECT_FALSE(first.description.empty());
  EXPECT_EQ(FailVariable(), L"Folder.0x60040001=1:0x8004011D,Folders.1=1:raw:0x80020009");
  EXPECT_FALSE(root.Get(id::kPath).Ok());
  EXPECT_EQ(root.Get(id::kPath).Text(), L"\\\\Personal Folders") << "the third call goes through";
  Obj folders = root.GetObj(id::kSubFolders);
  EXPECT_EQ(folders.Get(id::kCount).hr, static_cast<HRESULT>(0x80020009)) << "raw: the code itself, no EXCEPINFO";
  EXPECT_EQ(folders.Get(id::kCount).Int(), 2);
  EXPECT_EQ(FailVariable(), L"");
  // A skip lets the first matching calls through.
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Folders.1=1:0x8004011D:skip2");
  EXPECT_TRUE(folders.Get(id::kCount).Ok());
  EXPECT_EQ(FailVariable(), L"Folders.1=1:0x8004011D:skip1");
  EXPECT_TRUE(folders.Get(id::kCount).Ok());
  EXPECT_EQ(folders.Get(id::kCount).scode, rdo::kStatusPasswordRequired);
  EXPECT_TRUE(folders.Get(id::kCount).Ok());
  EXPECT_EQ(FailVariable(), L"");
}

TEST_F(Objects, InjectedFailuresMatchKindAndLabel) {
  ASSERT_TRUE(OpenSource(session_, L"C:\\data\\source.pst").Ok());
  Obj inbox = Sub(Root(session_), L"Inbox");
  Obj sent = Sub(Root(session_), L"Sent Items");
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Folder.0@sent items=1,Item.0x38.put=1,bogus rule");
  EXPECT_TRUE(inbox.Get(id::kName).Ok()) << "another folder's name";
  EXPECT_EQ(sent.Get(id::kName).scode, rdo::kStatusInjected);
  EXPECT_TRUE(sent.Get(id::kName).Ok());
  Obj item = inbox.GetObj(id::kItems).GetObj(id::kItem, {Arg::UI4(1)});
  EXPECT_TRUE(item.Get(id::kRead).Ok()) << "a get is not the put the rule names";
  EXPECT_EQ(item.Put(id::kRead, Arg::Bool(true)).scode, rdo::kStatusInjected);
  EXPECT_EQ(FailVariable(), L"") << "spent rules and rules that do not parse are dropped";
}

}  // namespace
