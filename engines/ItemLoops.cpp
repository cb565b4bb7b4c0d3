// The destination page's routines that fill a new store: the folder-tree copy and the pruning, the
// four item loops with their filters, and the profile step of a split per folder.
#include "CorvanePSTSplitProj.h"
#include "FileNames.h"
#include "VeltPSTSplitDesPathDlg.h"

namespace {

// What a filter made of one item.
enum class Verdict {
  Pass,
  Skip,
  Unreadable,  // what the filter needs could not be read: the item counts as not copied
};

// A date as the date ranges are made: whole seconds, built from its parts. A value read from the
// library and a range's end written as the same second then compare equal, whatever rounding each
// went through.
COleDateTime ToWholeSeconds(const COleDateTime& dt) {
  if (dt.GetStatus() != COleDateTime::valid) return dt;
  return COleDateTime(dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(), dt.GetMinute(), dt.GetSecond());
}

// The date the date filters go by: the item's first date, or its second when the first is not
// valid or could not be read. Unreadable when the second was needed and could not be read either.
Verdict ReadItemDate(CRDOItem& item, COleDateTime& dtDate) {
  long nBefore = RDOCallRule::FailureCount();
  COleDateTime dtFirst(item.GetFilterDate());
  if (RDOCallRule::FailureCount() == nBefore && dtFirst.GetStatus() == COleDateTime::valid) {
    dtDate = ToWholeSeconds(dtFirst);
    return Verdict::Pass;
  }
  nBefore = RDOCallRule::FailureCount();
  COleDateTime dtSecond(item.GetFallbackDate());
  if (RDOCallRule::FailureCount() != nBefore) return Verdict::Unreadable;
  dtDate = ToWholeSeconds(dtSecond);
  return Verdict::Pass;
}

// The walk over the items of one source folder: filter(item) decides which are copied; the status
// text names every item that passes.
template <class Filter>
void CopyItemsOfFolder(CVeltPSTSplitDesPathDlg& page, CRDOItems& items, long nCount, CRDOSession* pTarget,
                       const CString& strFolderPath, const CString& strRootPath, Filter filter) {
  CSplitRun& run = page.m_run;
  if (nCount <= 0) return;

  CString strTargetFailure;
  CRDOItems target(TargetItemsFor(pTarget, strFolderPath, strRootPath, strTargetFailure));
  page.m_progressItems.SetPos(0);
  page.m_progressItems.SetRange32(0, nCount);
  page.m_progressItems.SetStep(1);
  CProgressSteps bar(page.m_progressItems, static_cast<int>(nCount));
  CStatusPacer status(page.m_staticItemStatus);

  long i = 1;
  try {
    for (; i <= nCount; ++i) {
      if (page.m_nRunning == 0) break;
      long nBefore = RDOCallRule::FailureCount();
      CRDOItem item(items.GetItem(CRDOArg::Index(static_cast<ULONG>(i))));
      if (item.m_lpDispatch == nullptr) {
        run.report.ItemsNotCopied(1, strFolderPath, FailureSince(nBefore, L"The item could not be read."));
      } else {
        Verdict verdict = filter(item);
        if (verdict == Verdict::Unreadable) {
          run.report.ItemsNotCopied(1, strFolderPath, FailureSince(nBefore, L"The item could not be read."));
        } else if (verdict == Verdict::Pass) {
          CString strClass = item.GetMessageClass();
          CString strStatus;
          strStatus.Format(L"%s %d %s %d%s", L"Saving email", static_cast<int>(i), L"from", static_cast<int>(nCount),
                           L": ");
          status.Show(strStatus + item.GetSubject());
          if (run.bTargetFull) {
            run.report.ItemsNotCopied(1, strFolderPath, L"The new PST file \"" + run.strTargetFile +
                                                            L"\" reached the size limit of its format.");
          } else if (target.m_lpDispatch == nullptr) {
            run.report.ItemsNotCopied(1, strFolderPath, strTargetFailure);
          } else {
            RDOCallRule::CFailure failure;
            ItemCopyResult result = CopyItemInto(item, strClass, target, failure);
            if (result != ItemCopyResult::Copied) run.report.ItemsNotCopied(1, strFolderPath, failure.strDescription);
            if (result == ItemCopyResult::StoreFull) {
              run.bTargetFull = TRUE;
              run.report.LimitReached(run.strTargetFile, failure.strDescription);
            }
          }
        }
      }
      item.ReleaseDispatch();
      bar.SetPos(static_cast<int>(i));
    }
  } catch (CException* e) {
    e->Delete();
    run.report.ItemsNotCopied(static_cast<int>(nCount - i + 1), strFolderPath, L"An unexpected failure ended the copy.");
  } catch (...) {
    run.report.ItemsNotCopied(static_cast<int>(nCount - i + 1), strFolderPath, L"An unexpected failure ended the copy.");
  }
  target.ReleaseDispatch();
  items.ReleaseDispatch();
  status.Flush();
  bar.SetPos(static_cast<int>(nCount));
}

// One loop call: every source folder the selected path stands for, each walked once.
template <class Filter>
void CopySelectedFolderItems(CVeltPSTSplitDesPathDlg& page, CRDOSession* pSource, CRDOSession* pTarget,
                             const CString& strFolderPath, const CString& strRootPath, Filter filter) {
  try {
    for (CSourceItems& source : SourceItemsOf(page.m_run, pSource, strFolderPath)) {
      if (page.m_nRunning == 0) break;
      CopyItemsOfFolder(page, source.items, source.nCount, pTarget, strFolderPath, strRootPath, filter);
    }
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

// How many items the first page counted in the source folders of this exact path: what a folder
// that can no longer be read is known to have held.
int RecordedItemCount(const CString& strFolderPath) {
  int nCount = 0;
  for (const FolderRecord& record : theApp.m_vecFolders)
    if (record.strPath == strFolderPath) nCount += record.nItemCount;
  return nCount;
}

}  // namespace

std::vector<CSourceItems> SourceItemsOf(CSplitRun& run, CRDOSession* pSource, const CString& strFolderPath) {
  std::vector<CSourceItems> out;
  long nBefore = RDOCallRule::FailureCount();
  std::vector<LPDISPATCH> folders = run.sourceFolders.FoldersOf(pSource, strFolderPath);
  if (folders.empty()) {
    run.report.ItemsNotCopied(RecordedItemCount(strFolderPath), strFolderPath,
                              FailureSince(nBefore, L"The folder could not be found in the source file."));
    return out;
  }
  std::vector<CRDOFolder> wrapped(folders.begin(), folders.end());
  for (CRDOFolder& folder : wrapped) {
    nBefore = RDOCallRule::FailureCount();
    CSourceItems source;
    source.items.AttachDispatch(folder.GetItems());
    source.nCount = source.items.GetCount();
    if (RDOCallRule::FailureCount() != nBefore) {
      run.report.ItemsNotCopied(RecordedItemCount(strFolderPath), strFolderPath,
                                RDOCallRule::LastFailure().strDescription);
      continue;
    }
    out.push_back(source);
  }
  return out;
}

// ---- the folder tree ----

void CVeltPSTSplitDesPathDlg::CopyFolderTree(CRDOFolder& source, CRDOFolder& target) {
  CopyFolderTreeOf(source, target, m_nRunning);
}

void CVeltPSTSplitDesPathDlg::DeleteEmptyFolders(CRDOFolder folder) { DeleteEmptyFoldersOf(folder, nullptr); }

// ---- the item loops ----

void CVeltPSTSplitDesPathDlg::CopyFolderItems(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath,
                                              CString strRootPath) {
  CopySelectedFolderItems(*this, pSource, pTarget, strFolderPath, strRootPath,
                          [](CRDOItem&) { return Verdict::Pass; });
}

void CVeltPSTSplitDesPathDlg::CopyItemsOfSelectedSenders(CRDOSession* pSource, CRDOSession* pTarget,
                                                         CString strFolderPath, CString strRootPath) {
  CopySelectedFolderItems(*this, pSource, pTarget, strFolderPath, strRootPath, [this](CRDOItem& item) {
    long nBefore = RDOCallRule::FailureCount();
    CString strAddress = item.GetSenderAddress();
    if (RDOCallRule::FailureCount() != nBefore) return Verdict::Unreadable;
    return IsSelectedMailId(strAddress) ? Verdict::Pass : Verdict::Skip;
  });
}

void CVeltPSTSplitDesPathDlg::CopyItemsInRange(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath,
                                               CString strRootPath, COleDateTime dtStart, COleDateTime dtEnd) {
  CopySelectedFolderItems(*this, pSource, pTarget, strFolderPath, strRootPath, [&](CRDOItem& item) {
    COleDateTime dtDate;
    if (ReadItemDate(item, dtDate) == Verdict::Unreadable) return Verdict::Unreadable;
    return IsDateInRange(dtDate, dtStart, dtEnd) ? Verdict::Pass : Verdict::Skip;
  });
}

void CVeltPSTSplitDesPathDlg::CopyItemsInAnyRange(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath,
                                                  CString strRootPath) {
  CopySelectedFolderItems(*this, pSource, pTarget, strFolderPath, strRootPath, [this](CRDOItem& item) {
    COleDateTime dtDate;
    Verdict read = ReadItemDate(item, dtDate);
    // With no range chosen every item goes, whether or not its date could be read.
    if (theApp.m_vecDateRanges.empty()) return Verdict::Pass;
    if (read == Verdict::Unreadable) return Verdict::Unreadable;
    return IsDateInAnyRange(dtDate) ? Verdict::Pass : Verdict::Skip;
  });
}

// ---- the filters ----

BOOL CVeltPSTSplitDesPathDlg::IsSelectedMailId(CString strAddress) {
  // The sender page shows addresses that differ only in letter case as one: the check stands for
  // all of them.
  for (INT_PTR i = 0; i < m_arrSelectedMailIds.GetSize(); ++i)
    if (m_arrSelectedMailIds.GetAt(i).CompareNoCase(strAddress) == 0) return TRUE;
  return FALSE;
}

BOOL CVeltPSTSplitDesPathDlg::IsDateInRange(COleDateTime dtDate, COleDateTime dtStart, COleDateTime dtEnd) {
  return DateRange(ToWholeSeconds(dtStart), ToWholeSeconds(dtEnd)).Contains(ToWholeSeconds(dtDate));
}

BOOL CVeltPSTSplitDesPathDlg::IsDateInAnyRange(COleDateTime dtDate) {
  if (theApp.m_vecDateRanges.empty()) return TRUE;
  for (const DateRange& range : theApp.m_vecDateRanges)
    if (IsDateInRange(dtDate, range.dtStart, range.dtEnd)) return TRUE;
  return FALSE;
}

// ---- the profile ----

void CVeltPSTSplitDesPathDlg::AttachPstToProfile(CRDOSession* pProfileSession, CString strPath,
                                                 CString strDisplayName, CString strPassword, int nFormat) {
  try {
    if (!FileExistsAt(strPath)) return;
    AddFileToProfile(pProfileSession, strPath, nFormat, strDisplayName, strPassword);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}
