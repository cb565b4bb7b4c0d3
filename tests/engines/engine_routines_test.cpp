// The routines the split engines are made of, on stores kept in memory by the store library's objects
// (the same objects as the registered library's, on an in-memory backend): the folder-tree copy and
// the pruning, the item loops with their filters, and what the run's report learns of every item
// that could not be copied.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "CorvanePSTSplitProj.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "rdo/memory_backend.h"
#include "rdo/session.h"
#include "rdo/standin.h"

namespace {

using Folder = rdo::MemoryBackend::Folder;

std::vector<std::wstring> Subjects(const Folder& folder) {
  std::vector<std::wstring> out;
  for (const auto& m : folder.items) out.push_back(m->subject);
  return out;
}

Folder* Child(const Folder& parent, const std::wstring& name) {
  for (const auto& f : parent.folders)
    if (f->name == name) return f.get();
  return nullptr;
}

rdo::FileTime Local(int y, int mo, int d, int h, int mi, int s) {
  SYSTEMTIME local = {static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                      static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), 0};
  SYSTEMTIME utc = {};
  TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
  FILETIME ft = {};
  SystemTimeToFileTime(&utc, &ft);
  return static_cast<rdo::FileTime>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    theApp.m_vecFolders.clear();
    theApp.m_vecDateRanges.clear();
    backend_ = std::make_shared<rdo::MemoryBackend>();
    source_ = &backend_->AddFile(L"C:\\data\\source.pst", L"Source");
    page_.m_nRunning = 1;
    page_.m_run.Reset();
  }
  void TearDown() override {
    SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
    RDOReleaseSession(sourceSession_);
    RDOReleaseSession(targetSession_);
    theApp.m_vecFolders.clear();
    theApp.m_vecDateRanges.clear();
    CoUninitialize();
  }

  CRDOSession* NewSession() {
    IDispatch* d = nullptr;
    EXPECT_EQ(S_OK, rdo::CreateSessionObject(backend_, &d));
    return new CRDOSession(d);
  }
  // The source opened, the new store made with the source's folder tree, the index built.
  void OpenBoth() {
    sourceSession_ = NewSession();
    ASSERT_TRUE(OpenSourceStore(sourceSession_, L"C:\\data\\source.pst", L""));
    targetSession_ = NewSession();
    CString failure;
    ASSERT_TRUE(CreateNewStore(targetSession_, L"C:\\out\\new.pst", 2, L"NEW", L"", 0, failure)) << failure.GetString();
    target_ = backend_->FindFile(L"C:\\out\\new.pst");
    CRDOFolder sourceRoot(RootFolderOf(sourceSession_));
    CRDOFolder targetRoot(RootFolderOf(targetSession_));
    page_.CopyFolderTree(sourceRoot, targetRoot);
    page_.m_run.sourceFolders.Build(sourceSession_);
    page_.m_run.StartFile(L"C:\\out\\new.pst");
  }
  // A loop of the page over each path, as an engine calls it.
  template <class Loop>
  void CopyEach(const std::vector<std::wstring>& paths, Loop loop) {
    for (const std::wstring& path : paths) (page_.*loop)(sourceSession_, targetSession_, path.c_str(), L"\\\\Source");
  }

  std::shared_ptr<rdo::MemoryBackend> backend_;
  rdo::MemoryBackend::File* source_ = nullptr;
  rdo::MemoryBackend::File* target_ = nullptr;
  CRDOSession* sourceSession_ = nullptr;
  CRDOSession* targetSession_ = nullptr;
  CVeltPSTSplitDesPathDlg page_;
};

TEST_F(Routines, TreeCopyGivesEachFolderItsTypeAndMergesNamesakes) {
  Folder& root = source_->root;
  root.Add(L"Tasks", L"IPF.Task").Add(L"Done", L"IPF.Task");
  root.Add(L"Calendar", L"IPF.Appointment");
  root.Add(L"Journal", L"IPF.Journal");
  root.Add(L"Odd", L"IPF.Custom.Thing");
  root.Add(L"Inbox", L"IPF.Note").Add(L"A", L"IPF.Note");
  root.Add(L"inbox", L"IPF.Note").Add(L"B", L"IPF.Note");
  OpenBoth();
  const Folder& copy = target_->root;
  const struct {
    const wchar_t* name;
    const wchar_t* type;
  } cases[] = {{L"Tasks", L"IPF.Task"}, {L"Calendar", L"IPF.Appointment"}, {L"Journal", L"IPF.Journal"},
               {L"Odd", L"IPF.Note"},  // no type passed: the library's default
               {L"Inbox", L"IPF.Note"}};
  for (const auto& c : cases) {
    const Folder* f = Child(copy, c.name);
    ASSERT_NE(nullptr, f) << std::string(c.name, c.name + wcslen(c.name));
    EXPECT_EQ(c.type, f->containerClass);
  }
  ASSERT_NE(nullptr, Child(*Child(copy, L"Tasks"), L"Done"));
  EXPECT_EQ(nullptr, Child(copy, L"inbox")) << "a namesake in another letter case is merged";
  const Folder* inbox = Child(copy, L"Inbox");
  EXPECT_NE(nullptr, Child(*inbox, L"A"));
  EXPECT_NE(nullptr, Child(*inbox, L"B"));

  // A stop: the next copy visits no folder at all.
  CRDOSession* again = NewSession();
  CString failure;
  ASSERT_TRUE(CreateNewStore(again, L"C:\\out\\stopped.pst", 2, L"S", L"", 0, failure));
  page_.m_nRunning = 0;
  {
    CRDOFolder sourceRoot(RootFolderOf(sourceSession_));
    CRDOFolder targetRoot(RootFolderOf(again));
    page_.CopyFolderTree(sourceRoot, targetRoot);
  }
  EXPECT_TRUE(backend_->FindFile(L"C:\\out\\stopped.pst")->root.folders.empty());
  RDOReleaseSession(again);
}

TEST_F(Routines, PruningKeepsFoldersWithItemsAndTheFoldersAboveThem) {
  Folder& root = source_->root;
  root.Add(L"Empty").Add(L"Deeper").Add(L"Deepest");
  root.Add(L"Kept").Add(L"Full").AddItem(L"one");
  root.Add(L"Kept2").AddItem(L"two");
  OpenBoth();
  CopyEach({L"\\\\Source\\Kept\\Full", L"\\\\Source\\Kept2"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  // After a stop the whole store is still pruned.
  page_.m_nRunning = 0;
  CRDOFolder targetRoot(RootFolderOf(targetSession_));
  page_.DeleteEmptyFolders(targetRoot);
  const Folder& copy = target_->root;
  EXPECT_EQ(nullptr, Child(copy, L"Empty")) << "emptied bottom-up, none skipped";
  ASSERT_NE(nullptr, Child(copy, L"Kept"));
  EXPECT_NE(nullptr, Child(*Child(copy, L"Kept"), L"Full"));
  EXPECT_NE(nullptr, Child(copy, L"Kept2"));
  EXPECT_EQ(2u, copy.folders.size());
}

// Sibling folders whose names differ only in letter case, or not at all, share one folder of the
// new store; each one's own items are copied, once.
TEST_F(Routines, NamesakeFoldersEachGiveTheirOwnItemsOnce) {
  Folder& root = source_->root;
  Folder& upper = root.Add(L"Mail");
  upper.AddItem(L"Mail 1");
  upper.AddItem(L"Mail 2");
  Folder& lower = root.Add(L"mail");
  lower.AddItem(L"mail 1");
  Folder& dup1 = root.Add(L"Dup");
  dup1.AddItem(L"Dup first");
  Folder& dup2 = root.Add(L"Dup");
  dup2.AddItem(L"Dup second 1");
  dup2.AddItem(L"Dup second 2");
  OpenBoth();
  // The split-option page lists the exact duplicates once, the case variants apart.
  CopyEach({L"\\\\Source\\Mail", L"\\\\Source\\mail", L"\\\\Source\\Dup"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  const Folder& copy = target_->root;
  ASSERT_EQ(2u, copy.folders.size());
  EXPECT_EQ((std::vector<std::wstring>{L"Mail 1", L"Mail 2", L"mail 1"}), Subjects(*Child(copy, L"Mail")));
  EXPECT_EQ((std::vector<std::wstring>{L"Dup first", L"Dup second 1", L"Dup second 2"}), Subjects(*Child(copy, L"Dup")));
  EXPECT_EQ(0, page_.m_run.report.ItemsNotCopiedCount());
}

TEST_F(Routines, SenderFilterIgnoresLetterCase) {
  Folder& inbox = source_->root.Add(L"Inbox");
  const wchar_t* senders[] = {L"ann@example.com", L"ANN@Example.COM", L"bob@example.com", L"", L" ann@example.com"};
  for (const wchar_t* s : senders) inbox.AddItem(std::wstring(L"from ") + s).senderAddress = s;
  OpenBoth();
  page_.m_arrSelectedMailIds.Add(L"Ann@example.com");
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyItemsOfSelectedSenders);
  EXPECT_EQ((std::vector<std::wstring>{L"from ann@example.com", L"from ANN@Example.COM"}),
            Subjects(*Child(target_->root, L"Inbox")));

  // With no address checked nothing is copied, and nothing counts as lost.
  page_.m_arrSelectedMailIds.RemoveAll();
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyItemsOfSelectedSenders);
  EXPECT_EQ(2u, Child(target_->root, L"Inbox")->items.size());
  EXPECT_FALSE(page_.m_run.report.HasFailures());
}

TEST_F(Routines, DateFiltersTakeWholeDaysAndFallBackToTheSecondDate) {
  Folder& inbox = source_->root.Add(L"Inbox");
  struct Case {
    const wchar_t* subject;
    rdo::FileTime delivery;  // 0: none
    rdo::FileTime creation;  // 0: none
  } items[] = {
      {L"a second before", Local(2024, 3, 9, 23, 59, 59), 0},
      {L"at the start", Local(2024, 3, 10, 0, 0, 0), 0},
      {L"at the end", Local(2024, 3, 12, 23, 59, 59), 0},
      {L"a second after", Local(2024, 3, 13, 0, 0, 0), 0},
      {L"only created inside", 0, Local(2024, 3, 11, 12, 0, 0)},
      {L"no date at all", 0, 0},
      {L"in the second range", Local(2025, 1, 1, 8, 0, 0), 0},
  };
  for (const Case& c : items) {
    auto& m = inbox.AddItem(c.subject);
    if (c.delivery) m.delivery = c.delivery;
    if (c.creation) m.creation = c.creation;
  }
  OpenBoth();
  COleDateTime start(2024, 3, 10, 0, 0, 0), end(2024, 3, 12, 23, 59, 59);
  page_.CopyItemsInRange(sourceSession_, targetSession_, L"\\\\Source\\Inbox", L"\\\\Source", start, end);
  EXPECT_EQ((std::vector<std::wstring>{L"at the start", L"at the end", L"only created inside"}),
            Subjects(*Child(target_->root, L"Inbox")));

  // Any range: an item inside two ranges once; with no range at all, every item.
  theApp.m_vecDateRanges = {DateRange(start, end), DateRange(COleDateTime(2024, 3, 12, 0, 0, 0), end),
                            DateRange(COleDateTime(2025, 1, 1, 0, 0, 0), COleDateTime(2025, 1, 1, 23, 59, 59))};
  Child(target_->root, L"Inbox")->items.clear();
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyItemsInAnyRange);
  EXPECT_EQ((std::vector<std::wstring>{L"at the start", L"at the end", L"only created inside", L"in the second range"}),
            Subjects(*Child(target_->root, L"Inbox")));
  theApp.m_vecDateRanges.clear();
  Child(target_->root, L"Inbox")->items.clear();
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyItemsInAnyRange);
  EXPECT_EQ(7u, Child(target_->root, L"Inbox")->items.size());
  EXPECT_FALSE(page_.m_run.report.HasFailures());
}

// The first date failing after its retry counts as not valid: the second date decides.
TEST_F(Routines, AFirstDateThatCannotBeReadGivesWayToTheSecond) {
  auto& m = source_->root.Add(L"Inbox").AddItem(L"dated by creation");
  m.delivery = Local(2020, 1, 1, 0, 0, 0);
  m.creation = Local(2024, 3, 11, 12, 0, 0);
  OpenBoth();
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Item.0x29=2");
  page_.CopyItemsInRange(sourceSession_, targetSession_, L"\\\\Source\\Inbox", L"\\\\Source",
                         COleDateTime(2024, 3, 10, 0, 0, 0), COleDateTime(2024, 3, 12, 23, 59, 59));
  EXPECT_EQ((std::vector<std::wstring>{L"dated by creation"}), Subjects(*Child(target_->root, L"Inbox")));
}

// Whatever cannot be copied is counted, with the folder and the library's description; nothing is
// saved in its place.
TEST_F(Routines, EveryItemThatCannotBeCopiedIsCounted) {
  Folder& inbox = source_->root.Add(L"Inbox");
  for (const wchar_t* s : {L"one", L"two", L"three"}) inbox.AddItem(s);
  source_->root.Add(L"Sent").AddItem(L"sent one");
  theApp.m_vecFolders.push_back(FolderRecord());
  theApp.m_vecFolders.back().strPath = L"\\\\Source\\Sent";
  theApp.m_vecFolders.back().nItemCount = 1;
  OpenBoth();

  // A save that fails twice, and a copy that fails twice.
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Item.6=2:0x80040116,Item.5@three=2");
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  EXPECT_EQ((std::vector<std::wstring>{L"two"}), Subjects(*Child(target_->root, L"Inbox")))
      << "no empty item stands in for one whose copy failed";
  EXPECT_EQ(2, page_.m_run.report.ItemsNotCopiedCount());
  CString message = page_.m_run.report.Message();
  EXPECT_NE(-1, message.Find(L"2 items could not be copied")) << message.GetString();
  EXPECT_NE(-1, message.Find(L"\\\\Source\\Inbox")) << message.GetString();

  // A source folder whose items cannot be listed: the first page's count of it.
  SetEnvironmentVariableW(rdo::kFailEnvVar, L"Items.1@Sent=2");
  CopyEach({L"\\\\Source\\Sent"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  EXPECT_EQ(3, page_.m_run.report.ItemsNotCopiedCount());

  // A folder of the new store that is gone: every item of the source folder counts.
  SetEnvironmentVariableW(rdo::kFailEnvVar, nullptr);
  target_->root.folders.clear();
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  EXPECT_EQ(6, page_.m_run.report.ItemsNotCopiedCount());
  EXPECT_NE(-1, page_.m_run.report.Message().Find(L"6 items could not be copied"));
}

// A new file that reaches its format's limit takes nothing more; the items meant for it count.
TEST_F(Routines, AFullFileTakesNoMoreAndTheRestIsCounted) {
  Folder& inbox = source_->root.Add(L"Inbox");
  for (int i = 0; i < 5; ++i) inbox.AddItem(L"item " + std::to_wstring(i));
  OpenBoth();
  target_->roomForItems = 2;
  CopyEach({L"\\\\Source\\Inbox"}, &CVeltPSTSplitDesPathDlg::CopyFolderItems);
  EXPECT_EQ(2u, Child(target_->root, L"Inbox")->items.size());
  EXPECT_EQ(3, page_.m_run.report.ItemsNotCopiedCount());
  CString message = page_.m_run.report.Message();
  EXPECT_NE(-1, message.Find(L"C:\\out\\new.pst")) << message.GetString();
  EXPECT_NE(-1, message.Find(L"size limit")) << message.GetString();
}

}  // namespace
