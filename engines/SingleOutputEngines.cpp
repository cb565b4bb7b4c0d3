// The engines that write one new PST file per run: all ranges of a split by date, a split by
// sender, and all selected folders together.
#include "EngineRun.h"
#include "FileNames.h"
#include "VeltPSTSplitDesPathDlg.h"

namespace {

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

    CString strStem = FreeFileStem(strDestFolder, lpszBaseName);
    strPath = strDestFolder + strStem + L".pst";
    strDisplayName = CString(STORE_DISPLAY_NAME_PREFIX) + strStem;
    strDisplayName.MakeUpper();

    target.Reset(CreateRunSession(&page, TRUE));
    if (target.Get() == nullptr) return 0;
    CString strFailure;
    if (!CreateNewStore(target, strPath, nFormat, strDisplayName, strPassword, nEncryption, strFailure)) {
      CPageFrame::ShowMessage(&page, L"The new PST file \"" + strPath + L"\" could not be created: " + strFailure);
      return 0;
    }
    page.m_run.StartFile(strPath);
    page.m_run.sourceFolders.Build(source);

    {
      CRDOFolder sourceRoot(RootFolderOf(source));
      CRDOFolder targetRoot(RootFolderOf(target));
      page.CopyFolderTree(sourceRoot, targetRoot);
    }

    int nFolders = static_cast<int>(page.m_arrSelectedFolders.GetSize());
    if (nFolders > 0) {
      page.m_staticFolderStatus.ShowWindow(SW_SHOW);
      page.m_staticFolderStatus.SetWindowText(L"");
      page.m_staticItemStatus.ShowWindow(SW_SHOW);
      page.m_staticItemStatus.SetWindowText(L"");
      page.m_progressItems.ShowWindow(SW_SHOW);
      CString strRootPath;
      {
        CRDOFolder sourceRoot(RootFolderOf(source));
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
        if (nFolders > 1) page.m_progressFolders.SetPos(i + 1);
        try {
          (page.*pfnItems)(source, target, strFolder, strRootPath);
        } catch (CException* e) {
          e->Delete();
        }
      }
    }

    {
      CRDOFolder targetRoot(RootFolderOf(target));
      page.DeleteEmptyFolders(targetRoot);
    }
    CloseNewStore(target, page.m_run, strPath);
    source.End();
    target.End();
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    return 0;
  }

  CStringArray arrNewFiles;
  arrNewFiles.Add(strPath);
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
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"DateRangeBased",
                          &CVeltPSTSplitDesPathDlg::CopyItemsInAnyRange, FALSE);
}

int CVeltPSTSplitDesPathDlg::SplitBySenderMailId(CString strDestFolder, CString strPassword, int nFormat,
                                                 int nEncryption) {
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"SenderEmailIDBased",
                          &CVeltPSTSplitDesPathDlg::CopyItemsOfSelectedSenders, FALSE);
}

int CVeltPSTSplitDesPathDlg::SplitFoldersIntoOne(CString strDestFolder, CString strPassword, int nFormat,
                                                 int nEncryption) {
  return SplitIntoOneFile(*this, strDestFolder, strPassword, nFormat, nEncryption, L"SingleFldSplit",
                          &CVeltPSTSplitDesPathDlg::CopyFolderItems, TRUE);
}
