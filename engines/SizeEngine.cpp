// The engine of the split by size: numbered new PST files, each closed once the items copied into
// it pass the size limit.
#include "CorvanePSTSplitProj.h"
#include "EngineRun.h"
#include "FileNames.h"
#include "VeltSplitPSTBySizeDlg.h"

namespace {

// NumberedFileStem adds the smallest free number, so the files are SizeBasedSplit0.pst,
// SizeBasedSplit1.pst and so on.
const wchar_t kBaseName[] = L"SizeBasedSplit";

}  // namespace

// Copies the selected folders' items in order through one output session. A store is opened just
// before an item needs it and closed once the sizes of the items visited exceed m_llSplitSize,
// when its format's limit is reached, or at the end. Returns 0 when a session or the source fails
// or an exception escapes; otherwise it returns what FinishRun returns for the files made.
int CVeltSplitPSTBySizeDlg::SplitBySize(CString strDestFolder, CString strPassword, LONGLONG llSizeLimit,
                                        int nFormat, int nEncryption) {
  ::CoInitialize(nullptr);
  CRunSession source;
  CRunSession output;
  try {
    m_run.Reset();
    source.Reset(CreateRunSession(this, TRUE));
    if (source.Get() == nullptr) return 0;
    if (!OpenSourceStore(source, theApp.m_strSourcePath, theApp.m_strSourcePassword)) return 0;

    // These are kept on the page because OpenNextOutputStore reads them again for every new file.
    m_strDestFolder = strDestFolder;
    m_strPassword = strPassword;
    m_nFormat = nFormat;
    m_nEncryption = nEncryption;

    output.Reset(CreateRunSession(this, TRUE));
    if (output.Get() == nullptr) return 0;

    m_arrNewPstPaths.RemoveAll();
    m_arrNewPstNames.RemoveAll();
    if (m_arrSelectedFolders.GetSize() > 0) {
      CString strRootPath;
      {
        CRDOFolder sourceRoot(RootFolderOf(source));
        // CountTreeItems adds into m_nTotalItems and returns it, so the total is cleared first; it
        // counts the folders below the root, not the root itself.
        m_nTotalItems = 0;
        m_nTotalItems = CountTreeItems(sourceRoot);
        m_staticStatus.ShowWindow(SW_SHOW);
        m_staticStatus.SetWindowText(L"");
        m_progressTotal.ShowWindow(SW_SHOW);
        m_progressTotal.SetPos(0);
        m_progressTotal.SetRange32(0, m_nTotalItems);
        // CopyFolderItemsBySize calls through both of these unchecked; they exist because the
        // folder loop runs only inside this branch.
        m_run.runBar.reset(new CProgressSteps(m_progressTotal, m_nTotalItems));
        m_run.runStatus.reset(new CStatusPacer(m_staticStatus));
        strRootPath = sourceRoot.GetPath();
      }
      m_run.sourceFolders.Build(source);
      // m_bOutputOpen tells whether a store is open; m_bFolderChanged, set for each folder after
      // the first, makes the next item look its target folder up again.
      m_bOutputOpen = 0;
      m_bFolderChanged = 0;
      m_nProcessedItems = 0;
      for (INT_PTR i = 0; i < m_arrSelectedFolders.GetSize(); ++i) {
        // bRunEnded is set when a new store could not be made, which ends the run with the files
        // made so far.
        if (m_nRunning == 0 || m_run.bRunEnded) break;
        if (i > 0) m_bFolderChanged = 1;
        try {
          // An exception out of one folder skips only the rest of that folder.
          CopyFolderItemsBySize(source, output, m_arrSelectedFolders.GetAt(i), strRootPath, static_cast<int>(i));
        } catch (CException* e) {
          e->Delete();
        }
        m_bFolderChanged = 0;
      }
    }

    if (m_run.runStatus) m_run.runStatus->Flush();
    if (m_run.runBar) m_run.runBar->Flush();
    // A store still open here (a stop before the last folder) is closed as it is, unpruned.
    source.End();
    if (m_bOutputOpen) CloseNewStore(output, m_run, m_run.strTargetFile);
    output.End();

    AttachNewFilesToProfile(m_chkAddToProfile, m_comboProfiles, m_arrNewPstPaths, m_arrNewPstNames, m_strPassword,
                            m_nFormat);
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    return 0;
  }
  // Reached only on the normal path; an early return leaves the flags as they were.
  m_bOutputOpen = 0;
  m_bFolderChanged = 0;
  return FinishRun(this, m_strDestFolder, m_arrNewPstPaths);
}

// Recurses through every subfolder, adding each one's item count to m_nTotalItems while ignoring
// the nested calls' return values. Example: a root holding A with 3 items, where A holds B with 2,
// adds 5. A subfolder that throws a CException is skipped; any other failure stops the count at
// that level.
int CVeltSplitPSTBySizeDlg::CountTreeItems(CRDOFolder& folder) {
  try {
    CRDOFolders subs(folder.GetSubFolders());
    long nCount = subs.GetCount();
    for (long i = 1; i <= nCount; ++i) {
      try {
        CRDOFolder sub(subs.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
        {
          CRDOItems items(sub.GetItems());
          m_nTotalItems += static_cast<int>(items.GetCount());
        }
        CountTreeItems(sub);
      } catch (CException* e) {
        e->Delete();
      }
    }
  } catch (...) {
  }
  return m_nTotalItems;
}

void CVeltSplitPSTBySizeDlg::CopyFolderTree(CRDOFolder& source, CRDOFolder& target) {
  CopyFolderTreeOf(source, target, m_nRunning);
}

void CVeltSplitPSTBySizeDlg::DeleteEmptyFolders(CRDOFolder folder) {
  // Each time DeleteEmptyFoldersOf calls this callback, the run's progress bar moves one step.
  DeleteEmptyFoldersOf(folder, [this] {
    ++m_nProcessedItems;
    if (m_run.runBar) m_run.runBar->SetPos(m_nProcessedItems);
  });
}

// Opens the next numbered store in the output session (or, after a log-off that failed, keeps the
// one still open) with the source tree copied into it. FALSE when no store could be made: the run
// ends there, with the files made so far.
BOOL CVeltSplitPSTBySizeDlg::OpenNextOutputStore(CRDOSession* pSource, CRDOSession* pOutput) {
  // These are cleared on every call, including when the session is still logged on, so a kept
  // store starts a fresh size count.
  m_llCurrentSize = 0;
  m_run.nItemsInFile = 0;
  if (!pOutput->IsLoggedOn()) {
    CString strStem = NumberedFileStem(m_strDestFolder, kBaseName);
    CString strPath = m_strDestFolder + strStem + L".pst";
    CString strDisplayName = CString(STORE_DISPLAY_NAME_PREFIX) + strStem;
    strDisplayName.MakeUpper();
    CString strFailure;
    if (!CreateNewStore(pOutput, strPath, m_nFormat, strDisplayName, m_strPassword, m_nEncryption, strFailure)) {
      m_run.report.FileNotCreated(strPath, CString(), strFailure, TRUE);
      // This ends both the folder loop and the item loop.
      m_run.bRunEnded = TRUE;
      return FALSE;
    }
    // The file is listed before the tree copy, so it is named at the end even if that copy throws.
    m_arrNewPstPaths.Add(strPath);
    m_arrNewPstNames.Add(strDisplayName);
    m_run.StartFile(strPath);
    try {
      CopyWholeTree(*this, pSource, pOutput);
    } catch (CException* e) {
      e->Delete();
    }
  }
  m_bOutputOpen = 1;
  return TRUE;
}

// Closes the open store: its empty folders deleted, its final write checked.
void CVeltSplitPSTBySizeDlg::CloseOutputStore(CRDOSession* pOutput) {
  // The flag is cleared first so that the next item to copy opens a fresh store.
  m_bOutputOpen = 0;
  PruneNewStore(*this, pOutput);
  CloseNewStore(pOutput, m_run, m_run.strTargetFile);
}

void CVeltSplitPSTBySizeDlg::CopyFolderItemsBySize(CRDOSession* pSource, CRDOSession* pOutput, CString folderPath,
                                                   CString rootPath, int folderIndex) {
  try {
    // If this folder has no item, the close below is skipped and any store still open is left to
    // SplitBySize, which closes it unpruned.
    BOOL bAnyItems = FALSE;
    for (CSourceItems& source : SourceItemsOf(m_run, pSource, folderPath)) {
      CRDOItems& items = source.items;
      long nCount = source.nCount;
      if (nCount <= 0) continue;
      bAnyItems = TRUE;

      CRDOItems target;
      CString strTargetFailure;
      BOOL bTargetResolved = FALSE;
      for (long j = 1; j <= nCount && m_nRunning != 0 && !m_run.bRunEnded; ++j) {
        // A store is opened only when an item is about to be copied, so a close after an item does
        // not leave an empty file waiting for items that never come.
        if (!m_bOutputOpen) {
          if (!OpenNextOutputStore(pSource, pOutput)) break;
          bTargetResolved = FALSE;
        }
        if (!bTargetResolved || m_bFolderChanged) {
          target.AttachDispatch(TargetItemsFor(pOutput, folderPath, rootPath, strTargetFailure));
          bTargetResolved = TRUE;
          m_bFolderChanged = 0;
        }

        // The failure count taken before the reads lets FailureSince tell whether the reads below
        // failed.
        long nBefore = RDOCallRule::FailureCount();
        CRDOItem item(items.GetItem(CRDOArg::Index(static_cast<ULONG>(j))));
        CString strSubject = item.GetSubject();
        CString strStatus;
        strStatus.Format(L"%s %d %s %d%s", L"Saving email", static_cast<int>(j), L"from", static_cast<int>(nCount), L": ");
        m_run.runStatus->Show(strStatus + strSubject);

        if (item.m_lpDispatch == nullptr) {
          m_run.report.ItemsNotCopied(1, folderPath, FailureSince(nBefore, L"The item could not be read."));
        } else {
          try {
            CString strClass = item.GetMessageClass();
            RDOCallRule::CFailure failure;
            // With no target folder the item is not tried: it counts as failed, with the reason
            // the lookup gave.
            ItemCopyResult result = target.m_lpDispatch != nullptr ? CopyItemInto(item, strClass, target, failure)
                                                                   : ItemCopyResult::Failed;
            if (target.m_lpDispatch == nullptr) failure.strDescription = strTargetFailure;
            // A file that reached its format's limit is closed, and the item goes on into the next
            // file; only an item that even a new file cannot take is left out.
            if (result == ItemCopyResult::StoreFull && m_run.nItemsInFile > 0) {
              // Example: a file holding 400 items reports full on item 401; it is closed, the next
              // numbered file is opened, and the item is tried once more there. A full report
              // while nItemsInFile is 0 is not retried.
              m_run.report.LimitReached(m_run.strTargetFile, failure.strDescription);
              CloseOutputStore(pOutput);
              if (OpenNextOutputStore(pSource, pOutput)) {
                target.AttachDispatch(TargetItemsFor(pOutput, folderPath, rootPath, strTargetFailure));
                result = target.m_lpDispatch != nullptr ? CopyItemInto(item, strClass, target, failure)
                                                        : ItemCopyResult::Failed;
                if (target.m_lpDispatch == nullptr) failure.strDescription = strTargetFailure;
              } else {
                // OpenNextOutputStore has set bRunEnded, so the item loop stops after this item.
                failure.strDescription = L"No new PST file could be made for it.";
              }
            }
            if (result == ItemCopyResult::Copied)
              ++m_run.nItemsInFile;
            else
              m_run.report.ItemsNotCopied(1, folderPath, failure.strDescription);
          } catch (CException* e) {
            e->Delete();
            m_run.report.ItemsNotCopied(1, folderPath, L"An unexpected failure ended the item's copy.");
          }
        }

        // Every item's size counts, copied or not, and the store closes after the item that passes
        // the limit: with a 100 MB limit, items of 60 MB and 50 MB close the file after the
        // second, at 110 MB.
        m_llCurrentSize += static_cast<ULONG>(item.GetSize());
        item.ReleaseDispatch();
        // m_bOutputOpen is false here when the store was already closed after a full report and no
        // next one could be opened.
        if (m_bOutputOpen && m_llCurrentSize > m_llSplitSize) CloseOutputStore(pOutput);
        ++m_nProcessedItems;
        m_run.runBar->SetPos(m_nProcessedItems);
      }
    }
    // The last selected folder closes the store still open, also after a stop.
    if (bAnyItems && folderIndex == static_cast<int>(m_arrSelectedFolders.GetUpperBound()) && m_bOutputOpen)
      CloseOutputStore(pOutput);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}
