// The result dialog, run modally on a worker thread as the engines run it: the completion text,
// the output folder as a link to Explorer, the new files in creation order, OK, and the keys that
// do nothing.
#include <atomic>
#include <string>
#include <vector>

#include "VeltNewPSTFilesDlg.h"
#include "split_pages_fixture.h"

namespace {

struct ResultRun {
  CString folder;
  CStringArray files;
  std::atomic<INT_PTR> result{-2};
};

UINT ShowResultOnWorker(LPVOID pParam) {
  auto* run = static_cast<ResultRun*>(pParam);
  CVeltNewPSTFilesDlg dlg;
  dlg.SetResultData(run->folder, &run->files);
  run->result = dlg.DoModal();
  return 0;
}

class ResultDialogTest : public WizardTest {
 protected:
  // Starts the dialog on a worker and waits for its window.
  HWND Start(ResultRun& run) {
    AfxBeginThread(ShowResultOnWorker, &run);
    HWND dialog = nullptr;
    pagetest::PumpUntil([&] { return (dialog = FindWorkerBox()) != nullptr; }, 10000);
    pagetest::Pump(50);
    return dialog;
  }
  std::vector<std::wstring> Rows(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_RESULT_FILE_LIST);
    std::vector<std::wstring> rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t text[MAX_PATH] = L"";
      LVITEMW item = {};
      item.pszText = text;
      item.cchTextMax = MAX_PATH;
      SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(&item));
      rows.push_back(text);
    }
    return rows;
  }
};

TEST_F(ResultDialogTest, ListsTheNewFilesAndLinksToTheOutputFolder) {
  cvtest::Watchdog dog(60000, "ResultDialogLists");
  ResultRun run;
  run.folder = L"C:\\out\\SeparateFldBased_Mar-05-2024(09-07-03-PM)\\";
  run.files.Add(run.folder + L"Inbox.pst");
  run.files.Add(run.folder + L"Sent Items.pst");
  run.files.Add(run.folder + L"Inbox, old.pst");
  HWND dialog = Start(run);
  ASSERT_NE(nullptr, dialog);

  EXPECT_EQ(CORVANE_PRODUCT_CAPTION, cvtest::TextOf(dialog));
  EXPECT_EQ(std::wstring(run.folder), TextOfItem(dialog, IDC_RESULT_OUTPUT_FOLDER));
  EXPECT_EQ((std::vector<std::wstring>{std::wstring(run.files[0]), std::wstring(run.files[1]),
                                       std::wstring(run.files[2])}),
            Rows(dialog));
  HWND header = reinterpret_cast<HWND>(SendMessageW(GetDlgItem(dialog, IDC_RESULT_FILE_LIST), LVM_GETHEADER, 0, 0));
  wchar_t title[64] = L"";
  HDITEMW column = {};
  column.mask = HDI_TEXT | HDI_WIDTH;
  column.pszText = title;
  column.cchTextMax = 64;
  SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&column));
  EXPECT_STREQ(L"PST File Name", title);
  EXPECT_EQ(600, column.cxy);

  // Enter and Escape do nothing; a click on the folder opens Explorer on it; OK ends the dialog.
  pagetest::PostKey(GetDlgItem(dialog, IDC_RESULT_FILE_LIST), VK_RETURN);
  pagetest::PostKey(GetDlgItem(dialog, IDC_RESULT_FILE_LIST), VK_ESCAPE);
  pagetest::Pump(200);
  EXPECT_TRUE(IsWindow(dialog));
  EXPECT_EQ(-2, run.result);
  pagetest::ClickAt(GetDlgItem(dialog, IDC_RESULT_OUTPUT_FOLDER), 3, 3);
  std::vector<pagetest::ShellCall> calls = m_shell.Calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(L"explorer.exe", calls[0].file);
  // The folder without its closing backslash, which would escape the closing quote.
  EXPECT_EQ(L"/select,\"C:\\out\\SeparateFldBased_Mar-05-2024(09-07-03-PM)\"", calls[0].parameters);

  cvtest::PressButton(dialog, IDC_RESULT_OK);
  ASSERT_TRUE(pagetest::PumpUntil([&] { return run.result != -2; }, 10000));
  EXPECT_EQ(IDOK, run.result);
}

TEST_F(ResultDialogTest, ARunWithoutNewFilesShowsAnEmptyListAndTheCaptionCloseEndsIt) {
  cvtest::Watchdog dog(60000, "ResultDialogEmpty");
  ResultRun run;
  run.folder = L"C:\\out\\DateRangeBased_Jan-01-2024(12-00-00-AM)\\";
  HWND dialog = Start(run);
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(Rows(dialog).empty());
  EXPECT_EQ(nullptr, GetWindow(dialog, GW_OWNER)) << "no parent: no page is disabled under it";
  PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(pagetest::PumpUntil([&] { return run.result != -2; }, 10000));
  EXPECT_EQ(IDCANCEL, run.result);
}

}  // namespace
