/*
 * Shared routines the split engines use to work with stores through the library: pacing the page's
 * bar and status line, making and ending sessions, opening the source and making new stores,
 * copying folder trees and items, pruning empty folders, indexing source folders by path, and
 * adding new files to a profile. Library failures are found by reading RDOCallRule::FailureCount
 * before and after a call, and LastFailure supplies the description. Several routines instead
 * catch and drop exceptions, so a failure ends only the level it happened on. After
 * CSourceFolderIndex::Build, FoldersOf uses the index to find each folder whose path is shared
 * with another folder.
 */
#include "StoreSteps.h"

#include "PageFrame.h"

namespace {

// Shown by CreateRunSession, when asked to, if the library's object cannot be created.
const wchar_t kRegisterLibrary[] =
    L"Saving process stopped,Please register \"Redemption.dll\" to process the saving process, Ms Outlook version "
    L"should be 32 bit.";

// Deeper than any real folder tree; a damaged one is not followed further by the index (its folders
// are still found by path).
const int kMaxIndexDepth = 512;

// The description of a failure passed on to the caller (the store open).
CString DescriptionOf(CException* e) {
  CString strText;
  // The description comes from the first of these that has one: a dispatch exception's own
  // description, the exception's message, or a text built from its OLE status code.
  if (auto* pDispatch = dynamic_cast<COleDispatchException*>(e)) strText = pDispatch->m_strDescription;
  if (strText.IsEmpty()) {
    wchar_t szText[1024] = L"";
    if (e != nullptr && e->GetErrorMessage(szText, 1024)) strText = szText;
  }
  if (strText.IsEmpty()) {
    strText.Format(L"The store library failed (error code 0x%08X).",
                   static_cast<unsigned>(COleException::Process(e)));
  }
  return strText;
}

}  // namespace

// nBefore must be read before the calls being judged. Any change in the count means at least one
// of them failed, and the description of the last failure is given; otherwise the caller's text is
// given.
CString FailureSince(long nBefore, LPCTSTR lpszOtherwise) {
  if (RDOCallRule::FailureCount() != nBefore) return RDOCallRule::LastFailure().strDescription;
  return lpszOtherwise;
}

// ---- what the page shows while a run works ----

namespace {
// Both the bar and the status line use this interval.
const DWORD kDisplayInterval = 40;  // milliseconds: 25 changes a second
}

// The bar's width in pixels, taken once. A bar with no window or no width counts as 1 pixel wide.
// m_nDrawn starts at -1, so the first position never looks already drawn.
CProgressSteps::CProgressSteps(CProgressCtrl& bar, int nRange)
    : m_bar(bar), m_nRange(nRange), m_nWidth(0), m_nDrawn(-1), m_dwLastSent(0), m_nHeld(-1) {
  CRect rect;
  if (m_bar.GetSafeHwnd() != nullptr) m_bar.GetClientRect(&rect);
  m_nWidth = rect.Width() > 0 ? rect.Width() : 1;
}

void CProgressSteps::SetPos(int nPos) {
  // The pixel column the position reaches; LONGLONG keeps nPos times width from overflowing. For
  // example, range 1000, width 200 and position 503 give 503*200/1000 = 100.
  int nDrawn = m_nRange > 0 ? static_cast<int>(static_cast<LONGLONG>(nPos) * m_nWidth / m_nRange) : 0;
  DWORD dwNow = ::GetTickCount();
  // Position 0 and any position at or past the range are always sent. Any other position is only
  // held when it would draw the same pixel as the last one sent, or comes within 40 ms of it. With
  // the numbers above, 504 gives 100 again and is held.
  if (nPos != 0 && nPos < m_nRange && (nDrawn == m_nDrawn || dwNow - m_dwLastSent < kDisplayInterval)) {
    m_nHeld = nPos;
    return;
  }
  m_nDrawn = nDrawn;
  m_dwLastSent = dwNow;
  m_nHeld = -1;
  m_bar.SetPos(nPos);
}

// Sends the last held position, so a paced bar ends where the run stopped rather than at the last
// position that happened to be sent.
void CProgressSteps::Flush() {
  if (m_nHeld < 0) return;
  m_bar.SetPos(m_nHeld);
  m_nHeld = -1;
}

CStatusPacer::CStatusPacer(CWnd& status) : m_status(status), m_dwLastShown(0), m_bPending(FALSE) {}

void CStatusPacer::Show(const CString& strText) {
  DWORD dwNow = ::GetTickCount();
  // A zero m_dwLastShown means nothing has been shown yet, so the first text always goes out. A
  // later text within 40 ms replaces any earlier pending one, so only the newest is kept. Unsigned
  // subtraction keeps the test right when the tick count wraps.
  if (m_dwLastShown != 0 && dwNow - m_dwLastShown < kDisplayInterval) {
    m_strPending = strText;
    m_bPending = TRUE;
    return;
  }
  m_status.SetWindowText(strText);
  // 1 replaces a tick count of exactly 0, so that 0 keeps meaning "nothing shown yet".
  m_dwLastShown = dwNow != 0 ? dwNow : 1;
  m_bPending = FALSE;
}

void CStatusPacer::Flush() {
  if (!m_bPending) return;
  m_status.SetWindowText(m_strPending);
  m_bPending = FALSE;
}

// ---- sessions ----

CRDOSession* CreateRunSession(CWnd* pPage, BOOL bShowMessage) {
  // The caller owns the returned session. On failure the half-made session is released here and
  // nullptr is returned.
  CRDOSession* pSession = new CRDOSession;
  if (pSession->CreateDispatch(REDEMPTION_PROGID)) return pSession;
  if (bShowMessage) CPageFrame::ShowMessage(pPage, kRegisterLibrary);
  RDOReleaseSession(pSession);
  return nullptr;
}

void CRunSession::End() {
  if (m_pSession == nullptr) return;
  try {
    // A failing LogOff is dropped so the release still happens. The pointer is cleared afterwards,
    // so a second End does nothing.
    m_pSession->LogOff();
  } catch (...) {
  }
  RDOReleaseSession(m_pSession);
  m_pSession = nullptr;
}

BOOL OpenSourceStore(CRDOSession* pSession, const CString& strPath, const CString& strPassword) {
  if (pSession == nullptr || pSession->m_lpDispatch == nullptr) return FALSE;
  const CMissingArg MISSING_ARG;
  // Only tests whether the store opens, with the password when one is given. The store wrapper is
  // released when the try block ends. Any thrown failure gives FALSE.
  try {
    CRDOStore store(pSession->OpenPstStore(strPath, CRDOArg::Long(PST_FORMAT_SOURCE_OPEN), MISSING_ARG,
                                           strPassword.IsEmpty() ? CRDOArg(MISSING_ARG) : CRDOArg::Text(strPassword),
                                           MISSING_ARG));
    return TRUE;
  } catch (CException* e) {
    e->Delete();
  }
  return FALSE;
}

BOOL CreateNewStore(CRDOSession* pSession, const CString& strPath, int nFormat, const CString& strDisplayName,
                    const CString& strPassword, int nEncryption, CString& strFailure) {
  if (pSession == nullptr || pSession->m_lpDispatch == nullptr) {
    strFailure = L"The store library could not be started.";
    return FALSE;
  }
  const CMissingArg MISSING_ARG;
  try {
    // With a password no encryption code is passed: the library then chooses.
    CRDOStore store(pSession->OpenPstStore(
        strPath, CRDOArg::Long(nFormat), CRDOArg::Text(strDisplayName),
        strPassword.IsEmpty() ? CRDOArg(MISSING_ARG) : CRDOArg::Text(strPassword),
        strPassword.IsEmpty() ? CRDOArg::Long(nEncryption) : CRDOArg(MISSING_ARG)));
    return TRUE;
  } catch (CException* e) {
    // The failure text is worked out before the exception is deleted.
    strFailure = DescriptionOf(e);
    e->Delete();
  }
  return FALSE;
}

BOOL LogOffSession(CRDOSession* pSession, CString& strFailure) {
  // No session counts as success. A failed log-off is found through the failure count, not through
  // an exception.
  if (pSession == nullptr) return TRUE;
  long nBefore = RDOCallRule::FailureCount();
  pSession->LogOff();
  if (RDOCallRule::FailureCount() == nBefore) return TRUE;
  strFailure = RDOCallRule::LastFailure().strDescription;
  return FALSE;
}

LPDISPATCH RootFolderOf(CRDOSession* pSession) {
  if (pSession == nullptr) return nullptr;
  // The root of the session's primary store. The stores collection is released first; the caller
  // takes the returned folder.
  CRDOStores stores(pSession->GetStores());
  CRDOStore store(stores.GetPrimaryStore());
  stores.ReleaseDispatch();
  return store.GetRootFolder();
}

// ---- the folder tree ----

CString FolderTypeForItemClass(const CString& strItemClass) {
  static const wchar_t* const kKinds[][2] = {
      {L"IPM.Task", L"IPF.Task"},         {L"IPM.Note", L"IPF.Note"},
      {L"IPM.Appointment", L"IPF.Appointment"}, {L"IPM.Contact", L"IPF.Contact"},
      {L"IPM.StickyNote", L"IPF.StickyNote"}, {L"IPM.Journal", L"IPF.Journal"},
  };
  // Only an exact class matches. Any other class, such as a longer one that starts with one of
  // these, gets an empty type, and the folder is then added without a type.
  for (const auto& kind : kKinds)
    if (strItemClass == kind[0]) return kind[1];
  return CString();
}

// Rebuilds the source's subfolder tree under target, folders only with no items. A target folder
// with the same name is reused. running is checked before each subfolder and after its subtree, so
// a stop ends every level. An exception ends only the current level, and the parent carries on.
void CopyFolderTreeOf(CRDOFolder& source, CRDOFolder& target, const std::atomic<int>& running) {
  const CMissingArg MISSING_ARG;
  try {
    CRDOFolders sourceSubs(source.GetSubFolders());
    long nCount = sourceSubs.GetCount();
    CRDOFolders targetSubs(target.GetSubFolders());
    for (long i = 1; i <= nCount; ++i) {
      if (running == 0) break;
      CRDOFolder sub(sourceSubs.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
      CString strName = sub.GetName();
      CRDOFolder copy(targetSubs.GetFolder(CRDOArg::Text(strName)));
      if (copy.m_lpDispatch == nullptr) {
        CString strType = FolderTypeForItemClass(sub.GetDefaultItemClass());
        copy.AttachDispatch(
            targetSubs.AddFolder(strName, strType.IsEmpty() ? CRDOArg(MISSING_ARG) : CRDOArg::Text(strType)));
      }
      CopyFolderTreeOf(sub, copy, running);
      copy.ReleaseDispatch();
      sub.ReleaseDispatch();
      if (running == 0) break;
    }
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

void DeleteEmptyFoldersOf(CRDOFolder folder, const std::function<void()>& afterSubFolder) {
  try {
    {
      CRDOFolders subs(folder.GetSubFolders());
      long nCount = subs.GetCount();
      // Counting down keeps the indexes still to be visited valid when a subfolder at a higher
      // index is deleted. afterSubFolder runs once per subfolder visited, whether or not it was
      // deleted.
      for (long i = nCount; i >= 1; --i) {
        CRDOFolder sub(subs.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
        DeleteEmptyFoldersOf(sub, afterSubFolder);
        sub.ReleaseDispatch();
        if (afterSubFolder) afterSubFolder();
      }
    }
    // Counted after the subfolders are handled, so a folder emptied by deleting its subfolders is
    // deleted too.
    long nItems = 0;
    {
      CRDOItems items(folder.GetItems());
      nItems = items.GetCount();
    }
    long nSubFolders = 0;
    {
      CRDOFolders subs(folder.GetSubFolders());
      nSubFolders = subs.GetCount();
    }
    // The library refuses what must stay (the top folder, the folders every file needs, anything
    // that still holds something); that refusal ends this level only.
    if (nItems == 0 && nSubFolders == 0) folder.Delete();
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

// ---- folders and items ----

CString TargetFolderPath(const CString& strFolderPath, const CString& strSourceRoot, const CString& strTargetRoot) {
  CString strPath = strFolderPath;
  // Every occurrence of the source root is replaced, and case counts. For example, root "A",
  // target root "B" and path "A\Inbox" give "B\Inbox". An empty root leaves the path unchanged.
  if (!strSourceRoot.IsEmpty() && strPath.Find(strSourceRoot) >= 0) strPath.Replace(strSourceRoot, strTargetRoot);
  return strPath;
}

LPDISPATCH TargetItemsFor(CRDOSession* pTarget, const CString& strFolderPath, const CString& strSourceRoot,
                          CString& strFailure) {
  // Finds the target folder that matches the source folder by swapping the root of its path.
  // nullptr, with strFailure set, when that folder has no items to give.
  long nBefore = RDOCallRule::FailureCount();
  CString strTargetRoot;
  {
    CRDOFolder root(RootFolderOf(pTarget));
    strTargetRoot = root.GetPath();
  }
  CString strPath = TargetFolderPath(strFolderPath, strSourceRoot, strTargetRoot);
  CRDOFolder folder(pTarget->GetFolderByPath(strPath));
  LPDISPATCH pItems = folder.GetItems();
  if (pItems == nullptr)
    strFailure = FailureSince(nBefore, L"The new PST file has no folder \"" + strPath + L"\" to copy the items into.");
  return pItems;
}

ItemCopyResult CopyItemInto(CRDOItem& source, const CString& strMessageClass, CRDOItems& target,
                            RDOCallRule::CFailure& failure) {
  // Each step is judged by the failure count since entry. failed() records the library's last
  // failure, or E_FAIL with a text when the library gave no new item. A store-full failure is told
  // apart so the caller can move on to a new file.
  long nBefore = RDOCallRule::FailureCount();
  auto failed = [&]() {
    if (RDOCallRule::FailureCount() != nBefore) {
      failure = RDOCallRule::LastFailure();
    } else {
      failure.scError = E_FAIL;
      failure.strDescription = L"The store library gave no new item to copy into.";
    }
    return failure.scError == RDO_E_STORE_FULL ? ItemCopyResult::StoreFull : ItemCopyResult::Failed;
  };
  CRDOItem copy(target.AddItem(CRDOArg::Text(strMessageClass)));
  if (copy.m_lpDispatch == nullptr) return failed();
  source.CopyInto(copy.m_lpDispatch);
  if (RDOCallRule::FailureCount() != nBefore) return failed();
  // The copied flags are set before Save, so they are stored with the item.
  copy.SetCopiedFlag1(source.GetCopiedFlag1());
  copy.SetCopiedFlag2(source.GetCopiedFlag2());
  copy.Save();
  if (RDOCallRule::FailureCount() != nBefore) return failed();
  return ItemCopyResult::Copied;
}

// ---- source folders ----

std::wstring CSourceFolderIndex::Key(const CString& strPath) {
  CString strKey = strPath;
  // Upper case, so paths that differ only in case share a key.
  strKey.MakeUpper();
  return strKey.GetString();
}

void CSourceFolderIndex::Clear() { m_entries.clear(); }

void CSourceFolderIndex::Build(CRDOSession* pSession) {
  // An exception stops the walk early, and the entries found so far are kept.
  Clear();
  try {
    CRDOFolder root(RootFolderOf(pSession));
    std::vector<ULONG> route;
    Walk(root, route, 0);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

// route holds the 1-based subfolder indexes from the root; for example, {2,1} is the first
// subfolder of the root's second subfolder. The depth limit stops the walk, not the folders'
// lookup by path.
void CSourceFolderIndex::Walk(CRDOFolder& folder, std::vector<ULONG>& route, int nDepth) {
  if (nDepth >= kMaxIndexDepth) return;
  CRDOFolders subs(folder.GetSubFolders());
  long nCount = subs.GetCount();
  for (long i = 1; i <= nCount; ++i) {
    CRDOFolder sub(subs.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
    if (sub.m_lpDispatch == nullptr) continue;
    route.push_back(static_cast<ULONG>(i));
    CString strPath = sub.GetPath();
    m_entries[Key(strPath)].push_back(Entry{strPath.GetString(), route});
    Walk(sub, route, nDepth + 1);
    route.pop_back();
  }
}

LPDISPATCH CSourceFolderIndex::FolderAt(CRDOSession* pSession, const std::vector<ULONG>& route) {
  CRDOFolder folder(RootFolderOf(pSession));
  for (ULONG index : route) {
    CRDOFolders subs(folder.GetSubFolders());
    folder = CRDOFolder(subs.GetFolder(CRDOArg::Index(index)));
    // nullptr when any step of the route no longer leads to a folder.
    if (folder.m_lpDispatch == nullptr) return nullptr;
  }
  return folder.DetachDispatch();
}

std::vector<LPDISPATCH> CSourceFolderIndex::FoldersOf(CRDOSession* pSession, const CString& strPath) const {
  std::vector<LPDISPATCH> folders;
  auto it = m_entries.find(Key(strPath));
  // The index is used only when several folders share the key. Among them, only entries whose path
  // matches exactly, case included, are resolved by route. When none resolve, the lookup by path
  // gives at most one folder.
  if (it != m_entries.end() && it->second.size() > 1) {
    for (const Entry& entry : it->second) {
      if (entry.strPath != strPath.GetString()) continue;
      LPDISPATCH pFolder = FolderAt(pSession, entry.route);
      if (pFolder != nullptr) folders.push_back(pFolder);
    }
    if (!folders.empty()) return folders;
  }
  LPDISPATCH pFolder = pSession->GetFolderByPath(strPath);
  if (pFolder != nullptr) folders.push_back(pFolder);
  return folders;
}

// ---- the Outlook profile ----

CRDOSession* OpenProfileSession(const CString& strProfile, const CString& strPassword) {
  // No message is shown here when the library cannot be started.
  CRDOSession* pSession = CreateRunSession(nullptr, FALSE);
  if (pSession == nullptr) return nullptr;
  const CMissingArg MISSING_ARG;
  pSession->LogOn(CRDOArg::Text(strProfile), strPassword.IsEmpty() ? CRDOArg(MISSING_ARG) : CRDOArg::Text(strPassword),
                  MISSING_ARG, MISSING_ARG, MISSING_ARG, MISSING_ARG);
  return pSession;
}

void AddFileToProfile(CRDOSession* pProfileSession, const CString& strPath, int nFormat, const CString& strDisplayName,
                      const CString& strPassword) {
  if (pProfileSession == nullptr) return;
  const CMissingArg MISSING_ARG;
  try {
    CRDOStores stores(pProfileSession->GetStores());
    if (strPassword.IsEmpty()) {
      CRDOStore added(stores.AddPstToProfile(strPath, CRDOArg::Long(nFormat), CRDOArg::Text(strDisplayName)));
    } else {
      CRDOStore added(stores.AddPstToProfileWithPassword(strPath, CRDOArg::Long(nFormat), CRDOArg::Text(strDisplayName),
                                                         CRDOArg::Text(strPassword), CRDOArg::Int(1), MISSING_ARG));
    }
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

void AttachNewFilesToProfile(const CButton& chkAddToProfile, const CWnd& comboProfiles, const CStringArray& arrPaths,
                             const CStringArray& arrNames, const CString& strPassword, int nFormat) {
  // Does nothing when the box is unchecked, there are no paths, or the profile name is empty. A
  // path with no matching name gets an empty display name. Each file's failure is dropped in
  // AddFileToProfile, so the rest are still added.
  if (chkAddToProfile.GetCheck() != BST_CHECKED || arrPaths.GetSize() == 0) return;
  CString strProfile;
  comboProfiles.GetWindowText(strProfile);
  if (strProfile.IsEmpty()) return;
  CRunSession profile(OpenProfileSession(strProfile, strPassword));
  for (INT_PTR i = 0; i < arrPaths.GetSize(); ++i)
    AddFileToProfile(profile, arrPaths.GetAt(i), nFormat, i < arrNames.GetSize() ? arrNames.GetAt(i) : CString(),
                     strPassword);
}
