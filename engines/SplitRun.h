// The state of one split run that the engines and their shared routines keep on the page that runs
// it: what could not be done so far, the index of the source folders, and the new file being filled.
#pragma once

#include <memory>

#include "RunReport.h"
#include "StoreSteps.h"

struct CSplitRun {
  CSplitRun() : bTargetFull(FALSE), nItemsInFile(0), bRunEnded(FALSE) {}

  // A new run: nothing recorded, no index, no file.
  void Reset() {
    report.Reset();
    sourceFolders.Clear();
    strTargetFile.Empty();
    bTargetFull = FALSE;
    nItemsInFile = 0;
    bRunEnded = FALSE;
    runBar.reset();
    runStatus.reset();
  }
  // A new file to fill.
  void StartFile(const CString& strPath) {
    strTargetFile = strPath;
    bTargetFull = FALSE;
    nItemsInFile = 0;
  }

  CRunReport report;
  CSourceFolderIndex sourceFolders;
  CString strTargetFile;
  // The file reached the size limit of its format: nothing more is copied into it.
  BOOL bTargetFull;
  // Items copied into the file so far.
  int nItemsInFile;
  // Something the run cannot go on without failed (a new file could not be made): the loops end as
  // after a stop, and the run ends with what it made.
  BOOL bRunEnded;
  // A bar and a status line that span the whole run (the split by size's), paced.
  std::unique_ptr<CProgressSteps> runBar;
  std::unique_ptr<CStatusPacer> runStatus;
};

// The items of one source folder, and how many there are.
struct CSourceItems {
  CRDOItems items;
  long nCount = 0;
};

// The items of every source folder a selected path stands for (see CSourceFolderIndex), in tree
// order. A folder that cannot be found, or whose items cannot be listed, goes to the run's report
// with as many items as the first page counted in it, and is left out.
std::vector<CSourceItems> SourceItemsOf(CSplitRun& run, CRDOSession* pSource, const CString& strFolderPath);
