#include "ShellOpen.h"

#include <atomic>

namespace {
// A label of the result dialog answers on a split's worker thread.
std::atomic<PFN_CORVANE_SHELLEXECUTE> g_pfnShellExecute{nullptr};
}  // namespace

HINSTANCE CorvaneShellExecute(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                              LPCWSTR lpDirectory, INT nShowCmd) {
  PFN_CORVANE_SHELLEXECUTE pfn = g_pfnShellExecute.load();
  if (pfn != nullptr) return pfn(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
  return ::ShellExecuteW(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

PFN_CORVANE_SHELLEXECUTE CorvaneSetShellExecute(PFN_CORVANE_SHELLEXECUTE pfn) {
  return g_pfnShellExecute.exchange(pfn);
}

CString ExplorerSelectParameters(const CString& strPath) {
  CString path = strPath;
  path.Remove(L'"');
  // By the command-line rules a backslash before a quote escapes it, so a folder's closing
  // backslash would swallow the closing quote; Explorer selects a folder the same without it.
  path.TrimRight(L'\\');
  return L"/select,\"" + path + L"\"";
}

void ShowInExplorer(CWnd* pOwner, const CString& strPath) {
  CString parameters = ExplorerSelectParameters(strPath);
  HWND hOwner = pOwner != nullptr ? pOwner->GetSafeHwnd() : nullptr;
  CorvaneShellExecute(hOwner, L"open", L"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}
