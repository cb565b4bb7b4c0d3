// What a split run could not do, gathered while it runs and told to the user in one message before
// the result dialog: the store library absorbs its failures (an empty result, no exception), so
// without this record an item that could not be copied would simply be missing from the new files
// while the run says it completed.
#pragma once

#include "afxwin.h"

class CRunReport {
 public:
  CRunReport();

  // Starts a new run: nothing recorded.
  void Reset();

  // nCount items of the source folder strFolder were not copied (nCount may be 0 when how many is
  // not known, a folder that could not be read); strFailure is the library's description.
  void ItemsNotCopied(int nCount, const CString& strFolder, const CString& strFailure);
  // The new file strFile reached the size limit of its format; the items meant for it after that
  // were counted by ItemsNotCopied (or went to the next file of a split by size).
  void LimitReached(const CString& strFile, const CString& strFailure);
  // The new file strFile could not be made; strSubject says what it was for (a folder's path in a
  // split per folder; empty otherwise).
  void FileNotCreated(const CString& strFile, const CString& strSubject, const CString& strFailure);
  // The final write of the new file strFile failed: it lacks what was saved since its last commit.
  void FileNotCompleted(const CString& strFile, const CString& strFailure);

  int ItemsNotCopiedCount() const { return m_nItemsNotCopied; }
  BOOL HasFailures() const;
  // The text for the user; empty when nothing failed.
  CString Message() const;

 private:
  int m_nItemsNotCopied;
  int m_nFoldersNotRead;
  CString m_strFirstFolder;
  CString m_strFirstFailure;
  CStringArray m_arrFilesAtLimit;
  CString m_strLimitFailure;
  CStringArray m_arrFilesNotCreated;
  CStringArray m_arrSubjectsWithoutFile;
  CString m_strCreateFailure;
  CStringArray m_arrFilesNotCompleted;
  CString m_strCompleteFailure;
};
