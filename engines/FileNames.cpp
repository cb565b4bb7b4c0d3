#include "FileNames.h"

#include <io.h>

namespace {

const wchar_t kExtension[] = L".pst";
// Room kept for the counter that a name taken already gets.
const int kCounterRoom = 5;

BOOL IsReservedDeviceName(const CString& strName) {
  static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (const wchar_t* pName : kNames)
    if (strName.CompareNoCase(pName) == 0) return TRUE;
  if (strName.GetLength() == 4 && strName[3] >= L'1' && strName[3] <= L'9') {
    CString strStem = strName.Left(3);
    if (strStem.CompareNoCase(L"COM") == 0 || strStem.CompareNoCase(L"LPT") == 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOL FileExistsAt(const CString& strPath) { return !strPath.IsEmpty() && ::_waccess(strPath, 0) == 0; }

CString FreeFileStem(const CString& strFolder, const CString& strBase) {
  if (!FileExistsAt(strFolder + strBase + kExtension)) return strBase;
  for (int k = 0;; ++k) {
    CString strStem;
    strStem.Format(L"%s%d", static_cast<LPCTSTR>(strBase), k);
    if (!FileExistsAt(strFolder + strStem + kExtension)) return strStem;
  }
}

CString NumberedFileStem(const CString& strFolder, const CString& strBase) {
  for (int k = 0;; ++k) {
    CString strStem;
    strStem.Format(L"%s%d", static_cast<LPCTSTR>(strBase), k);
    if (!FileExistsAt(strFolder + strStem + kExtension)) return strStem;
  }
}

CString FolderLeafForFileName(const CString& strFolderPath) {
  CString strPath = strFolderPath;
  strPath.Replace(L"\\\\", L"");
  int nSlash = strPath.ReverseFind(L'\\');
  return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

CString SafeFileStem(const CString& strName, const CString& strFolder) {
  CString strStem;
  for (int i = 0; i < strName.GetLength(); ++i) {
    wchar_t ch = strName[i];
    strStem += (ch < 0x20 || ch == 0x7F || wcschr(L"\\/:*?\"<>|", ch) != nullptr) ? L'_' : ch;
  }
  if (strStem.IsEmpty()) strStem = L"_";

  // Windows takes a device name for the device even before an extension ("CON.pst", "nul.x.pst").
  int nDot = strStem.Find(L'.');
  CString strDevice = nDot >= 0 ? strStem.Left(nDot) : strStem;
  strDevice.TrimRight(L' ');
  if (IsReservedDeviceName(strDevice)) strStem.Insert(strDevice.GetLength(), L'_');

  int nRoom = MAX_PATH - 1 - strFolder.GetLength() - static_cast<int>(wcslen(kExtension)) - kCounterRoom;
  if (nRoom < 1) nRoom = 1;
  if (strStem.GetLength() > nRoom) {
    // Never half a character: a surrogate pair stays whole or goes.
    if (nRoom > 1 && strStem[nRoom - 1] >= 0xD800 && strStem[nRoom - 1] <= 0xDBFF) --nRoom;
    strStem.Truncate(nRoom);
  }
  return strStem;
}
