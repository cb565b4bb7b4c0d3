// Starting other programs, documents and addresses through the shell, in one place: every "open"
// the program asks of the shell (the help file, the product web page, Explorer on a path) goes
// through CorvaneShellExecute, which tests can redirect to see what would be opened.
#pragma once

#include "afxwin.h"

#include <shellapi.h>

typedef HINSTANCE(WINAPI* PFN_CORVANE_SHELLEXECUTE)(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile,
                                                    LPCWSTR lpParameters, LPCWSTR lpDirectory, INT nShowCmd);

// ShellExecuteW, or the function a test put in its place.
HINSTANCE CorvaneShellExecute(HWND hwnd, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                              LPCWSTR lpDirectory, INT nShowCmd);
// Puts pfn in the shell's place (NULL: the shell again); returns the function used before.
PFN_CORVANE_SHELLEXECUTE CorvaneSetShellExecute(PFN_CORVANE_SHELLEXECUTE pfn);

// The parameters that make Explorer open the folder of strPath with strPath selected:
// /select,"<path>". The path is quoted so that a comma in it (which Explorer reads as the end of
// the path) or a blank cannot split it; a quote cannot be part of a Windows path and is dropped,
// and so are backslashes at its end (a folder's), which would escape the closing quote.
CString ExplorerSelectParameters(const CString& strPath);

// Starts "explorer.exe" with strPath selected, owned by pOwner's window; the shell's answer is
// not looked at. The one hand-off of every holder of a link label.
void ShowInExplorer(CWnd* pOwner, const CString& strPath);
