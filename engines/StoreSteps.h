// The store operations every split engine is made of, each in one place: sessions, the root
// folder, the folder-tree copy and the pruning, finding a folder of the new store, copying one item,
// and finding the source folders of a selected path. They run on the run's worker thread; every
// library call goes through the access layer's wrappers, and whatever fails after the wrapper's
// retry is turned into a description the run's report can name.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RDOCallRule.h"
#include "RDOWrappers.h"
#include "afxcmn.h"
#include "afxwin.h"

// The status with which the store library refuses to save into a file that reached the size limit
// of its format (an ANSI file near 2 GB, or an ANSI folder with 65,535 items).
const SCODE RDO_E_STORE_FULL = static_cast<SCODE>(0x8004010D);

// The description of the latest call of this thread that failed after its retry when one failed since
// the failure count was nBefore; lpszOtherwise when none did.
CString FailureSince(long nBefore, LPCTSTR lpszOtherwise);

// ---- what the page shows while a run works ----

// A progress bar moved item by item: a position is sent when it changes what the bar draws, at
// most every few hundredths of a second, and always at either end. A bar repaints at once on every
// new position; under wine that costs more than copying a small item.
class CProgressSteps {
 public:
  CProgressSteps(CProgressCtrl& bar, int nRange);
  void SetPos(int nPos);
  // Sends the last position held back.
  void Flush();

 private:
  CProgressCtrl& m_bar;
  int m_nRange;
  int m_nWidth;   // the bar's drawn width in pixels
  int m_nDrawn;   // the length drawn for the last position sent; -1 before the first
  DWORD m_dwLastSent;
  int m_nHeld;    // the last position held back; -1 when none is
};

// A status text that changes with every item, written at most every few hundredths of a second:
// each text is a round trip to the page's thread and a repaint, and no one reads a thousand texts
// a second. The text held back last is written by Flush (at the end of a loop), so the page ends
// on the last item's text as if every one had been written.
class CStatusPacer {
 public:
  explicit CStatusPacer(CWnd& status);
  ~CStatusPacer() { Flush(); }
  void Show(const CString& strText);
  void Flush();

 private:
  CWnd& m_status;
  DWORD m_dwLastShown;
  CString m_strPending;
  BOOL m_bPending;
};

// ---- sessions ----

// A new session made from the library's ProgID; NULL when that fails (after the message the
// engines show then, owned by pPage, when bShowMessage is set).
CRDOSession* CreateRunSession(CWnd* pPage, BOOL bShowMessage);

// A session of a run, ended however the run leaves the scope that holds it: logged off (a failure
// of that is not reported here: LogOffSession checks a new store's final write first) and released.
class CRunSession {
 public:
  explicit CRunSession(CRDOSession* pSession = nullptr) : m_pSession(pSession) {}
  ~CRunSession() { End(); }
  CRDOSession* Get() const { return m_pSession; }
  operator CRDOSession*() const { return m_pSession; }
  void Reset(CRDOSession* pSession) {
    End();
    m_pSession = pSession;
  }
  void End();

 private:
  CRunSession(const CRunSession&) = delete;
  CRunSession& operator=(const CRunSession&) = delete;
  CRDOSession* m_pSession;
};

// Opens the source file read-only in pSession (its password when it has one). FALSE when the
// library refused.
BOOL OpenSourceStore(CRDOSession* pSession, const CString& strPath, const CString& strPassword);

// Makes a new PST file in pSession: the format and display name, and the password or, without one,
// the encryption code. FALSE, with the library's description naming the file, when it failed.
BOOL CreateNewStore(CRDOSession* pSession, const CString& strPath, int nFormat, const CString& strDisplayName,
                    const CString& strPassword, int nEncryption, CString& strFailure);

// Logs pSession off. FALSE, with the description, when the log-off failed after its retry: for a
// new store, its final write.
BOOL LogOffSession(CRDOSession* pSession, CString& strFailure);

// The root folder of the store open in pSession (its store list, primary store, root folder,
// looked up afresh); NULL when there is none.
LPDISPATCH RootFolderOf(CRDOSession* pSession);

// ---- the folder tree ----

// The folder type a copied folder gets from its source folder's default item class: IPF.<kind>
// for the six kinds of item a folder can be made for, compared exactly; empty (no type passed, the
// library's default applies) for anything else.
CString FolderTypeForItemClass(const CString& strItemClass);

// Copies the sub-folder tree below source into target: a sub-folder of the same name is reused,
// a missing one added with the folder type of its source; running is tested before and after every
// sub-folder. Whatever fails ends the level it happens in, which returns normally.
void CopyFolderTreeOf(CRDOFolder& source, CRDOFolder& target, const std::atomic<int>& running);

// Deletes, bottom-up, every folder below and including folder that holds neither items nor
// sub-folders (as far as the library allows). afterSubFolder, when set, runs after each sub-folder
// at any depth has been handled.
void DeleteEmptyFoldersOf(CRDOFolder folder, const std::function<void()>& afterSubFolder);

// ---- folders and items ----

// The path of a source folder's counterpart in the new store: every occurrence of the source root's
// path replaced by the new root's path (exactly, letter case counting); unchanged when none occurs.
CString TargetFolderPath(const CString& strFolderPath, const CString& strSourceRoot, const CString& strTargetRoot);

// The items of the folder of the new store that matches the source folder strFolderPath. An empty
// collection, with the description of the failure, when the folder cannot be found.
LPDISPATCH TargetItemsFor(CRDOSession* pTarget, const CString& strFolderPath, const CString& strSourceRoot,
                          CString& strFailure);

enum class ItemCopyResult {
  Copied,
  Failed,     // not copied; the failure says why
  StoreFull,  // not copied: the new file reached the size limit of its format
};

// Copies one item into the target collection: a new item of the source's message class, the
// source copied into it, its two flags, saved. An item whose copy failed is not saved: an empty
// item in the new file would only hide the one that is missing.
ItemCopyResult CopyItemInto(CRDOItem& source, const CString& strMessageClass, CRDOItems& target,
                            RDOCallRule::CFailure& failure);

// The source folders a selected path stands for. The folder tree of a store may hold sibling folders
// whose names differ only in letter case or not at all; a path names such folders alike for the
// library's look-up by path, which then always finds the first. The index, made once per run by a
// walk over the source store, finds every folder by its exact path, so each folder's own items are
// copied, once.
class CSourceFolderIndex {
 public:
  // Walks the whole source tree of the store open in pSession.
  void Build(CRDOSession* pSession);
  void Clear();

  // The folders whose path is strPath exactly, in tree order; when the path is no one else's (in
  // any letter case), the library's look-up by path. An empty list when the folder is gone.
  std::vector<LPDISPATCH> FoldersOf(CRDOSession* pSession, const CString& strPath) const;

 private:
  struct Entry {
    std::wstring strPath;
    std::vector<ULONG> route;  // 1-based sub-folder indexes from the root
  };
  static std::wstring Key(const CString& strPath);
  void Walk(CRDOFolder& folder, std::vector<ULONG>& route, int nDepth);
  static LPDISPATCH FolderAt(CRDOSession* pSession, const std::vector<ULONG>& route);

  std::map<std::wstring, std::vector<Entry>> m_entries;  // by the path in upper case
};

// ---- the Outlook profile ----

// A new session logged on to the Outlook profile the new files join, with their password as the
// profile's when they have one (whether the log-on worked is not tested: an add then fails quietly).
// NULL, silently, when the session cannot be made.
CRDOSession* OpenProfileSession(const CString& strProfile, const CString& strPassword);

// Adds one file to the profile pProfileSession is logged on to.
void AddFileToProfile(CRDOSession* pProfileSession, const CString& strPath, int nFormat, const CString& strDisplayName,
                      const CString& strPassword);

// Adds each new file (paths and display names at the same index) to the profile when the page asks
// for it: its check box checked and a profile named.
void AttachNewFilesToProfile(const CButton& chkAddToProfile, const CWnd& comboProfiles, const CStringArray& arrPaths,
                             const CStringArray& arrNames, const CString& strPassword, int nFormat);
