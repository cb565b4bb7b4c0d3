// The engine that writes one new PST file per selected folder.
#include "EngineRun.h"
#include "FileNames.h"
#include "VeltPSTSplitDesPathDlg.h"

// Makes one new store per selected folder, one after another in the same target session: each gets
// the whole source folder tree, then that folder's items, then the pruning, then it is closed.
// Returns 0 when a session or the source cannot be opened or an exception escapes; otherwise it
// returns what FinishRun returns for the files made.
int CVeltPSTSplitDesPathDlg::SplitPerFolder(CString strDestFolder, CString strPassword, int nFormat,
                                            int nEncryption) {
  ::CoInitialize(nullptr);
  CRunSession source;
  CRunSession target;
  CRunSession profile;
  // Only paths whose store was created go in here, so FinishRun is never given a file that failed.
  CStringArray arrNewFiles;
  try {
    m_run.Reset();
    source.Reset(CreateRunSession(this, TRUE));
    if (source.Get() == nullptr) return 0;
    if (!OpenSourceStore(source, m_strSourcePath, m_strSourcePassword)) return 0;
    target.Reset(CreateRunSession(this, TRUE));
    if (target.Get() == nullptr) return 0;

    CString strRootPath;
    {
      CRDOFolder sourceRoot(RootFolderOf(source));
      strRootPath = sourceRoot.GetPath();
    }
    // Built once for the run, because SourceItemsOf looks every selected path up through it.
    m_run.sourceFolders.Build(source);

    int nFolders = static_cast<int>(m_arrSelectedFolders.GetSize());
    // With one folder the folder bar is hidden; with several it runs from 0 to nFolders and moves
    // to i + 1 as each folder starts.
    if (nFolders == 1) {
      m_progressFolders.ShowWindow(SW_HIDE);
    } else {
      m_progressFolders.ShowWindow(SW_SHOW);
      m_progressFolders.SetPos(0);
      m_progressFolders.SetRange32(0, nFolders);
    }

    if (nFolders > 0) {
      CString strProfile;
      BOOL bAddToProfile = m_chkAddToProfile.GetCheck() == BST_CHECKED;
      if (bAddToProfile) {
        CRDOSession* pProfile = CreateRunSession(nullptr, FALSE);
        if (pProfile != nullptr) {
          m_comboProfiles.GetWindowText(strProfile);
          const CMissingArg MISSING_ARG;
          // The profile is logged on under the name in the combo box; the password is passed only
          // when one was given, otherwise that argument is left missing.
          pProfile->LogOn(CRDOArg::Text(strProfile),
                          strPassword.IsEmpty() ? CRDOArg(MISSING_ARG) : CRDOArg::Text(strPassword), MISSING_ARG,
                          MISSING_ARG, MISSING_ARG, MISSING_ARG);
          profile.Reset(pProfile);
        }
      }

      m_staticFolderStatus.ShowWindow(SW_SHOW);
      m_staticFolderStatus.SetWindowText(L"");
      m_staticItemStatus.ShowWindow(SW_SHOW);
      m_staticItemStatus.SetWindowText(L"");
      m_progressItems.ShowWindow(SW_SHOW);

      for (int i = 0; i < nFolders; ++i) {
        if (m_nRunning == 0) break;
        CString strFolder = m_arrSelectedFolders.GetAt(i);
        // Folder names are the source's data: made fit to be file names, and two folders of one
        // name get a file each (Inbox.pst, Inbox0.pst, ...) instead of sharing one.
        CString strStem = FreeFileStem(strDestFolder, SafeFileStem(FolderLeafForFileName(strFolder), strDestFolder));
        // strDestFolder is joined without a separator, so it must end in a backslash. Example: the
        // path \\Store\Inbox gives the leaf Inbox, then Inbox.pst, or Inbox0.pst when that file
        // exists; its display name is INBOX.PST.
        CString strPath = strDestFolder + strStem + L".pst";
        CString strDisplayName = strStem + L".pst";
        strDisplayName.MakeUpper();

        CString strFailure;
        // A file that cannot be made is reported with its folder, which the message then lists as
        // having no file, and the next folder is tried.
        if (!CreateNewStore(target, strPath, nFormat, strDisplayName, strPassword, nEncryption, strFailure)) {
          m_run.report.FileNotCreated(strPath, strFolder, strFailure);
          continue;
        }
        m_run.StartFile(strPath);
        arrNewFiles.Add(strPath);
        try {
          // The whole source tree goes in first so that the item loop can find this folder's
          // counterpart by path in the new store.
          CopyWholeTree(*this, source, target);
          m_staticFolderStatus.SetWindowText(L"");
          m_staticFolderStatus.SetWindowText(L"Please wait while " + strFolder + L" is processing......");
          if (nFolders > 1) m_progressFolders.SetPos(i + 1);
          CopyFolderItems(source, target, strFolder, strRootPath);
          PruneNewStore(*this, target);
        } catch (CException* e) {
          e->Delete();
        }
        // Whatever happened above, the store is closed before the next folder's file is made in
        // the same session.
        CloseNewStore(target, m_run, strPath);
        if (bAddToProfile && !strProfile.IsEmpty())
          AttachPstToProfile(profile, strPath, strDisplayName, strPassword, nFormat);
      }
    }

    // An exception before this point returns 0 before FinishRun, even though the files already
    // written remain.
    source.End();
    target.End();
    profile.End();
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    return 0;
  }
  return FinishRun(this, strDestFolder, arrNewFiles);
}
