#include "SplitStart.h"

#include <io.h>

#include "CorvanePSTSplitProj.h"
#include "PageFrame.h"
#include "RDOWrappers.h"
#include "VeltPSTSplitDesPathDlg.h"
#include "VeltSplitPSTBySizeDlg.h"

namespace {

const wchar_t kInvalidDestination[] = L"Please select valid destination path to save new PST files.";
const wchar_t kMissingPassword[] = L"Please enter password for new PST files.";
const wchar_t kMissingSize[] = L"Please enter file size to split selected PST file.";
const wchar_t kSizeBelowMinimum[] = L"Please enter size greater than or equal to 5 MB";
const wchar_t kSizeNotBelowSource[] = L"Please select file size less than original PST file size.";

const LONGLONG kBytesPerMegabyte = 1048576;
const LONGLONG kBytesPerGigabyte = 1073741824;

// The text of the combo box's selected row; empty when no row is selected.
CString SelectedRowText(const CComboBox& combo) {
  CString strText;
  int nRow = combo.GetCurSel();
  if (nRow != CB_ERR) combo.GetLBText(nRow, strText);
  return strText;
}

// Whether something (a file or a folder) exists at the path; an empty path names nothing.
BOOL PathExists(const CString& strPath) {
  return !strPath.IsEmpty() && ::_waccess(strPath, 0) == 0;
}

BOOL IsChecked(const CButton& button) { return button.GetCheck() == BST_CHECKED; }

// The destination and password checks every procedure makes first; FALSE after their message.
BOOL ReadDestinationAndPassword(CWnd* pPage, const CEdit& editDest, const CButton& chkApplyPassword,
                                const CEdit& editPassword, CString& strDest, CString& strPassword) {
  editDest.GetWindowText(strDest);
  if (!PathExists(strDest)) {
    CPageFrame::ShowMessage(pPage, kInvalidDestination);
    return FALSE;
  }
  strPassword.Empty();
  if (IsChecked(chkApplyPassword)) {
    editPassword.GetWindowText(strPassword);
    if (strPassword.IsEmpty()) {
      CPageFrame::ShowMessage(pPage, kMissingPassword);
      return FALSE;
    }
  }
  return TRUE;
}

// How far a procedure got after its checks: whether the page is locked, and whether the engine
// (which initialises COM on the thread) was called.
struct RunProgress {
  bool bLocked = false;
  bool bEngineCalled = false;
};

// A run that ends before its engine ran to its end (the engine failed early, the output folder
// could not be made, or the procedure's own steps failed) leaves the page unlocked and the wizard at
// its first page. COM is balanced for EndProcessing when the engine, which initialises it, was not
// called.
template <class TPage>
void UnlockAfterFailure(TPage* pDlg, const RunProgress& progress) {
  if (!progress.bLocked) return;
  try {
    if (!progress.bEngineCalled) ::CoInitialize(nullptr);
    pDlg->EndProcessing();
    pDlg->OnHome();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

// The steps of a procedure from the lock on, which lock the page, call the engine and return its
// result, noting their progress as they go. An engine that failed early (0) leaves the page to the
// procedure: unlocked and sent home, the thread's result 0; a run that went to its end gives 1.
template <class TPage, class TSteps>
UINT RunFromTheLock(TPage* pDlg, TSteps steps) {
  RunProgress progress;
  try {
    if (steps(progress) != 0) return 1;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  UnlockAfterFailure(pDlg, progress);
  return 0;
}

// Makes the run's output folder; FALSE after a message naming it when there is no folder there
// afterwards: no run goes on into a folder that does not exist.
BOOL MakeRunFolder(CWnd* pPage, const CString& strDest, LPCTSTR lpszPrefix, CString& strFolder) {
  CString strFailure;
  if (MakeOutputFolder(strDest, lpszPrefix, strFolder, strFailure)) return TRUE;
  CPageFrame::ShowMessage(pPage, strFailure);
  return FALSE;
}

typedef int (CVeltPSTSplitDesPathDlg::*DestinationEngine)(CString, CString, int, int);

// The procedure of the destination page's modes; they differ only in the mode's prefix, the
// engine, and when the page is locked (mode 2 before the codes are worked out).
UINT RunDestinationSplit(LPVOID pParam, int nMode) {
  auto* pDlg = static_cast<CVeltPSTSplitDesPathDlg*>(pParam);
  if (pDlg == nullptr) return 0;

  SplitJobParams job;
  CString strDest;
  if (!ReadDestinationAndPassword(pDlg, pDlg->m_editDestPath, pDlg->m_chkApplyPassword, pDlg->m_editPassword,
                                  strDest, job.strPassword))
    return 0;

  return RunFromTheLock(pDlg, [&](RunProgress& progress) {
    if (nMode == 2) {
      pDlg->BeginProcessing();
      progress.bLocked = true;
    }
    job.nFormat = FormatCodeFor(IsChecked(pDlg->m_radioAnsi), IsChecked(pDlg->m_radioUnicode),
                                AfxParseInt64(pDlg->m_strSourceSize));
    job.nEncryption = EncryptionCodeByLabel(SelectedRowText(pDlg->m_comboEncryption));
    if (nMode != 2) {
      pDlg->BeginProcessing();
      progress.bLocked = true;
    }

    LPCTSTR lpszPrefix = nullptr;
    DestinationEngine pfnEngine = nullptr;
    switch (nMode) {
      case 2:
        lpszPrefix = OUTPUT_FOLDER_PREFIX_DATE_RANGE;
        pfnEngine = theApp.m_nDateRangeOutput == 1 ? &CVeltPSTSplitDesPathDlg::SplitPerDateRange
                                                   : &CVeltPSTSplitDesPathDlg::SplitDateRangesIntoOne;
        break;
      case 3:
        lpszPrefix = OUTPUT_FOLDER_PREFIX_SENDER;
        pfnEngine = &CVeltPSTSplitDesPathDlg::SplitBySenderMailId;
        break;
      case 4:
        lpszPrefix = OUTPUT_FOLDER_PREFIX_SINGLE_FOLDER;
        pfnEngine = &CVeltPSTSplitDesPathDlg::SplitFoldersIntoOne;
        break;
      default:
        lpszPrefix = OUTPUT_FOLDER_PREFIX_SEPARATE_FOLDER;
        pfnEngine = &CVeltPSTSplitDesPathDlg::SplitPerFolder;
        break;
    }
    if (!MakeRunFolder(pDlg, strDest, lpszPrefix, job.strDestFolder)) return 0;

    progress.bEngineCalled = true;
    return (pDlg->*pfnEngine)(job.strDestFolder, job.strPassword, job.nFormat, job.nEncryption);
  });
}

}  // namespace

int EncryptionCodeByLabel(const CString& strLabel) {
  if (strLabel == L"Compressed Encryption" || strLabel == L"Compressible Encryption") return 1;
  if (strLabel == L"Best Encryption") return 2;
  return 0;
}

int FormatCodeFor(BOOL bAnsiChecked, BOOL bUnicodeChecked, LONGLONG llSourceSize) {
  // Three divisions by 1024 leave more than 2 exactly when the source has 3 GiB or more.
  bool bBig = false;
  LONGLONG llSize = llSourceSize;
  if (llSize > 1024) {
    llSize /= 1024;
    if (llSize > 1024) {
      llSize /= 1024;
      if (llSize > 1024) {
        llSize /= 1024;
        if (llSize > 2) bBig = true;
      }
    }
  }
  int nFormat = 0;
  if (bAnsiChecked) nFormat = bBig ? PST_FORMAT_UNICODE : PST_FORMAT_ANSI;
  if (bUnicodeChecked) nFormat = PST_FORMAT_UNICODE;
  return nFormat;
}

BOOL SizeLimitFromText(const CString& strSize, const CString& strUnit, LONGLONG llSourceFileSize,
                       LONGLONG& llLimit, CString& strRefusal) {
  LONGLONG llCount = AfxParseInt(strSize);
  LONGLONG llBytes = 0;
  if (strUnit == L"MB") {
    if (llCount < 5) {
      strRefusal = kSizeBelowMinimum;
      return FALSE;
    }
    llBytes = llCount * kBytesPerMegabyte;
  } else if (strUnit == L"GB") {
    llBytes = llCount * kBytesPerGigabyte;
  }
  if (!(llBytes < llSourceFileSize)) {
    strRefusal = kSizeNotBelowSource;
    return FALSE;
  }
  llLimit = llBytes;
  return TRUE;
}

CString OutputFolderPath(const CString& strDestination, LPCTSTR lpszPrefix, const CTime& time) {
  CString strFolder = strDestination;
  if (strFolder.IsEmpty() || strFolder[strFolder.GetLength() - 1] != L'\\') strFolder += L'\\';
  strFolder += lpszPrefix;
  strFolder += time.Format(OUTPUT_FOLDER_TIME_FORMAT);
  strFolder += L'\\';
  return strFolder;
}

BOOL MakeOutputFolder(const CString& strDestination, LPCTSTR lpszPrefix, CString& strFolder, CString& strFailure) {
  strFolder = OutputFolderPath(strDestination, lpszPrefix, CTime::GetCurrentTime());
  CString strPath = strFolder.Left(strFolder.GetLength() - 1);
  DWORD dwError = ::CreateDirectoryW(strPath, nullptr) ? ERROR_SUCCESS : ::GetLastError();
  DWORD dwAttributes = ::GetFileAttributesW(strPath);
  if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return TRUE;

  DWORD dwDestination = ::GetFileAttributesW(strDestination);
  if (dwDestination != INVALID_FILE_ATTRIBUTES && (dwDestination & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    strFailure = L"The new PST files cannot be saved in \"" + strDestination + L"\": it is a file, not a folder.";
    return FALSE;
  }
  strFailure = L"The folder \"" + strPath + L"\" for the new PST files could not be created.";
  wchar_t* pszSystem = nullptr;
  if (dwError != ERROR_SUCCESS &&
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, dwError, 0, reinterpret_cast<LPWSTR>(&pszSystem), 0, nullptr) != 0 &&
      pszSystem != nullptr) {
    CString strSystem(pszSystem);
    strSystem.TrimRight();
    if (!strSystem.IsEmpty()) strFailure += L" " + strSystem;
  }
  if (pszSystem != nullptr) ::LocalFree(pszSystem);
  return FALSE;
}

UINT SeparateFolderSplitThreadProc(LPVOID pParam) { return RunDestinationSplit(pParam, 5); }

UINT DateRangeSplitThreadProc(LPVOID pParam) { return RunDestinationSplit(pParam, 2); }

UINT SenderMailIdSplitThreadProc(LPVOID pParam) { return RunDestinationSplit(pParam, 3); }

UINT SingleFolderSplitThreadProc(LPVOID pParam) { return RunDestinationSplit(pParam, 4); }

UINT SizeSplitThreadProc(LPVOID pParam) {
  auto* pDlg = static_cast<CVeltSplitPSTBySizeDlg*>(pParam);
  if (pDlg == nullptr) return 0;

  CString strSize;
  pDlg->m_editSize.GetWindowText(strSize);
  if (strSize.IsEmpty()) {
    CPageFrame::ShowMessage(pDlg, kMissingSize);
    return 0;
  }
  SplitJobParams job;
  CString strDest;
  if (!ReadDestinationAndPassword(pDlg, pDlg->m_editDestPath, pDlg->m_chkApplyPassword, pDlg->m_editPassword,
                                  strDest, job.strPassword))
    return 0;

  CString strRefusal;
  if (!SizeLimitFromText(strSize, SelectedRowText(pDlg->m_comboSizeUnit), theApp.m_llSourceFileSize,
                         job.llSizeLimit, strRefusal)) {
    CPageFrame::ShowMessage(pDlg, strRefusal);
    return 0;
  }
  pDlg->m_llSplitSize = job.llSizeLimit;

  return RunFromTheLock(pDlg, [&](RunProgress& progress) {
    job.nFormat =
        FormatCodeFor(IsChecked(pDlg->m_radioAnsi), IsChecked(pDlg->m_radioUnicode), theApp.m_llSourceFileSize);
    job.nEncryption = EncryptionCodeByLabel(SelectedRowText(pDlg->m_comboEncryption));
    pDlg->BeginProcessing();
    progress.bLocked = true;
    if (!MakeRunFolder(pDlg, strDest, OUTPUT_FOLDER_PREFIX_SIZE, job.strDestFolder)) return 0;

    progress.bEngineCalled = true;
    return pDlg->SplitBySize(job.strDestFolder, job.strPassword, job.llSizeLimit, job.nFormat, job.nEncryption);
  });
}

// ---- Ending the engines' sessions ----------------------------------------------------------

namespace {

void ReleaseSessionQuietly(CRDOSession* pSession) {
  try {
    RDOReleaseSession(pSession);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

}  // namespace

void CVeltPSTSplitDesPathDlg::ReleaseDispatchDriver(CRDOSession* pSession) { ReleaseSessionQuietly(pSession); }

void CVeltSplitPSTBySizeDlg::ReleaseDispatchDriver(CRDOSession* pSession) { ReleaseSessionQuietly(pSession); }
