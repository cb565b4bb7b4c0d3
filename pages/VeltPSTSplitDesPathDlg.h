// The destination page (template 175), the last page of the splits by date, by sender and by
// folders: the destination folder, a password, the format and the encryption of the new files and
// the Outlook profile they join. Split starts the mode's run on a worker thread; the page carries
// the engines of those modes, which use its controls and members directly.
#pragma once

#include <atomic>

#include "BCGCBProInc.h"
#include "BtnST.h"
#include "Label.h"
#include "PageWorker.h"
#include "SplitRun.h"

class CVeltPSTSplitDesPathDlg : public CBCGPDialog {
  DECLARE_DYNAMIC(CVeltPSTSplitDesPathDlg)
 public:
  explicit CVeltPSTSplitDesPathDlg(CWnd* pParent = nullptr);
  // Waits for a run that is still ending before the page goes away.
  virtual ~CVeltPSTSplitDesPathDlg();

  // 1 while a split run works. Written by the worker and by Stop, read by both threads.
  std::atomic<int> m_nRunning;
  CEdit m_editPassword;
  CButton m_chkApplyPassword;
  CBCGPComboBox m_comboEncryption;
  CEdit m_editDestPath;
  CButton m_radioAnsi;
  CButton m_radioUnicode;
  CString m_strSourceSize;
  CString m_strSourcePath;
  CString m_strSourcePassword;
  CStringArray m_arrSelectedFolders;
  int m_nSplitMode;
  CStringArray m_arrSelectedMailIds;
  CMenu m_menuHelp;
  CBCGPMenuButton m_btnHelp;
  CBCGPButton m_btnHome;
  CBCGPButton m_btnBack;
  CBCGPButton m_btnClose;
  CButtonST m_btnCaptionClose;
  CButtonST m_btnMinimize;
  CBCGPProgressCtrl m_progressFolders;
  CBCGPStatic m_staticItemStatus;
  CBCGPProgressCtrl m_progressItems;
  CBCGPStatic m_staticFolderStatus;
  CButtonST m_btnPasswordInfo;
  CBCGPButton m_btnBrowse;
  CLabel m_labelSourcePath;
  CButton m_chkShowPassword;
  CBCGPStatic m_staticWait;
  CBCGPButton m_btnSplit;
  CBCGPButton m_btnStop;
  CBCGPStatic m_groupDestination;
  CButton m_chkAddToProfile;
  CBCGPComboBox m_comboProfiles;
  CButtonST m_btnProfileInfo;
  CButtonST m_btnEncryptionInfo;
  CButtonST m_btnUnicodeInfo;
  CButtonST m_btnAnsiInfo;
  CStringArray m_arrNewPstPaths;
  CStringArray m_arrNewPstNames;

  // Lock and unlock the page for a run; called on the run's worker thread. EndProcessing also
  // uninitialises COM on that thread, which the engine initialised.
  void BeginProcessing();
  void EndProcessing();

  // Ends the page and shows the first page (refused while a run works); called at the end of a run.
  afx_msg void OnHome();

  // The engines of the modes, run on the worker thread with the run's output folder (ending with a
  // backslash), the password of the new files (empty: none), and their format and encryption
  // codes. 1 when the run went to its end (the engine has then unlocked the page, shown the result
  // and gone home itself), 0 on an early failure.
  int SplitPerFolder(CString strDestFolder, CString strPassword, int nFormat, int nEncryption);
  int SplitDateRangesIntoOne(CString strDestFolder, CString strPassword, int nFormat, int nEncryption);
  int SplitPerDateRange(CString strDestFolder, CString strPassword, int nFormat, int nEncryption);
  int SplitBySenderMailId(CString strDestFolder, CString strPassword, int nFormat, int nEncryption);
  int SplitFoldersIntoOne(CString strDestFolder, CString strPassword, int nFormat, int nEncryption);

  // Ends a session the engines made: its library object released, the wrapper deleted; failures
  // are absorbed. NULL does nothing.
  void ReleaseDispatchDriver(CRDOSession* pSession);

  // What the run keeps while it works: its report of what failed, the source folder index, the new
  // file being filled. Reset at the start of every run.
  CSplitRun m_run;

  // The folder tree of the source below source copied into target, and the new store's empty
  // folders deleted again after its items were copied.
  void CopyFolderTree(CRDOFolder& source, CRDOFolder& target);
  void DeleteEmptyFolders(CRDOFolder folder);

  // The item loops: the items of the source folder strFolderPath that pass the loop's filter are
  // copied into the folder of the same path in the new store, with the item progress and status.
  // strRootPath is the path of the source store's root folder.
  void CopyFolderItems(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath, CString strRootPath);
  void CopyItemsOfSelectedSenders(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath,
                                  CString strRootPath);
  void CopyItemsInRange(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath, CString strRootPath,
                        COleDateTime dtStart, COleDateTime dtEnd);
  void CopyItemsInAnyRange(CRDOSession* pSource, CRDOSession* pTarget, CString strFolderPath, CString strRootPath);

  // The filters: a checked sender address (without regard to letter case); a date inside the range,
  // both ends included; a date inside any chosen range, or any date when none was chosen.
  BOOL IsSelectedMailId(CString strAddress);
  BOOL IsDateInRange(COleDateTime dtDate, COleDateTime dtStart, COleDateTime dtEnd);
  BOOL IsDateInAnyRange(COleDateTime dtDate);

  // Adds one new file to the profile the profile session is logged on to, when the file exists.
  void AttachPstToProfile(CRDOSession* pProfileSession, CString strPath, CString strDisplayName, CString strPassword,
                          int nFormat);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnInitDialog();

  afx_msg void OnHelpMenu();
  afx_msg void OnBack();
  afx_msg void OnCloseApp();
  afx_msg void OnCaptionClose();
  afx_msg void OnMinimize();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnBrowseDestination();
  afx_msg void OnSplit();
  afx_msg void OnStop();
  afx_msg void OnAnsiFormat();
  afx_msg void OnUnicodeFormat();
  afx_msg void OnApplyPassword();
  afx_msg void OnShowPassword();
  afx_msg void OnAddToProfile();
  afx_msg void OnPasswordInfo();
  afx_msg void OnProfileInfo();
  afx_msg void OnEncryptionInfo();
  afx_msg void OnUnicodeInfo();
  afx_msg void OnAnsiInfo();
  afx_msg LRESULT OnSourcePathClicked(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // The run's worker thread (declared last: it is destroyed first, so the page waits for a run
  // that is still ending while everything the run touches still exists).
  CPageWorker m_worker;
};
