/*
 * Gathers a run's failures in counters and lists, keeping for each kind only the first description
 * it is given. Message turns them into paragraphs separated by blank lines, one per kind that
 * occurred, always in the order items, size limit, files not created, files not completed. The
 * constructor and Reset start from nothing; HasFailures and Message only read what was recorded.
 */
#include "RunReport.h"

namespace {

CString Quoted(const CString& str) { return L"\"" + str + L"\""; }

// "a", "a and b", "a, b and c", each quoted.
CString QuotedList(const CStringArray& arr) {
  CString strList;
  for (INT_PTR i = 0; i < arr.GetSize(); ++i) {
    if (i > 0) strList += i + 1 == arr.GetSize() ? L" and " : L", ";
    strList += Quoted(arr.GetAt(i));
  }
  return strList;
}

// The comparison ignores letter case, so C:\Out\A.pst and c:\out\a.pst are listed once.
void AddOnce(CStringArray& arr, const CString& str) {
  for (INT_PTR i = 0; i < arr.GetSize(); ++i)
    if (arr.GetAt(i).CompareNoCase(str) == 0) return;
  arr.Add(str);
}

// A description as the end of a sentence.
CString Sentence(const CString& str) {
  // Trailing spaces are removed, and a period is added unless the text already ends in . ! or ?,
  // so "Access denied " becomes "Access denied.".
  CString strText = str;
  strText.TrimRight();
  if (strText.IsEmpty()) return L"no reason was given.";
  wchar_t chLast = strText[strText.GetLength() - 1];
  if (chLast != L'.' && chLast != L'!' && chLast != L'?') strText += L'.';
  return strText;
}

}  // namespace

CRunReport::CRunReport() { Reset(); }

void CRunReport::Reset() {
  m_nItemsNotCopied = 0;
  m_nFoldersNotRead = 0;
  m_strFirstFolder.Empty();
  m_strFirstFailure.Empty();
  m_arrFilesAtLimit.RemoveAll();
  m_strLimitFailure.Empty();
  m_arrFilesNotCreated.RemoveAll();
  m_arrSubjectsWithoutFile.RemoveAll();
  m_strCreateFailure.Empty();
  m_arrFilesNotCompleted.RemoveAll();
  m_strCompleteFailure.Empty();
}

void CRunReport::ItemsNotCopied(int nCount, const CString& strFolder, const CString& strFailure) {
  // A count of 0 or less is recorded as one folder whose items could not be read, not as items.
  if (nCount > 0)
    m_nItemsNotCopied += nCount;
  else
    ++m_nFoldersNotRead;
  // Only the first call that brings a folder or a failure sets these; later calls leave them
  // unchanged.
  if (m_strFirstFailure.IsEmpty() && m_strFirstFolder.IsEmpty()) {
    m_strFirstFolder = strFolder;
    m_strFirstFailure = strFailure;
  }
}

void CRunReport::LimitReached(const CString& strFile, const CString& strFailure) {
  AddOnce(m_arrFilesAtLimit, strFile);
  if (m_strLimitFailure.IsEmpty()) m_strLimitFailure = strFailure;
}

void CRunReport::FileNotCreated(const CString& strFile, const CString& strSubject, const CString& strFailure) {
  // Unlike the other file lists this one is not de-duplicated: each call adds the file.
  m_arrFilesNotCreated.Add(strFile);
  if (!strSubject.IsEmpty()) m_arrSubjectsWithoutFile.Add(strSubject);
  if (m_strCreateFailure.IsEmpty()) m_strCreateFailure = strFailure;
}

void CRunReport::FileNotCompleted(const CString& strFile, const CString& strFailure) {
  AddOnce(m_arrFilesNotCompleted, strFile);
  if (m_strCompleteFailure.IsEmpty()) m_strCompleteFailure = strFailure;
}

// The subjects list is not checked, because it only grows alongside the files not created.
BOOL CRunReport::HasFailures() const {
  return m_nItemsNotCopied > 0 || m_nFoldersNotRead > 0 || m_arrFilesAtLimit.GetSize() > 0 ||
         m_arrFilesNotCreated.GetSize() > 0 || m_arrFilesNotCompleted.GetSize() > 0;
}

CString CRunReport::Message() const {
  CString strMessage;
  auto paragraph = [&strMessage](const CString& str) {
    if (!strMessage.IsEmpty()) strMessage += L"\r\n\r\n";
    strMessage += str;
  };

  if (m_nItemsNotCopied > 0 || m_nFoldersNotRead > 0) {
    CString strText;
    if (m_nItemsNotCopied == 1)
      strText = L"1 item could not be copied.";
    else if (m_nItemsNotCopied > 1)
      strText.Format(L"%d items could not be copied.", m_nItemsNotCopied);
    // Example: 3 items and 2 folders give "3 items could not be copied. The items of 2 folders
    // could not be read."; with no items, the folder sentence stands alone.
    if (m_nFoldersNotRead > 0) {
      CString strFolders;
      if (m_nFoldersNotRead == 1)
        strFolders = L"The items of 1 folder could not be read.";
      else
        strFolders.Format(L"The items of %d folders could not be read.", m_nFoldersNotRead);
      if (!strText.IsEmpty()) strText += L" ";
      strText += strFolders;
    }
    strText += L" The first failure was in the folder " + Quoted(m_strFirstFolder) + L": " +
               Sentence(m_strFirstFailure);
    paragraph(strText);
  }
  if (m_arrFilesAtLimit.GetSize() > 0) {
    CString strText = (m_arrFilesAtLimit.GetSize() == 1 ? L"The new PST file " : L"The new PST files ") +
                      QuotedList(m_arrFilesAtLimit) +
                      L" reached the size limit of the ANSI format (about 1.94 GB, or 65,535 items in one "
                      L"folder): " +
                      Sentence(m_strLimitFailure);
    paragraph(strText);
  }
  if (m_arrFilesNotCreated.GetSize() > 0) {
    CString strText = (m_arrFilesNotCreated.GetSize() == 1 ? L"The new PST file " : L"The new PST files ") +
                      QuotedList(m_arrFilesNotCreated) + L" could not be created: " +
                      Sentence(m_strCreateFailure);
    if (m_arrSubjectsWithoutFile.GetSize() > 0)
      strText += L" These folders got no new PST file: " + QuotedList(m_arrSubjectsWithoutFile) + L".";
    paragraph(strText);
  }
  if (m_arrFilesNotCompleted.GetSize() > 0) {
    CString strText = (m_arrFilesNotCompleted.GetSize() == 1 ? L"The new PST file " : L"The new PST files ") +
                      QuotedList(m_arrFilesNotCompleted) +
                      L" could not be written completely, so the items copied into it last may be missing: " +
                      Sentence(m_strCompleteFailure);
    paragraph(strText);
  }
  return strMessage;
}
