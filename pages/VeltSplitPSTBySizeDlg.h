// The size page (template 174), the last page of the split by size: the size limit of one new PST
// file, the destination folder, a password, the format and encryption of the new files and the
// Outlook profile they join. Split starts the run on a worker thread; the page carries the size
// engine, which keeps its run state in the page's members.
#pragma once

#include <atomic>

#include "BCGCBProInc.h"
#include "BtnST.h"
#include "PageWorker.h"
#include "SplitRun.h"

class CVeltSplitPSTBySizeDlg : public CBCGPDialog {
  DECLARE_DYNAMIC(CVeltSplitPSTBySizeDlg)
 public:
  explicit CVeltSplitPSTBySizeDlg(CWnd* pParent = nullptr);
  // Waits for a run that is still ending before the page goes away.
  virtual ~CVeltSplitPSTBySizeDlg();

  int m_bFolderChanged;
  CStringArray m_arrSelectedFolders;
  CString m_strDestFolder;
  CString m_strPassword;
  int m_nFormat;
  int m_nEncryption;
  int m_bOutputOpen;
  LONGLONG m_llCurrentSize;
  LONGLONG m_llSplitSize;
  // 1 from BeginProcessing to EndProcessing; Stop sets 0. Written and read by both threads.
  std::atomic<int> m_nRunning;
  CEdit m_editDestPath;
  CButton m_chkApplyPassword;
  CEdit m_editPassword;
  CBCGPComboBox m_comboEncryption;
  CBCGPComboBox m_comboSizeUnit;
  CEdit m_editSize;
  CButton m_radioUnicode;
  CButton m_radioAnsi;
  CBCGPProgressCtrl m_progressTotal;
  int m_nTotalItems;
  int m_nProcessedItems;
  CBCGPStatic m_staticStatus;
  CBCGPStatic m_staticWait;
  CBCGPButton m_btnStop;
  CBCGPButton m_btnSplit;
  CStringArray m_arrNewPstPaths;
  CStringArray m_arrNewPstNames;
  CMenu m_menuHelp;
  CBCGPMenuButton m_btnHelp;
  CButtonST m_btnMinimize;
  CButtonST m_btnCaptionClose;
  CBCGPButton m_btnClose;
  CBCGPButton m_btnBack;
  CBCGPButton m_btnHome;
  CBCGPButton m_btnBrowse;
  CButton m_chkShowPassword;
  CButtonST m_btnPasswordInfo;
  CButtonST m_btnProfileInfo;
  CButtonST m_btnEncryptionInfo;
  CBCGPStatic m_groupSize;
  CBCGPStatic m_groupDestination;
  CComboBox m_comboProfiles;
  CButton m_chkAddToProfile;

  // Lock and unlock the page for a run; called on the run's worker thread. EndProcessing also
  // uninitialises COM on that thread, which the engine initialised.
  void BeginProcessing();
  void EndProcessing();

  // Ends the page and shows the first page (refused while a run works); called at the end of a run.
  afx_msg void OnHome();

  // The size engine, run on the worker thread: the run's output folder (ending with a backslash),
  // the password of the new files (empty: none), the size limit of one file in bytes, and the
  // format and encryption codes. 1 when the run went to its end (the engine has then unlocked the
  // page, shown the result and gone home itself), 0 on an early failure.
  int SplitBySize(CString strDestFolder, CString strPassword, LONGLONG llSizeLimit, int nFormat, int nEncryption);

  // Ends a session the engine made: its library object released, the wrapper deleted; failures
  // are absorbed. NULL does nothing.
  void ReleaseDispatchDriver(CRDOSession* pSession);

  // What the run keeps while it works besides the members above: its report of what failed, the
  // source folder index, the new file being filled.
  CSplitRun m_run;

  // Adds the item counts of every folder below folder to m_nTotalItems and returns the sum.
  int CountTreeItems(CRDOFolder& folder);
  // The items of one selected folder into the numbered new files (folderIndex: its index in
  // m_arrSelectedFolders).
  void CopyFolderItemsBySize(CRDOSession* pSource, CRDOSession* pOutput, CString folderPath, CString rootPath,
                             int folderIndex);
  // The tree copy and the pruning; the pruning moves the progress bar one step per folder.
  void CopyFolderTree(CRDOFolder& source, CRDOFolder& target);
  void DeleteEmptyFolders(CRDOFolder folder);

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnInitDialog();

  afx_msg void OnBack();
  afx_msg void OnHelpMenu();
  afx_msg void OnCloseApp();
  afx_msg void OnMinimize();
  afx_msg void OnCaptionClose();
  afx_msg void OnBrowseDestination();
  afx_msg void OnShowPassword();
  afx_msg void OnApplyPassword();
  afx_msg void OnUnicodeFormat();
  afx_msg void OnAnsiFormat();
  afx_msg void OnSplit();
  afx_msg void OnStop();
  afx_msg void OnEncryptionInfo();
  afx_msg void OnPasswordInfo();
  afx_msg void OnAddToProfile();
  afx_msg void OnProfileInfo();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  DECLARE_MESSAGE_MAP()

  // The item loop's steps around the open output store.
  BOOL OpenNextOutputStore(CRDOSession* pSource, CRDOSession* pOutput);
  void CloseOutputStore(CRDOSession* pOutput);

  // The run's worker thread (declared last, destroyed first).
  CPageWorker m_worker;
};
