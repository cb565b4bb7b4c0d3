// The engines that write one new PST file per run: all ranges of a split by date, a split by
// sender, and all selected folders together.
#include "EngineRun.h"
#include "FileNames.h"
#include "VeltPSTSplitDesPathDlg.h"

namespace {

// A pointer to one of the page's item routines; SplitIntoOneFile calls it on the page for every
// folder, passing the two sessions, the folder path and the root path.
typedef void (CVeltPSTSplitDesPathDlg::*ItemRoutine)(CRDOSession*, CRDOSession*, CString, CString);

// The run the three engines share; they differ in the file's base name, the item routine that fills
// each folder, and whether a failure of the profile step ends the run.
int SplitIntoOneFile(CVeltPSTSplitDesPathDlg& page, const CString& strDestFolder, const CString& strPassword,
                     int nFormat, int nEncryption, LPCTSTR lpszBaseName, ItemRoutine pfnItems,
                     BOOL bProfileFailureEndsRun) {
  ::CoInitialize(nullptr);
  CRunSession source;
  CRunSession target;
  CString strPath;
  CString strDisplayName;
  try {
    page.m_run.Reset();
    source.Reset(CreateRunSession(&page, TRUE));
    if (source.Get() == nullptr) return 0;
    if (!OpenSourceStore(source, page.m_strSourcePath, page.m_strSourcePassword)) return 0;

    // Example: when SenderEmailIDBased.pst exists, the stem is SenderEmailIDBased0.
    CString strStem = FreeFileStem(strDestFolder, lpszBaseName);
    strPath = strDestFolder + strStem + L".pst";
    // Unlike the per-folder and per-range names, the display name is the prefix plus the stem,
    // upper-cased, without ".pst".
    strDisplayName = CString(STORE_DISPLAY_NAME_PREFIX) + strStem;
    strDisplayName.MakeUpper();

    target.Reset(CreateRunSession(&page, TRUE));
    if (target.Get() == nullptr) return 0;
    CString strFailure;
    // With only one file, a failure to create it ends the run at once with a message of its own
    // rather than an entry in the report.
    if (!CreateNewStore(target, strPath, nFormat, strDisplayName, strPassword, nEncryption, strFailure)) {
      CPageFrame::ShowMessage(&page, L"The new PST file \"" + strPath + L"\" could not be created: " + strFailure);
      return 0;
    }
    page.m_run.StartFile(strPath);
    page.m_run.sourceFolders.Build(source);

    CopyWholeTree(page, source, target);

    RunFolderLoop(page, source, [&](const CString& strFolder, const CString& strRootPath) {
      (page.*pfnItems)(source, target, strFolder, strRootPath);
    });

    PruneNewStore(page, target);
    CloseNewStore(target, page.m_run, strPath);
    source.End();
    target.End();
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    return 0;
  }

  // Reached only when the copy finished without an exception, so FinishRun always gets exactly
  // this one file.
  CStringArray arrNewFiles;
  arrNewFiles.Add(strPath);
  // The profile step has its own handler, so a failure there still lets the run finish unless the
  // caller asked for it to end the run.
  try {
    CStringArray arrNames;
    arrNames.Add(strDisplayName);
    AttachNewFilesToProfile(page.m_chkAddToProfile, page.m_comboProfiles, arrNewFiles, arrNames, strPassword, nFormat);
  } catch (CException* e) {
    e->Delete();
    if (bProfileFailureEndsRun) return 0;
  } catch (...) {
    if (bProfileFailureEndsRun) return 0;
  }
  return FinishRun(&page, strDestFolder, arrNewFiles);
}

}  // namespace

int CVeltPSTSplitDesPathDlg::SplitDateRangesIntoOne(CString strDestFolder, CString strPassword, int nFormat,
                                                    int nEncryption) {
  // Copies the items of every folder that fall in any of the ranges, or every item when no range
  // is set.
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"DateRangeBased",
                          &CVeltPSTSplitDesPathDlg::CopyItemsInAnyRange, FALSE);
}

int CVeltPSTSplitDesPathDlg::SplitBySenderMailId(CString strDestFolder, CString strPassword, int nFormat,
                                                 int nEncryption) {
  // Copies the items whose sender address matches a selected one, ignoring letter case.
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"SenderEmailIDBased",
                          &CVeltPSTSplitDesPathDlg::CopyItemsOfSelectedSenders, FALSE);
}

int CVeltPSTSplitDesPathDlg::SplitFoldersIntoOne(CString strDestFolder, CString strPassword, int nFormat,
                                                 int nEncryption) {
  // Copies every item of the selected folders without a filter; here a failure of the profile step
  // returns 0.
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"SingleFldSplit",
                          &CVeltPSTSplitDesPathDlg::CopyFolderItems, TRUE);
}
