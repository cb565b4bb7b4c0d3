// The engine that writes one new PST file per date range.
#include "CorvanePSTSplitProj.h"
#include "EngineRun.h"
#include "FileNames.h"
#include "VeltPSTSplitDesPathDlg.h"

// Makes one new store per entry of theApp.m_vecDateRanges, in index order and each in a fresh
// target session, holding the items of every folder whose date falls in that range. Returns 0 when
// a session or the source fails, or when an exception escapes.
int CVeltPSTSplitDesPathDlg::SplitPerDateRange(CString strDestFolder, CString strPassword, int nFormat,
                                               int nEncryption) {
  ::CoInitialize(nullptr);
  CRunSession source;
  try {
    m_run.Reset();
    source.Reset(CreateRunSession(this, TRUE));
    if (source.Get() == nullptr) return 0;
    if (!OpenSourceStore(source, m_strSourcePath, m_strSourcePassword)) return 0;

    int nRanges = static_cast<int>(theApp.m_vecDateRanges.size());
    // These members collect what the profile step and FinishRun receive; they are emptied so that
    // a previous run's files are not listed again.
    m_arrNewPstPaths.RemoveAll();
    m_arrNewPstNames.RemoveAll();
    if (nRanges > 0) m_run.sourceFolders.Build(source);

    for (int i = 0; i < nRanges; ++i) {
      if (m_nRunning == 0) break;
      COleDateTime dtStart = theApp.m_vecDateRanges[static_cast<size_t>(i)].dtStart;
      COleDateTime dtEnd = theApp.m_vecDateRanges[static_cast<size_t>(i)].dtEnd;

      CString strBase;
      // Example: range 2 gives DateRangeBased2, or DateRangeBased20 when DateRangeBased2.pst
      // already exists.
      strBase.Format(L"%s%d", L"DateRangeBased", i);
      CString strStem = FreeFileStem(strDestFolder, strBase);
      CString strPath = strDestFolder + strStem + L".pst";
      CString strDisplayName = strStem + L".pst";
      strDisplayName.MakeUpper();

      CRunSession target(CreateRunSession(this, FALSE));
      if (target.Get() == nullptr) return 0;
      CString strFailure;
      if (!CreateNewStore(target, strPath, nFormat, strDisplayName, strPassword, nEncryption, strFailure)) {
        // The files made so far stay and are listed; no later range is started.
        m_run.report.FileNotCreated(strPath, CString(), strFailure);
        break;
      }
      m_run.StartFile(strPath);
      m_arrNewPstPaths.Add(strPath);
      m_arrNewPstNames.Add(strDisplayName);

      CopyWholeTree(*this, source, target);

      // RunFolderLoop supplies each folder path together with the root path; the range ends are
      // captured anew in each iteration.
      RunFolderLoop(*this, source, [&](const CString& strFolder, const CString& strRootPath) {
        CopyItemsInRange(source, target, strFolder, strRootPath, dtStart, dtEnd);
      });

      PruneNewStore(*this, target);
      CloseNewStore(target, m_run, strPath);
    }

    // All the files of the run are offered to the profile together, after the last range.
    AttachNewFilesToProfile(m_chkAddToProfile, m_comboProfiles, m_arrNewPstPaths, m_arrNewPstNames, strPassword,
                            nFormat);
    source.End();
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    return 0;
  }
  return FinishRun(this, strDestFolder, m_arrNewPstPaths);
}
