// The first page's Next on real PST files through the registered store library: the messages, the
// wizard state it writes and the information page it shows; the folder walk; the size measurement.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RDOWrappers.h"
#include "VeltPSTFileSplitOptionDlg.h"
#include "VeltSingleFileInfoDlg.h"
#include "rdo/memory_backend.h"
#include "rdo/profiles.h"
#include "rdo/session.h"
#include "rdo/standin.h"
#include "wizard_fixture.h"

namespace {

using pagetest::DialogScript;

const wchar_t kLibraryText[] = L"<the library's description>";
const wchar_t kCorrectPassword[] = L"Please enter correct password.";
const wchar_t kPasswordCancelled[] = L"Please enter password for the PST file.";
const wchar_t kInvalidSource[] = L"Please enter valid PST file to continue the process.";
const wchar_t kOutlookMissing[] =
    L"Please install MS Outlook(2000,2003,2007 or higher version) and configured it properly on your system to "
    L"run application.";
const wchar_t kNoDescriptionPrefix[] = L"The PST file could not be opened (error code 0x";

struct FolderSeen {
  std::wstring path;
  int count;
  bool operator==(const FolderSeen& o) const { return path == o.path && count == o.count; }
};

// The folders of a PST file as the library shows them, in pre-order: what the walk must record.
std::vector<FolderSeen> WalkIndependently(const std::wstring& path, const std::wstring& password) {
  std::vector<FolderSeen> seen;
  CoInitialize(nullptr);
  {
    const CMissingArg MISSING_ARG;
    CRDOSession session;
    if (session.CreateDispatch(REDEMPTION_PROGID)) {
      try {
        CRDOStore opened(session.OpenPstStore(path.c_str(), CRDOArg::Long(1), MISSING_ARG,
                                              password.empty() ? (const VARIANT&)MISSING_ARG
                                                               : (const VARIANT&)CRDOArg::Text(password.c_str()),
                                              MISSING_ARG));
        CRDOStores stores(session.GetStores());
        CRDOStore store(stores.GetPrimaryStore());
        std::function<void(CRDOFolder&)> visit = [&](CRDOFolder& folder) {
          CRDOItems items(folder.GetItems());
          seen.push_back({std::wstring(folder.GetPath()), static_cast<int>(items.GetCount())});
          CRDOFolders subs(folder.GetSubFolders());
          for (long i = 1, n = subs.GetCount(); i <= n; ++i) {
            CRDOFolder sub(subs.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
            visit(sub);
          }
        };
        CRDOFolder root(store.GetRootFolder());
        visit(root);
      } catch (CException* e) {
        e->Delete();
      }
      session.LogOff();
    }
  }
  CoUninitialize();
  return seen;
}

LONGLONG FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The prompt gets each password in turn; a rejected one ("Please enter correct password.") is
// answered and the next one typed into the prompt that stays. An empty list cancels the prompt.
void ScriptPasswords(DialogScript& script, const std::vector<std::wstring>& passwords) {
  if (passwords.empty()) {
    script.Press(IDCANCEL);
    return;
  }
  script.TypeAndPress(IDC_PASSWORD_EDIT, passwords[0], IDOK);
  for (size_t i = 1; i < passwords.size(); ++i) {
    std::wstring next = passwords[i];
    script.Then([next](HWND box) {
      HWND prompt = GetWindow(box, GW_OWNER);
      cvtest::PressButton(box, IDOK);
      SetDlgItemTextW(prompt, IDC_PASSWORD_EDIT, next.c_str());
      cvtest::PressButton(prompt, IDOK);
    });
  }
}

struct SourceCase {
  const char* name;
  std::wstring path;
  bool prompted;                       // the password prompt is shown
  std::vector<std::wstring> passwords;  // typed into it in turn (none: Cancel)
  std::vector<std::wstring> messages;  // every message box, in order
  bool opens;
  int format;
  std::wstring typeText;
};

class FirstPageSources : public WizardTest {};

TEST_F(FirstPageSources, EachSourceGivesItsMessagesStateAndInformationPage) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found at " << CV_SAMPLES_DIR;
  cvtest::Watchdog dog(240000, "FirstPageSources");
  using pagetest::SamplePath;
  const SourceCase cases[] = {
      {"ansi", SamplePath(L"ansi-sample2.pst"), false, {}, {}, true, 1, L"ANSI PST"},
      {"unicode", SamplePath(L"uni-libyal-outlook.pst"), false, {}, {}, true, 2, L"UNICODE PST"},
      {"compressible encryption", SamplePath(L"uni-tika-bodytypes.pst"), false, {}, {}, true, 2, L"UNICODE PST"},
      {"high encryption and a password", SamplePath(L"uni-2003-cyclic-pw.pst"), true, {L"quickquick"}, {}, true, 2,
       L"UNICODE PST"},
      {"ansi with a password", SamplePath(L"ansi-97-permute-pw.pst"), true, {L"pass12345"}, {}, true, 1, L"ANSI PST"},
      {"wrong then right password", SamplePath(L"uni-2007-pw.pst"), true, {L"a1seller", L"nope", L"a1sellers"},
       {kCorrectPassword, kCorrectPassword}, true, 2, L"UNICODE PST"},
      {"cancelled password", SamplePath(L"uni-2003-none-pw.pst"), true, {}, {kPasswordCancelled}, false, 0, L""},
      {"damaged file", SamplePath(L"broken-header-crc.pst"), false, {}, {kLibraryText}, false, 0, L""},
      {"a folder, not a file", SamplePath(L""), false, {}, {kLibraryText}, false, 0, L""},
      {"missing path", SamplePath(L"no-such-file.pst"), false, {}, {kInvalidSource}, false, 0, L""},
      {"empty path", L"", false, {}, {kInvalidSource}, false, 0, L""},
  };
  for (const SourceCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetWizardState();
    delete m_pFirst->m_pFileInfoDlg;
    m_pFirst->m_pFileInfoDlg = nullptr;
    ShowWindow(First(), SW_SHOW);

    DialogScript script;
    size_t answeredByPasswords = 0;
    if (c.prompted) {
      ScriptPasswords(script, c.passwords);
      if (!c.passwords.empty()) answeredByPasswords = c.passwords.size() - 1;
    }
    for (size_t i = answeredByPasswords; i < c.messages.size(); ++i) script.Press(IDOK);
    TypeSource(c.path);
    ClickFirst(IDC_FIRST_NEXT);

    std::vector<std::wstring> texts;
    size_t promptSeen = 0;
    for (const pagetest::SeenDialog& d : script.Seen()) {
      if (d.caption == L"Enter PST file password") {
        ++promptSeen;
        continue;
      }
      EXPECT_EQ(CORVANE_PRODUCT_CAPTION, d.caption);
      EXPECT_EQ(cvtest::BoxIcon::Information, d.icon) << std::string(d.text.begin(), d.text.end());
      EXPECT_EQ(std::vector<int>{IDOK}, d.buttons);
      texts.push_back(d.text);
    }
    EXPECT_EQ(c.prompted ? 1u : 0u, promptSeen);
    EXPECT_EQ(0, script.Unexpected());
    ASSERT_EQ(c.messages.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      if (c.messages[i] == kLibraryText) {
        EXPECT_FALSE(texts[i].empty());
        EXPECT_NE(0u, texts[i].rfind(kNoDescriptionPrefix, 0)) << "a library failure has a description";
      } else {
        EXPECT_EQ(c.messages[i], texts[i]);
      }
    }

    EXPECT_EQ(0, theApp.IsBusy());
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(First(), IDC_FIRST_WAIT_TEXT)));
    if (!c.opens) {
      EXPECT_TRUE(IsWindowVisible(First()));
      EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg);
      EXPECT_TRUE(theApp.m_strSourcePath.IsEmpty());
      EXPECT_TRUE(theApp.m_vecFolders.empty());
      continue;
    }

    // The wizard state.
    const std::wstring password = c.passwords.empty() ? L"" : c.passwords.back();
    EXPECT_EQ(c.path, std::wstring(theApp.m_strSourcePath));
    EXPECT_EQ(std::to_wstring(FileSize(c.path)), std::wstring(theApp.m_strSourceSize));
    EXPECT_EQ(FileSize(c.path), theApp.m_llSourceFileSize);
    EXPECT_EQ(password, std::wstring(theApp.m_strSourcePassword));
    EXPECT_EQ(c.format, theApp.m_nSourceFormat);
    EXPECT_EQ(L"Outlook", std::wstring(theApp.m_strDefaultProfile));
    bool listed = false;
    for (INT_PTR i = 0; i < theApp.m_arrProfileNames.GetSize(); ++i) {
      listed = listed || theApp.m_arrProfileNames[i] == theApp.m_strDefaultProfile;
    }
    EXPECT_TRUE(listed) << "the default profile is among the profile names";

    std::vector<FolderSeen> expected = WalkIndependently(c.path, password);
    ASSERT_FALSE(expected.empty());
    std::vector<FolderSeen> recorded;
    int total = 0;
    for (const FolderRecord& r : theApp.m_vecFolders) {
      recorded.push_back({std::wstring(r.strPath), r.nItemCount});
      total += r.nItemCount;
      EXPECT_EQ(std::wstring(FolderLeaf(r.strPath)), std::wstring(r.strLeaf));
      EXPECT_FALSE(r.strMessageClass.IsEmpty()) << std::string(r.strPath.GetString(), r.strPath.GetString() + r.strPath.GetLength());
    }
    EXPECT_TRUE(expected == recorded) << "folders in pre-order with their own item counts";
    EXPECT_EQ(total, theApp.m_nTotalItems);

    // The information page, shown in place of the first page.
    ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg);
    HWND info = m_pFirst->m_pFileInfoDlg->GetSafeHwnd();
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(IsWindowVisible(info));
    EXPECT_FALSE(IsWindowVisible(First()));
    EXPECT_EQ(First(), GetWindow(info, GW_OWNER));
    EXPECT_EQ(c.path, pagetest::ItemText(info, IDC_INFO_SOURCE_PATH));
    EXPECT_EQ(c.typeText, pagetest::ItemText(info, IDC_INFO_FILE_TYPE));
    EXPECT_EQ(std::to_wstring(FileSize(c.path)), pagetest::ItemText(info, IDC_INFO_FILE_SIZE));
    EXPECT_EQ(std::to_wstring(total), pagetest::ItemText(info, IDC_INFO_TOTAL_ITEMS));
  }
}

// Opens that fail in ways the samples do not show, made by the library's failure injection.
class FirstPageInjected : public WizardTest {
 protected:
  void TearDown() override {
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    WizardTest::TearDown();
  }
};

TEST_F(FirstPageInjected, AFailedOpenAfterAnAcceptedPasswordIsHandledLikeEveryOtherFailedOpen) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found";
  cvtest::Watchdog dog(60000, "FirstPageInjected.AcceptedPasswordThenFailedOpen");
  // The file asks for its password; the prompt's trial open then fails with another status, so the
  // prompt accepts the password, and the second open fails the same way (each attempt is tried twice).
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x8004011D,Session.0x6002001F=4:0x80040116");
  DialogScript script;
  script.TypeAndPress(IDC_PASSWORD_EDIT, L"anything", IDOK);
  script.Press(IDOK);
  TypeSource(pagetest::SamplePath(L"ansi-sample2.pst"));
  ClickFirst(IDC_FIRST_NEXT);

  ASSERT_EQ(2u, script.Seen().size());
  EXPECT_EQ(L"Enter PST file password", script.Seen()[0].caption);
  EXPECT_EQ(L"Injected failure of Session.0x6002001F.", script.Seen()[1].text);
  EXPECT_EQ(First(), script.Seen()[1].owner);
  EXPECT_EQ(0, theApp.IsBusy());
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(First(), IDC_FIRST_WAIT_TEXT)));
  EXPECT_TRUE(IsWindowVisible(First()));
  EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg);
  EXPECT_TRUE(theApp.m_strSourcePassword.IsEmpty());
}

TEST_F(FirstPageInjected, AFailureWithoutDescriptionNamesItsStatus) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found";
  cvtest::Watchdog dog(60000, "FirstPageInjected.NoDescription");
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x80040116:raw");
  DialogScript script;
  script.Press(IDOK);
  TypeSource(pagetest::SamplePath(L"ansi-sample2.pst"));
  ClickFirst(IDC_FIRST_NEXT);
  ASSERT_EQ(1u, script.Seen().size());
  EXPECT_EQ(L"The PST file could not be opened (error code 0x80040116).", script.Seen()[0].text);
  EXPECT_EQ(0, theApp.IsBusy());
  EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg);
}

// No Outlook: the library reports no Outlook information.
TEST_F(WizardTest, WithoutOutlookTheFirstPageSaysSoAndOpensNothing) {
  cvtest::Watchdog dog(60000, "WithoutOutlook");
  SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, L"Software\\RdoStandInTest\\PagesNoOutlook");
  rdo::OutlookProfiles::RemoveAll();
  DialogScript script;
  script.Press(IDOK);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  TypeSource(self);  // any existing file: the Outlook check comes before the open
  ClickFirst(IDC_FIRST_NEXT);
  SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\RdoStandInTest\\PagesNoOutlook");

  ASSERT_EQ(1u, script.Seen().size());
  EXPECT_EQ(kOutlookMissing, script.Seen()[0].text);
  EXPECT_EQ(0, theApp.IsBusy());
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(First(), IDC_FIRST_WAIT_TEXT)));
  EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg);
}

// Back from the information page, then Next again: the earlier page goes, a new one comes, and the
// folder list is rebuilt rather than added to.
TEST_F(WizardTest, BackThenNextReplacesTheInformationPageAndRebuildsTheFolders) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found";
  cvtest::Watchdog dog(60000, "BackThenNext");
  TypeSource(pagetest::SamplePath(L"uni-libyal-outlook.pst"));
  ClickFirst(IDC_FIRST_NEXT);
  ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg);
  HWND firstInfo = m_pFirst->m_pFileInfoDlg->GetSafeHwnd();
  size_t folders = theApp.m_vecFolders.size();
  ASSERT_GT(folders, 1u);

  // On to the split-option page and back, so the information page owns a page too.
  cvtest::Click(GetDlgItem(firstInfo, IDC_INFO_NEXT));
  ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg->m_pSplitOptionDlg);
  HWND option = m_pFirst->m_pFileInfoDlg->m_pSplitOptionDlg->GetSafeHwnd();
  EXPECT_TRUE(IsWindowVisible(option));
  EXPECT_FALSE(IsWindowVisible(firstInfo));
  cvtest::Click(GetDlgItem(option, IDC_OPTION_BACK));
  EXPECT_FALSE(IsWindow(option));
  EXPECT_TRUE(IsWindowVisible(firstInfo));

  cvtest::Click(GetDlgItem(firstInfo, IDC_INFO_BACK));
  pagetest::Pump(30);
  EXPECT_FALSE(IsWindow(firstInfo)) << "Back destroys the page's window";
  EXPECT_TRUE(IsWindowVisible(First()));
  ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg) << "the object stays with the first page";
  EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg->GetSafeHwnd());

  ClickFirst(IDC_FIRST_NEXT);
  ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg);
  HWND secondInfo = m_pFirst->m_pFileInfoDlg->GetSafeHwnd();
  ASSERT_NE(nullptr, secondInfo);
  EXPECT_TRUE(IsWindowVisible(secondInfo));
  EXPECT_EQ(nullptr, m_pFirst->m_pFileInfoDlg->m_pSplitOptionDlg) << "a fresh page, not the earlier object";
  EXPECT_EQ(folders, theApp.m_vecFolders.size());
}

// ---- The folder walk on a store of a known shape -------------------------------------------

class FolderWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWizardState();
    CoInitialize(nullptr);
    m_backend = std::make_shared<rdo::MemoryBackend>();
  }
  void TearDown() override {
    CoUninitialize();
    ResetWizardState();
  }
  // Opens file in a session of its own and walks its top folder with the page's walk.
  int Walk(CCorvanePSTSplitProjDlg& page, const std::wstring& file) {
    IDispatch* pSession = nullptr;
    EXPECT_EQ(S_OK, rdo::CreateSessionObject(m_backend, &pSession));
    CRDOSession session(pSession);
    const CMissingArg MISSING_ARG;
    CRDOStore opened(session.OpenPstStore(file.c_str(), CRDOArg::Long(1), MISSING_ARG, MISSING_ARG, MISSING_ARG));
    CRDOStores stores(session.GetStores());
    CRDOStore store(stores.GetPrimaryStore());
    CRDOFolder root(store.GetRootFolder());
    page.m_nTotalItems = 0;
    return page.CollectFolders(root, 1);
  }
  std::shared_ptr<rdo::MemoryBackend> m_backend;
};

TEST_F(FolderWalk, RecordsEveryFolderInPreOrderAndSumsTheirOwnItems) {
  rdo::MemoryBackend::File& file = m_backend->AddFile(L"C:\\walk.pst", L"Top");
  for (int i = 0; i < 3; ++i) file.root.AddItem(L"top item");
  rdo::MemoryBackend::Folder& first = file.root.Add(L"First", L"IPF.Note");
  for (int i = 0; i < 2; ++i) first.AddItem(L"first item");
  rdo::MemoryBackend::Folder& deep = first.Add(L"Deep", L"IPF.Appointment");
  for (int i = 0; i < 5; ++i) deep.AddItem(L"deep item");
  rdo::MemoryBackend::Folder& second = file.root.Add(L"Second", L"IPF.Contact");
  second.Add(L"Child of second", L"IPF.Note").AddItem(L"one");

  CCorvanePSTSplitProjDlg page;
  EXPECT_EQ(11, Walk(page, L"C:\\walk.pst"));
  struct Row {
    const wchar_t* leaf;
    int count;
    const wchar_t* messageClass;
  } const rows[] = {
      {L"Top", 3, nullptr},
      {L"First", 2, L"IPM.Note"},
      {L"Deep", 5, L"IPM.Appointment"},  // all of First's descendants before Second
      {L"Second", 0, L"IPM.Contact"},
      {L"Child of second", 1, L"IPM.Note"},
  };
  ASSERT_EQ(std::size(rows), theApp.m_vecFolders.size());
  for (size_t i = 0; i < std::size(rows); ++i) {
    const FolderRecord& r = theApp.m_vecFolders[i];
    EXPECT_EQ(rows[i].leaf, std::wstring(r.strLeaf)) << i;
    EXPECT_EQ(rows[i].count, r.nItemCount) << i;
    if (rows[i].messageClass != nullptr) {
      EXPECT_EQ(rows[i].messageClass, std::wstring(r.strMessageClass)) << i;
    }
    if (i > 0) {
      EXPECT_EQ(0u, std::wstring(r.strPath).rfind(std::wstring(theApp.m_vecFolders[0].strPath) + L"\\", 0)) << i;
    }
  }
  EXPECT_EQ(std::wstring(theApp.m_vecFolders[1].strPath) + L"\\Deep", std::wstring(theApp.m_vecFolders[2].strPath));
}

TEST_F(FolderWalk, ATopFolderAloneGivesOneRecordAndAStoreWithoutOneGivesOneEmptyRecord) {
  rdo::MemoryBackend::File& file = m_backend->AddFile(L"C:\\alone.pst", L"Alone");
  for (int i = 0; i < 4; ++i) file.root.AddItem(L"item");
  CCorvanePSTSplitProjDlg page;
  EXPECT_EQ(4, Walk(page, L"C:\\alone.pst"));
  ASSERT_EQ(1u, theApp.m_vecFolders.size());
  EXPECT_EQ(4, theApp.m_vecFolders[0].nItemCount);

  // An empty folder wrapper (the library gave no top folder): one record with empty texts.
  theApp.m_vecFolders.clear();
  CRDOFolder none;
  page.m_nTotalItems = 0;
  EXPECT_EQ(0, page.CollectFolders(none, 1));
  ASSERT_EQ(1u, theApp.m_vecFolders.size());
  EXPECT_TRUE(theApp.m_vecFolders[0].strPath.IsEmpty());
  EXPECT_TRUE(theApp.m_vecFolders[0].strLeaf.IsEmpty());
  EXPECT_EQ(0, theApp.m_vecFolders[0].nItemCount);
}

// ---- The size measurement ------------------------------------------------------------------

std::wstring TempFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

TEST(FileSizeText, DigitsOfTheWholeSizeWhoeverHoldsTheFileAndNothingForNoFile) {
  CCorvanePSTSplitProjDlg page;
  const std::wstring big = TempFile(L"cv pages big.pst");
  HANDLE h = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  LARGE_INTEGER size;
  size.QuadPart = 5368709121LL;  // past 4 GiB: the high half of the size counts
  ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  CloseHandle(h);
  EXPECT_EQ(L"5368709121", std::wstring(page.GetFileSizeText(big.c_str())));
  EXPECT_EQ(5368709121LL, theApp.m_llSourceFileSize);

  // Another program writing the file: Outlook shares it for reading only; others share nothing.
  const struct {
    const char* what;
    DWORD share;
  } holders[] = {{"shared for reading only", FILE_SHARE_READ}, {"not shared", 0}};
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    HANDLE writer = CreateFileW(big.c_str(), GENERIC_READ | GENERIC_WRITE, holder.share, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    theApp.m_llSourceFileSize = 0;
    EXPECT_EQ(L"5368709121", std::wstring(page.GetFileSizeText(big.c_str())));
    EXPECT_EQ(5368709121LL, theApp.m_llSourceFileSize);
    CloseHandle(writer);
  }
  DeleteFileW(big.c_str());

  // No file to measure: the earlier file's size must not pass for this one's.
  for (const std::wstring& none : {std::wstring(L"Z:\\no\\such\\file.pst"), TempFile(L"")}) {
    theApp.m_llSourceFileSize = 5368709121LL;
    EXPECT_EQ(L"", std::wstring(page.GetFileSizeText(none.c_str()))) << "a folder or nothing";
    EXPECT_EQ(0, theApp.m_llSourceFileSize);
  }
}

// A PST of an Outlook profile while Outlook runs: held open for writing and shared for reading
// only. The library opens it all the same, and the information page shows its size.
TEST_F(WizardTest, ASourceThatOutlookHoldsOpenIsMeasuredAndOpened) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found at " << CV_SAMPLES_DIR;
  cvtest::Watchdog dog(60000, "SourceHeldByOutlook");
  const std::wstring source = TempFile(L"cv pages held by outlook.pst");
  ASSERT_TRUE(CopyFileW(pagetest::SamplePath(L"uni-libyal-outlook.pst").c_str(), source.c_str(), FALSE));
  SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE outlook =
      CreateFileW(source.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, outlook);
  const std::wstring sizeText = std::to_wstring(FileSize(source));

  DialogScript script;
  TypeSource(source);
  ClickFirst(IDC_FIRST_NEXT);
  EXPECT_TRUE(script.Seen().empty());
  EXPECT_EQ(0, script.Unexpected());
  EXPECT_EQ(sizeText, std::wstring(theApp.m_strSourceSize));
  EXPECT_EQ(FileSize(source), theApp.m_llSourceFileSize);
  ASSERT_NE(nullptr, m_pFirst->m_pFileInfoDlg);
  EXPECT_EQ(sizeText, pagetest::ItemText(m_pFirst->m_pFileInfoDlg->GetSafeHwnd(), IDC_INFO_FILE_SIZE));

  CloseHandle(outlook);
  DeleteFileW(source.c_str());
}

}  // namespace
