#include "EngineRun.h"

void RenewRunSession(CRDOSession* pSession) {
  if (pSession == nullptr) return;
  pSession->ReleaseDispatch();
  // Should this fail, the session stays empty and the next file's creation reports it.
  pSession->CreateDispatch(REDEMPTION_PROGID);
}

void CloseNewStore(CRDOSession* pTarget, CSplitRun& run, const CString& strFile) {
  CString strFailure;
  if (LogOffSession(pTarget, strFailure)) return;
  run.report.FileNotCompleted(strFile, strFailure);
  RenewRunSession(pTarget);
}
