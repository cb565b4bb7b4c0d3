// New PST files made through the access layer and the registered store library, the way the engines
// make them: a store of each format, encryption and password form, the source's folder tree added by
// name and type, every item copied with AddItem, CopyInto, the two flags and Save, the empty folders
// deleted from the bottom up. Each file must pass the structural check and hold what the source held.
// The files stay in <build>/storeaccess-out for the pffexport comparison that runs after this test.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "RDOWrappers.h"
#include "pst/check/check.h"
#include "pst/messaging/store.h"

namespace {

std::wstring SamplesDir() {
  std::string dir = CV_SAMPLES_DIR;
  std::wstring w(dir.begin(), dir.end());
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return (!w.empty() && w[0] == L'\\' ? L"Z:" : L"") + w;
}

// <build>/storeaccess-out, beside the bin folder of this executable.
std::wstring OutputDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::filesystem::path exe(std::wstring(buf, n));
  return (exe.parent_path().parent_path() / L"storeaccess-out").wstring();
}

// The folder type of a new folder, from the source folder's item class (the five kinds the engines
// know; anything else gets the library's default).
CRDOArg FolderType(const CString& itemClass) {
  const wchar_t* known[] = {L"IPM.Task", L"IPM.Note", L"IPM.Appointment", L"IPM.Contact", L"IPM.StickyNote",
                            L"IPM.Journal"};
  for (const wchar_t* k : known)
    if (itemClass == k) return CRDOArg::Text(CString(L"IPF.") + ((LPCWSTR)itemClass + 4));
  return CRDOArg::Missing();
}

void CopyItems(CRDOFolder& source, CRDOFolder& target) {
  CRDOItems from(source.GetItems());
  CRDOItems to(target.GetItems());
  long n = from.GetCount();
  for (long i = 1; i <= n; ++i) {
    CRDOItem item(from.GetItem(CRDOArg::Index(static_cast<ULONG>(i))));
    CRDOItem copy(to.AddItem(CRDOArg::Text(item.GetMessageClass())));
    item.CopyInto(copy.m_lpDispatch);
    copy.SetCopiedFlag1(item.GetCopiedFlag1());
    copy.SetCopiedFlag2(item.GetCopiedFlag2());
    copy.Save();
  }
}

void CopyTree(CRDOFolder& source, CRDOFolder& target) {
  CRDOFolders from(source.GetSubFolders());
  CRDOFolders to(target.GetSubFolders());
  long n = from.GetCount();
  for (long i = 1; i <= n; ++i) {
    CRDOFolder s(from.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
    CString name = s.GetName();
    CRDOFolder t(to.GetFolder(CRDOArg::Text(name)));
    if (t.m_lpDispatch == NULL) t = CRDOFolder(to.AddFolder(name, FolderType(s.GetDefaultItemClass())));
    CopyItems(s, t);
    CopyTree(s, t);
  }
}

void DeleteEmptyFolders(CRDOFolder folder) {
  {
    CRDOFolders subs(folder.GetSubFolders());
    for (long i = subs.GetCount(); i >= 1; --i) DeleteEmptyFolders(CRDOFolder(subs.GetFolder(CRDOArg::Index(i))));
  }
  CRDOItems items(folder.GetItems());
  CRDOFolders subs(folder.GetSubFolders());
  if (items.GetCount() != 0 || subs.GetCount() != 0) return;
  try {
    folder.Delete();
  } catch (CException* e) {  // the top folder and the folders every store needs stay
    e->Delete();
  }
}

CRDOFolder RootOf(CRDOSession& session) {
  CRDOStores stores(session.GetStores());
  CRDOStore store(stores.GetPrimaryStore());
  return CRDOFolder(store.GetRootFolder());
}

struct Variant {
  const wchar_t* name;
  long format;
  long encryption;           // -1: none passed (the password form)
  const wchar_t* password;
  pst::ndb::Format expectFormat;
  pst::CryptMethod expectCrypt;
};

const Variant kVariants[] = {
    {L"unicode-none", PST_FORMAT_UNICODE, 0, nullptr, pst::ndb::Format::Unicode, pst::CryptMethod::None},
    {L"unicode-compressible", PST_FORMAT_UNICODE, 1, nullptr, pst::ndb::Format::Unicode, pst::CryptMethod::Permute},
    {L"unicode-best", PST_FORMAT_UNICODE, 2, nullptr, pst::ndb::Format::Unicode, pst::CryptMethod::Cyclic},
    {L"ansi-none", PST_FORMAT_ANSI, 0, nullptr, pst::ndb::Format::Ansi, pst::CryptMethod::None},
    {L"ansi-compressible", PST_FORMAT_ANSI, 1, nullptr, pst::ndb::Format::Ansi, pst::CryptMethod::Permute},
    {L"ansi-best", PST_FORMAT_ANSI, 2, nullptr, pst::ndb::Format::Ansi, pst::CryptMethod::Cyclic},
    {L"default-best", 0, 2, nullptr, pst::ndb::Format::Unicode, pst::CryptMethod::Cyclic},
    {L"unicode-password", PST_FORMAT_UNICODE, -1, L"s3cret!", pst::ndb::Format::Unicode, pst::CryptMethod::Permute},
    {L"ansi-password", PST_FORMAT_ANSI, -1, L"s3cret!", pst::ndb::Format::Ansi, pst::CryptMethod::Permute},
};

struct Source {
  const wchar_t* file;
  const wchar_t* password;
};

const Source kSources[] = {{L"uni-all-item-kinds.pst", nullptr}, {L"uni-msg-in-msg.pst", nullptr},
                           {L"ansi-97-permute-pw.pst", L"pass12345"}};

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

TEST(NewStores, EveryFormatEncryptionAndPasswordThroughTheWrappers) {
  if (GetFileAttributesW(SamplesDir().c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no sample PST files here";
  CoInitialize(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(OutputDir(), ec);
  std::filesystem::create_directories(OutputDir());
  const CMissingArg MISSING_ARG;

  for (const Source& src : kSources) {
    for (const Variant& v : kVariants) {
      // The larger ANSI source only into two of the stores, to keep the run short.
      if (src.password && std::wstring(v.name) != L"unicode-compressible" && std::wstring(v.name) != L"ansi-password")
        continue;
      std::wstring sourcePath = SamplesDir() + L"\\" + src.file;
      std::wstring stem = std::filesystem::path(src.file).stem().wstring();
      std::wstring targetPath = OutputDir() + L"\\" + v.name + L"__" + stem + L".pst";
      CString display = CString(STORE_DISPLAY_NAME_PREFIX) + v.name;
      display.MakeUpper();
      SCOPED_TRACE(Narrow(targetPath));

      CRDOSession* source = new CRDOSession;
      CRDOSession* target = new CRDOSession;
      ASSERT_TRUE(source->CreateDispatch(REDEMPTION_PROGID));
      ASSERT_TRUE(target->CreateDispatch(REDEMPTION_PROGID));
      try {
        CRDOStore s(source->OpenPstStore(sourcePath.c_str(), CRDOArg::Long(PST_FORMAT_SOURCE_OPEN), MISSING_ARG,
                                         src.password ? CRDOArg::Text(src.password) : CRDOArg::Missing(), MISSING_ARG));
        CRDOStore t(v.password ? target->OpenPstStore(targetPath.c_str(), CRDOArg::Long(v.format),
                                                      CRDOArg::Text(display), CRDOArg::Text(v.password), MISSING_ARG)
                               : target->OpenPstStore(targetPath.c_str(), CRDOArg::Long(v.format),
                                                      CRDOArg::Text(display), MISSING_ARG,
                                                      CRDOArg::Long(v.encryption)));
      } catch (COleDispatchException* e) {
        ADD_FAILURE() << Narrow((LPCWSTR)e->m_strDescription);
        e->Delete();
      }
      {
        CRDOFolder sourceRoot = RootOf(*source);
        CRDOFolder targetRoot = RootOf(*target);
        EXPECT_EQ(targetRoot.GetPath(), CString(L"\\\\") + display);
        CopyItems(sourceRoot, targetRoot);  // the top folder's own items too
        CopyTree(sourceRoot, targetRoot);
        DeleteEmptyFolders(targetRoot);
      }
      target->LogOff();
      source->LogOff();
      RDOReleaseSession(target);
      RDOReleaseSession(source);

      pst::CheckReport report = pst::check_pst(std::filesystem::path(targetPath), pst::CheckOptions{true});
      std::string faults;
      for (const std::string& f : report.faults) faults += f + "\n";
      EXPECT_TRUE(report.ok()) << faults;

      std::optional<std::u16string> pw, sourcePw;
      if (v.password) pw = std::u16string(v.password, v.password + wcslen(v.password));
      if (src.password) sourcePw = std::u16string(src.password, src.password + wcslen(src.password));
      pst::Store to = pst::Store::open(std::filesystem::path(targetPath), pw);
      pst::Store from = pst::Store::open(std::filesystem::path(sourcePath), sourcePw);
      EXPECT_EQ(to.format(), v.expectFormat);
      EXPECT_EQ(to.crypt_method(), v.expectCrypt);
      EXPECT_EQ(to.has_password(), v.password != nullptr);
      const std::u16string shown = to.display_name();
      EXPECT_EQ(Narrow(std::wstring(shown.begin(), shown.end())), Narrow((LPCWSTR)display));
      size_t copied = 0, expected = 0;
      from.walk([&](const pst::Folder& f, int depth) {
        if (f.item_count() == 0) return;
        expected += f.item_count();
        std::u16string path = to.root_folder().path() + f.path().substr(from.root_folder().path().size());
        std::optional<pst::Folder> g = to.folder_by_path(path);
        ASSERT_TRUE(g.has_value()) << Narrow(std::wstring(path.begin(), path.end()));
        if (depth > 0) {
          EXPECT_EQ(g->container_class().empty() ? u"IPF.Note" : g->container_class(),
                    f.container_class().empty() ? u"IPF.Note" : f.container_class());
        }
        ASSERT_EQ(g->item_count(), f.item_count());
        for (size_t i = 0; i < f.item_count(); ++i, ++copied) {
          pst::Message a = f.item(i), b = g->item(i);
          EXPECT_EQ(b.subject(), a.subject());
          EXPECT_EQ(b.message_class(), a.message_class());
          EXPECT_EQ(b.recipient_count(), a.recipient_count());
          EXPECT_EQ(b.attachment_count(), a.attachment_count());
          EXPECT_EQ(b.properties().get_int32(0x0E07).value_or(0) & 0x09,
                    a.properties().get_int32(0x0E07).value_or(0) & 0x09);
        }
      });
      EXPECT_EQ(copied, expected);
      EXPECT_GT(copied, 0u);
    }
  }
  CoUninitialize();
}

}  // namespace
