// The date-range page: the predefined periods on fixed moments, ranges added and removed by hand
// with the date pickers, the output radios, the two modes, and Next.
#include <string>
#include <vector>

#include "VeltPSTSplitByDateRangeDlg.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "split_pages_fixture.h"

namespace {

using pagetest::DialogScript;

// Hour, minute and second default to midnight.
COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return COleDateTime(y, mo, d, h, mi, s); }

// Rendering to text makes the expected and actual moments compare and print as readable strings.
std::wstring Show(const COleDateTime& dt) { return dt.Format(L"%Y-%m-%d %H:%M:%S").GetString(); }

// Week periods end on the latest Sunday on or before now, today included, and start on a Monday N
// weeks earlier. Wednesday 2024-06-12 gives 06-03 to 06-09, and Sunday 06-16 gives 06-10 to 06-16.
// Month and year periods cover the N whole calendar months or years before the current one:
// 2024-02-29 with three months gives 2023-11-01 to 2024-01-31. Every end is 23:59:59 of its last
// day.
TEST(PredefinedPeriods, WholeDaysOnFixedMoments) {
  const struct {
    const char* what;
    int period;
    COleDateTime now;
    COleDateTime start;
    COleDateTime end;
  } cases[] = {
      {"a Wednesday", PERIOD_LAST_1_WEEK, At(2024, 6, 12, 10, 15), At(2024, 6, 3), At(2024, 6, 9, 23, 59, 59)},
      {"a Sunday ends today", PERIOD_LAST_1_WEEK, At(2024, 6, 16, 9, 0), At(2024, 6, 10), At(2024, 6, 16, 23, 59, 59)},
      {"a Saturday", PERIOD_LAST_1_WEEK, At(2024, 6, 15, 23, 59, 59), At(2024, 6, 3), At(2024, 6, 9, 23, 59, 59)},
      {"two weeks", PERIOD_LAST_2_WEEKS, At(2024, 6, 12, 10, 15), At(2024, 5, 27), At(2024, 6, 9, 23, 59, 59)},
      {"three weeks over a month's end", PERIOD_LAST_3_WEEKS, At(2024, 6, 3, 0, 0, 1), At(2024, 5, 13),
       At(2024, 6, 2, 23, 59, 59)},
      {"a week over the year's end", PERIOD_LAST_1_WEEK, At(2024, 1, 2, 8, 0), At(2023, 12, 25),
       At(2023, 12, 31, 23, 59, 59)},
      {"one month in January", PERIOD_LAST_1_MONTH, At(2024, 1, 15, 12, 0), At(2023, 12, 1), At(2023, 12, 31, 23, 59, 59)},
      {"one month: a leap February", PERIOD_LAST_1_MONTH, At(2024, 3, 10), At(2024, 2, 1), At(2024, 2, 29, 23, 59, 59)},
      {"one month: a common February", PERIOD_LAST_1_MONTH, At(2023, 3, 31, 18, 0), At(2023, 2, 1),
       At(2023, 2, 28, 23, 59, 59)},
      {"three months in February", PERIOD_LAST_3_MONTHS, At(2024, 2, 29, 7, 0), At(2023, 11, 1),
       At(2024, 1, 31, 23, 59, 59)},
      {"six months", PERIOD_LAST_6_MONTHS, At(2024, 7, 31), At(2024, 1, 1), At(2024, 6, 30, 23, 59, 59)},
      {"nine months from September", PERIOD_LAST_9_MONTHS, At(2024, 9, 5), At(2023, 12, 1), At(2024, 8, 31, 23, 59, 59)},
      {"nine months from March", PERIOD_LAST_9_MONTHS, At(2024, 3, 1), At(2023, 6, 1), At(2024, 2, 29, 23, 59, 59)},
      {"one year", PERIOD_LAST_1_YEAR, At(2024, 5, 5), At(2023, 1, 1), At(2023, 12, 31, 23, 59, 59)},
      {"two years", PERIOD_LAST_2_YEARS, At(2024, 1, 1), At(2022, 1, 1), At(2023, 12, 31, 23, 59, 59)},
      {"three years", PERIOD_LAST_3_YEARS, At(2024, 12, 31, 23, 59, 59), At(2021, 1, 1), At(2023, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DateRange range;
    ASSERT_TRUE(PredefinedPeriodRange(c.period, c.now, range));
    EXPECT_EQ(Show(c.start), Show(range.dtStart));
    EXPECT_EQ(Show(c.end), Show(range.dtEnd));
    EXPECT_EQ(COleDateTime::valid, range.dtStart.GetStatus());
    EXPECT_EQ(COleDateTime::valid, range.dtEnd.GetStatus());
  }
  // All Time has no range, and codes outside the list are refused.
  DateRange untouched;
  for (int period : {static_cast<int>(PERIOD_ALL_TIME), -1, static_cast<int>(PERIOD_COUNT)})
    EXPECT_FALSE(PredefinedPeriodRange(period, At(2024, 6, 12), untouched)) << period;
}

// Both ends are inclusive: the end at 23:59:59 takes in the evening of the last day, while the
// next midnight and the second before the start stay out.
TEST(PredefinedPeriods, RangesIncludeTheWholeLastDay) {
  DateRange range;
  ASSERT_TRUE(PredefinedPeriodRange(PERIOD_LAST_1_WEEK, At(2024, 6, 12, 10, 15), range));
  EXPECT_TRUE(range.Contains(At(2024, 6, 3, 0, 0, 0)));
  EXPECT_TRUE(range.Contains(At(2024, 6, 9, 18, 30, 0)));  // an evening on the last day
  EXPECT_FALSE(range.Contains(At(2024, 6, 10, 0, 0, 0)));
  EXPECT_FALSE(range.Contains(At(2024, 6, 2, 23, 59, 59)));
}

// Opens the option page, picks the date mode and goes Next to reach the date-range page. A stale
// range is planted first to show that the page clears it.
class DateRangePageTest : public SplitPagesTest {
 protected:
  void SetUp() override {
    SplitPagesTest::SetUp();
    UseExampleStore();
    // Left over from an earlier visit: the page empties it.
    theApp.m_vecDateRanges.push_back(DateRange(At(2000, 1, 1), At(2000, 1, 2)));
    m_option = ShowOptionPage();
    ASSERT_NE(nullptr, m_option);
    ChooseModeAndNext(m_option, IDC_OPTION_BY_DATE);
    m_page = m_option->m_pDateRangeDlg;
    ASSERT_NE(nullptr, m_page);
    m_hwnd = m_page->GetSafeHwnd();
  }

  void SetPicker(int id, const COleDateTime& value) {
    SYSTEMTIME st = {};
    ASSERT_TRUE(value.GetAsSystemTime(st));
    // GDT_VALID marks the picker as holding a real time rather than none.
    SendMessageW(GetDlgItem(m_hwnd, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  }
  void Add(const COleDateTime& start, const COleDateTime& end) {
    SetPicker(IDC_DATE_START, start);
    SetPicker(IDC_DATE_END, end);
    // Setting both pickers and then clicking Add follows the same path a user would take.
    cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_ADD));
  }
  // A click on a row of the list, as the user selects it.
  void SelectRow(int row) {
    CRect rect;
    // The click lands 4 pixels inside the row's label, at its vertical middle. Pumping then lets
    // the selection take effect before the next step.
    m_page->m_listRanges.GetItemRect(row, &rect, LVIR_LABEL);
    pagetest::ClickAt(m_page->m_listRanges.GetSafeHwnd(), rect.left + 4, (rect.top + rect.bottom) / 2);
    pagetest::Pump(20);
  }
  // Reads the start and end text of each list row as they are shown.
  std::vector<std::pair<std::wstring, std::wstring>> Rows() {
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    for (int i = 0; i < m_page->m_listRanges.GetItemCount(); ++i)
      rows.push_back({m_page->m_listRanges.GetItemText(i, 0).GetString(), m_page->m_listRanges.GetItemText(i, 1).GetString()});
    return rows;
  }
  // Reads the shared wizard state, so that tests can check the list and the stored ranges stay in
  // step.
  std::vector<std::pair<std::wstring, std::wstring>> Ranges() {
    std::vector<std::pair<std::wstring, std::wstring>> ranges;
    for (const DateRange& r : theApp.m_vecDateRanges) ranges.push_back({Show(r.dtStart), Show(r.dtEnd)});
    return ranges;
  }

  CVeltPSTFileSplitOptionDlg* m_option = nullptr;
  CVeltPSTSplitByDateRangeDlg* m_page = nullptr;
  HWND m_hwnd = nullptr;
};

TEST_F(DateRangePageTest, StartsInManualModeWithOneFileForAllRanges) {
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());
  // Output code 2 goes with the single-file radio, and code 1 with the separate-file radio.
  EXPECT_EQ(2, theApp.m_nDateRangeOutput);
  EXPECT_TRUE(IsChecked(m_hwnd, IDC_DATE_MANUAL));
  EXPECT_FALSE(IsChecked(m_hwnd, IDC_DATE_PREDEFINED));
  EXPECT_TRUE(IsChecked(m_hwnd, IDC_DATE_SINGLE_OUTPUT));
  EXPECT_FALSE(IsChecked(m_hwnd, IDC_DATE_SEPARATE_OUTPUT));
  EXPECT_FALSE(IsEnabled(m_hwnd, IDC_DATE_PERIOD));
  for (int id : {IDC_DATE_START, IDC_DATE_END, IDC_DATE_RANGE_LIST, IDC_DATE_ADD, IDC_DATE_REMOVE,
                 IDC_DATE_SINGLE_OUTPUT, IDC_DATE_SEPARATE_OUTPUT})
    EXPECT_TRUE(IsEnabled(m_hwnd, id)) << id;

  CComboBox& periods = m_page->m_comboPeriod;
  // Later tests select rows by PERIOD_ values, so the row order must match those codes, with All
  // Time at 0.
  ASSERT_EQ(11, periods.GetCount());
  const wchar_t* const rows[] = {L"All Time", L"Last 1 week Items", L"Last 2 week Items", L"Last 3 week Items",
                                 L"Last 1 month Items", L"Last 3 month Items", L"Last 6 month Items",
                                 L"Last 9 month Items", L"Last 1 Year Items", L"Last 2 Year Items", L"Last 3 Year Items"};
  for (int i = 0; i < 11; ++i) {
    CString text;
    periods.GetLBText(i, text);
    EXPECT_EQ(std::wstring(rows[i]), std::wstring(text));
  }
  EXPECT_EQ(0, periods.GetCurSel());

  HDITEM column = {};
  wchar_t title[64] = L"";
  column.mask = HDI_TEXT | HDI_WIDTH;
  column.pszText = title;
  column.cchTextMax = 64;
  // Index 1 of the list header reads the second column's title and width.
  HWND header = reinterpret_cast<HWND>(m_page->m_listRanges.SendMessage(LVM_GETHEADER, 0, 0));
  SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&column));
  EXPECT_STREQ(L"End Date Time", title);
  EXPECT_EQ(200, column.cxy);
  EXPECT_NE(0u, m_page->m_listRanges.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
}

TEST_F(DateRangePageTest, RangesAddedByHandCoverWholeDays) {
  cvtest::Watchdog dog(60000, "RangesAddedByHand");
  // The script records each message box the page shows; an empty record means no box appeared.
  DialogScript script;
  // The pickers hold times of day; the range is of whole days.
  Add(At(2024, 3, 5, 15, 30), At(2024, 3, 7, 8, 0));
  // The same date in both pickers, the end's time earlier: a valid one-day range.
  Add(At(2024, 4, 1, 22, 0), At(2024, 4, 1, 6, 0));
  EXPECT_TRUE(script.Seen().empty());
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                {L"Tuesday, March 05, 2024", L"Thursday, March 07, 2024"},
                {L"Monday, April 01, 2024", L"Monday, April 01, 2024"}}),
            Rows());
  // The pickers' times of day are dropped: ranges run from 00:00:00 on the start day to 23:59:59
  // on the end day.
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                {L"2024-03-05 00:00:00", L"2024-03-07 23:59:59"}, {L"2024-04-01 00:00:00", L"2024-04-01 23:59:59"}}),
            Ranges());
}

TEST_F(DateRangePageTest, AddRefusesAStartAfterTheEndAndARangeAlreadyListed) {
  cvtest::Watchdog dog(60000, "AddRefuses");
  DialogScript script;
  // Each queued IDOK answers one expected message box.
  script.Press(IDOK);
  script.Press(IDOK);
  // The start date is after the end date, so the range is refused.
  Add(At(2024, 3, 8, 0, 0), At(2024, 3, 7, 23, 0));
  Add(At(2024, 3, 5), At(2024, 3, 7));
  // The times differ but the dates match, so after day rounding this is the range already listed.
  Add(At(2024, 3, 5, 9, 0), At(2024, 3, 7, 10, 0));  // other times, the same dates
  ASSERT_EQ(2u, script.Seen().size());
  EXPECT_EQ(L"Please enter proper date time range. Start date time cannot be greater or equal to End datetime.",
            script.Seen()[0].text);
  EXPECT_EQ(L"Selected time range is already present in the list, please select another time range.",
            script.Seen()[1].text);
  for (const auto& seen : script.Seen()) {
    EXPECT_EQ(cvtest::BoxIcon::Information, seen.icon);
    EXPECT_EQ(CORVANE_PRODUCT_CAPTION, seen.caption);
  }
  // Only the single valid range reaches both the list and the shared state.
  EXPECT_EQ(1u, Rows().size());
  EXPECT_EQ(1u, theApp.m_vecDateRanges.size());
}

TEST_F(DateRangePageTest, RemoveKeepsTheListAndTheRangesInStep) {
  cvtest::Watchdog dog(60000, "RemoveKeepsInStep");
  DialogScript script;
  script.Press(IDOK);
  // With an empty list, Remove shows the first message.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));  // nothing listed
  Add(At(2024, 1, 1), At(2024, 1, 2));
  Add(At(2024, 2, 1), At(2024, 2, 2));
  Add(At(2024, 3, 1), At(2024, 3, 2));
  script.Press(IDOK);
  // With three rows but none selected, Remove shows the second message.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));  // nothing selected
  EXPECT_EQ((std::vector<std::wstring>{L"No item is present in the list to remove.",
                                       L"Please select item in the list to remove."}),
            script.Texts());

  // One row selected, Remove pressed twice: the second press finds the mark the deleted row left
  // behind, but no selected row, and removes nothing.
  SelectRow(1);
  // Removes the February row, the middle one.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));
  script.Press(IDOK);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));
  EXPECT_EQ(L"Please select item in the list to remove.", script.Texts().back());
  // Three boxes in all, so the first removal itself showed none.
  EXPECT_EQ(3u, script.Seen().size());
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                {L"Monday, January 01, 2024", L"Tuesday, January 02, 2024"},
                {L"Friday, March 01, 2024", L"Saturday, March 02, 2024"}}),
            Rows());
  EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{
                {L"2024-01-01 00:00:00", L"2024-01-02 23:59:59"}, {L"2024-03-01 00:00:00", L"2024-03-02 23:59:59"}}),
            Ranges());

  // The row must be selected again before each Remove, since a deletion leaves no row selected.
  SelectRow(0);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));
  SelectRow(0);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_REMOVE));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());
  EXPECT_EQ(0, script.Unexpected());
}

TEST_F(DateRangePageTest, OutputRadiosAndModesSwitch) {
  cvtest::Watchdog dog(60000, "OutputRadiosAndModes");
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_SEPARATE_OUTPUT));
  // The separate radio sets code 1.
  EXPECT_EQ(1, theApp.m_nDateRangeOutput);
  EXPECT_TRUE(IsChecked(m_hwnd, IDC_DATE_SEPARATE_OUTPUT));
  EXPECT_FALSE(IsChecked(m_hwnd, IDC_DATE_SINGLE_OUTPUT));
  Add(At(2024, 1, 1), At(2024, 1, 2));

  // The predefined mode: one file for all, the manual area disabled and emptied.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_PREDEFINED));
  // The predefined mode forces code 2 and the single-file radio.
  EXPECT_EQ(2, theApp.m_nDateRangeOutput);
  EXPECT_TRUE(IsChecked(m_hwnd, IDC_DATE_SINGLE_OUTPUT));
  EXPECT_FALSE(IsChecked(m_hwnd, IDC_DATE_SEPARATE_OUTPUT));
  EXPECT_FALSE(IsChecked(m_hwnd, IDC_DATE_MANUAL));
  EXPECT_TRUE(IsEnabled(m_hwnd, IDC_DATE_PERIOD));
  for (int id : {IDC_DATE_START, IDC_DATE_END, IDC_DATE_RANGE_LIST, IDC_DATE_ADD, IDC_DATE_REMOVE,
                 IDC_DATE_SINGLE_OUTPUT, IDC_DATE_SEPARATE_OUTPUT})
    EXPECT_FALSE(IsEnabled(m_hwnd, id)) << id;
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());

  // After a period is chosen, going back to manual resets the combo to All Time and disables it,
  // while the output stays at 2.
  m_page->m_comboPeriod.SetCurSel(PERIOD_LAST_3_MONTHS);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_MANUAL));
  EXPECT_EQ(0, m_page->m_comboPeriod.GetCurSel());
  EXPECT_FALSE(IsEnabled(m_hwnd, IDC_DATE_PERIOD));
  EXPECT_TRUE(IsEnabled(m_hwnd, IDC_DATE_ADD));
  EXPECT_TRUE(IsChecked(m_hwnd, IDC_DATE_SINGLE_OUTPUT));
  EXPECT_EQ(2, theApp.m_nDateRangeOutput);

  // Choosing the manual mode again empties what was added.
  Add(At(2024, 1, 1), At(2024, 1, 2));
  // Choosing the manual mode again empties what was added.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_MANUAL));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());
}

TEST_F(DateRangePageTest, NextPutsThePeriodOrTheListedRangesIntoTheWizardState) {
  cvtest::Watchdog dog(60000, "NextPutsRanges");
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_PREDEFINED));
  m_page->m_comboPeriod.SetCurSel(PERIOD_LAST_1_YEAR);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_NEXT));
  pagetest::Pump(20);
  // Last 1 Year is worked out from the current clock, so the expected year comes from it too.
  int lastYear = COleDateTime::GetCurrentTime().GetYear() - 1;
  ASSERT_EQ(1u, theApp.m_vecDateRanges.size());
  EXPECT_EQ(Show(At(lastYear, 1, 1)), Show(theApp.m_vecDateRanges[0].dtStart));
  EXPECT_EQ(Show(At(lastYear, 12, 31, 23, 59, 59)), Show(theApp.m_vecDateRanges[0].dtEnd));
  // Next shows the destination page and hides this one.
  ASSERT_NE(nullptr, m_page->m_pDesPathDlg);
  EXPECT_TRUE(m_page->m_pDesPathDlg->IsWindowVisible());
  EXPECT_FALSE(m_page->IsWindowVisible());

  // Back, "All Time": no range at all; the destination page is made anew.
  CVeltPSTSplitDesPathDlg* firstDestination = m_page->m_pDesPathDlg;
  cvtest::Click(GetDlgItem(firstDestination->GetSafeHwnd(), IDC_DEST_BACK));
  pagetest::Pump(20);
  // With All Time, Next leaves no range at all in the state.
  m_page->m_comboPeriod.SetCurSel(PERIOD_ALL_TIME);
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_NEXT));
  pagetest::Pump(20);
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());
  EXPECT_EQ(2, theApp.m_nDateRangeOutput);
  ASSERT_NE(nullptr, m_page->m_pDesPathDlg);
  EXPECT_TRUE(m_page->m_pDesPathDlg->IsWindowVisible());

  // Manual ranges go on as they stand, however many.
  cvtest::Click(GetDlgItem(m_page->m_pDesPathDlg->GetSafeHwnd(), IDC_DEST_BACK));
  pagetest::Pump(20);
  // The manual click clears the list first, so only the two ranges added below are carried by
  // Next.
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_MANUAL));
  Add(At(2024, 1, 1), At(2024, 1, 2));
  Add(At(2023, 1, 1), At(2023, 6, 30));
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_NEXT));
  pagetest::Pump(20);
  EXPECT_EQ(2u, theApp.m_vecDateRanges.size());
}

TEST_F(DateRangePageTest, ANewVisitStartsWithoutTheRangesOfTheLastOne) {
  cvtest::Watchdog dog(60000, "ANewVisit");
  Add(At(2024, 1, 1), At(2024, 1, 2));
  cvtest::Click(GetDlgItem(m_hwnd, IDC_DATE_BACK));
  pagetest::Pump(20);
  // Back destroys the page window, so choosing the date mode again builds a new page.
  EXPECT_FALSE(IsWindow(m_hwnd));
  ChooseModeAndNext(m_option, IDC_OPTION_BY_DATE);
  // The new page starts with empty state and an empty list, with nothing kept from the earlier
  // visit.
  EXPECT_TRUE(theApp.m_vecDateRanges.empty());
  ASSERT_NE(nullptr, m_option->m_pDateRangeDlg);
  EXPECT_EQ(0, m_option->m_pDateRangeDlg->m_listRanges.GetItemCount());
}

}  // namespace
