// The sender-address page over stores made at test time and opened by the first page as a user
// opens them: the distinct senders (letter case merged), progress and percentage, Stop, the
// refusals while the enumeration works, the header's check-all box, and Next.
#include <string>
#include <vector>

#include <cwctype>
#include <set>

#include "VeltPSTSplitDesPathDlg.h"
#include "VeltSplitPSTSenderMailIdDlg.h"
#include "pst/messaging/store.h"
#include "sender_store.h"
#include "split_pages_fixture.h"

namespace {

using pagetest::DialogScript;

const wchar_t kRefusal[] = L"Please wait while process is running";
const wchar_t kNoneChecked[] = L"Please select item from the list to continue the split process.";

std::u16string U16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// Inbox: two spellings of one sender, one address under two names, an item without a sender;
// Sent Items: one more sender. Seven items.
std::vector<SenderFolder> MixedSenders() {
  return {
      {u"Inbox",
       {{u"hello", u"Alice Archer", u"alice@example.com"},
        {u"again", u"ALICE ARCHER", u"Alice@Example.COM"},
        {u"from bob", u"Bob", u"bob@example.com"},
        {u"from robert", u"Robert", u"bob@example.com"},
        {u"no sender", u"", u""},
        {u"third", u"alice archer", u"alice@example.com"}}},
      {u"Sent Items", {{u"sent", u"Carol", u"carol@example.com"}}},
  };
}

// A store whose enumeration lasts a few seconds, for the tests that act while it works: made once
// and kept in the temporary folder for later runs (the same every time).
std::wstring LongStorePath() {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  std::wstring path = std::wstring(base) + L"cv-split-senders-12000.pst";
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  std::vector<SenderFolder> folders;
  for (int f = 0; f < 4; ++f) {
    SenderFolder folder{u"Folder " + U16(std::to_wstring(f)), {}};
    for (int i = 0; i < 3000; ++i) {
      std::u16string n = U16(std::to_wstring(i % 40));
      folder.items.push_back({u"item " + n, u"Sender " + n, u"sender" + n + u"@example.com"});
    }
    folders.push_back(folder);
  }
  std::wstring partial = path + L".part";
  if (!MakeSenderStore(partial, u"Senders", folders).empty()) return std::wstring();
  MoveFileW(partial.c_str(), path.c_str());
  return path;
}

class SenderPageTest : public SplitPagesTest {
 protected:
  void SetUp() override {
    SplitPagesTest::SetUp();
    theApp.m_arrProfileNames.RemoveAll();
    theApp.m_strDefaultProfile.Empty();
  }
  void TearDown() override {
    SplitPagesTest::TearDown();  // deletes the pages (each waits for its worker) before the store goes
  }

  // Writes the store, opens it on the first page and goes on to the split-option page.
  CVeltPSTFileSplitOptionDlg* OpenStore(const std::vector<SenderFolder>& folders) {
    m_store = m_folder.Path() + L"\\senders.pst";
    std::string failure = MakeSenderStore(m_store, u"Senders", folders);
    EXPECT_EQ("", failure);
    return OpenStoreAt(m_store);
  }
  CVeltPSTFileSplitOptionDlg* OpenStoreAt(const std::wstring& path) {
    if (path.empty()) return nullptr;
    TypeSource(path);
    ClickFirst(IDC_FIRST_NEXT);
    if (m_pFirst->m_pFileInfoDlg == nullptr) return nullptr;
    cvtest::Click(GetDlgItem(m_pFirst->m_pFileInfoDlg->GetSafeHwnd(), IDC_INFO_NEXT));
    pagetest::Pump(20);
    m_option = m_pFirst->m_pFileInfoDlg->m_pSplitOptionDlg;
    return m_option;
  }
  // Mode 3 and Next: the sender page, its enumeration started.
  CVeltSplitPSTSenderMailIdDlg* StartSenders() {
    cvtest::Click(GetDlgItem(m_option->GetSafeHwnd(), IDC_OPTION_BY_SENDER));
    cvtest::Click(GetDlgItem(m_option->GetSafeHwnd(), IDC_OPTION_NEXT));
    m_page = m_option->m_pSenderDlg;
    m_hwnd = m_page != nullptr ? m_page->GetSafeHwnd() : nullptr;
    return m_page;
  }
  // The enumeration's end hides the status text last.
  bool WaitForTheEnd(DWORD ms = 60000) {
    return pagetest::PumpUntil(
        [&] { return m_page->m_nRunning == 0 && IsShown(m_hwnd, IDC_SENDER_NEXT) && !IsShown(m_hwnd, IDC_SENDER_STATUS); },
        ms);
  }
  std::vector<std::pair<std::wstring, std::wstring>> Rows() {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    for (int i = 0; i < m_page->m_listSenders.GetItemCount(); ++i)
      rows.push_back({m_page->m_listSenders.GetItemText(i, 0).GetString(), m_page->m_listSenders.GetItemText(i, 1).GetString()});
    return rows;
  }
  int HeaderPicture() {
    HDITEM item = {};
    item.mask = HDI_IMAGE;
    HWND header = reinterpret_cast<HWND>(m_page->m_listSenders.SendMessage(LVM_GETHEADER, 0, 0));
    SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
  }
  void ClickHeader() {
    HWND header = reinterpret_cast<HWND>(m_page->m_listSenders.SendMessage(LVM_GETHEADER, 0, 0));
    RECT r = {};
    SendMessageW(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    pagetest::ClickAt(header, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  TempFolder m_folder;
  std::wstring m_store;
  CVeltPSTFileSplitOptionDlg* m_option = nullptr;
  CVeltSplitPSTSenderMailIdDlg* m_page = nullptr;
  HWND m_hwnd = nullptr;
};

TEST_F(SenderPageTest, ListsEachDistinctSenderOnceCheckedWithLetterCaseMerged) {
  cvtest::Watchdog dog(120000, "ListsEachDistinctSender");
  ASSERT_NE(nullptr, OpenStore(MixedSenders()));
  EXPECT_EQ(7, theApp.m_nTotalItems);
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());

  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"Alice Archer", L"alice@example.com"},
                                                               {L"Bob", L"bob@example.com"},
                                                               {L"Robert", L"bob@example.com"},
                                                               {L"", L""},
                                                               {L"Carol", L"carol@example.com"}}),
            Rows());
  for (int i = 0; i < m_page->m_listSenders.GetItemCount(); ++i) EXPECT_TRUE(m_page->m_listSenders.GetCheck(i)) << i;
  EXPECT_EQ(2, HeaderPicture()) << "every row checked: the check-all box is checked";

  // The end: every item visited, the percentage at 100, the page unlocked.
  EXPECT_EQ(7, m_page->m_nProcessedItems);
  EXPECT_EQ(L"100.00%", TextOfItem(m_hwnd, IDC_SENDER_PERCENT));
  EXPECT_EQ(L"Please wait while sub: sent is processing.......", TextOfItem(m_hwnd, IDC_SENDER_STATUS));
  for (int id : {IDC_SENDER_PERCENT, IDC_SENDER_STOP, IDC_SENDER_PROGRESS, IDC_SENDER_STATUS})
    EXPECT_FALSE(IsShown(m_hwnd, id)) << id;
  EXPECT_TRUE(IsShown(m_hwnd, IDC_SENDER_NEXT));
  EXPECT_TRUE(IsEnabled(m_hwnd, IDC_SENDER_BACK));
  EXPECT_TRUE(IsEnabled(m_hwnd, IDCANCEL));

  // Next keeps the checked addresses in list order, the same address twice when two names have it.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_NEXT));
  pagetest::Pump(20);
  EXPECT_EQ((std::vector<std::wstring>{L"alice@example.com", L"bob@example.com", L"bob@example.com", L"",
                                       L"carol@example.com"}),
            Strings(theApp.m_arrSelectedMailIds));
  ASSERT_NE(nullptr, m_page->m_pDesPathDlg);
  EXPECT_TRUE(m_page->m_pDesPathDlg->IsWindowVisible());
  EXPECT_EQ(3, m_page->m_pDesPathDlg->m_nSplitMode);
  EXPECT_FALSE(m_page->IsWindowVisible());
}

TEST_F(SenderPageTest, TheHeaderBoxAndTheChecksDecideWhatNextKeeps) {
  cvtest::Watchdog dog(120000, "TheHeaderBox");
  ASSERT_NE(nullptr, OpenStore(MixedSenders()));
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());
  theApp.m_arrSelectedMailIds.Add(L"kept@example.com");

  ClickHeader();  // every row unchecked
  EXPECT_EQ(1, HeaderPicture());
  DialogScript script;
  script.Press(IDOK);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_NEXT));
  EXPECT_EQ((std::vector<std::wstring>{kNoneChecked}), script.Texts());
  EXPECT_EQ((std::vector<std::wstring>{L"kept@example.com"}), Strings(theApp.m_arrSelectedMailIds));
  ASSERT_NE(nullptr, m_page->m_pDesPathDlg);
  EXPECT_EQ(nullptr, m_page->m_pDesPathDlg->GetSafeHwnd()) << "the new destination page has no window";
  EXPECT_TRUE(m_page->IsWindowVisible());

  m_page->m_listSenders.SetCheck(4, TRUE);
  m_page->m_listSenders.SetCheck(1, TRUE);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_NEXT));
  pagetest::Pump(20);
  EXPECT_EQ((std::vector<std::wstring>{L"bob@example.com", L"carol@example.com"}), Strings(theApp.m_arrSelectedMailIds));
  EXPECT_EQ(0, script.Unexpected());
}

TEST_F(SenderPageTest, WithoutItemsCountedThePercentageStaysAtZero) {
  cvtest::Watchdog dog(120000, "PercentageAtZero");
  ASSERT_NE(nullptr, OpenStore(MixedSenders()));
  theApp.m_nTotalItems = 0;
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ(7, m_page->m_nProcessedItems);
  EXPECT_EQ(L"0.00%", TextOfItem(m_hwnd, IDC_SENDER_PERCENT));
  EXPECT_EQ(5u, Rows().size());
}

TEST_F(SenderPageTest, OnlyTheSelectedFoldersAreWalked) {
  cvtest::Watchdog dog(120000, "OnlySelectedFolders");
  ASSERT_NE(nullptr, OpenStore(MixedSenders()));
  // Inbox cleared in the tree: Sent Items alone (and the top folder's siblings) are walked.
  CXHtmlTree& tree = m_option->m_treeFolders;
  for (HTREEITEM h = tree.GetChildItem(tree.GetRootItem()); h != nullptr; h = tree.GetNextSiblingItem(h))
    if (tree.GetItemText(h).Find(L"Inbox") == 0) ClickTreeBox(tree, h);
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"Carol", L"carol@example.com"}}), Rows());
  EXPECT_EQ(1, m_page->m_nProcessedItems);
  EXPECT_EQ(L"14.29%", TextOfItem(m_hwnd, IDC_SENDER_PERCENT)) << "1 of the source's 7 items";
}

TEST_F(SenderPageTest, RefusalsFromTheFirstMomentStopAndWhatStays) {
  cvtest::Watchdog dog(300000, "RefusalsAndStop");
  // Enough items that the enumeration is still at work when the user acts.
  ASSERT_NE(nullptr, OpenStoreAt(LongStorePath()));
  DialogScript script;
  for (int i = 0; i < 4; ++i) script.Press(IDOK);
  // Back at once, before the worker has even begun: refused.
  ASSERT_NE(nullptr, StartSenders());
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_BACK));
  pagetest::PumpUntil([&] { return IsShown(m_hwnd, IDC_SENDER_STOP); }, 10000);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_NEXT));  // hidden, but its command is still refused
  cvtest::Click(GetDlgItem(m_hwnd, IDCANCEL));
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_CAPTION_CLOSE));
  EXPECT_EQ(std::vector<std::wstring>(4, kRefusal), script.Texts());
  EXPECT_TRUE(m_page->IsWindowVisible());
  EXPECT_FALSE(pagetest::TakeQuit());

  // Stop: No goes on, Yes ends the walk early with the rows found so far.
  script.Press(IDNO);
  script.Press(IDYES);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_STOP));
  EXPECT_EQ(1, m_page->m_nRunning.load());
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_STOP));
  ASSERT_TRUE(WaitForTheEnd());
  ASSERT_EQ(6u, script.Seen().size());
  EXPECT_EQ(L"Are you sure to stop the enumeration of Sender Email Addresses.", script.Seen()[4].text);
  EXPECT_EQ(cvtest::BoxIcon::Information, script.Seen()[4].icon);
  EXPECT_LT(m_page->m_nProcessedItems, 12000);
  EXPECT_GT(m_page->m_nProcessedItems, 0);
  EXPECT_LE(Rows().size(), 40u);
  EXPECT_FALSE(Rows().empty());
  EXPECT_EQ(0, script.Unexpected());
}

TEST_F(SenderPageTest, ASourceThatCannotBeOpenedEndsTheEnumerationQuietly) {
  cvtest::Watchdog dog(120000, "CannotBeOpened");
  ASSERT_NE(nullptr, OpenStore(MixedSenders()));
  theApp.m_strSourcePath = m_folder.Path().c_str();  // a folder, not a PST file
  DialogScript script;
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_TRUE(script.Seen().empty()) << "no message";
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(IsEnabled(m_hwnd, IDC_SENDER_BACK));
  script.Press(IDOK);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_SENDER_NEXT));
  EXPECT_EQ((std::vector<std::wstring>{kNoneChecked}), script.Texts());
}

// Leaving the wizard (the pages deleted, as at the program's end) while an enumeration still works
// waits for it: nothing is deleted under the worker.
TEST_F(SenderPageTest, DeletingThePagesWaitsForTheEnumeration) {
  cvtest::Watchdog dog(300000, "DeletingWaits");
  ASSERT_NE(nullptr, OpenStoreAt(LongStorePath()));
  ASSERT_NE(nullptr, StartSenders());
  // At work: its Stop button is up, and it has shown its first items.
  ASSERT_TRUE(pagetest::PumpUntil([&] { return IsShown(m_hwnd, IDC_SENDER_STOP); }, 30000));
  pagetest::Pump(100);
  ASSERT_EQ(1, m_page->m_nRunning.load()) << "still at work";
  m_page->m_nRunning = 0;  // as a confirmed Stop leaves it; the worker still finishes its step
  delete m_pFirst;         // the whole chain, the sender page with it
  m_pFirst = nullptr;
  theApp.m_pMainWnd = nullptr;
  SUCCEED() << "the worker ended before its page was gone";
}

// Many senders: finding whether a sender is listed costs no look at the rows, and the list is
// drawn in batches, so the walk takes seconds. (Comparing with every row, a message to the list
// for each, would take hours here; 100,000 items of 5,000 senders took 17 s, most of it the store
// library's own reading.)
TEST_F(SenderPageTest, ManySendersAreEnumeratedInSeconds) {
  cvtest::Watchdog dog(600000, "ManySenders");
  SenderFolder inbox{u"Inbox", {}};
  const int items = 6000, senders = 2000;
  for (int i = 0; i < items; ++i) {
    std::u16string n = U16(std::to_wstring(i % senders));
    inbox.items.push_back({u"s", u"Sender " + n, u"sender" + n + u"@example.com"});
  }
  ASSERT_NE(nullptr, OpenStore({inbox}));
  DWORD start = GetTickCount();
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd(300000));
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(senders, m_page->m_listSenders.GetItemCount());
  EXPECT_EQ(items, m_page->m_nProcessedItems);
  EXPECT_EQ(L"Sender 1999", std::wstring(m_page->m_listSenders.GetItemText(senders - 1, 0)));
  EXPECT_EQ(2, HeaderPicture());
  EXPECT_LT(elapsed, 60000u);
  printf("%d items of %d senders: %lu ms\n", items, senders, elapsed);
}

// A real sample (one address under three names among its senders): the page lists exactly the
// distinct name and address pairs that reading the file's items in the same order gives.
TEST_F(SenderPageTest, ARealSampleGivesTheDistinctSendersOfItsItems) {
  if (!pagetest::SamplesPresent()) GTEST_SKIP() << "sample PST files not found";
  cvtest::Watchdog dog(120000, "ARealSample");
  const std::wstring path = pagetest::SamplePath(L"uni-appointment-contact.pst");

  std::vector<std::pair<std::wstring, std::wstring>> expected;
  std::set<std::wstring> seen;
  int items = 0;
  pst::Store store = pst::Store::open(std::filesystem::path(path));
  store.walk([&](const pst::Folder& folder, int) {
    for (size_t i = 0; i < folder.item_count(); ++i) {
      pst::Message message = folder.item(i);
      std::u16string n = message.sender_name(), a = message.sender_email_address();
      std::wstring name(n.begin(), n.end()), address(a.begin(), a.end());
      std::wstring key = std::to_wstring(name.size()) + L":" + name + address;
      for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
      if (seen.insert(key).second) expected.push_back({name, address});
      ++items;
    }
  });
  ASSERT_EQ(3u, expected.size());

  DialogScript script;
  ASSERT_NE(nullptr, OpenStoreAt(path));
  EXPECT_TRUE(script.Seen().empty());
  ASSERT_NE(nullptr, StartSenders());
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ(items, m_page->m_nProcessedItems);
  EXPECT_EQ(expected, Rows());
  EXPECT_EQ(L"100.00%", TextOfItem(m_hwnd, IDC_SENDER_PERCENT));
}

}  // namespace
