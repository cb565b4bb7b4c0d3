// The beginning and the end every split engine shares.
#pragma once

#include "PageFrame.h"
#include "SplitRun.h"
#include "VeltNewPSTFilesDlg.h"

class CVeltPSTSplitDesPathDlg;

// The whole folder tree of the source store copied into the new store (the page's tree copy, on the
// two root folders), and the new store's empty folders deleted (the page's pruning, on its root).
template <class TPage>
void CopyWholeTree(TPage& page, CRDOSession* pSource, CRDOSession* pTarget) {
  CRDOFolder sourceRoot(RootFolderOf(pSource));
  CRDOFolder targetRoot(RootFolderOf(pTarget));
  page.CopyFolderTree(sourceRoot, targetRoot);
}
template <class TPage>
void PruneNewStore(TPage& page, CRDOSession* pTarget) {
  CRDOFolder targetRoot(RootFolderOf(pTarget));
  page.DeleteEmptyFolders(targetRoot);
}

// The folder loop of the destination page's engines: when folders are selected, the folder and
// item status texts and the item bar shown, the folder bar over the folders (hidden for one), and
// for each folder while the run is on, its status text and bar position, then copyItems(folder,
// source root's path). A framework failure from one folder ends that folder only.
void RunFolderLoop(CVeltPSTSplitDesPathDlg& page, CRDOSession* pSource,
                   const std::function<void(const CString& strFolder, const CString& strRootPath)>& copyItems);

// Gives the session a new library session after its store's final write failed: the old one stays
// bound to that store for good, and the next new file needs a session of its own.
void RenewRunSession(CRDOSession* pSession);

// Ends the store open in pTarget after its items were copied: its final write checked (a failure
// goes to the run's report under strFile) and, when it failed, the session renewed.
void CloseNewStore(CRDOSession* pTarget, CSplitRun& run, const CString& strFile);

// The end of a run that went to its end, stopped or not: the report of what failed (when anything
// did), the result dialog listing the new files, both while the page is still locked, so nothing
// can end the page under its worker; then the page unlocked (COM ended on this thread) and the
// wizard sent home. Each step runs whatever the one before did; the result is always 1, so the
// procedure never unlocks or goes home a second time.
template <class TPage>
int FinishRun(TPage* pPage, const CString& strDestFolder, CStringArray& arrNewFiles) {
  try {
    if (pPage->m_run.report.HasFailures()) CPageFrame::ShowMessage(pPage, pPage->m_run.report.Message());
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  try {
    CVeltNewPSTFilesDlg dlg;
    dlg.SetResultData(strDestFolder, &arrNewFiles);
    dlg.DoModal();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  try {
    pPage->EndProcessing();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  try {
    pPage->OnHome();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return 1;
}
