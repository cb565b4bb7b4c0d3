// The rule under which the access layer makes every library call: a call that raises is made once more
// at once with the same arguments; a second failure is absorbed and the caller gets the empty value of
// the result type, never a value of an earlier attempt. A wrapper holding no object makes no call.
//
// An absorbed failure is not forgotten: each thread keeps a count of the calls that failed after their
// retry and the status and description of the latest, so a caller that must not lose work silently (a
// split run, on its own worker thread) can tell an empty result from a failed call without changing
// what the call returns.
#pragma once

#include "RDOFramework.h"

namespace RDOCallRule {

// What a failed call reported: the library's status code and its description (the framework's text
// when the failure came from elsewhere).
struct CFailure {
  SCODE scError = 0;
  CString strDescription;
};

// Calls of the calling thread that failed after their retry, since the thread began.
long FailureCount();
// The latest of them (empty when there was none).
CFailure LastFailure();
// Records a failure of the calling thread; pException may be NULL for a failure that is no framework
// exception. The access layer calls this; a caller may too, for a failure passed on to it.
void NoteFailure(const CException* pException);

// invoke(result) makes the call, writing into result; it is run at most twice.
template <typename T, typename Invoke>
T Absorbed(const COleDispatchDriver& driver, const T& empty, Invoke invoke) {
  if (driver.m_lpDispatch == NULL) return empty;
  for (int attempt = 0; attempt < 2; ++attempt) {
    T result = empty;
    try {
      invoke(result);
      return result;
    } catch (CException* e) {
      if (attempt == 1) NoteFailure(e);
      e->Delete();
    } catch (...) {
      // Any failure during the call counts, not only the framework's.
      if (attempt == 1) NoteFailure(NULL);
    }
  }
  return empty;
}

template <typename Invoke>
void AbsorbedVoid(const COleDispatchDriver& driver, Invoke invoke) {
  if (driver.m_lpDispatch == NULL) return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      invoke();
      return;
    } catch (CException* e) {
      if (attempt == 1) NoteFailure(e);
      e->Delete();
    } catch (...) {
      if (attempt == 1) NoteFailure(NULL);
    }
  }
}

}  // namespace RDOCallRule
