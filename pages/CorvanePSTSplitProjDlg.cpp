#include "CorvanePSTSplitProjDlg.h"

#include <io.h>

#include "CorvanePSTSplitProj.h"
#include "PageFrame.h"
#include "VeltPSTFilePasswordDlg.h"
#include "VeltSingleFileInfoDlg.h"
#include "afxdisp.h"
#include "afxdlgs.h"
#include "resource.h"

namespace {

const wchar_t kWaitForRunningProcess[] = L"Please wait for the running process....";
const wchar_t kBusyClose[] = L"Please wait for the running process.";
const wchar_t kInvalidSource[] = L"Please enter valid PST file to continue the process.";
const wchar_t kLibraryMissing[] =
    L"Please register \"Redemption.dll\" to continue the process.Please check the 32 bit Ms Outlook version "
    L"should be installed on your system.";
const wchar_t kOutlookMissing[] =
    L"Please install MS Outlook(2000,2003,2007 or higher version) and configured it properly on your system to "
    L"run application.";
const wchar_t kPasswordCancelled[] = L"Please enter password for the PST file.";
const wchar_t kBrowseTip[] = L"Click select file button to select PST file to split.";
const wchar_t kBrowseFilter[] = L".PST Files (*.pst)|*pst||";

// COM on the user-interface thread for the length of one handler, given back on every way out.
class CComOnThread {
 public:
  CComOnThread() { ::CoInitialize(nullptr); }
  ~CComOnThread() { ::CoUninitialize(); }
};

// What a failed open of the library reports: its status code and its description, when it gave one.
void DescribeOpenFailure(CException* e, SCODE& sc, CString& strDescription) {
  sc = COleException::Process(e);
  auto* pDispatch = dynamic_cast<COleDispatchException*>(e);
  strDescription = pDispatch != nullptr ? pDispatch->m_strDescription : CString();
}

// One open of the source file through the session, with the password given (a missing argument
// when there is none). TRUE when the store opened; otherwise FALSE with the status and, when the
// library gave one, its description.
BOOL OpenSourceWith(CRDOSession& session, const CString& strPath, const VARIANT& password, SCODE& sc,
                    CString& strDescription) {
  const CMissingArg MISSING_ARG;
  strDescription.Empty();
  try {
    // The store object the open returns is not used; wrapping it releases its reference.
    CRDOStore opened(
        session.OpenPstStore(strPath, CRDOArg::Long(PST_FORMAT_SOURCE_OPEN), MISSING_ARG, password, MISSING_ARG));
    return TRUE;
  } catch (CException* e) {
    DescribeOpenFailure(e, sc, strDescription);
    e->Delete();
  } catch (...) {
    sc = E_UNEXPECTED;
  }
  return FALSE;
}

// The message of a failed open: the library's description, or, when the failure carries none (a
// failure of the call itself), a text that names the status, never an empty box.
CString OpenFailureText(SCODE sc, const CString& strDescription) {
  if (!strDescription.IsEmpty()) return strDescription;
  CString text;
  text.Format(L"The PST file could not be opened (error code 0x%08lX).", static_cast<unsigned long>(sc));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCorvanePSTSplitProjDlg, CBCGPDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_WM_NCHITTEST()
  ON_BN_CLICKED(IDCANCEL, &CCorvanePSTSplitProjDlg::OnCloseApp)
  ON_BN_CLICKED(IDC_FIRST_CAPTION_CLOSE, &CCorvanePSTSplitProjDlg::OnCaptionClose)
  ON_BN_CLICKED(IDC_FIRST_MINIMIZE, &CCorvanePSTSplitProjDlg::OnMinimize)
  ON_BN_CLICKED(IDC_FIRST_HELP, &CCorvanePSTSplitProjDlg::OnHelpMenu)
  ON_BN_CLICKED(IDC_FIRST_BROWSE, &CCorvanePSTSplitProjDlg::OnBrowseSource)
  ON_BN_CLICKED(IDC_FIRST_NEXT, &CCorvanePSTSplitProjDlg::OnNext)
END_MESSAGE_MAP()

CCorvanePSTSplitProjDlg::CCorvanePSTSplitProjDlg(CWnd* pParent)
    : CBCGPDialog(IDD_CORVANEPSTSPLITPROJ_DIALOG, pParent),
      m_hIcon(::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_pFileInfoDlg(nullptr),
      m_nTotalItems(0) {
  theApp.SetBusy(0);
}

CCorvanePSTSplitProjDlg::~CCorvanePSTSplitProjDlg() {
  if (m_pFileInfoDlg != nullptr) {
    delete m_pFileInfoDlg;
    m_pFileInfoDlg = nullptr;
  }
}

void CCorvanePSTSplitProjDlg::DoDataExchange(CDataExchange* pDX) {
  CBCGPDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_FIRST_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_FIRST_NEXT, m_btnNext);
  DDX_Control(pDX, IDCANCEL, m_btnClose);
  DDX_Control(pDX, IDC_FIRST_MINIMIZE, m_btnMinimize);
  DDX_Control(pDX, IDC_FIRST_CAPTION_CLOSE, m_btnCaptionClose);
  DDX_Control(pDX, IDC_FIRST_SOURCE_PATH, m_editSourcePath);
  DDX_Control(pDX, IDC_FIRST_BROWSE, m_btnBrowse);
  DDX_Control(pDX, IDC_FIRST_WAIT_TEXT, m_staticWait);
  DDX_Control(pDX, IDC_FIRST_SOURCE_GROUP, m_groupSource);
}

BOOL CCorvanePSTSplitProjDlg::PreTranslateMessage(MSG* pMsg) {
  CPageFrame::FilterEnterEscape(pMsg);
  return CBCGPDialog::PreTranslateMessage(pMsg);
}

BOOL CCorvanePSTSplitProjDlg::OnInitDialog() {
  CBCGPDialog::OnInitDialog();

  if (GetStyle() & WS_SYSMENU) {
    CMenu* pSysMenu = GetSystemMenu(FALSE);
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (pSysMenu != nullptr && !strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  CPageFrame::SetupPage(this, m_menuHelp, m_btnHelp, m_btnMinimize, m_btnCaptionClose, m_btnClose);
  m_btnNext.SetTooltip(CORVANE_TIP_NEXT);
  m_btnBrowse.SetTooltip(kBrowseTip);

  m_staticWait.ShowWindow(SW_HIDE);
  return TRUE;
}

// The system menu's "About" entry shows the About box, as the Help menu's entry does.
void CCorvanePSTSplitProjDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    theApp.ShowAboutBox();
    return;
  }
  CBCGPDialog::OnSysCommand(nID, lParam);
}

void CCorvanePSTSplitProjDlg::OnPaint() {
  if (!IsIconic()) {
    CBCGPDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  int cxIcon = ::GetSystemMetrics(SM_CXICON);
  int cyIcon = ::GetSystemMetrics(SM_CYICON);
  CRect rect;
  GetClientRect(&rect);
  int x = (rect.Width() - cxIcon + 1) / 2;
  int y = (rect.Height() - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CCorvanePSTSplitProjDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

LRESULT CCorvanePSTSplitProjDlg::OnNcHitTest(CPoint point) {
  return CPageFrame::HitTestAsCaption(CBCGPDialog::OnNcHitTest(point));
}

void CCorvanePSTSplitProjDlg::OnCloseApp() {
  if (theApp.IsBusy() == 1) {
    CPageFrame::ShowMessage(this, kBusyClose);
    return;
  }
  CPageFrame::ConfirmClose(this);
}

void CCorvanePSTSplitProjDlg::OnCaptionClose() { OnCloseApp(); }

void CCorvanePSTSplitProjDlg::OnMinimize() { ShowWindow(SW_MINIMIZE); }

void CCorvanePSTSplitProjDlg::OnHelpMenu() { CPageFrame::RunHelpCommand(m_btnHelp.m_nMenuResult); }

void CCorvanePSTSplitProjDlg::OnBrowseSource() {
  if (theApp.IsBusy() == 1) {
    CPageFrame::ShowMessage(this, kWaitForRunningProcess);
    return;
  }
  CWaitCursor wait;
  CComOnThread com;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, kBrowseFilter,
                  this, 0, TRUE);
  if (dlg.DoModal() == IDOK) {
    CString strPath = dlg.GetPathName();
    if (!strPath.IsEmpty()) m_editSourcePath.SetWindowText(strPath);
  }
}

CString CCorvanePSTSplitProjDlg::GetFileSizeText(CString strPath) {
  // Read from the file system's attributes, not through a handle of our own: Outlook holds a PST
  // of its profile open for writing (sharing it for reading only), and meanwhile every open that
  // does not itself share writing is refused; the size limit and the format rule need the size
  // all the same. A folder has no size to give.
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!::GetFileAttributesExW(strPath, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // An unmeasured file must not pass for the size of the file opened before it.
    theApp.m_llSourceFileSize = 0;
    return CString();
  }
  LONGLONG size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  theApp.m_llSourceFileSize = size;
  CString text;
  text.Format(L"%I64d", size);
  return text;
}

void CCorvanePSTSplitProjDlg::ReleaseSession(CRDOSession* pSession) {
  // The interface goes before COM does, so no call reaches the library after COM is closed.
  RDOReleaseSession(pSession);
  ::CoUninitialize();
}

int CCorvanePSTSplitProjDlg::CollectFolders(CRDOFolder& folder, int isTop) {
  if (isTop == 1) {
    FolderRecord record;
    record.strPath = folder.GetPath();
    record.strMessageClass = folder.GetDefaultItemClass();
    {
      CRDOItems items(folder.GetItems());
      record.nItemCount = static_cast<int>(items.GetCount());
    }
    m_nTotalItems += record.nItemCount;
    record.strLeaf = FolderLeaf(record.strPath);
    theApp.m_vecFolders.push_back(record);
  }
  CRDOFolders subFolders(folder.GetSubFolders());
  long nCount = subFolders.GetCount();
  for (long i = 1; i <= nCount; ++i) {
    CRDOFolder subFolder(subFolders.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
    FolderRecord record;
    record.strMessageClass = subFolder.GetDefaultItemClass();
    record.strPath = subFolder.GetPath();
    {
      CRDOItems items(subFolder.GetItems());
      record.nItemCount = static_cast<int>(items.GetCount());
    }
    record.strLeaf = FolderLeaf(record.strPath);
    theApp.m_vecFolders.push_back(record);
    m_nTotalItems += record.nItemCount;
    CollectFolders(subFolder, 0);
  }
  return m_nTotalItems;
}

void CCorvanePSTSplitProjDlg::EndFailedOpen(CRDOSession*& pSession, LPCTSTR lpszMessage) {
  CPageFrame::ShowMessage(this, lpszMessage);
  ReleaseSession(pSession);
  pSession = nullptr;
  m_staticWait.ShowWindow(SW_HIDE);
  theApp.SetBusy(0);
}

BOOL CCorvanePSTSplitProjDlg::OpenSourceStore(CRDOSession*& pSession, const CString& strPath, CString& strPassword) {
  SCODE sc = S_OK;
  CString strDescription;
  if (OpenSourceWith(*pSession, strPath, CMissingArg(), sc, strDescription)) return TRUE;
  if (sc != RDO_E_PASSWORD_REQUIRED) {
    EndFailedOpen(pSession, OpenFailureText(sc, strDescription));
    return FALSE;
  }

  CVeltPSTFilePasswordDlg dlgPassword;
  dlgPassword.SetPstAndSession(strPath, pSession);
  if (dlgPassword.DoModal() != IDOK) {
    EndFailedOpen(pSession, kPasswordCancelled);
    return FALSE;
  }
  strPassword = dlgPassword.GetPassword();
  pSession->LogOff();
  // The prompt accepts a password whose trial open failed for another reason than the password;
  // this open then fails too, and is handled like every other failed open.
  if (OpenSourceWith(*pSession, strPath, CRDOArg::Text(strPassword), sc, strDescription)) return TRUE;
  EndFailedOpen(pSession, OpenFailureText(sc, strDescription));
  return FALSE;
}

void CCorvanePSTSplitProjDlg::OnNext() {
  CWaitCursor wait;
  if (theApp.IsBusy() == 1) {
    CPageFrame::ShowMessage(this, kWaitForRunningProcess);
    return;
  }
  CString strPath;
  m_editSourcePath.GetWindowText(strPath);
  if (_waccess(strPath, 0) != 0) {
    CPageFrame::ShowMessage(this, kInvalidSource);
    return;
  }
  CString strSizeText = GetFileSizeText(strPath);

  ::CoInitialize(nullptr);
  CRDOSession* pSession = new CRDOSession;
  theApp.SetBusy(1);
  if (!pSession->CreateDispatch(REDEMPTION_PROGID)) {
    CPageFrame::ShowMessage(this, kLibraryMissing);
    ReleaseSession(pSession);
    theApp.SetBusy(0);
    return;
  }
  if (pSession->GetOutlookInfo().IsEmpty()) {
    CPageFrame::ShowMessage(this, kOutlookMissing);
    ReleaseSession(pSession);
    theApp.SetBusy(0);
    return;
  }
  m_staticWait.ShowWindow(SW_SHOW);

  CString strPassword;
  if (!OpenSourceStore(pSession, strPath, strPassword)) return;

  CString strDefaultProfile;
  CStringArray arrProfileNames;
  long nFormat = 0;
  bool walked = false;
  try {
    {
      CRDOProfiles profiles(pSession->GetProfiles());
      long nProfiles = profiles.GetCount();
      strDefaultProfile = profiles.GetDefaultProfile();
      for (long i = 1; i <= nProfiles; ++i) arrProfileNames.Add(profiles.GetProfileName(i));
    }
    CRDOStore store;
    {
      CRDOStores stores(pSession->GetStores());
      store.AttachDispatch(stores.GetPrimaryStore());
    }
    nFormat = store.GetPstFormat();
    m_nTotalItems = 0;
    CRDOFolder root(store.GetRootFolder());
    store.ReleaseDispatch();
    theApp.m_vecFolders.clear();
    m_nTotalItems = CollectFolders(root, 1);
    root.ReleaseDispatch();
    pSession->LogOff();
    ReleaseSession(pSession);
    pSession = nullptr;
    walked = true;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  if (!walked) {
    if (pSession != nullptr) {
      try {
        pSession->LogOff();
      } catch (...) {
      }
      ReleaseSession(pSession);
    }
    m_staticWait.ShowWindow(SW_HIDE);
    theApp.SetBusy(0);
    return;
  }
  theApp.SetBusy(0);

  // The source goes into the wizard state once the earlier pages are gone, for the new
  // information page and the pages after it to read.
  CPageFrame::ShowNextPage(this, m_pFileInfoDlg, IDD_FILEINFO_DIALOG, [&] {
    theApp.m_strSourcePath = strPath;
    theApp.m_strSourceSize = strSizeText;
    theApp.m_nTotalItems = m_nTotalItems;
    theApp.m_strSourcePassword = strPassword;
    theApp.m_nSourceFormat = static_cast<int>(nFormat);
    theApp.m_strDefaultProfile = strDefaultProfile;
    theApp.m_arrProfileNames.Copy(arrProfileNames);
    return TRUE;
  });
  m_staticWait.ShowWindow(SW_HIDE);
}
