#include "VeltPSTSplitByDateRangeDlg.h"

#include "PageFrame.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "resource.h"

IMPLEMENT_DYNAMIC(CVeltPSTSplitByDateRangeDlg, CBCGPDialog)

BEGIN_MESSAGE_MAP(CVeltPSTSplitByDateRangeDlg, CBCGPDialog)
  ON_BN_CLICKED(IDC_DATE_HELP, &CVeltPSTSplitByDateRangeDlg::OnHelpMenu)
  ON_BN_CLICKED(IDC_DATE_BACK, &CVeltPSTSplitByDateRangeDlg::OnBack)
  ON_BN_CLICKED(IDC_DATE_NEXT, &CVeltPSTSplitByDateRangeDlg::OnNext)
  ON_BN_CLICKED(IDCANCEL, &CVeltPSTSplitByDateRangeDlg::OnCloseApp)
  ON_BN_CLICKED(IDC_DATE_CAPTION_CLOSE, &CVeltPSTSplitByDateRangeDlg::OnCaptionClose)
  ON_BN_CLICKED(IDC_DATE_MINIMIZE, &CVeltPSTSplitByDateRangeDlg::OnMinimize)
  ON_WM_NCHITTEST()
  ON_BN_CLICKED(IDC_DATE_ADD, &CVeltPSTSplitByDateRangeDlg::OnAddRange)
  ON_BN_CLICKED(IDC_DATE_REMOVE, &CVeltPSTSplitByDateRangeDlg::OnRemoveRange)
  ON_BN_CLICKED(IDC_DATE_SEPARATE_OUTPUT, &CVeltPSTSplitByDateRangeDlg::OnSeparateOutput)
  ON_BN_CLICKED(IDC_DATE_SINGLE_OUTPUT, &CVeltPSTSplitByDateRangeDlg::OnSingleOutput)
  ON_BN_CLICKED(IDC_DATE_PREDEFINED, &CVeltPSTSplitByDateRangeDlg::OnPredefinedPeriod)
  ON_BN_CLICKED(IDC_DATE_MANUAL, &CVeltPSTSplitByDateRangeDlg::OnManualPeriod)
END_MESSAGE_MAP()

namespace {

const wchar_t* const kPeriodTexts[PERIOD_COUNT] = {
    L"All Time",           L"Last 1 week Items",  L"Last 2 week Items",  L"Last 3 week Items",
    L"Last 1 month Items", L"Last 3 month Items", L"Last 6 month Items", L"Last 9 month Items",
    L"Last 1 Year Items",  L"Last 2 Year Items",  L"Last 3 Year Items",
};

const wchar_t kRangeTextFormat[] = L"%A, %B %d, %Y";

const wchar_t kImproperRange[] =
    L"Please enter proper date time range. Start date time cannot be greater or equal to End datetime.";

// The day that lies nDays before dtDay (midnight of that day).
COleDateTime DaysBefore(const COleDateTime& dtDay, int nDays) {
  COleDateTime midnight(dtDay.GetYear(), dtDay.GetMonth(), dtDay.GetDay(), 0, 0, 0);
  return midnight - COleDateTimeSpan(nDays, 0, 0, 0);
}

}  // namespace

DateRange WholeDaysRange(const COleDateTime& dtFirstDay, const COleDateTime& dtLastDay) {
  COleDateTime dtStart;
  COleDateTime dtEnd;
  dtStart.SetDateTime(dtFirstDay.GetYear(), dtFirstDay.GetMonth(), dtFirstDay.GetDay(), 0, 0, 0);
  dtEnd.SetDateTime(dtLastDay.GetYear(), dtLastDay.GetMonth(), dtLastDay.GetDay(), 23, 59, 59);
  return DateRange(dtStart, dtEnd);
}

BOOL PredefinedPeriodRange(int nPeriod, const COleDateTime& dtNow, DateRange& range) {
  const int nYear = dtNow.GetYear();
  const int nMonth = dtNow.GetMonth();
  // The weeks run Monday to Sunday and end with the latest Sunday (today, on a Sunday).
  const int nWeekday = dtNow.GetDayOfWeek() - 1;  // 0 Sunday .. 6 Saturday
  // The months end with the last day of the month before the current one.
  const COleDateTime dtLastOfPreviousMonth = DaysBefore(COleDateTime(nYear, nMonth, 1, 0, 0, 0), 1);

  switch (nPeriod) {
    case PERIOD_LAST_1_WEEK:
    case PERIOD_LAST_2_WEEKS:
    case PERIOD_LAST_3_WEEKS: {
      int nWeeks = nPeriod - PERIOD_LAST_1_WEEK + 1;
      range = WholeDaysRange(DaysBefore(dtNow, nWeekday + 7 * nWeeks - 1), DaysBefore(dtNow, nWeekday));
      return TRUE;
    }
    case PERIOD_LAST_1_MONTH:
    case PERIOD_LAST_3_MONTHS:
    case PERIOD_LAST_6_MONTHS:
    case PERIOD_LAST_9_MONTHS: {
      static const int kMonthsBack[] = {1, 3, 6, 9};
      int nStartMonth = nMonth - kMonthsBack[nPeriod - PERIOD_LAST_1_MONTH];
      int nStartYear = nYear;
      if (nStartMonth <= 0) {
        nStartMonth += 12;
        nStartYear -= 1;
      }
      range = WholeDaysRange(COleDateTime(nStartYear, nStartMonth, 1, 0, 0, 0), dtLastOfPreviousMonth);
      return TRUE;
    }
    case PERIOD_LAST_1_YEAR:
    case PERIOD_LAST_2_YEARS:
    case PERIOD_LAST_3_YEARS: {
      int nYears = nPeriod - PERIOD_LAST_1_YEAR + 1;
      range = WholeDaysRange(COleDateTime(nYear - nYears, 1, 1, 0, 0, 0), COleDateTime(nYear - 1, 12, 31, 0, 0, 0));
      return TRUE;
    }
    default:
      return FALSE;
  }
}

CVeltPSTSplitByDateRangeDlg::CVeltPSTSplitByDateRangeDlg(CWnd* pParent)
    : CBCGPDialog(IDD_DATERANGE_DIALOG, pParent), m_pDesPathDlg(nullptr) {}

CVeltPSTSplitByDateRangeDlg::~CVeltPSTSplitByDateRangeDlg() {
  delete m_pDesPathDlg;
  m_pDesPathDlg = nullptr;
}

void CVeltPSTSplitByDateRangeDlg::DoDataExchange(CDataExchange* pDX) {
  CBCGPDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DATE_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_DATE_BACK, m_btnBack);
  DDX_Control(pDX, IDC_DATE_NEXT, m_btnNext);
  DDX_Control(pDX, IDCANCEL, m_btnClose);
  DDX_Control(pDX, IDC_DATE_MINIMIZE, m_btnMinimize);
  DDX_Control(pDX, IDC_DATE_CAPTION_CLOSE, m_btnCaptionClose);
  DDX_Control(pDX, IDC_DATE_RANGE_LIST, m_listRanges);
  DDX_Control(pDX, IDC_DATE_ADD, m_btnAdd);
  DDX_Control(pDX, IDC_DATE_REMOVE, m_btnRemove);
  DDX_Control(pDX, IDC_DATE_GROUP, m_groupDateRange);
  DDX_Control(pDX, IDC_DATE_START, m_dateStart);
  DDX_Control(pDX, IDC_DATE_END, m_dateEnd);
  DDX_Control(pDX, IDC_DATE_SEPARATE_OUTPUT, m_radioSeparateOutput);
  DDX_Control(pDX, IDC_DATE_SINGLE_OUTPUT, m_radioSingleOutput);
  DDX_Control(pDX, IDC_DATE_PREDEFINED, m_radioPredefined);
  DDX_Control(pDX, IDC_DATE_MANUAL, m_radioManual);
  DDX_Control(pDX, IDC_DATE_PERIOD, m_comboPeriod);
}

BOOL CVeltPSTSplitByDateRangeDlg::PreTranslateMessage(MSG* pMsg) {
  CPageFrame::FilterEnterEscape(pMsg);
  return CBCGPDialog::PreTranslateMessage(pMsg);
}

BOOL CVeltPSTSplitByDateRangeDlg::OnInitDialog() {
  CBCGPDialog::OnInitDialog();
  CPageFrame::SetupPage(this, m_menuHelp, m_btnHelp, m_btnMinimize, m_btnCaptionClose, m_btnClose);
  m_btnBack.SetTooltip(CORVANE_TIP_BACK);
  m_btnNext.SetTooltip(CORVANE_TIP_NEXT);

  m_listRanges.InsertColumn(0, L"Start Date Time", LVCFMT_LEFT, 200);
  m_listRanges.InsertColumn(1, L"End Date Time", LVCFMT_LEFT, 200);
  m_listRanges.SetExtendedStyle(m_listRanges.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);

  theApp.m_vecDateRanges.clear();

  m_radioManual.SetCheck(BST_CHECKED);
  OnManualPeriod();
  m_radioSingleOutput.SetCheck(BST_CHECKED);
  OnSingleOutput();

  for (int nRow = 0; nRow < PERIOD_COUNT; ++nRow) m_comboPeriod.InsertString(nRow, kPeriodTexts[nRow]);
  m_comboPeriod.SetCurSel(PERIOD_ALL_TIME);
  return TRUE;
}

void CVeltPSTSplitByDateRangeDlg::ClearRanges() {
  m_listRanges.DeleteAllItems();
  theApp.m_vecDateRanges.clear();
}

void CVeltPSTSplitByDateRangeDlg::EnableManualControls(BOOL bEnable) {
  m_dateStart.EnableWindow(bEnable);
  m_dateEnd.EnableWindow(bEnable);
  m_listRanges.EnableWindow(bEnable);
  m_btnAdd.EnableWindow(bEnable);
  m_btnRemove.EnableWindow(bEnable);
  m_radioSingleOutput.EnableWindow(bEnable);
  m_radioSeparateOutput.EnableWindow(bEnable);
}

void CVeltPSTSplitByDateRangeDlg::OnSeparateOutput() {
  m_radioSeparateOutput.SetCheck(BST_CHECKED);
  m_radioSingleOutput.SetCheck(BST_UNCHECKED);
  theApp.m_nDateRangeOutput = 1;
}

void CVeltPSTSplitByDateRangeDlg::OnSingleOutput() {
  m_radioSeparateOutput.SetCheck(BST_UNCHECKED);
  m_radioSingleOutput.SetCheck(BST_CHECKED);
  theApp.m_nDateRangeOutput = 2;
}

void CVeltPSTSplitByDateRangeDlg::OnPredefinedPeriod() {
  OnSingleOutput();
  ClearRanges();
  m_radioPredefined.SetCheck(BST_CHECKED);
  m_comboPeriod.EnableWindow(TRUE);
  m_radioManual.SetCheck(BST_UNCHECKED);
  EnableManualControls(FALSE);
}

void CVeltPSTSplitByDateRangeDlg::OnManualPeriod() {
  m_comboPeriod.SetCurSel(PERIOD_ALL_TIME);
  ClearRanges();
  m_radioPredefined.SetCheck(BST_UNCHECKED);
  m_comboPeriod.EnableWindow(FALSE);
  m_radioManual.SetCheck(BST_CHECKED);
  EnableManualControls(TRUE);
}

BOOL CVeltPSTSplitByDateRangeDlg::IsRangeListed(CString strStart, CString strEnd) {
  BOOL bListed = FALSE;
  int nRows = m_listRanges.GetItemCount();
  for (int nRow = 0; nRow < nRows; ++nRow) {
    if (m_listRanges.GetItemText(nRow, 0).CompareNoCase(strStart) == 0 &&
        m_listRanges.GetItemText(nRow, 1).CompareNoCase(strEnd) == 0)
      bListed = TRUE;
  }
  return bListed;
}

void CVeltPSTSplitByDateRangeDlg::OnAddRange() {
  COleDateTime dtStartDay;
  COleDateTime dtEndDay;
  m_dateStart.GetTime(dtStartDay);
  m_dateEnd.GetTime(dtEndDay);

  // The pickers show dates only, so a range covers whole days whatever time of day they hold: the
  // same date in both is the range of that one day.
  DateRange range = WholeDaysRange(dtStartDay, dtEndDay);
  if (dtStartDay.GetStatus() != COleDateTime::valid || dtEndDay.GetStatus() != COleDateTime::valid ||
      !(range.dtStart < range.dtEnd)) {
    CPageFrame::ShowMessage(this, kImproperRange);
    return;
  }

  CString strStart = range.dtStart.Format(kRangeTextFormat);
  CString strEnd = range.dtEnd.Format(kRangeTextFormat);
  if (IsRangeListed(strStart, strEnd)) {
    CPageFrame::ShowMessage(this,
                            L"Selected time range is already present in the list, please select another time range.");
    return;
  }

  theApp.m_vecDateRanges.push_back(range);
  int nRow = m_listRanges.InsertItem(m_listRanges.GetItemCount(), strStart);
  m_listRanges.SetItemText(nRow, 1, strEnd);
}

void CVeltPSTSplitByDateRangeDlg::OnRemoveRange() {
  int nRows = m_listRanges.GetItemCount();
  if (nRows == 0) {
    CPageFrame::ShowMessage(this, L"No item is present in the list to remove.");
    return;
  }
  // The list leaves its mark behind when the marked row is deleted (on the row that moved into
  // its place, or past the end), so the mark alone is no selection: the row must be selected too.
  int nRow = m_listRanges.GetSelectionMark();
  if (nRow < 0 || nRow >= nRows || (m_listRanges.GetItemState(nRow, LVIS_SELECTED) & LVIS_SELECTED) == 0) {
    CPageFrame::ShowMessage(this, L"Please select item in the list to remove.");
    return;
  }
  m_listRanges.DeleteItem(nRow);
  if (static_cast<size_t>(nRow) < theApp.m_vecDateRanges.size())
    theApp.m_vecDateRanges.erase(theApp.m_vecDateRanges.begin() + nRow);
}

void CVeltPSTSplitByDateRangeDlg::OnNext() {
  CWaitCursor wait;
  CPageFrame::ShowNextPage(this, m_pDesPathDlg, IDD_DESTPATH_DIALOG, [this] {
    // A predefined period is worked out now, from the moment Next is pressed.
    if (m_radioPredefined.GetCheck() == BST_CHECKED) {
      theApp.m_vecDateRanges.clear();
      COleDateTime dtNow = COleDateTime::GetCurrentTime();
      DateRange range;
      if (PredefinedPeriodRange(m_comboPeriod.GetCurSel(), dtNow, range)) theApp.m_vecDateRanges.push_back(range);
    }
    return TRUE;
  });
}

void CVeltPSTSplitByDateRangeDlg::OnHelpMenu() { CPageFrame::RunHelpCommand(m_btnHelp.m_nMenuResult); }

void CVeltPSTSplitByDateRangeDlg::OnBack() { CPageFrame::GoBack(this); }

void CVeltPSTSplitByDateRangeDlg::OnCloseApp() { CPageFrame::ConfirmClose(this); }

void CVeltPSTSplitByDateRangeDlg::OnCaptionClose() { OnCloseApp(); }

void CVeltPSTSplitByDateRangeDlg::OnMinimize() { ShowWindow(SW_MINIMIZE); }

LRESULT CVeltPSTSplitByDateRangeDlg::OnNcHitTest(CPoint point) {
  return CPageFrame::HitTestAsCaption(CBCGPDialog::OnNcHitTest(point));
}
