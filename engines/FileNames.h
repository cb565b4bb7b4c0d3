// The names of the new PST files and of their stores.
#pragma once

#include "afxwin.h"

// Whether a file (or anything else) is at the path.
BOOL FileExistsAt(const CString& strPath);

// The counter rule: strBase when strFolder + strBase + ".pst" is free, else strBase followed by the
// first number from 0 up whose file is free. The chosen stem, without ".pst".
CString FreeFileStem(const CString& strFolder, const CString& strBase);

// strBase followed by the smallest number from 0 up whose file is free (the split by size's names).
CString NumberedFileStem(const CString& strFolder, const CString& strBase);

// The last part of a folder path as a split per folder names its file: the path with every pair of
// backslashes removed (left to right, so the two that start a store path go), then what follows the
// last backslash left.
CString FolderLeafForFileName(const CString& strFolderPath);

// A folder name (data from the source file) made fit to be a file name inside strFolder: characters
// no Windows file name can hold (\ / : * ? " < > | and control characters) become "_", an empty name
// is "_", a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also before a dot) gets "_"
// after it, and the name is shortened so that strFolder + name + a counter + ".pst" stays within
// MAX_PATH. The result never names anything outside strFolder.
CString SafeFileStem(const CString& strName, const CString& strFolder);
