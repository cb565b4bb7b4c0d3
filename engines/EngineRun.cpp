#include "EngineRun.h"

#include "VeltPSTSplitDesPathDlg.h"

void RunFolderLoop(CVeltPSTSplitDesPathDlg& page, CRDOSession* pSource,
                   const std::function<void(const CString& strFolder, const CString& strRootPath)>& copyItems) {
  int nFolders = static_cast<int>(page.m_arrSelectedFolders.GetSize());
  if (nFolders == 0) return;
  page.m_staticFolderStatus.ShowWindow(SW_SHOW);
  page.m_staticFolderStatus.SetWindowText(L"");
  page.m_staticItemStatus.ShowWindow(SW_SHOW);
  page.m_staticItemStatus.SetWindowText(L"");
  page.m_progressItems.ShowWindow(SW_SHOW);
  CString strRootPath;
  {
    CRDOFolder sourceRoot(RootFolderOf(pSource));
    strRootPath = sourceRoot.GetPath();
  }
  if (nFolders == 1) {
    page.m_progressFolders.ShowWindow(SW_HIDE);
  } else {
    page.m_progressFolders.ShowWindow(SW_SHOW);
    page.m_progressFolders.SetPos(0);
    page.m_progressFolders.SetRange32(0, nFolders);
  }
  for (int i = 0; i < nFolders; ++i) {
    if (page.m_nRunning == 0) break;
    CString strFolder = page.m_arrSelectedFolders.GetAt(i);
    page.m_staticFolderStatus.SetWindowText(L"");
    page.m_staticFolderStatus.SetWindowText(L"Please wait while " + strFolder + L" is processing......");
    // Before the folder's items, so the bar shows the folder being worked on.
    if (nFolders > 1) page.m_progressFolders.SetPos(i + 1);
    try {
      copyItems(strFolder, strRootPath);
    } catch (CException* e) {
      e->Delete();
    }
  }
}

void RenewRunSession(CRDOSession* pSession) {
  if (pSession == nullptr) return;
  pSession->ReleaseDispatch();
  // Should this fail, the session stays empty and the next file's creation reports it.
  pSession->CreateDispatch(REDEMPTION_PROGID);
}

void CloseNewStore(CRDOSession* pTarget, CSplitRun& run, const CString& strFile) {
  CString strFailure;
  if (LogOffSession(pTarget, strFailure)) return;
  run.report.FileNotCompleted(strFile, strFailure);
  RenewRunSession(pTarget);
}
