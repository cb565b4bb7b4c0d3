// Whole split runs of every mode, driven through the real pages in the test's own process under
// Xvfb, on real sample files and on stores made at test time, through the registered store library.
// The new files are read back with the PST library: every item where it belongs, nothing lost
// without a word, the names the modes give. Each run's files are also left in
// <build>/engines-out for the independent readers' check that follows this test.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CorvanePSTSplitProjDlg.h"
#include "VeltPSTFileSplitOptionDlg.h"
#include "VeltPSTSplitByDateRangeDlg.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "VeltSingleFileInfoDlg.h"
#include "VeltSplitPSTBySizeDlg.h"
#include "VeltSplitPSTSenderMailIdDlg.h"
#include "fixture_store.h"
#include "generator.h"
#include "pst/messaging/store.h"
#include "rdo/profiles.h"
#include "rdo/standin.h"
#include "split_pages_fixture.h"

namespace {

using pagetest::DialogScript;

const wchar_t kOutlookKey[] = L"Software\\RdoStandIn\\EngineRunsTest";

std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

std::string ReadAll(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a store holds, read with the PST library: the subjects of each folder's items (sorted), by
// the folder's path below the top folder; folders without items too.
struct Contents {
  std::map<std::wstring, std::vector<std::wstring>> folders;
  std::wstring displayName;
  pst::ndb::Format format = pst::ndb::Format::Unicode;
  pst::CryptMethod crypt = pst::CryptMethod::None;
  bool password = false;

  size_t Items() const {
    size_t n = 0;
    for (const auto& f : folders) n += f.second.size();
    return n;
  }
  // Only the folders that hold items.
  std::map<std::wstring, std::vector<std::wstring>> WithItems() const {
    std::map<std::wstring, std::vector<std::wstring>> out;
    for (const auto& f : folders)
      if (!f.second.empty()) out.insert(f);
    return out;
  }
};

void Walk(const pst::Folder& folder, const std::wstring& path, Contents& out) {
  for (size_t i = 0; i < folder.subfolder_count(); ++i) {
    pst::Folder sub = folder.subfolder(i);
    std::wstring subPath = path.empty() ? W(sub.name()) : path + L"\\" + W(sub.name());
    std::vector<std::wstring>& subjects = out.folders[subPath];
    for (size_t j = 0; j < sub.item_count(); ++j) subjects.push_back(W(sub.item(j).subject()));
    std::sort(subjects.begin(), subjects.end());
    Walk(sub, subPath, out);
  }
}

Contents Read(const std::wstring& path, const std::wstring& password = L"") {
  Contents c;
  std::optional<std::u16string> pw;
  if (!password.empty()) pw = U16(password);
  pst::Store store = pst::Store::open(std::filesystem::path(path), pw);
  c.displayName = W(store.display_name());
  c.format = store.format();
  c.crypt = store.crypt_method();
  c.password = store.has_password();
  Walk(store.root_folder(), L"", c);
  return c;
}

// A Linux path of the build tree as wine sees it.
std::wstring WinePath(const std::string& path) {
  std::wstring out = L"Z:";
  for (char c : path) out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return out;
}

// How the new files are to be made.
struct NewFileOptions {
  std::wstring password;  // empty: none
  bool ansi = false;
  int encryptionRow = 0;  // a row of the page's encryption box
  std::wstring profile;   // empty: the add-to-profile box unchecked
};

// What a run showed: its messages, then the result dialog's list of files and folder.
struct RunOutcome {
  std::vector<std::wstring> messages;
  bool result = false;
  std::vector<std::wstring> files;
  std::wstring folder;
  bool home = false;
};

bool IsResultDialog(HWND box) { return GetDlgItem(box, IDC_RESULT_FILE_LIST) != nullptr; }

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  int n = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[1024] = L"";
    LVITEMW item = {};
    item.iSubItem = 0;
    item.pszText = text;
    item.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
    items.push_back(text);
  }
  return items;
}

class EngineRuns : public WizardTest {
 protected:
  // The readers' check takes whatever is in the folder: only this run's files.
  static void SetUpTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(WinePath(CV_ENGINES_OUT)), ec);
  }
  void SetUp() override {
    WizardTest::SetUp();
    CoInitialize(nullptr);
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, kOutlookKey);
    rdo::OutlookProfiles::RemoveAll();
    rdo::OutlookProfiles::Configure(L"16.0");
    rdo::OutlookProfiles::CreateProfile(L"Outlook");
    rdo::OutlookProfiles::SetDefaultProfile(L"Outlook");
  }
  void TearDown() override {
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    rdo::OutlookProfiles::RemoveAll();
    SetEnvironmentVariableW(rdo::kOutlookKeyEnvVar, nullptr);
    WizardTest::TearDown();
    CoUninitialize();
  }

  // The source opened as a user opens it, then the split-option page with every folder checked.
  CVeltPSTFileSplitOptionDlg* OpenSource(const std::wstring& path, const std::wstring& password = L"") {
    {
      DialogScript script;
      if (!password.empty()) script.TypeAndPress(IDC_PASSWORD_EDIT, password, IDOK);
      TypeSource(path);
      ClickFirst(IDC_FIRST_NEXT);
      EXPECT_EQ(0, script.Unexpected()) << Narrow(script.Texts().empty() ? L"" : script.Texts().back());
    }
    if (m_pFirst->m_pFileInfoDlg == nullptr) return nullptr;
    cvtest::Click(GetDlgItem(m_pFirst->m_pFileInfoDlg->GetSafeHwnd(), IDC_INFO_NEXT));
    pagetest::Pump(20);
    m_option = m_pFirst->m_pFileInfoDlg->m_pSplitOptionDlg;
    if (m_option == nullptr) return nullptr;
    CXHtmlTree& tree = m_option->m_treeFolders;
    for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) tree.SetCheck(h, TRUE);
    return m_option;
  }
  void ChooseMode(int radio) {
    cvtest::Click(GetDlgItem(m_option->GetSafeHwnd(), radio));
    cvtest::Click(GetDlgItem(m_option->GetSafeHwnd(), IDC_OPTION_NEXT));
    pagetest::Pump(30);
  }
  // Modes 4 and 5.
  CVeltPSTSplitDesPathDlg* FolderModePage(int radio) {
    ChooseMode(radio);
    return m_option->m_pDesPathDlg;
  }
  // Mode 2: the ranges and the output kind (one file per range, or one for all).
  CVeltPSTSplitDesPathDlg* DatePage(const std::vector<DateRange>& ranges, bool filePerRange) {
    ChooseMode(IDC_OPTION_BY_DATE);
    CVeltPSTSplitByDateRangeDlg* dates = m_option->m_pDateRangeDlg;
    if (dates == nullptr) return nullptr;
    cvtest::Click(GetDlgItem(dates->GetSafeHwnd(), filePerRange ? IDC_DATE_SEPARATE_OUTPUT : IDC_DATE_SINGLE_OUTPUT));
    cvtest::Click(GetDlgItem(dates->GetSafeHwnd(), IDC_DATE_NEXT));
    pagetest::Pump(30);
    theApp.m_vecDateRanges = ranges;
    return dates->m_pDesPathDlg;
  }
  // Mode 3: the senders found in the selected folders, then the addresses checked.
  CVeltPSTSplitDesPathDlg* SenderPage(const std::vector<std::wstring>& checked) {
    ChooseMode(IDC_OPTION_BY_SENDER);
    CVeltSplitPSTSenderMailIdDlg* senders = m_option->m_pSenderDlg;
    if (senders == nullptr) return nullptr;
    HWND hwnd = senders->GetSafeHwnd();
    pagetest::PumpUntil([&] { return senders->m_nRunning == 0 && IsShown(hwnd, IDC_SENDER_NEXT); }, 60000);
    cvtest::Click(GetDlgItem(hwnd, IDC_SENDER_NEXT));
    pagetest::Pump(30);
    CVeltPSTSplitDesPathDlg* page = senders->m_pDesPathDlg;
    if (page != nullptr) {
      page->m_arrSelectedMailIds.RemoveAll();
      for (const std::wstring& address : checked) page->m_arrSelectedMailIds.Add(address.c_str());
    }
    return page;
  }
  // Mode 1: the size in its unit ("MB" or "GB").
  CVeltSplitPSTBySizeDlg* SizePage(const std::wstring& size, const std::wstring& unit) {
    ChooseMode(IDC_OPTION_BY_SIZE);
    CVeltSplitPSTBySizeDlg* page = m_option->m_pSizeDlg;
    if (page == nullptr) return nullptr;
    cvtest::Type(GetDlgItem(page->GetSafeHwnd(), IDC_SIZE_VALUE), size.c_str());
    page->m_comboSizeUnit.SetCurSel(page->m_comboSizeUnit.FindStringExact(-1, unit.c_str()));
    return page;
  }

  // The new files' options set on the page as a user sets them, then Split, and the run followed to
  // its end: every message answered, the result dialog read and closed, the wizard back home.
  template <class TPage>
  RunOutcome Split(TPage* page, const std::wstring& destination, const NewFileOptions& options, int pathId,
                   int applyId, int passwordId, int ansiId, int unicodeId, int profileBoxId, int splitId,
                   DWORD timeoutMs = 120000) {
    HWND hwnd = page->GetSafeHwnd();
    cvtest::Type(GetDlgItem(hwnd, pathId), destination.c_str());
    if (!options.password.empty()) {
      cvtest::Click(GetDlgItem(hwnd, applyId));
      cvtest::Type(GetDlgItem(hwnd, passwordId), options.password.c_str());
    }
    cvtest::Click(GetDlgItem(hwnd, options.ansi ? ansiId : unicodeId));
    page->m_comboEncryption.SetCurSel(options.encryptionRow);
    if (options.profile.empty()) {
      if (IsChecked(hwnd, profileBoxId)) cvtest::Click(GetDlgItem(hwnd, profileBoxId));
    } else {
      if (!IsChecked(hwnd, profileBoxId)) cvtest::Click(GetDlgItem(hwnd, profileBoxId));
      page->m_comboProfiles.SetCurSel(page->m_comboProfiles.FindStringExact(-1, options.profile.c_str()));
    }
    cvtest::Click(GetDlgItem(hwnd, splitId));
    return FollowRun(timeoutMs);
  }
  RunOutcome SplitDest(CVeltPSTSplitDesPathDlg* page, const std::wstring& destination,
                       const NewFileOptions& options = NewFileOptions()) {
    return Split(page, destination, options, IDC_DEST_PATH, IDC_DEST_APPLY_PASSWORD, IDC_DEST_PASSWORD, IDC_DEST_ANSI,
                 IDC_DEST_UNICODE, IDC_DEST_ADD_TO_PROFILE, IDC_DEST_SPLIT);
  }
  RunOutcome SplitSize(CVeltSplitPSTBySizeDlg* page, const std::wstring& destination,
                       const NewFileOptions& options = NewFileOptions()) {
    return Split(page, destination, options, IDC_SIZE_DEST_PATH, IDC_SIZE_APPLY_PASSWORD, IDC_SIZE_PASSWORD,
                 IDC_SIZE_ANSI, IDC_SIZE_UNICODE, IDC_SIZE_ADD_TO_PROFILE, IDC_SIZE_SPLIT);
  }

  RunOutcome FollowRun(DWORD timeoutMs) {
    RunOutcome outcome;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
      HWND box = nullptr;
      pagetest::PumpUntil([&] { return (box = FindWorkerBox()) != nullptr || IsWindowVisible(First()); }, 1000);
      if (box != nullptr) {
        pagetest::Pump(30);
        if (IsResultDialog(box)) {
          outcome.result = true;
          outcome.files = ListItems(GetDlgItem(box, IDC_RESULT_FILE_LIST));
          outcome.folder = cvtest::TextOf(GetDlgItem(box, IDC_RESULT_OUTPUT_FOLDER));
          cvtest::PressButton(box, IDC_RESULT_OK);
        } else {
          outcome.messages.push_back(cvtest::ReadMessageBox(box).text);
          cvtest::PressButton(box, IDOK);
        }
        pagetest::PumpUntil([&] { return !IsWindow(box); }, 10000);
        continue;
      }
      if (IsWindowVisible(First())) {
        outcome.home = true;
        break;
      }
    }
    return outcome;
  }

  // The run's output folder: the one folder made in the destination.
  static std::wstring OutputFolder(const TempFolder& destination) {
    std::vector<std::wstring> made = destination.Folders();
    return made.size() == 1 ? destination.Path() + L"\\" + made[0] + L"\\" : std::wstring();
  }
  static std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Keeps a copy of a new file for the independent readers, as <name>__<source>.pst (the source a
  // sample, or "fixture").
  static void KeepForReaders(const std::wstring& file, const std::wstring& name) {
    std::wstring dir = WinePath(CV_ENGINES_OUT);
    CreateDirectoryW(dir.c_str(), nullptr);
    CopyFileW(file.c_str(), (dir + L"\\" + name + L".pst").c_str(), FALSE);
  }
  std::wstring Store(const FixtureStore& store, const wchar_t* name) {
    std::wstring path = m_sources.Path() + L"\\" + name;
    std::string failure = WriteFixtureStore(path, store);
    EXPECT_EQ("", failure);
    return path;
  }

  CVeltPSTFileSplitOptionDlg* m_option = nullptr;
  TempFolder m_sources;
};

#define SKIP_WITHOUT_SAMPLES() \
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "the sample PST files are not here (CV_SAMPLES_DIR)"

// Mode 4 with every folder: the new file holds every item of the source at its folder's path, and
// no empty folder but the one every file needs; the source stays byte for byte as it was.
TEST_F(EngineRuns, FoldersIntoOneKeepsEveryItemOfRealFiles) {
  SKIP_WITHOUT_SAMPLES();
  cvtest::Watchdog dog(600000, "FoldersIntoOne");
  const struct {
    const wchar_t* sample;
    const wchar_t* password;
  } samples[] = {
      {L"uni-all-item-kinds.pst", L""}, {L"ansi-97-permute-pw.pst", L"pass12345"},
      {L"uni-2003-cyclic-pw.pst", L"quickquick"}, {L"uni-tika-embedded.pst", L""},
      {L"uni-appointment-contact.pst", L""}, {L"uni-msg-in-msg.pst", L""}, {L"ansi-sample2.pst", L""},
  };
  for (const auto& s : samples) {
    SCOPED_TRACE(Narrow(s.sample));
    std::wstring source = pagetest::SamplePath(s.sample);
    std::string before = ReadAll(source);
    ASSERT_NE(nullptr, OpenSource(source, s.password));
    CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
    ASSERT_NE(nullptr, page);
    TempFolder out;
    RunOutcome run = SplitDest(page, out.Path());
    ASSERT_TRUE(run.result && run.home);
    EXPECT_TRUE(run.messages.empty()) << Narrow(run.messages.empty() ? L"" : run.messages[0]);
    std::wstring folder = OutputFolder(out);
    ASSERT_EQ(1u, run.files.size());
    EXPECT_EQ(folder + L"SingleFldSplit.pst", run.files[0]);
    EXPECT_EQ(folder, run.folder);
    Contents want = Read(source, s.password);
    Contents got = Read(run.files[0]);
    EXPECT_EQ(L"CORVANE_SINGLEFLDSPLIT", got.displayName);
    EXPECT_EQ(want.WithItems(), got.WithItems());
    for (const auto& f : got.folders) {
      bool holdsSomething = !f.second.empty();
      for (const auto& g : got.folders)
        if (g.first.rfind(f.first + L"\\", 0) == 0) holdsSomething = true;
      EXPECT_TRUE(holdsSomething || f.first == L"Deleted Items") << "empty folder left: " << Narrow(f.first);
    }
    EXPECT_TRUE(ReadAll(source) == before) << "the source file changed";
    KeepForReaders(run.files[0], std::wstring(L"mode4__") + std::wstring(s.sample).substr(0, wcslen(s.sample) - 4));
    ShowWindow(First(), SW_HIDE);
  }
}

// Mode 5 with every folder of real files: each folder's items in its own file at the folder's path,
// every item of the source in one file.
TEST_F(EngineRuns, PerFolderKeepsEveryItemOfRealFiles) {
  SKIP_WITHOUT_SAMPLES();
  cvtest::Watchdog dog(600000, "PerFolderSamples");
  const struct {
    const wchar_t* sample;
    const wchar_t* password;
  } samples[] = {{L"uni-all-item-kinds.pst", L""}, {L"uni-2003-permute-pw.pst", L"quickquick"},
                 {L"uni-appointment-contact.pst", L""}};
  for (const auto& s : samples) {
    SCOPED_TRACE(Narrow(s.sample));
    std::wstring source = pagetest::SamplePath(s.sample);
    ASSERT_NE(nullptr, OpenSource(source, s.password));
    CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SEPARATE_FOLDERS);
    ASSERT_NE(nullptr, page);
    TempFolder out;
    RunOutcome run = SplitDest(page, out.Path());
    ASSERT_TRUE(run.result && run.home);
    EXPECT_TRUE(run.messages.empty()) << Narrow(run.messages.empty() ? L"" : run.messages[0]);
    ASSERT_EQ(static_cast<size_t>(page->m_arrSelectedFolders.GetSize()), run.files.size());
    std::map<std::wstring, std::vector<std::wstring>> together;
    std::wstring stem = std::wstring(s.sample).substr(0, wcslen(s.sample) - 4);
    for (size_t i = 0; i < run.files.size(); ++i) {
      for (const auto& f : Read(run.files[i]).WithItems()) {
        std::vector<std::wstring>& all = together[f.first];
        all.insert(all.end(), f.second.begin(), f.second.end());
        std::sort(all.begin(), all.end());
      }
      KeepForReaders(run.files[i], L"mode5__" + stem + L"__" + std::to_wstring(i));
    }
    EXPECT_EQ(Read(source, s.password).WithItems(), together);
    ShowWindow(First(), SW_HIDE);
  }
}

// Mode 5: one file per folder, named after the folder made fit for a file name; folders of the same
// name get a file each; every file lies in the output folder and holds its own folder's items.
TEST_F(EngineRuns, PerFolderNamesEveryFileAfterItsFolderSafely) {
  cvtest::Watchdog dog(300000, "PerFolder");
  FixtureStore store;
  store.displayName = u"Hostile";
  const struct {
    const char16_t* folder;
    int items;
    const wchar_t* file;
  } cases[] = {
      {u"Inbox", 2, L"Inbox.pst"},        {u"Archive\\Inbox", 1, L"Inbox0.pst"}, {u"CON", 1, L"CON_.pst"},
      {u"a:b", 1, L"a_b.pst"},            {u"..\\x", 1, L"x.pst"},                {u"../y", 1, L".._y.pst"},
      {u"lpt1.old", 1, L"lpt1_.old.pst"}, {u"Star*?\"<>|", 1, L"Star______.pst"},
  };
  for (const auto& c : cases)
    for (int i = 0; i < c.items; ++i)
      store.items.push_back(FixtureItem{c.folder, std::u16string(c.folder) + u" item " + char16_t(u'0' + i)});
  std::wstring source = Store(store, L"hostile.pst");
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SEPARATE_FOLDERS);
  ASSERT_NE(nullptr, page);
  // Only the folders holding items.
  page->m_arrSelectedFolders.RemoveAll();
  for (const auto& c : cases) page->m_arrSelectedFolders.Add((L"\\\\Hostile\\" + W(c.folder)).c_str());
  TempFolder out;
  RunOutcome run = SplitDest(page, out.Path());
  ASSERT_TRUE(run.result && run.home);
  EXPECT_TRUE(run.messages.empty()) << Narrow(run.messages.empty() ? L"" : run.messages[0]);
  std::wstring folder = OutputFolder(out);
  ASSERT_EQ(std::size(cases), run.files.size());
  std::vector<std::wstring> expected;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Narrow(cases[i].file));
    EXPECT_EQ(folder + cases[i].file, run.files[i]);
    expected.push_back(cases[i].file);
    Contents got = Read(run.files[i]);
    std::wstring name = cases[i].file;
    CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    EXPECT_EQ(name, got.displayName);
    auto items = got.WithItems();
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(W(cases[i].folder), items.begin()->first);
    EXPECT_EQ(static_cast<size_t>(cases[i].items), items.begin()->second.size());
    KeepForReaders(run.files[i], L"mode5-" + std::to_wstring(i) + L"__fixture");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, FilesIn(folder)) << "nothing outside the output folder, nothing more in it";
  EXPECT_EQ(1u, out.Folders().size());
}

// Mode 1: numbered files, each closed once its items' sizes passed the limit, every item in exactly
// one of them; a limit of 0 GB gives each item a file of its own.
TEST_F(EngineRuns, SizeSplitClosesEachFileOncePastTheLimit) {
  cvtest::Watchdog dog(300000, "SizeSplit");
  FixtureStore store;
  store.displayName = u"Big";
  for (int i = 0; i < 36; ++i)
    store.items.push_back(FixtureItem{i < 20 ? u"Inbox" : u"Sent Mail\\Old", u"item " + std::u16string(1, u'A' + i / 10) +
                                                                                  char16_t(u'0' + i % 10),
                                      u"", std::nullopt, std::nullopt, 150000u + 5000u * (i % 7)});
  std::wstring source = Store(store, L"big.pst");
  Contents want = Read(source);
  // Each item's size as the library reports it to the engine, and the order the run takes them in
  // (the folders in tree order, the items in their folder's).
  std::map<std::wstring, ULONGLONG> sizes;
  std::map<std::wstring, size_t> order;
  {
    pst::Store s = pst::Store::open(std::filesystem::path(source));
    s.walk([&](const pst::Folder& f, int) {
      for (size_t j = 0; j < f.item_count(); ++j) {
        std::wstring subject = W(f.item(j).subject());
        sizes[subject] = f.item(j).message_size().value_or(0);
        order[subject] = order.size();
      }
    });
  }
  const ULONGLONG limit = 5ull * 1048576;
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltSplitPSTBySizeDlg* page = SizePage(L"5", L"MB");
  ASSERT_NE(nullptr, page);
  TempFolder out;
  RunOutcome run = SplitSize(page, out.Path());
  ASSERT_TRUE(run.result && run.home);
  EXPECT_TRUE(run.messages.empty()) << Narrow(run.messages.empty() ? L"" : run.messages[0]);
  std::wstring folder = OutputFolder(out);
  ASSERT_GE(run.files.size(), 2u);
  std::multiset<std::wstring> seen;
  for (size_t i = 0; i < run.files.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(folder + L"SizeBasedSplit" + std::to_wstring(i) + L".pst", run.files[i]);
    Contents got = Read(run.files[i]);
    EXPECT_EQ(L"CORVANE_SIZEBASEDSPLIT" + std::to_wstring(i), got.displayName);
    ULONGLONG sum = 0;
    std::wstring last;
    for (const auto& f : got.folders)
      for (const std::wstring& subject : f.second) {
        seen.insert(subject);
        sum += sizes[subject];
        if (last.empty() || order[subject] > order[last]) last = subject;
      }
    if (i + 1 < run.files.size()) {
      EXPECT_GT(sum, limit) << "closed only once past the limit";
      EXPECT_LE(sum - sizes[last], limit) << "closed as soon as past the limit";
    }
    if (i < 2) KeepForReaders(run.files[i], L"mode1-" + std::to_wstring(i) + L"__fixture");
  }
  std::multiset<std::wstring> all;
  for (const auto& f : want.folders) all.insert(f.second.begin(), f.second.end());
  EXPECT_EQ(all, seen) << "every item in exactly one file";

  // A generated store shaped like real mail (attachments, attached items, every kind of item).
  std::wstring generated = m_sources.Path() + L"\\generated.pst";
  pstgen::Options gen;
  gen.size_mb = 12;
  gen.seed = 5;
  pstgen::generate(std::filesystem::path(generated), gen);
  ASSERT_NE(nullptr, OpenSource(generated));
  page = SizePage(L"5", L"MB");
  ASSERT_NE(nullptr, page);
  TempFolder outGenerated;
  run = SplitSize(page, outGenerated.Path());
  ASSERT_TRUE(run.result && run.home);
  EXPECT_TRUE(run.messages.empty()) << Narrow(run.messages.empty() ? L"" : run.messages[0]);
  ASSERT_GE(run.files.size(), 2u);
  std::map<std::wstring, std::vector<std::wstring>> together;
  for (size_t i = 0; i < run.files.size(); ++i) {
    EXPECT_EQ(OutputFolder(outGenerated) + L"SizeBasedSplit" + std::to_wstring(i) + L".pst", run.files[i]);
    for (const auto& f : Read(run.files[i]).WithItems()) {
      std::vector<std::wstring>& all = together[f.first];
      all.insert(all.end(), f.second.begin(), f.second.end());
      std::sort(all.begin(), all.end());
    }
    KeepForReaders(run.files[i], L"mode1-generated-" + std::to_wstring(i) + L"__fixture");
  }
  EXPECT_EQ(Read(generated).WithItems(), together) << "every item in exactly one file";
  ShowWindow(First(), SW_HIDE);

  // 0 GB: a file per item.
  FixtureStore small;
  small.displayName = u"Small";
  for (const char16_t* s : {u"one", u"two", u"three"}) small.items.push_back(FixtureItem{u"Inbox", s});
  ASSERT_NE(nullptr, OpenSource(Store(small, L"small.pst")));
  page = SizePage(L"0", L"GB");
  ASSERT_NE(nullptr, page);
  TempFolder out0;
  run = SplitSize(page, out0.Path());
  ASSERT_TRUE(run.result);
  EXPECT_EQ(3u, run.files.size());
  for (const std::wstring& file : run.files) EXPECT_EQ(1u, Read(file).Items());
}

// Mode 2: a file per range with exactly the items dated inside it (both ends, whole days), an item
// inside two ranges in both; one file for all ranges with each such item once.
TEST_F(EngineRuns, DateRangesTakeExactlyTheItemsDatedInside) {
  cvtest::Watchdog dog(300000, "DateRanges");
  FixtureStore store;
  store.displayName = u"Dated";
  const struct {
    const char16_t* subject;
    std::uint64_t delivery;
  } dated[] = {
      {u"before", LocalFileTime(2024, 3, 9, 23, 59, 59)},  {u"start", LocalFileTime(2024, 3, 10, 0, 0, 0)},
      {u"middle", LocalFileTime(2024, 3, 11, 13, 30, 0)},  {u"both", LocalFileTime(2024, 3, 12, 23, 59, 59)},
      {u"after", LocalFileTime(2024, 3, 16, 0, 0, 0)},     {u"new year", LocalFileTime(2025, 1, 1, 0, 0, 0)},
  };
  for (const auto& d : dated) store.items.push_back(FixtureItem{u"Inbox", d.subject, u"", d.delivery});
  store.items.push_back(FixtureItem{u"Notes", u"created", u"", std::nullopt, LocalFileTime(2024, 3, 14, 9, 0, 0)});
  std::wstring source = Store(store, L"dated.pst");
  const std::vector<DateRange> ranges = {
      DateRange(COleDateTime(2024, 3, 10, 0, 0, 0), COleDateTime(2024, 3, 12, 23, 59, 59)),
      DateRange(COleDateTime(2025, 1, 1, 0, 0, 0), COleDateTime(2025, 1, 1, 23, 59, 59)),
      DateRange(COleDateTime(2024, 3, 12, 0, 0, 0), COleDateTime(2024, 3, 15, 23, 59, 59)),
  };
  typedef std::vector<std::wstring> Subjects;
  const Subjects perRange[] = {{L"both", L"middle", L"start"}, {L"new year"}, {L"both", L"created"}};

  ASSERT_NE(nullptr, OpenSource(source));
  CVeltPSTSplitDesPathDlg* page = DatePage(ranges, true);
  ASSERT_NE(nullptr, page);
  TempFolder out;
  RunOutcome run = SplitDest(page, out.Path());
  ASSERT_TRUE(run.result && run.home);
  std::wstring folder = OutputFolder(out);
  ASSERT_EQ(3u, run.files.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(folder + L"DateRangeBased" + std::to_wstring(i) + L".pst", run.files[i]);
    Contents got = Read(run.files[i]);
    EXPECT_EQ(L"DATERANGEBASED" + std::to_wstring(i) + L".PST", got.displayName);
    Subjects all;
    for (const auto& f : got.folders) all.insert(all.end(), f.second.begin(), f.second.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(perRange[i], all);
  }
  KeepForReaders(run.files[0], L"mode2-range__fixture");

  ShowWindow(First(), SW_HIDE);
  ASSERT_NE(nullptr, OpenSource(source));
  page = DatePage(ranges, false);
  ASSERT_NE(nullptr, page);
  TempFolder outOne;
  run = SplitDest(page, outOne.Path());
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(1u, run.files.size());
  EXPECT_EQ(OutputFolder(outOne) + L"DateRangeBased.pst", run.files[0]);
  Contents got = Read(run.files[0]);
  EXPECT_EQ(L"CORVANE_DATERANGEBASED", got.displayName);
  EXPECT_EQ((Subjects{L"both", L"middle", L"new year", L"start"}), got.folders[L"Inbox"]);
  EXPECT_EQ((Subjects{L"created"}), got.folders[L"Notes"]);
}

// Mode 3: the items of the checked senders, whatever the letter case of their addresses.
TEST_F(EngineRuns, SenderSplitTakesTheCheckedSendersInAnyLetterCase) {
  cvtest::Watchdog dog(300000, "Senders");
  FixtureStore store;
  store.displayName = u"Senders";
  const struct {
    const char16_t* subject;
    const char16_t* sender;
  } mails[] = {{u"a1", u"ann@example.com"}, {u"a2", u"ANN@EXAMPLE.COM"}, {u"b1", u"bob@example.com"},
               {u"c1", u"carol@example.com"}, {u"none", u""}};
  for (const auto& m : mails) store.items.push_back(FixtureItem{u"Inbox", m.subject, m.sender});
  store.items.push_back(FixtureItem{u"Archive", u"a3", u"Ann@Example.com"});
  ASSERT_NE(nullptr, OpenSource(Store(store, L"senders.pst")));
  CVeltPSTSplitDesPathDlg* page = SenderPage({L"ann@example.com", L"carol@example.com"});
  ASSERT_NE(nullptr, page);
  TempFolder out;
  RunOutcome run = SplitDest(page, out.Path());
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(1u, run.files.size());
  EXPECT_EQ(OutputFolder(out) + L"SenderEmailIDBased.pst", run.files[0]);
  Contents got = Read(run.files[0]);
  EXPECT_EQ(L"CORVANE_SENDEREMAILIDBASED", got.displayName);
  EXPECT_EQ((std::vector<std::wstring>{L"a1", L"a2", L"c1"}), got.folders[L"Inbox"]);
  EXPECT_EQ((std::vector<std::wstring>{L"a3"}), got.folders[L"Archive"]);
  KeepForReaders(run.files[0], L"mode3__fixture");
}

// A store of three folders for the runs below.
FixtureStore ThreeFolders(int itemsEach) {
  FixtureStore store;
  for (const char16_t* folder : {u"Inbox", u"Sent", u"Work\\Projects"})
    for (int i = 0; i < itemsEach; ++i) {
      std::wstring number = std::to_wstring(i);
      store.items.push_back(FixtureItem{folder, std::u16string(folder) + u" " + std::u16string(number.begin(), number.end())});
    }
  return store;
}

// A save that fails and a final write that fails are told before the result, with the folder and
// the library's description; the file is still listed.
TEST_F(EngineRuns, FailedSavesAndAFailedFinalWriteReachTheMessage) {
  cvtest::Watchdog dog(300000, "FailedSaves");
  ASSERT_NE(nullptr, OpenSource(Store(ThreeFolders(3), L"three.pst")));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
  ASSERT_NE(nullptr, page);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Item.6@Sent 1=2:0x80040116,Session.0x12=2:0x80040116");
  TempFolder out;
  RunOutcome run = SplitDest(page, out.Path());
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(1u, run.messages.size());
  const std::wstring& message = run.messages[0];
  EXPECT_NE(std::wstring::npos, message.find(L"1 item could not be copied")) << Narrow(message);
  EXPECT_NE(std::wstring::npos, message.find(L"\\\\Fixture\\Sent")) << Narrow(message);
  EXPECT_NE(std::wstring::npos, message.find(L"could not be written completely")) << Narrow(message);
  EXPECT_NE(std::wstring::npos, message.find(L"SingleFldSplit.pst")) << Narrow(message);
  ASSERT_EQ(1u, run.files.size());
  Contents got = Read(run.files[0]);
  EXPECT_EQ(8u, got.Items());
  EXPECT_EQ((std::vector<std::wstring>{L"Sent 0", L"Sent 2"}), got.folders[L"Sent"]);
}

// The size limit of the ANSI format: a split by size goes on with the same item in the next file;
// a split into one file copies nothing more into it and says so.
TEST_F(EngineRuns, TheAnsiLimitLosesNothingSilently) {
  cvtest::Watchdog dog(300000, "AnsiLimit");
  FixtureStore store = ThreeFolders(4);
  for (FixtureItem& item : store.items) item.bodyLength = 250000;  // 500 KB each: 6 MB in all
  std::wstring source = Store(store, L"ansi-limit.pst");
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltSplitPSTBySizeDlg* sizePage = SizePage(L"5", L"MB");
  ASSERT_NE(nullptr, sizePage);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Item.6@Sent 2=2:0x8004010D");
  TempFolder out;
  RunOutcome run = SplitSize(sizePage, out.Path(), NewFileOptions{L"", true});
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(2u, run.files.size()) << "the full file closed, the next one begun";
  Contents first = Read(run.files[0]), second = Read(run.files[1]);
  EXPECT_EQ(pst::ndb::Format::Ansi, first.format);
  EXPECT_EQ(6u, first.Items());
  EXPECT_EQ(6u, second.Items());
  EXPECT_EQ((std::vector<std::wstring>{L"Sent 2", L"Sent 3"}), second.folders[L"Sent"]);
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"size limit")) << Narrow(run.messages[0]);
  EXPECT_EQ(std::wstring::npos, run.messages[0].find(L"could not be copied")) << Narrow(run.messages[0]);

  ShowWindow(First(), SW_HIDE);
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
  ASSERT_NE(nullptr, page);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Item.6@Sent 2=2:0x8004010D");
  TempFolder outOne;
  run = SplitDest(page, outOne.Path(), NewFileOptions{L"", true});
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"6 items could not be copied")) << Narrow(run.messages[0]);
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"size limit")) << Narrow(run.messages[0]);
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"SingleFldSplit.pst")) << Narrow(run.messages[0]);
  EXPECT_EQ(6u, Read(run.files[0]).Items());
}

// A new file that cannot be made: a split per folder goes on with the next folder and names the
// folders that got no file; the result and the profile list only the files that were made.
TEST_F(EngineRuns, AFileThatCannotBeMadeIsNamedAndNothingElseIsLost) {
  cvtest::Watchdog dog(300000, "CannotBeMade");
  std::wstring source = Store(ThreeFolders(2), L"three.pst");
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SEPARATE_FOLDERS);
  ASSERT_NE(nullptr, page);
  page->m_arrSelectedFolders.RemoveAll();
  for (const wchar_t* f : {L"\\\\Fixture\\Inbox", L"\\\\Fixture\\Sent", L"\\\\Fixture\\Work\\Projects"})
    page->m_arrSelectedFolders.Add(f);
  // The source's open, the first folder's file, then both tries at the second folder's file.
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x80070005:skip2");
  TempFolder out;
  RunOutcome run = SplitDest(page, out.Path(), NewFileOptions{L"pw", false, 0, L"Outlook"});
  ASSERT_TRUE(run.result && run.home);
  std::wstring folder = OutputFolder(out);
  EXPECT_EQ((std::vector<std::wstring>{folder + L"Inbox.pst", folder + L"Projects.pst"}), run.files);
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"Sent.pst\" could not be created")) << Narrow(run.messages[0]);
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"\\\\Fixture\\Sent")) << Narrow(run.messages[0]);
  std::vector<rdo::ProfileStoreEntry> added = rdo::OutlookProfiles::Stores(L"Outlook");
  ASSERT_EQ(2u, added.size());
  EXPECT_EQ(folder + L"Inbox.pst", added[0].path);
  EXPECT_EQ(L"INBOX.PST", added[0].displayName);
  EXPECT_TRUE(added[0].hasPassword);
  EXPECT_EQ(folder + L"Projects.pst", added[1].path);
  EXPECT_EQ(2u, Read(run.files[1], L"pw").Items());

  // By size and per range: the run ends there, with the files made before it listed.
  auto expectEndedAt = [](const RunOutcome& ended, const std::wstring& made, const std::wstring& notMade) {
    ASSERT_TRUE(ended.result && ended.home);
    EXPECT_EQ((std::vector<std::wstring>{made}), ended.files);
    ASSERT_EQ(1u, ended.messages.size());
    const std::wstring& message = ended.messages[0];
    EXPECT_NE(std::wstring::npos, message.find(notMade + L"\" could not be created")) << Narrow(message);
    EXPECT_NE(std::wstring::npos, message.find(L"The split ended there")) << Narrow(message);
  };
  ShowWindow(First(), SW_HIDE);
  ASSERT_NE(nullptr, OpenSource(source));
  CVeltSplitPSTBySizeDlg* sizePage = SizePage(L"0", L"GB");
  ASSERT_NE(nullptr, sizePage);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x80070005:skip2");
  TempFolder outSize;
  run = SplitSize(sizePage, outSize.Path());
  expectEndedAt(run, OutputFolder(outSize) + L"SizeBasedSplit0.pst", L"SizeBasedSplit1.pst");

  ShowWindow(First(), SW_HIDE);
  ASSERT_NE(nullptr, OpenSource(source));
  page = DatePage({DateRange(COleDateTime(2000, 1, 1, 0, 0, 0), COleDateTime(2000, 1, 1, 23, 59, 59)),
                   DateRange(COleDateTime(2001, 1, 1, 0, 0, 0), COleDateTime(2001, 1, 1, 23, 59, 59))},
                  true);
  ASSERT_NE(nullptr, page);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x80070005:skip2");
  TempFolder outRanges;
  run = SplitDest(page, outRanges.Path());
  expectEndedAt(run, OutputFolder(outRanges) + L"DateRangeBased0.pst", L"DateRangeBased1.pst");

  // Into one file: the message names the file and the run ends without a result.
  ShowWindow(First(), SW_HIDE);
  ASSERT_NE(nullptr, OpenSource(source));
  page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
  ASSERT_NE(nullptr, page);
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Session.0x6002001F=2:0x80070005:skip1");
  TempFolder outOne;
  run = SplitDest(page, outOne.Path());
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(run.home);
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_NE(std::wstring::npos, run.messages[0].find(L"SingleFldSplit.pst\" could not be created"))
      << Narrow(run.messages[0]);
  EXPECT_EQ(0, page->m_nRunning);
  EXPECT_TRUE(IsEnabled(page->GetSafeHwnd(), IDC_DEST_SPLIT));
}

// A destination that is a file: no run, a message naming it, the wizard home.
TEST_F(EngineRuns, ADestinationThatIsAFileIsRefused) {
  cvtest::Watchdog dog(120000, "DestinationFile");
  ASSERT_NE(nullptr, OpenSource(Store(ThreeFolders(1), L"three.pst")));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
  ASSERT_NE(nullptr, page);
  std::wstring file = m_sources.Path() + L"\\three.pst";
  RunOutcome run = SplitDest(page, file);
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(run.home);
  ASSERT_EQ(1u, run.messages.size());
  EXPECT_NE(std::wstring::npos, run.messages[0].find(file + L"\": it is a file, not a folder"))
      << Narrow(run.messages[0]);
  EXPECT_EQ(1u, FilesIn(m_sources.Path() + L"\\").size());
}

// Stop while the first of three folders is copied: that folder's file is finished and listed, no
// further file is made.
TEST_F(EngineRuns, StopFinishesTheFileInHandAndStartsNoOther) {
  cvtest::Watchdog dog(300000, "Stop");
  // The first folder big enough for the stop to come while it is copied.
  FixtureStore store = ThreeFolders(10);
  for (int i = 0; i < 4000; ++i) store.items.push_back(FixtureItem{u"Inbox", u"bulk"});
  ASSERT_NE(nullptr, OpenSource(Store(store, L"many.pst")));
  CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SEPARATE_FOLDERS);
  ASSERT_NE(nullptr, page);
  page->m_arrSelectedFolders.RemoveAll();
  for (const wchar_t* f : {L"\\\\Fixture\\Inbox", L"\\\\Fixture\\Sent", L"\\\\Fixture\\Work\\Projects"})
    page->m_arrSelectedFolders.Add(f);
  HWND hwnd = page->GetSafeHwnd();
  cvtest::Type(GetDlgItem(hwnd, IDC_DEST_PATH), m_sources.Path().c_str());
  cvtest::Click(GetDlgItem(hwnd, IDC_DEST_ADD_TO_PROFILE));
  cvtest::Click(GetDlgItem(hwnd, IDC_DEST_SPLIT));
  ASSERT_TRUE(pagetest::PumpUntil([&] { return page->m_progressItems.GetPos() > 10; }, 60000));
  RunOutcome run;
  {
    DialogScript script;
    script.Press(IDYES);
    cvtest::Click(GetDlgItem(hwnd, IDC_DEST_STOP));
    run = FollowRun(120000);
  }
  ASSERT_TRUE(run.result && run.home);
  ASSERT_EQ(1u, run.files.size());
  EXPECT_NE(std::wstring::npos, run.files[0].find(L"\\Inbox.pst"));
  Contents got = Read(run.files[0]);
  EXPECT_GT(got.Items(), 0u);
  EXPECT_LT(got.Items(), 4010u);
  EXPECT_TRUE(run.messages.empty()) << "a stop loses nothing that is to be reported";
}

// The new files' format, encryption and password as chosen; with a password, compressible
// encryption.
TEST_F(EngineRuns, FormatEncryptionAndPasswordAsChosen) {
  cvtest::Watchdog dog(300000, "Formats");
  std::wstring source = Store(ThreeFolders(2), L"three.pst");
  const struct {
    bool ansi;
    int row;  // "No Encryption", "Compressed Encryption", "Best Encryption"
    const wchar_t* password;
    pst::ndb::Format format;
    pst::CryptMethod crypt;
  } cases[] = {
      {false, 0, L"", pst::ndb::Format::Unicode, pst::CryptMethod::None},
      {true, 1, L"", pst::ndb::Format::Ansi, pst::CryptMethod::Permute},
      {false, 2, L"", pst::ndb::Format::Unicode, pst::CryptMethod::Cyclic},
      {true, 2, L"s3cret", pst::ndb::Format::Ansi, pst::CryptMethod::Permute},
      {false, 0, L"s3cret", pst::ndb::Format::Unicode, pst::CryptMethod::Permute},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    ShowWindow(First(), SW_HIDE);
    ASSERT_NE(nullptr, OpenSource(source));
    CVeltPSTSplitDesPathDlg* page = FolderModePage(IDC_OPTION_SINGLE_FOLDERS);
    ASSERT_NE(nullptr, page);
    TempFolder out;
    RunOutcome run = SplitDest(page, out.Path(), NewFileOptions{c.password, c.ansi, c.row});
    ASSERT_TRUE(run.result && run.home);
    ASSERT_EQ(1u, run.files.size());
    Contents got = Read(run.files[0], c.password);
    EXPECT_EQ(c.format, got.format);
    EXPECT_EQ(c.crypt, got.crypt);
    EXPECT_EQ(*c.password != 0, got.password);
    EXPECT_EQ(6u, got.Items());
    KeepForReaders(run.files[0], L"variant" + std::to_wstring(n++) + L"__fixture");
  }
}

}  // namespace
