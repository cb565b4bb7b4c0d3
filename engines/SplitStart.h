// The start of a split: the worker-thread procedures that the Split buttons start, what they
// check and work out before the run (the format and encryption codes of the new files, the size
// limit, the run's output folder), and the parameters they hand the mode's engine.
#pragma once

#include "afxwin.h"

// What a procedure hands its engine, as separate arguments in this order (the size limit only to
// the size engine).
struct SplitJobParams {
  SplitJobParams() : llSizeLimit(0), nFormat(0), nEncryption(0) {}

  CString strDestFolder;  // the run's output folder, ending with a backslash
  CString strPassword;    // the new files' password; empty: none
  LONGLONG llSizeLimit;   // bytes per new file (split by size)
  int nFormat;            // PST_FORMAT_UNICODE, PST_FORMAT_ANSI, or 0 when neither button is checked
  int nEncryption;        // 0 none, 1 compressible, 2 best
};

// The prefixes of the runs' output folders, one per split mode, and the local time that follows.
#define OUTPUT_FOLDER_PREFIX_SIZE L"SizeBased_"
#define OUTPUT_FOLDER_PREFIX_DATE_RANGE L"DateRangeBased_"
#define OUTPUT_FOLDER_PREFIX_SENDER L"SenderEmailIDBased_"
#define OUTPUT_FOLDER_PREFIX_SINGLE_FOLDER L"SingleFldBased_"
#define OUTPUT_FOLDER_PREFIX_SEPARATE_FOLDER L"SeparateFldBased_"
#define OUTPUT_FOLDER_TIME_FORMAT L"%b-%d-%Y(%I-%M-%S-%p)"

// The encryption code of a new store by the label of the row chosen for it ("No Encryption" 0,
// "Compressed Encryption" or "Compressible Encryption" 1, "Best Encryption" 2; no row: 0).
int EncryptionCodeByLabel(const CString& strLabel);

// The format code of the new stores: Unicode when its button is checked (it decides when both
// are), ANSI when that button is, except that a source of 3 GiB or more gets Unicode too; 0 when
// neither button is checked.
int FormatCodeFor(BOOL bAnsiChecked, BOOL bUnicodeChecked, LONGLONG llSourceSize);

// The size limit of one new file from the size text (a decimal number) and its unit ("MB" or
// "GB"). FALSE, with the refusal to show, for less than 5 MB or a limit not below the source
// file's size.
BOOL SizeLimitFromText(const CString& strSize, const CString& strUnit, LONGLONG llSourceFileSize,
                       LONGLONG& llLimit, CString& strRefusal);

// The run's output folder inside strDestination: a backslash when it has none, the prefix, the
// time in OUTPUT_FOLDER_TIME_FORMAT, and a final backslash.
CString OutputFolderPath(const CString& strDestination, LPCTSTR lpszPrefix, const CTime& time);

// Makes the run's output folder for the current local time (one level) and gives its path with the
// final backslash. A folder that is there already will do; FALSE, with a message for the user naming
// the folder, when there is no folder at the path afterwards (the destination is a file, or the
// folder cannot be made).
BOOL MakeOutputFolder(const CString& strDestination, LPCTSTR lpszPrefix, CString& strFolder, CString& strFailure);

// The worker-thread procedures; the parameter is the page that started them (the destination page
// for modes 2 to 5, the size page for mode 1). 1 when the engine ran to its end, else 0.
UINT SeparateFolderSplitThreadProc(LPVOID pParam);
UINT DateRangeSplitThreadProc(LPVOID pParam);
UINT SenderMailIdSplitThreadProc(LPVOID pParam);
UINT SingleFolderSplitThreadProc(LPVOID pParam);
UINT SizeSplitThreadProc(LPVOID pParam);
