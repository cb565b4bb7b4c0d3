// The split-option page: the folder tree built from the wizard state (texts, pictures, bold,
// checks, expansion), the smart checks a user changes, the mode radios and information buttons,
// and Next in every mode.
#include <string>
#include <vector>

#include "VeltPSTSplitByDateRangeDlg.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "VeltSplitPSTBySizeDlg.h"
#include "VeltSplitPSTSenderMailIdDlg.h"
#include "split_pages_fixture.h"

namespace {

using pagetest::DialogScript;
using State = CXHtmlTree::CheckState;

struct TreeRow {
  std::wstring text;
  int image;
  bool bold;
  State check;
  bool expanded;
  int depth;
};

std::vector<TreeRow> ReadTree(CXHtmlTree& tree) {
  // The items in tree order, each with its depth.
  std::vector<std::pair<HTREEITEM, int>> order;
  std::vector<std::pair<HTREEITEM, int>> todo;
  for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) todo.insert(todo.begin(), {h, 0});
  while (!todo.empty()) {
    auto [h, depth] = todo.back();
    todo.pop_back();
    order.push_back({h, depth});
    std::vector<HTREEITEM> children;
    for (HTREEITEM c = tree.GetChildItem(h); c != nullptr; c = tree.GetNextSiblingItem(c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) todo.push_back({*it, depth + 1});
  }
  std::vector<TreeRow> rows;
  for (auto [h, depth] : order) {
    int image = -1, selected = -1;
    tree.GetItemImage(h, image, selected);
    EXPECT_EQ(image, selected);
    rows.push_back({tree.GetItemText(h).GetString(), image, (tree.GetItemState(h, TVIS_BOLD) & TVIS_BOLD) != 0,
                    tree.GetCheckState(h), (tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0, depth});
  }
  return rows;
}

HTREEITEM FindItem(CXHtmlTree& tree, const wchar_t* text) {
  for (HTREEITEM h = tree.GetRootItem(); h != nullptr;) {
    if (tree.GetItemText(h) == text) return h;
    HTREEITEM next = tree.GetChildItem(h);
    while (next == nullptr && h != nullptr) {
      next = tree.GetNextSiblingItem(h);
      if (next == nullptr) h = tree.GetParentItem(h);
    }
    h = next;
  }
  return nullptr;
}

TEST_F(SplitPagesTest, ExampleStoreGivesTheTreeOfTheExample) {
  cvtest::Watchdog dog(60000, "ExampleStoreGivesTheTreeOfTheExample");
  UseExampleStore();
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  std::vector<TreeRow> rows = ReadTree(option->m_treeFolders);
  ASSERT_EQ(4u, rows.size());
  const TreeRow expected[] = {
      {L"Top", 10, false, State::STATE_CHECKED, true, 0},
      {L"Inbox[25]", 3, true, State::STATE_CHECKED, true, 1},
      {L"Sub[3]", 10, true, State::STATE_CHECKED, false, 2},
      {L"Sent Items", 7, false, State::STATE_CHECKED, false, 1},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(expected[i].text, rows[i].text);
    EXPECT_EQ(expected[i].image, rows[i].image);
    EXPECT_EQ(expected[i].bold, rows[i].bold);
    EXPECT_EQ(expected[i].check, rows[i].check);
    EXPECT_EQ(expected[i].expanded, rows[i].expanded);
    EXPECT_EQ(expected[i].depth, rows[i].depth);
  }
  // Mode 1 is chosen, the wait text hidden, and the tree's pictures come from bitmap 181.
  HWND page = option->GetSafeHwnd();
  EXPECT_TRUE(IsChecked(page, IDC_OPTION_BY_SIZE));
  for (int id : {IDC_OPTION_BY_DATE, IDC_OPTION_BY_SENDER, IDC_OPTION_SINGLE_FOLDERS, IDC_OPTION_SEPARATE_FOLDERS})
    EXPECT_FALSE(IsChecked(page, id)) << id;
  EXPECT_FALSE(IsShown(page, IDC_OPTION_WAIT_TEXT));
  EXPECT_EQ(18, option->m_imageList.GetImageCount());
}

TEST(FolderPictures, WellKnownNamesTable) {
  const struct {
    const wchar_t* name;
    int image;
  } cases[] = {
      {L"Junk E-mail", 14}, {L"inbox", 3},          {L"INBOX", 3},          {L"Outbox", 6},
      {L"RSS Feeds", 17},   {L"Sent Items", 7},     {L"Drafts", 2},         {L"Deleted Items", 16},
      {L"Large Mail", 15},  {L"Unread Mail", 15},   {L"Categorized Mail", 15}, {L"search folders", 15},
      {L"My Searches", 15}, {L"research", 10},      {L"Calendar", 1},       {L"Tasks", 8},
      {L"Journal", 4},      {L"Notes", 5},          {L"Contacts", 11},      {L"Personal Folders", 10},
      {L"Inbox2", 10},      {L"", 10},
  };
  for (const auto& c : cases) EXPECT_EQ(c.image, FolderImageByName(c.name)) << std::wstring(c.name);
}

TEST_F(SplitPagesTest, ClearingOneBranchLeavesItsParentPartlyCheckedAndUncollected) {
  cvtest::Watchdog dog(60000, "ClearingOneBranch");
  UseExampleStore();
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  CXHtmlTree& tree = option->m_treeFolders;
  HTREEITEM sent = FindItem(tree, L"Sent Items");
  ClickTreeBox(tree, sent);
  EXPECT_EQ(State::STATE_UNCHECKED, tree.GetCheckState(sent));
  EXPECT_EQ(State::STATE_PARTIAL, tree.GetCheckState(FindItem(tree, L"Top")));

  ChooseModeAndNext(option, IDC_OPTION_SEPARATE_FOLDERS);
  EXPECT_EQ((std::vector<std::wstring>{L"\\\\Top\\Inbox", L"\\\\Top\\Inbox\\Sub"}),
            Strings(theApp.m_arrSelectedFolderPaths));
  EXPECT_EQ(5, theApp.m_nSplitMode);
}

// Next in each mode: the mode written, the checked folders collected in tree order (the root
// first), the mode's page made, shown and kept in its slot, and this page hidden.
TEST_F(SplitPagesTest, NextInEveryModeMakesThatModesPage) {
  cvtest::Watchdog dog(120000, "NextInEveryMode");
  UseExampleStore();
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  const struct {
    int radio;
    int mode;
    CRuntimeClass* pageClass;
  } cases[] = {
      {IDC_OPTION_BY_SIZE, 1, RUNTIME_CLASS(CVeltSplitPSTBySizeDlg)},
      {IDC_OPTION_BY_DATE, 2, RUNTIME_CLASS(CVeltPSTSplitByDateRangeDlg)},
      {IDC_OPTION_BY_SENDER, 3, RUNTIME_CLASS(CVeltSplitPSTSenderMailIdDlg)},
      {IDC_OPTION_SINGLE_FOLDERS, 4, RUNTIME_CLASS(CVeltPSTSplitDesPathDlg)},
      {IDC_OPTION_SEPARATE_FOLDERS, 5, RUNTIME_CLASS(CVeltPSTSplitDesPathDlg)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    DialogScript script;  // the sender page finds no store at the made-up path: its enumeration ends quietly
    ChooseModeAndNext(option, c.radio);
    EXPECT_EQ(c.mode, theApp.m_nSplitMode);
    EXPECT_EQ((std::vector<std::wstring>{L"\\\\Top", L"\\\\Top\\Inbox", L"\\\\Top\\Inbox\\Sub", L"\\\\Top\\Sent Items"}),
              Strings(theApp.m_arrSelectedFolderPaths));
    CDialog* made = nullptr;
    switch (c.mode) {
      case 1: made = option->m_pSizeDlg; break;
      case 2: made = option->m_pDateRangeDlg; break;
      case 3: made = option->m_pSenderDlg; break;
      default: made = option->m_pDesPathDlg; break;
    }
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsKindOf(c.pageClass));
    EXPECT_TRUE(made->IsWindowVisible());
    EXPECT_EQ(option->GetSafeHwnd(), ::GetWindow(made->GetSafeHwnd(), GW_OWNER));
    EXPECT_FALSE(option->IsWindowVisible());
    if (c.mode == 3) {
      auto* sender = static_cast<CVeltSplitPSTSenderMailIdDlg*>(made);
      pagetest::PumpUntil([&] { return sender->m_nRunning == 0; }, 20000);
    }
    // Back to the split-option page for the next mode.
    made->ShowWindow(SW_HIDE);
    option->ShowWindow(SW_SHOW);
    EXPECT_EQ(0, script.Unexpected());
  }
  // Pages of the other modes stay owned until the split-option page goes.
  EXPECT_NE(nullptr, option->m_pSizeDlg);
  EXPECT_NE(nullptr, option->m_pDateRangeDlg);
  EXPECT_NE(nullptr, option->m_pSenderDlg);
}

TEST_F(SplitPagesTest, ModesFourAndFiveShareOneSlotAndEachNextMakesAFreshPage) {
  cvtest::Watchdog dog(60000, "ModesFourAndFiveShareOneSlot");
  UseExampleStore();
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  ChooseModeAndNext(option, IDC_OPTION_SINGLE_FOLDERS);
  HWND first = option->m_pDesPathDlg->GetSafeHwnd();
  cvtest::Click(GetDlgItem(first, IDC_DEST_BACK));
  pagetest::Pump(20);
  EXPECT_FALSE(IsWindow(first)) << "Back destroys the destination page's window";
  EXPECT_TRUE(option->IsWindowVisible());
  ChooseModeAndNext(option, IDC_OPTION_SEPARATE_FOLDERS);
  ASSERT_NE(nullptr, option->m_pDesPathDlg);
  EXPECT_EQ(5, option->m_pDesPathDlg->m_nSplitMode);
  EXPECT_TRUE(option->m_pDesPathDlg->IsWindowVisible());
}

TEST_F(SplitPagesTest, NoCheckedFolderIsRefusedUntilOneIsChecked) {
  cvtest::Watchdog dog(60000, "NoCheckedFolderIsRefused");
  // A store of its root folder alone: one top-level item, which stays unchecked.
  theApp.m_vecFolders = {MakeFolder(L"\\\\Personal Folders", 2)};
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  HTREEITEM root = option->m_treeFolders.GetRootItem();
  ASSERT_NE(nullptr, root);
  EXPECT_EQ(L"Personal Folders[2]", std::wstring(option->m_treeFolders.GetItemText(root)));
  EXPECT_EQ(State::STATE_UNCHECKED, option->m_treeFolders.GetCheckState(root));

  DialogScript script;
  script.Press(IDOK);
  ChooseModeAndNext(option, IDC_OPTION_SINGLE_FOLDERS);
  ASSERT_EQ(1u, script.Seen().size());
  EXPECT_EQ(L"Please select file(s) to save.", script.Seen()[0].text);
  EXPECT_EQ(CORVANE_PRODUCT_CAPTION, script.Seen()[0].caption);
  EXPECT_EQ(cvtest::BoxIcon::Information, script.Seen()[0].icon);
  EXPECT_EQ(nullptr, option->m_pDesPathDlg);
  EXPECT_TRUE(option->IsWindowVisible());
  EXPECT_TRUE(theApp.m_arrSelectedFolderPaths.IsEmpty());
  EXPECT_FALSE(IsShown(option->GetSafeHwnd(), IDC_OPTION_WAIT_TEXT));

  ClickTreeBox(option->m_treeFolders, root);
  ChooseModeAndNext(option, IDC_OPTION_SINGLE_FOLDERS);
  EXPECT_EQ((std::vector<std::wstring>{L"\\\\Personal Folders"}), Strings(theApp.m_arrSelectedFolderPaths));
  EXPECT_NE(nullptr, option->m_pDesPathDlg);
}

TEST_F(SplitPagesTest, AnEmptyFolderListGivesAnEmptyTreeAndNextRefuses) {
  cvtest::Watchdog dog(60000, "AnEmptyFolderList");
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  EXPECT_EQ(0u, option->m_treeFolders.GetCount());
  DialogScript script;
  script.Press(IDOK);
  ChooseModeAndNext(option, IDC_OPTION_BY_SIZE);
  EXPECT_EQ((std::vector<std::wstring>{L"Please select file(s) to save."}), script.Texts());
  EXPECT_EQ(nullptr, option->m_pSizeDlg);
}

TEST_F(SplitPagesTest, ModeRadiosAreExclusiveAndInformationButtonsCarryTheirTexts) {
  cvtest::Watchdog dog(60000, "ModeRadios");
  UseExampleStore();
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  HWND page = option->GetSafeHwnd();
  const int radios[] = {IDC_OPTION_BY_SIZE, IDC_OPTION_BY_DATE, IDC_OPTION_BY_SENDER, IDC_OPTION_SINGLE_FOLDERS,
                        IDC_OPTION_SEPARATE_FOLDERS};
  for (int chosen : radios) {
    cvtest::Click(GetDlgItem(page, chosen));
    for (int id : radios) EXPECT_EQ(id == chosen, IsChecked(page, id)) << chosen << " " << id;
  }

  CButtonST* info[] = {&option->m_btnBySizeInfo, &option->m_btnByDateInfo, &option->m_btnBySenderInfo,
                       &option->m_btnSingleFoldersInfo, &option->m_btnSeparateFoldersInfo};
  const wchar_t* const starts[] = {L"Select this option to split large size PST file into several PST files",
                                   L"Select this option to split large size PST file into single PST file according to selected data range.",
                                   L"Select this option to split large size PST file into single PST file on the basis of selected sender",
                                   L"Select this option to split large size PST file into single PST file for selected folders.",
                                   L"Select this option to split large size PST file into output PST files on the basis of selected folders."};
  for (int i = 0; i < 5; ++i) {
    std::wstring tip = info[i]->GetTooltipText().GetString();
    EXPECT_EQ(0u, tip.find(starts[i])) << i << ": " << std::string(tip.begin(), tip.end());
    EXPECT_NE(std::wstring::npos, tip.find(L"Content of original PST file will remain unaffected.")) << i;
    EXPECT_TRUE(info[i]->IsTooltipActive());
    cvtest::Click(info[i]->GetSafeHwnd());  // a click sets the same text again
    EXPECT_EQ(tip, std::wstring(info[i]->GetTooltipText()));
  }
  EXPECT_EQ(L"Click next to continue the PST split process.", std::wstring(option->m_btnNext.GetTooltip()));
  EXPECT_EQ(L"Click back to get on the previous page", std::wstring(option->m_btnBack.GetTooltip()));
}

// One character drawn black on white with the font: the pixels of a bitmap of its own.
std::vector<DWORD> GlyphPixels(HFONT font, wchar_t ch) {
  const int side = 48;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = side;
  info.bmiHeader.biHeight = -side;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, font);
  RECT all = {0, 0, side, side};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 4, 4, &ch, 1);
  GdiFlush();
  std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + side * side);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

bool Blank(const std::vector<DWORD>& pixels) {
  for (DWORD p : pixels)
    if ((p & 0xFFFFFF) != 0xFFFFFF) return false;
  return true;
}

// Mail is international: a folder named in Japanese, Chinese, Korean or Cyrillic must be drawn in
// its own letters, in the tree's regular face and in the bold one of folders with items, and in
// the message font of the boxes and menus. A font without the glyphs (and no link to a font that
// has them) draws every such character as the same box, or not at all.
TEST_F(SplitPagesTest, FolderNamesInOtherScriptsAreDrawnAsTheirOwnLetters) {
  cvtest::Watchdog dog(60000, "FolderNamesInOtherScripts");
  theApp.m_vecFolders = {MakeFolder(L"\\\\Top", 0), MakeFolder(L"\\\\Top\\削除済みアイテム", 3),
                         MakeFolder(L"\\\\Top\\Входящие", 0)};
  CVeltPSTFileSplitOptionDlg* option = ShowOptionPage();
  ASSERT_NE(nullptr, option);
  std::vector<TreeRow> rows = ReadTree(option->m_treeFolders);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(L"削除済みアイテム[3]", rows[1].text);
  EXPECT_TRUE(rows[1].bold);
  EXPECT_EQ(L"Входящие", rows[2].text);
  EXPECT_FALSE(rows[2].bold);

  LOGFONTW treeFont = {};
  ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(option->m_treeFolders.SendMessage(WM_GETFONT, 0, 0)),
                         sizeof(treeFont), &treeFont));
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  const struct {
    const char* what;
    LOGFONTW font;
  } faces[] = {{"the tree's font", treeFont}, {"the message font", metrics.lfMessageFont}};
  const struct {
    const char* script;
    wchar_t first, second;
  } pairs[] = {{"kanji", L'削', L'除'}, {"katakana", L'ア', L'イ'}, {"hangul", L'받', L'편'}, {"cyrillic", L'Д', L'Ж'}};
  for (const auto& face : faces) {
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      LOGFONTW description = face.font;
      description.lfWeight = weight;
      HFONT font = CreateFontIndirectW(&description);
      ASSERT_NE(nullptr, font);
      for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(face.what) + (weight == FW_BOLD ? ", bold, " : ", regular, ") + pair.script);
        std::vector<DWORD> first = GlyphPixels(font, pair.first);
        std::vector<DWORD> second = GlyphPixels(font, pair.second);
        EXPECT_FALSE(Blank(first));
        EXPECT_NE(first, second) << "both drawn as the same box";
      }
      DeleteObject(font);
    }
  }
}

}  // namespace
