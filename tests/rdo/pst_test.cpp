// The registered stand-in on real PST files, called through raw IDispatch: every sample walks to the
// same folders, counts and items as the PST library sees, passwords and damaged files give their own
// status codes, and a source file is never written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dispatch_client.h"
#include "fixtures.h"
#include "pst/check/check.h"
#include "pst/messaging/store.h"
#include "pst/messaging/store_writer.h"
#include "rdo/standin.h"
#include "standin_registration.h"

using namespace rdotest;

namespace {

// The sample folder as a Windows path (wine maps / to drive Z:).
std::wstring SamplesDir() {
  // CV_SAMPLES_DIR is widened one char per wchar_t, then each forward slash is turned into a
  // backslash so the result reads as a Windows path.
  std::string dir = CV_SAMPLES_DIR;
  std::wstring w(dir.begin(), dir.end());
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  // Under wine, only a path that now starts with a backslash gets the Z: prefix. For example,
  // /data/samples becomes Z:\data\samples, while an empty path or one that already starts with a
  // drive letter comes back unchanged.
  return (UnderWine() && !w.empty() && w[0] == L'\\' ? L"Z:" : L"") + w;
}

// One file name under the sample folder, paired with the password it must be opened with.
struct Sample {
  const wchar_t* file;
  const wchar_t* password;  // nullptr: none
};

// EverySampleWalksAsTheLibrarySeesIt opens each entry twice, once through the library and once
// through a dispatch session. The entries with a password also exercise the password argument of
// the open call.
const Sample kSamples[] = {
    {L"ansi-97-permute-pw.pst", L"pass12345"}, {L"ansi-enron-sample.pst", nullptr},
    {L"ansi-sample2.pst", nullptr},            {L"ansi-98-invalid-amap.pst", nullptr},
    {L"ansi-empty.pst", nullptr},              {L"uni-tika-embedded.pst", nullptr},
    {L"uni-tika-bodytypes.pst", nullptr},      {L"uni-200-recipients.pst", nullptr},
    {L"uni-attach-inline.pst", nullptr},       {L"uni-msg-in-msg.pst", nullptr},
    {L"uni-libyal-outlook.pst", nullptr},      {L"uni-empty.pst", nullptr},
    {L"uni-all-item-kinds.pst", nullptr},      {L"uni-dist-list.pst", nullptr},
    {L"uni-2003-cyclic-pw.pst", L"quickquick"}, {L"uni-2003-none-pw.pst", L"quickquick"},
    {L"uni-2003-permute-pw.pst", L"quickquick"}, {L"uni-2007-pw.pst", L"a1sellers"},
    {L"uni-appointment-contact.pst", nullptr}, {L"uni-fai-items.pst", nullptr},
};

// Each UTF-16 code unit becomes one wchar_t. On Windows both are 16 bits wide, so the text passes
// through unchanged.
std::wstring Wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// The folder's default item class as the stand-in derives it from the container class.
std::wstring ItemClassOf(const std::wstring& container) {
  // A folder with no container class reads as IPM.Note.
  if (container.empty()) return L"IPM.Note";
  // The IPF. prefix is matched without regard to case (the final TRUE) and replaced by IPM. For
  // example, IPF.Contact gives IPM.Contact and ipf.Task gives IPM.Task; any other class is
  // returned as it is.
  if (container.size() >= 4 && CompareStringOrdinal(container.c_str(), 4, L"IPF.", 4, TRUE) == CSTR_EQUAL)
    return L"IPM." + container.substr(4);
  return container;
}

// Each test gets COM initialised on its thread and the failure environment variable removed, and
// is skipped when it needs the samples and they are absent.
class PstFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every Obj is a local of the test body, so all of them are released before TearDown calls
    // CoUninitialize.
    CoInitialize(nullptr);
    // Passing nullptr as the value deletes the variable from the process environment instead of
    // setting it.
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    // A missing sample folder skips the test rather than failing it. GeneratedPstFiles overrides
    // NeedsSamples, so its tests still run.
    if (NeedsSamples() && !std::filesystem::exists(std::filesystem::path(SamplesDir())))
      GTEST_SKIP() << "no sample PST files here";
  }
  virtual bool NeedsSamples() const { return true; }
  void TearDown() override { CoUninitialize(); }

  // The session is created in-process by class id and asked for IDispatch. A failed create is
  // recorded as a test failure, but an Obj wrapping the returned pointer is still handed back.
  static Obj NewSession() {
    IDispatch* d = nullptr;
    HRESULT hr = CoCreateInstance(rdo::kSessionClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&d));
    EXPECT_EQ(hr, S_OK) << "is the stand-in registered in this prefix?";
    return Obj(d);
  }
  // This is the same call Create makes, with 1 in the format slot and no display name or
  // encryption. Every test here uses it to open files that already exist.
  static Outcome OpenSource(const Obj& s, const std::wstring& path, const wchar_t* password) {
    return s.Call(id::kOpenPstStore, {Arg::Text(path), Arg::I4(1), Arg::Missing(),
                                       password ? Arg::Text(password) : Arg::Missing(), Arg::Missing()});
  }

  // Pre-order: the folder, then each sub-folder with its descendants.
  static void Walk(const Obj& folder, std::vector<std::wstring>& lines) {
    // Each folder adds one line of path, tab, item count, tab, item class.
    // EverySampleWalksAsTheLibrarySeesIt builds its expected lines in the same shape, so the two
    // lists compare line by line.
    Obj items = folder.GetObj(id::kItems);
    lines.push_back(folder.Get(id::kPath).Text() + L"\t" + std::to_wstring(items.Get(id::kCount).Int()) + L"\t" +
                    folder.Get(id::kItemClass).Text());
    Obj subs = folder.GetObj(id::kSubFolders);
    long n = subs.Get(id::kCount).Int();
    // Sub-folders are addressed by a 1-based index running from 1 through Count.
    for (long i = 1; i <= n; ++i) Walk(subs.GetObj(id::kFolder, {Arg::UI4(i)}), lines);
  }
};

// For each sample, the expected lines come from the library's own walk. They must equal the lines
// produced by walking the same file through a fresh session.
TEST_F(PstFiles, EverySampleWalksAsTheLibrarySeesIt) {
  for (const Sample& sample : kSamples) {
    std::wstring path = SamplesDir() + L"\\" + sample.file;
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    std::optional<std::u16string> pw;
    // The library takes the password as UTF-16, or no password at all when the entry holds
    // nullptr.
    if (sample.password) pw = std::u16string(sample.password, sample.password + wcslen(sample.password));
    pst::Store store = pst::Store::open(std::filesystem::path(path), pw);
    std::vector<std::wstring> expected;
    // The comparison at the end only holds if walk visits folders in the same order as Walk. The
    // item class is derived from the container class with ItemClassOf.
    store.walk([&](const pst::Folder& f, int) {
      expected.push_back(Wide(f.path()) + L"\t" + std::to_wstring(f.item_count()) + L"\t" +
                         ItemClassOf(Wide(f.container_class())));
    });

    Obj session = NewSession();
    Outcome open = OpenSource(session, path, sample.password);
    // On a failed open, the scode (in hex) and the description are printed to show why.
    ASSERT_TRUE(open.Ok()) << std::hex << open.scode << " " << std::string(open.description.begin(), open.description.end());
    // The open returns the store object, whose format must be 2 for a Unicode file and 1 for an
    // ANSI one.
    EXPECT_EQ(Obj(open.TakeDispatch()).Get(id::kPstFormat).Int(), store.is_unicode() ? 2 : 1);
    std::vector<std::wstring> lines;
    Walk(session.GetObj(id::kStores).GetObj(id::kPrimaryStore).GetObj(id::kRootFolder), lines);
    // This keeps the test from passing on two empty lists.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(lines, expected);
    // Each sample uses its own session, logged off at the end of its iteration.
    EXPECT_TRUE(session.Call(id::kLogOff).Ok());
  }
}

// Each library folder is found again through FolderByPath by its path. Library item i is then
// compared with dispatch item i + 1, because dispatch collections count from 1.
TEST_F(PstFiles, ItemFieldsAreTheStoredOnes) {
  std::wstring path = SamplesDir() + L"\\uni-all-item-kinds.pst";
  pst::Store store = pst::Store::open(std::filesystem::path(path));
  Obj session = NewSession();
  ASSERT_TRUE(OpenSource(session, path, nullptr).Ok());
  int checked = 0;
  store.walk([&](const pst::Folder& f, int) {
    Obj items = session.CallObj(id::kFolderByPath, {Arg::Text(Wide(f.path()))}).GetObj(id::kItems);
    for (size_t i = 0; i < f.item_count(); ++i) {
      pst::Message m = f.item(i);
      Obj item = items.GetObj(id::kItem, {Arg::UI4(static_cast<unsigned long>(i + 1))});
      EXPECT_EQ(item.Get(id::kSubject).Text(), Wide(m.subject()));
      EXPECT_EQ(item.Get(id::kClass).Text(), Wide(m.message_class()));
      EXPECT_EQ(item.Get(id::kSenderName).Text(), Wide(m.sender_name()));
      EXPECT_EQ(item.Get(id::kSenderAddress).Text(), Wide(m.sender_email_address()));
      // A message with no stored size is expected to report 0.
      EXPECT_EQ(static_cast<unsigned long>(item.Get(id::kSize).Int()), m.message_size().value_or(0));
      Outcome date = item.Get(id::kFilterDate);
      // Every item's filter date must be a VT_DATE variant, even when the message stores neither
      // time.
      EXPECT_EQ(V_VT(&date.value), VT_DATE);
      // With no delivery or submit time stored, the date must lie above the fixed bound rather
      // than fall back to a zero date.
      if (!m.delivery_time() && !m.submit_time()) {
        EXPECT_GT(V_DATE(&date.value), 2958466.0);
      }
      ++checked;
    }
  });
  // At least six items must have been compared, so a walk that finds nothing cannot pass.
  EXPECT_GE(checked, 6);
}

// A scratch folder under the test's temporary directory, removed afterwards.
class ScratchDir {
 public:
  // The folder name carries the process id, so separate test processes never share it. Two
  // ScratchDirs alive at once in one process would share one folder.
  ScratchDir() {
    wchar_t tmp[MAX_PATH];
    // GetTempPathW returns the path with a trailing backslash, so the name is appended directly.
    GetTempPathW(MAX_PATH, tmp);
    path_ = std::wstring(tmp) + L"rdo_pst_test_" + std::to_wstring(GetCurrentProcessId());
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // Writes the bytes as a binary file named name inside the folder and returns its full path. The
  // temporary ofstream is flushed and closed at the end of the statement.
  std::wstring File(const std::wstring& name, const std::string& bytes) const {
    std::wstring p = path_ + L"\\" + name;
    std::ofstream(std::filesystem::path(p), std::ios::binary) << bytes;
    return p;
  }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
};

// Returns the whole file as bytes. A file that cannot be opened yields an empty string.
std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each open failure must give its own scode and a description containing a given piece of text,
// and must leave the session logged off.
TEST_F(PstFiles, OpenFailuresHaveTheirOwnStatusAndDescription) {
  ScratchDir dir;
  std::string good = ReadAll(SamplesDir() + L"\\uni-empty.pst");
  // The first 4096 bytes of a valid store are expected to be reported as damaged, not as something
  // other than a PST.
  std::string truncated = good.substr(0, 4096);
  // The password cases: no password gives the password status, a password differing only in case
  // is refused as not correct, and an empty password counts as none. A folder opened as a file
  // gives the no-access status, with the folder's name in the description.
  struct Case {
    std::wstring path;
    const wchar_t* password;
    HRESULT status;
    const char* descriptionPart;
  } cases[] = {
      {SamplesDir() + L"\\uni-2007-pw.pst", nullptr, rdo::kStatusPasswordRequired, "password"},
      {SamplesDir() + L"\\uni-2007-pw.pst", L"A1SELLERS", rdo::kStatusPasswordRequired, "not correct"},
      {SamplesDir() + L"\\ansi-97-permute-pw.pst", L"", rdo::kStatusPasswordRequired, "password"},
      {SamplesDir() + L"\\broken-header-crc.pst", nullptr, rdo::kStatusCorrupt, "damaged"},
      {dir.File(L"note.pst", "This is a text file, not a store.\r\n"), nullptr, rdo::kStatusNotAPst, "not a PST"},
      {dir.File(L"short.pst", truncated), nullptr, rdo::kStatusCorrupt, "damaged"},
      {dir.Path() + L"\\missing.pst", nullptr, rdo::kStatusNotFound, "does not exist"},
      {dir.Path(), nullptr, rdo::kStatusNoAccess, "rdo_pst_test"},
  };
  for (const Case& c : cases) {
    Obj session = NewSession();
    Outcome o = OpenSource(session, c.path, c.password);
    // Every failure comes back as DISP_E_EXCEPTION, with the status carried in the exception's
    // scode.
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(o.scode, c.status) << std::hex << o.scode << " " << std::string(c.path.begin(), c.path.end());
    std::string d(o.description.begin(), o.description.end());
    EXPECT_THAT(d, ::testing::HasSubstr(c.descriptionPart));
    // A refused open must leave the session logged off.
    EXPECT_EQ(session.Get(id::kIsLoggedOn).Flag(), 0);
  }
  // After a refused password the same session opens with the right one (the first page's way).
  Obj session = NewSession();
  EXPECT_EQ(OpenSource(session, SamplesDir() + L"\\uni-2007-pw.pst", nullptr).scode, rdo::kStatusPasswordRequired);
  // LogOff succeeds even after a refused open, and the same session can then open the file with
  // the correct password.
  EXPECT_TRUE(session.Call(id::kLogOff).Ok());
  EXPECT_TRUE(OpenSource(session, SamplesDir() + L"\\uni-2007-pw.pst", L"a1sellers").Ok());
}

// The test works on a copy in the scratch folder and compares its bytes before and after every
// change attempt.
TEST_F(PstFiles, TheSourceFileIsNeverWritten) {
  ScratchDir dir;
  std::wstring path = dir.File(L"source.pst", ReadAll(SamplesDir() + L"\\uni-all-item-kinds.pst"));
  std::string before = ReadAll(path);
  {
    Obj session = NewSession();
    ASSERT_TRUE(OpenSource(session, path, nullptr).Ok());
    Obj root = session.GetObj(id::kStores).GetObj(id::kPrimaryStore).GetObj(id::kRootFolder);
    Obj drafts = root.GetObj(id::kSubFolders).GetObj(id::kFolder, {Arg::Text(L"Drafts")});
    Obj item = drafts.GetObj(id::kItems).GetObj(id::kItem, {Arg::UI4(1)});
    // Each change on an opened source store is refused with kStatusNoAccess: adding a folder,
    // adding an item, setting Read, and deleting a folder.
    EXPECT_EQ(root.GetObj(id::kSubFolders).Call(id::kAddFolder, {Arg::Text(L"X")}).scode, rdo::kStatusNoAccess);
    EXPECT_EQ(drafts.GetObj(id::kItems).Call(id::kAddItem, {Arg::Text(L"IPM.Note")}).scode, rdo::kStatusNoAccess);
    EXPECT_EQ(item.Put(id::kRead, Arg::Bool(true)).scode, rdo::kStatusNoAccess);
    EXPECT_EQ(root.GetObj(id::kSubFolders).GetObj(id::kFolder, {Arg::Text(L"Notes")}).Call(id::kDelete).scode,
              rdo::kStatusNoAccess);
    EXPECT_TRUE(session.Call(id::kLogOff).Ok());
  }
  // The comparison uses == inside EXPECT_TRUE, so a mismatch prints the message and not both whole
  // files.
  EXPECT_TRUE(ReadAll(path) == before) << "the source file changed";
}

// ---- new stores ----

std::string Faults(const pst::CheckReport& r) {
  // Joins the check's faults one per line, for use in a failure message.
  std::string all;
  for (const std::string& f : r.faults) all += f + "\n";
  return all;
}

// Adds helpers that create new stores and copy one session's folder tree into another's.
class NewPstFiles : public PstFiles {
 protected:
  // This is the same open call as OpenSource, with the format, display name, password and
  // encryption chosen by the caller. In these tests an existing path is always refused, so Create
  // only makes new files.
  Outcome Create(const Obj& s, const std::wstring& path, const Arg& format, const std::wstring& name,
                 const Arg& password, const Arg& encryption) {
    return s.Call(id::kOpenPstStore, {Arg::Text(path), format, Arg::Text(name), password, encryption});
  }
  // The copy the engines make: the folder tree with types from the source's item class, the items
  // with CopyInto, both flags and Save, then the empty folders deleted from the bottom up.
  void CopyTree(const Obj& source, const Obj& target) {
    Obj sourceSubs = source.GetObj(id::kSubFolders), targetSubs = target.GetObj(id::kSubFolders);
    long n = sourceSubs.Get(id::kCount).Int();
    for (long i = 1; i <= n; ++i) {
      Obj s = sourceSubs.GetObj(id::kFolder, {Arg::UI4(i)});
      std::wstring name = s.Get(id::kName).Text();
      // A target folder of the same name is reused when one exists, for example a folder the new
      // store already has. Otherwise it is added.
      Obj t = targetSubs.GetObj(id::kFolder, {Arg::Text(name)});
      if (!t) {
        std::wstring cls = s.Get(id::kItemClass).Text();
        // An item class IPM.X gives folder type IPF.X, and any other class leaves the type
        // missing. This prefix test is case-sensitive, unlike ItemClassOf.
        Arg type = cls.rfind(L"IPM.", 0) == 0 ? Arg::Text(L"IPF." + cls.substr(4)) : Arg::Missing();
        t = targetSubs.CallObj(id::kAddFolder, {Arg::Text(name), type});
      }
      // An ASSERT inside a void helper only returns from this helper, so the caller carries on.
      ASSERT_TRUE(t) << std::string(name.begin(), name.end());
      // A folder's items are copied before its sub-folders are descended into.
      CopyItems(s, t);
      CopyTree(s, t);
    }
  }
  // Each item is added to the target with the source's class, filled by CopyInto, given Read and
  // Sent from the source's flags, and then saved. Flag() == 1 turns each source flag into a bool.
  void CopyItems(const Obj& source, const Obj& target) {
    Obj from = source.GetObj(id::kItems), to = target.GetObj(id::kItems);
    long n = from.Get(id::kCount).Int();
    for (long i = 1; i <= n; ++i) {
      Obj item = from.GetObj(id::kItem, {Arg::UI4(i)});
      Obj copy = to.CallObj(id::kAddItem, {Arg::Text(item.Get(id::kClass).Text())});
      ASSERT_TRUE(item.Call(id::kCopyInto, {Arg::Dispatch(copy.Get())}).Ok());
      ASSERT_TRUE(copy.Put(id::kRead, Arg::Bool(item.Get(id::kRead).Flag() == 1)).Ok());
      ASSERT_TRUE(copy.Put(id::kSent, Arg::Bool(item.Get(id::kSent).Flag() == 1)).Ok());
      Outcome saved = copy.Call(id::kSave);
      // A refused Save prints its scode and description.
      ASSERT_TRUE(saved.Ok()) << std::hex << saved.scode << " " << std::string(saved.description.begin(), saved.description.end());
    }
  }
  // Children are pruned from last to first, so a deletion never shifts the index of one still to
  // visit. For example, with three sub-folders, deleting number 3 leaves 1 and 2 where they were.
  static void Prune(const Obj& folder) {
    Obj subs = folder.GetObj(id::kSubFolders);
    for (long i = subs.Get(id::kCount).Int(); i >= 1; --i) Prune(subs.GetObj(id::kFolder, {Arg::UI4(i)}));
    // Both counts are read after the children were pruned, so a folder whose sub-folders were all
    // deleted goes as well. The Delete outcome is ignored.
    if (folder.GetObj(id::kItems).Get(id::kCount).Int() == 0 && folder.GetObj(id::kSubFolders).Get(id::kCount).Int() == 0)
      folder.Call(id::kDelete);  // refused for the top folder and the folders every store needs
  }
  // The root folder of the session's primary store.
  static Obj Root(const Obj& s) { return s.GetObj(id::kStores).GetObj(id::kPrimaryStore).GetObj(id::kRootFolder); }
};

// Tests on stores made here: no sample needed.
class GeneratedPstFiles : public NewPstFiles {
 protected:
  // These stores are generated by the tests themselves, so a missing sample folder does not skip
  // them.
  bool NeedsSamples() const override { return false; }
};

TEST_F(GeneratedPstFiles, EveryFormatEncryptionAndPassword) {
  ScratchDir dir;
  // Each case gives the format and encryption arguments for Create and the password. It also gives
  // what must be read back: the library's format, the number the session reports, and the
  // encryption. In the table, formats 2 and 0 give Unicode and 3 gives ANSI, encryption 0, 1, 2
  // give none, permute and cyclic, and a password with missing encryption gives permute.
  struct Case {
    Arg format;
    Arg encryption;
    const wchar_t* password;
    pst::ndb::Format expectFormat;
    long reported;
    pst::CryptMethod expectCrypt;
  } cases[] = {
      {Arg::I4(2), Arg::I4(0), nullptr, pst::ndb::Format::Unicode, 2, pst::CryptMethod::None},
      {Arg::I4(2), Arg::I4(1), nullptr, pst::ndb::Format::Unicode, 2, pst::CryptMethod::Permute},
      {Arg::I4(2), Arg::I4(2), nullptr, pst::ndb::Format::Unicode, 2, pst::CryptMethod::Cyclic},
      {Arg::I4(3), Arg::I4(0), nullptr, pst::ndb::Format::Ansi, 1, pst::CryptMethod::None},
      {Arg::I4(3), Arg::I4(1), nullptr, pst::ndb::Format::Ansi, 1, pst::CryptMethod::Permute},
      {Arg::I4(3), Arg::I4(2), nullptr, pst::ndb::Format::Ansi, 1, pst::CryptMethod::Cyclic},
      {Arg::I4(0), Arg::I4(2), nullptr, pst::ndb::Format::Unicode, 2, pst::CryptMethod::Cyclic},
      {Arg::I4(2), Arg::Missing(), L"Pa$$w0rd", pst::ndb::Format::Unicode, 2, pst::CryptMethod::Permute},
      {Arg::I4(3), Arg::Missing(), L"Pa$$w0rd", pst::ndb::Format::Ansi, 1, pst::CryptMethod::Permute},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case writes its own file (new0.pst, new1.pst, and so on), so none is refused as already
    // existing.
    std::wstring path = dir.Path() + L"\\new" + std::to_wstring(n++) + L".pst";
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    Obj s = NewSession();
    Outcome o = Create(s, path, c.format, L"CORVANE_NEW", c.password ? Arg::Text(c.password) : Arg::Missing(), c.encryption);
    ASSERT_TRUE(o.Ok()) << std::hex << o.scode << " " << std::string(o.description.begin(), o.description.end());
    EXPECT_EQ(Obj(o.TakeDispatch()).Get(id::kPstFormat).Int(), c.reported);
    Obj root = Root(s);
    // The root path is two backslashes followed by the display name passed to Create.
    EXPECT_EQ(root.Get(id::kPath).Text(), L"\\\\CORVANE_NEW");
    // A folder added with a missing type gets the item class IPM.Note.
    Obj inbox = root.GetObj(id::kSubFolders).CallObj(id::kAddFolder, {Arg::Text(L"Inbox"), Arg::Missing()});
    EXPECT_EQ(inbox.Get(id::kItemClass).Text(), L"IPM.Note");
    // The session is logged off before the file is checked and reopened by the library.
    ASSERT_TRUE(s.Call(id::kLogOff).Ok());

    pst::CheckReport report = pst::check_pst(std::filesystem::path(path), pst::CheckOptions{true});
    EXPECT_TRUE(report.ok()) << Faults(report);
    std::optional<std::u16string> pw;
    if (c.password) pw = std::u16string(c.password, c.password + wcslen(c.password));
    pst::Store store = pst::Store::open(std::filesystem::path(path), pw);
    EXPECT_EQ(store.format(), c.expectFormat);
    EXPECT_EQ(store.crypt_method(), c.expectCrypt);
    EXPECT_EQ(store.display_name(), u"CORVANE_NEW");
    EXPECT_EQ(store.has_password(), c.password != nullptr);
    // Opening without the password must make the library throw pst::Error.
    if (c.password) {
      EXPECT_THROW(pst::Store::open(std::filesystem::path(path)), pst::Error);
    }
    EXPECT_TRUE(store.folder_by_path(u"\\\\CORVANE_NEW\\Inbox").has_value());
  }
}

TEST_F(NewPstFiles, CopiesOfEveryItemKindKeepTheirContentAndFlags) {
  ScratchDir dir;
  const std::wstring sourcePath = SamplesDir() + L"\\uni-all-item-kinds.pst";
  const std::wstring targetPath = dir.Path() + L"\\copy.pst";
  // The copy is made once into format 2 and once into format 3. The target is deleted first
  // because Create refuses a path that already holds a file.
  for (long format : {2L, 3L}) {
    SCOPED_TRACE(format);
    DeleteFileW(targetPath.c_str());
    Obj source = NewSession(), target = NewSession();
    ASSERT_TRUE(OpenSource(source, sourcePath, nullptr).Ok());
    // Creates the target with no password and encryption 1.
    ASSERT_TRUE(Create(target, targetPath, Arg::I4(format), L"COPY", Arg::Missing(), Arg::I4(1)).Ok());
    CopyTree(Root(source), Root(target));
    // The saved copies are counted, and the target folder is found by the source's path re-rooted.
    Obj contacts = target.CallObj(id::kFolderByPath, {Arg::Text(L"\\\\COPY\\Contacts")});
    EXPECT_EQ(contacts.GetObj(id::kItems).Get(id::kCount).Int(), 2);
    // While the target is being written, Count already includes the saved copies, but fetching one
    // of them is refused with kStatusNoSupport.
    EXPECT_EQ(contacts.GetObj(id::kItems).Get(id::kItem, {Arg::UI4(1)}).scode, rdo::kStatusNoSupport)
        << "a store being written is not read back";
    // Empty folders are pruned before LogOff, so they never reach the closed file.
    Prune(Root(target));
    ASSERT_TRUE(target.Call(id::kLogOff).Ok());
    ASSERT_TRUE(source.Call(id::kLogOff).Ok());

    pst::CheckReport report = pst::check_pst(std::filesystem::path(targetPath), pst::CheckOptions{true});
    EXPECT_TRUE(report.ok()) << Faults(report);
    pst::Store from = pst::Store::open(std::filesystem::path(sourcePath));
    pst::Store to = pst::Store::open(std::filesystem::path(targetPath));
    int items = 0;
    // Depth 0 is the root, whose path differs between the two stores.
    from.walk([&](const pst::Folder& f, int depth) {
      if (depth == 0) return;
      // The source root's path is replaced by \\COPY; for example, \\Src\Inbox becomes
      // \\COPY\Inbox.
      std::u16string path = u"\\\\COPY" + f.path().substr(from.root_folder().path().size());
      std::optional<pst::Folder> g = to.folder_by_path(path);
      if (f.item_count() == 0) return;  // pruned unless something below it holds items
      ASSERT_TRUE(g.has_value()) << std::string(path.begin(), path.end());
      // Items are compared by index, so the copy must keep both their number and their order.
      ASSERT_EQ(g->item_count(), f.item_count());
      for (size_t i = 0; i < f.item_count(); ++i, ++items) {
        pst::Message a = f.item(i), b = g->item(i);
        EXPECT_EQ(b.subject(), a.subject());
        EXPECT_EQ(b.message_class(), a.message_class());
        EXPECT_EQ(b.sender_email_address(), a.sender_email_address());
        EXPECT_EQ(b.recipient_count(), a.recipient_count());
        EXPECT_EQ(b.attachment_count(), a.attachment_count());
        EXPECT_EQ(b.delivery_time(), a.delivery_time());
        // The read and unsent bits came over through the two flags.
        EXPECT_EQ(b.properties().get_int32(0x0E07).value_or(0) & 0x09,
                  a.properties().get_int32(0x0E07).value_or(0) & 0x09);
      }
    });
    // That sample holds six items in total across its folders.
    EXPECT_EQ(items, 6);
    // Only folders with items (and their parents) and the folders every store has are left.
    EXPECT_FALSE(to.folder_by_path(u"\\\\COPY\\Notes").has_value());
    EXPECT_TRUE(to.folder_by_path(u"\\\\COPY\\Deleted Items").has_value());
  }
}

TEST_F(NewPstFiles, SavesShareCommitsAndTheFileIsSoundBetweenThem) {
  // More saves than one commit takes: the store counts every save at once, the file on disk
  // (what a crash would leave) is sound and lags by at most the saves of one commit, and LogOff
  // commits the rest.
  ScratchDir dir;
  const std::wstring path = dir.Path() + L"\\shared.pst";
  // There are kCopyCommitPolicy.items plus 50 saves. For example, a policy of 100 gives 150 saves,
  // and the file on disk must then hold between 50 and 150 items.
  const long saves = static_cast<long>(pst::StoreWriter::kCopyCommitPolicy.items) + 50;
  Obj source = NewSession(), target = NewSession();
  ASSERT_TRUE(OpenSource(source, SamplesDir() + L"\\uni-all-item-kinds.pst", nullptr).Ok());
  ASSERT_TRUE(Create(target, path, Arg::I4(2), L"SHARED", Arg::Missing(), Arg::I4(1)).Ok());
  Obj item = Root(source).GetObj(id::kSubFolders).GetObj(id::kFolder, {Arg::Text(L"Drafts")}).GetObj(id::kItems)
                 .GetObj(id::kItem, {Arg::UI4(1)});
  ASSERT_TRUE(item);
  Obj inbox = Root(target).GetObj(id::kSubFolders).CallObj(id::kAddFolder, {Arg::Text(L"Inbox"), Arg::Missing()});
  Obj items = inbox.GetObj(id::kItems);
  for (long i = 0; i < saves; ++i) {
    Obj copy = items.CallObj(id::kAddItem, {Arg::Text(L"IPM.Note")});
    ASSERT_TRUE(item.Call(id::kCopyInto, {Arg::Dispatch(copy.Get())}).Ok());
    ASSERT_TRUE(copy.Call(id::kSave).Ok());
  }
  // Count includes every save at once, without waiting for a commit.
  EXPECT_EQ(items.Get(id::kCount).Int(), saves);
  {
    // The bytes are read while the target session is still open. The check and the library open
    // work on this in-memory copy, not on the file being written.
    std::string bytes = ReadAll(path);
    auto image = std::make_shared<pst::MemorySource>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    pst::CheckReport report = pst::check_pst(image, pst::CheckOptions{true});
    EXPECT_TRUE(report.ok()) << Faults(report);
    size_t onDisk = pst::Store::open(image).folder_by_path(u"\\\\SHARED\\Inbox")->item_count();
    EXPECT_GE(onDisk, static_cast<size_t>(saves) - pst::StoreWriter::kCopyCommitPolicy.items);
    EXPECT_LE(onDisk, static_cast<size_t>(saves));
  }
  // LogOff commits the remaining saves, so afterwards the file holds exactly saves items.
  ASSERT_TRUE(target.Call(id::kLogOff).Ok());
  ASSERT_TRUE(source.Call(id::kLogOff).Ok());
  pst::CheckReport report = pst::check_pst(std::filesystem::path(path), pst::CheckOptions{true});
  EXPECT_TRUE(report.ok()) << Faults(report);
  EXPECT_EQ(pst::Store::open(std::filesystem::path(path)).folder_by_path(u"\\\\SHARED\\Inbox")->item_count(),
            static_cast<size_t>(saves));
}

TEST_F(GeneratedPstFiles, FolderRulesAndNoFileWrittenOver) {
  ScratchDir dir;
  const std::wstring path = dir.Path() + L"\\rules.pst";
  Obj s = NewSession();
  // The new store is created with a password and no encryption argument.
  ASSERT_TRUE(Create(s, path, Arg::I4(2), L"RULES", Arg::Text(L"pw"), Arg::Missing()).Ok());
  Obj root = Root(s);
  Obj subs = root.GetObj(id::kSubFolders);
  // Folder type IPF.Task gives the item class IPM.Task.
  Obj a = subs.CallObj(id::kAddFolder, {Arg::Text(L"A"), Arg::Text(L"IPF.Task")});
  ASSERT_TRUE(a);
  EXPECT_EQ(a.Get(id::kItemClass).Text(), L"IPM.Task");
  // Names collide without regard to case, so a is refused next to A.
  EXPECT_EQ(subs.Call(id::kAddFolder, {Arg::Text(L"a"), Arg::Missing()}).scode, rdo::kStatusCollision);
  // A name containing a backslash is refused as an invalid argument.
  EXPECT_EQ(subs.Call(id::kAddFolder, {Arg::Text(L"x\\y"), Arg::Missing()}).scode, rdo::kStatusInvalidArgument);
  EXPECT_EQ(root.Call(id::kDelete).scode, rdo::kStatusNoAccess);
  // Deleting Deleted Items is refused, and the description names the folder.
  Outcome deleted = subs.GetObj(id::kFolder, {Arg::Text(L"Deleted Items")}).Call(id::kDelete);
  EXPECT_EQ(deleted.scode, rdo::kStatusNoAccess);
  EXPECT_THAT(std::string(deleted.description.begin(), deleted.description.end()), ::testing::HasSubstr("Deleted Items"));
  Obj draft = a.GetObj(id::kItems).CallObj(id::kAddItem, {Arg::Text(L"IPM.Task")});
  ASSERT_TRUE(draft.Call(id::kSave).Ok());
  // The saved item makes A's delete fail with kStatusHasMessages, while the empty B below deletes
  // normally.
  EXPECT_EQ(a.Call(id::kDelete).scode, rdo::kStatusHasMessages);
  Obj b = subs.CallObj(id::kAddFolder, {Arg::Text(L"B"), Arg::Missing()});
  EXPECT_TRUE(b.Call(id::kDelete).Ok());
  ASSERT_TRUE(s.Call(id::kLogOff).Ok());

  // The same path again, even with the file's password, in any format: refused, the file left as it
  // was.
  std::string before = ReadAll(path);
  // The logged-off session tries the existing path in formats 0, 2 and 3. Each attempt is refused
  // with kStatusCollision and a description containing the path.
  for (long format : {0L, 2L, 3L}) {
    Outcome o = Create(s, path, Arg::I4(format), L"OTHER", Arg::Text(L"pw"), Arg::Missing());
    EXPECT_EQ(o.scode, rdo::kStatusCollision) << std::hex << o.scode;
    EXPECT_NE(o.description.find(path), std::wstring::npos);
  }
  EXPECT_EQ(ReadAll(path), before);
  // The refused creates leave the session logged off.
  EXPECT_EQ(s.Get(id::kIsLoggedOn).Flag(), 0);

  // Places a new file cannot go.
  struct Bad { std::wstring path; HRESULT status; } bad[] = {
      {dir.Path() + L"\\no-such-dir\\x.pst", rdo::kStatusNotFound},
      {dir.File(L"text.pst", "not a store"), rdo::kStatusCollision},
      {dir.Path(), rdo::kStatusCollision},
  };
  // A missing parent folder gives kStatusNotFound. An existing non-store file and an existing
  // folder both give kStatusCollision, and each comes with a non-empty description.
  for (const Bad& c : bad) {
    Outcome o = Create(NewSession(), c.path, Arg::I4(2), L"X", Arg::Missing(), Arg::I4(0));
    EXPECT_EQ(o.scode, c.status) << std::hex << o.scode << " " << std::string(o.description.begin(), o.description.end());
    EXPECT_FALSE(o.description.empty());
  }
}

// An item whose source map names one property under two ids is copied with the first value.
TEST_F(GeneratedPstFiles, CopiesOfItemsWhoseNamedPropertiesBecomeOne) {
  ScratchDir dir;
  const std::wstring sourcePath = dir.Path() + L"\\names.pst", targetPath = dir.Path() + L"\\copy.pst";
  // The source store is generated on disk before either session opens it.
  pst::test::make_store_with_colliding_names(std::filesystem::path(sourcePath));
  for (long format : {2L, 3L}) {
    SCOPED_TRACE(format);
    DeleteFileW(targetPath.c_str());
    Obj source = NewSession(), target = NewSession();
    ASSERT_TRUE(OpenSource(source, sourcePath, nullptr).Ok());
    ASSERT_TRUE(Create(target, targetPath, Arg::I4(format), L"COPY", Arg::Missing(), Arg::I4(1)).Ok());
    // The copy goes through the same CopyTree path as the sample copies, for both target formats.
    CopyTree(Root(source), Root(target));
    ASSERT_TRUE(target.Call(id::kLogOff).Ok());
    ASSERT_TRUE(source.Call(id::kLogOff).Ok());

    pst::CheckReport report = pst::check_pst(std::filesystem::path(targetPath), pst::CheckOptions{true});
    EXPECT_TRUE(report.ok()) << Faults(report);
    pst::Store to = pst::Store::open(std::filesystem::path(targetPath));
    std::optional<pst::Folder> inbox = to.folder_by_path(u"\\\\COPY\\Inbox");
    ASSERT_TRUE(inbox.has_value());
    ASSERT_EQ(inbox->item_count(), 1u);
    pst::Message m = inbox->item(0);
    EXPECT_EQ(m.subject(), pst::test::CollidingNames::kSubject);
    std::optional<int32_t> value;
    // The property is found by scanning for the name CollidingNames::first(), not by a fixed id,
    // and its value must equal kItemValue.
    for (const pst::Property& p : m.properties().list())
      if (p.named && *p.named == pst::test::CollidingNames::first()) value = m.properties().get_int32(p.id());
    EXPECT_EQ(value, pst::test::CollidingNames::kItemValue);
  }
}

// A folder whose items cannot be listed fails its calls, every time, and never passes for an empty
// folder; the folders beside and after it read as they are.
TEST_F(GeneratedPstFiles, AFolderWhoseItemsCannotBeListedFailsItsCalls) {
  ScratchDir dir;
  const std::wstring path = dir.Path() + L"\\damaged.pst";
  pst::test::make_store_with_damaged_folder(std::filesystem::path(path));
  Obj session = NewSession();
  ASSERT_TRUE(OpenSource(session, path, nullptr).Ok());
  // The damaged folder itself is still found by path and still gives an Items object.
  Obj damaged = session.CallObj(id::kFolderByPath, {Arg::Text(L"\\\\Damaged store\\Damaged")});
  ASSERT_TRUE(damaged);
  Obj items = damaged.GetObj(id::kItems);
  ASSERT_TRUE(items);
  // Each failing call must come back as a dispatch exception with kStatusCorrupt and a description
  // mentioning damage.
  auto expectDamaged = [](const Outcome& o) {
    EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(o.scode, rdo::kStatusCorrupt) << std::hex << o.scode;
    EXPECT_THAT(std::string(o.description.begin(), o.description.end()), ::testing::HasSubstr("damaged"));
  };
  // Both calls are repeated, so a second call fails the same way instead of passing as an empty
  // folder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    expectDamaged(items.Get(id::kCount));
    expectDamaged(items.Get(id::kItem, {Arg::UI4(1)}));
  }
  // Every other folder of the generated store must read normally: Count equals f.items, and the
  // first item's subject is the folder name followed by " 1".
  for (const pst::test::DamagedFolder::Folder& f : pst::test::DamagedFolder::folders()) {
    if (std::u16string(f.name) == u"Damaged") continue;
    // A folder with a parent is addressed under that parent, otherwise directly under the store
    // root.
    std::wstring folderPath = L"\\\\Damaged store\\" + (f.parent ? Wide(f.parent) + L"\\" : L"") + Wide(f.name);
    Obj folder = session.CallObj(id::kFolderByPath, {Arg::Text(folderPath)});
    ASSERT_TRUE(folder) << std::string(folderPath.begin(), folderPath.end());
    Obj other = folder.GetObj(id::kItems);
    EXPECT_EQ(other.Get(id::kCount).Int(), static_cast<long>(f.items));
    EXPECT_EQ(other.GetObj(id::kItem, {Arg::UI4(1)}).Get(id::kSubject).Text(), Wide(f.name) + L" 1");
  }
  // Logging off still succeeds after the damaged folder's calls failed.
  EXPECT_TRUE(session.Call(id::kLogOff).Ok());
}

}  // namespace
