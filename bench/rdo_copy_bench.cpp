// rdo_copy_bench SOURCE TARGET [--password P]
//
// Copies every item of SOURCE into a new Unicode store TARGET with compressible encryption through
// the access-layer wrappers and the registered store library, the way the split engines do: the
// folder tree first (AddFolder by name and type), then for each folder its items one by one
// (GetItem, GetMessageClass, GetSubject, AddItem, CopyInto, both flags read from the source and set
// on the copy, Save, and the source item's size read as the size split reads it), and LogOff at
// the end. Prints one line of figures: items, seconds, items/s, MB/s of the source's size, the
// rates of the first and last tenth of the items, the slowest 1%, LogOff's own time and the peak
// memory.
// Windows build only; run it under the tree's wine-run.sh with the stand-in registered.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "RDOWrappers.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Totals {
  long items = 0;
  std::vector<double> itemSeconds;
  std::vector<double> itemBytes;  // the source item's size, as the size split reads it
};

// The folder type a new folder gets from its source's default item class.
CString FolderTypeOf(const CString& itemClass) {
  if (itemClass.Left(4).CompareNoCase(L"IPM.") == 0) return L"IPF." + itemClass.Mid(4);
  return L"IPF.Note";
}

// The source tree's folders, created under the target folder; their source paths are collected in
// pre-order for the item loops.
void CopyTree(CRDOFolder& source, CRDOFolder& target, std::vector<CString>& paths) {
  const CMissingArg MISSING_ARG;
  CRDOFolders sourceSubFolders(source.GetSubFolders());
  CRDOFolders targetSubFolders(target.GetSubFolders());
  long count = sourceSubFolders.GetCount();
  for (long i = 1; i <= count; ++i) {
    CRDOFolder sub(sourceSubFolders.GetFolder(CRDOArg::Index(static_cast<ULONG>(i))));
    CString name = sub.GetName();
    CRDOFolder made(targetSubFolders.GetFolder(CRDOArg::Text(name)));
    if (made.m_lpDispatch == nullptr)
      made.AttachDispatch(targetSubFolders.AddFolder(name, CRDOArg::Text(FolderTypeOf(sub.GetDefaultItemClass()))));
    paths.push_back(sub.GetPath());
    CopyTree(sub, made, paths);
  }
}

CString RootPath(CRDOSession& session) {
  CRDOStores stores(session.GetStores());
  CRDOStore store(stores.GetPrimaryStore());
  CRDOFolder root(store.GetRootFolder());
  return root.GetPath();
}

// The unfiltered item loop of the engines, timed per item.
void CopyItems(CRDOSession& source, CRDOSession& target, const CString& path, const CString& sourceRoot,
               const CString& targetRoot, Totals& totals) {
  CRDOFolder sourceFolder(source.GetFolderByPath(path));
  CRDOItems sourceItems(sourceFolder.GetItems());
  sourceFolder.ReleaseDispatch();
  long n = sourceItems.GetCount();
  if (n == 0) return;
  CString targetPath = path;
  targetPath.Replace(sourceRoot, targetRoot);
  CRDOFolder targetFolder(target.GetFolderByPath(targetPath));
  CRDOItems targetItems(targetFolder.GetItems());
  targetFolder.ReleaseDispatch();
  for (long i = 1; i <= n; ++i) {
    double t0 = Now();
    CRDOItem item(sourceItems.GetItem(CRDOArg::Index(static_cast<ULONG>(i))));
    CString messageClass = item.GetMessageClass();
    item.GetSubject();
    {
      CRDOItem copy(targetItems.AddItem(CRDOArg::Text(messageClass)));
      item.CopyInto(copy.m_lpDispatch);
      copy.SetCopiedFlag1(item.GetCopiedFlag1());
      copy.SetCopiedFlag2(item.GetCopiedFlag2());
      copy.Save();
    }
    totals.itemBytes.push_back(static_cast<double>(static_cast<unsigned long>(item.GetSize())));
    totals.itemSeconds.push_back(Now() - t0);
    ++totals.items;
  }
}

int Run(LPCWSTR sourcePath, LPCWSTR targetPath, LPCWSTR password) {
  const CMissingArg MISSING_ARG;
  CRDOSession source, target;
  if (!source.CreateDispatch(REDEMPTION_PROGID) || !target.CreateDispatch(REDEMPTION_PROGID)) {
    std::fprintf(stderr, "rdo_copy_bench: the store library is not registered\n");
    return 2;
  }
  double t0 = Now();
  try {
    CRDOStore opened(source.OpenPstStore(sourcePath, CRDOArg::Long(PST_FORMAT_SOURCE_OPEN), MISSING_ARG,
                                         password ? CRDOArg::Text(password) : CRDOArg::Missing(), MISSING_ARG));
    CRDOStore made(target.OpenPstStore(targetPath, CRDOArg::Long(PST_FORMAT_UNICODE), MISSING_ARG, MISSING_ARG,
                                       CRDOArg::Long(1)));
  } catch (COleDispatchException* e) {
    std::fwprintf(stderr, L"rdo_copy_bench: %ls (0x%08lX)\n", (LPCWSTR)e->m_strDescription,
                  (unsigned long)e->m_scError);
    e->Delete();
    return 3;
  }
  CString sourceRoot = RootPath(source), targetRoot = RootPath(target);
  std::vector<CString> paths;
  {
    CRDOFolder sourceTop(source.GetFolderByPath(sourceRoot));
    CRDOFolder targetTop(target.GetFolderByPath(targetRoot));
    CopyTree(sourceTop, targetTop, paths);
  }
  Totals totals;
  try {
    for (const CString& path : paths) CopyItems(source, target, path, sourceRoot, targetRoot, totals);
  } catch (CException* e) {
    e->Delete();
    std::fprintf(stderr, "rdo_copy_bench: the copy stopped with an error\n");
  }
  double t1 = Now();
  target.LogOff();
  source.LogOff();
  double t2 = Now();

  WIN32_FILE_ATTRIBUTE_DATA info{};
  GetFileAttributesExW(sourcePath, GetFileExInfoStandard, &info);
  double mb = (static_cast<double>(info.nFileSizeHigh) * 4294967296.0 + info.nFileSizeLow) / 1e6;
  GetFileAttributesExW(targetPath, GetFileExInfoStandard, &info);
  double targetMb = (static_cast<double>(info.nFileSizeHigh) * 4294967296.0 + info.nFileSizeLow) / 1e6;
  std::vector<double> sorted = totals.itemSeconds;
  std::sort(sorted.begin(), sorted.end());
  double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  // Items per second and their MB/s over the first and the last tenth of the run: a cost per item
  // that grows with the file shows as a lower rate at the end for items of the same size.
  struct Rate {
    double items = 0, mb = 0;
  };
  auto rate = [&](size_t from, size_t to) {
    double s = 0, bytes = 0;
    for (size_t i = from; i < to; ++i) s += totals.itemSeconds[i], bytes += totals.itemBytes[i];
    return s > 0 ? Rate{static_cast<double>(to - from) / s, bytes / 1e6 / s} : Rate{};
  };
  size_t tenth = totals.itemSeconds.size() / 10;
  Rate first = tenth ? rate(0, tenth) : Rate{}, last = tenth ? rate(sorted.size() - tenth, sorted.size()) : Rate{};
  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  double secs = t2 - t0;
  std::printf("source %.1f MB, %ld items | through COM %.2f s, %.0f items/s, %.1f MB/s, target %.1f MB | "
              "first tenth %.0f items/s %.0f MB/s, last tenth %.0f items/s %.0f MB/s, slowest 1%% above %.1f ms | "
              "LogOff %.2f s | peak memory %.1f MB\n",
              mb, totals.items, secs, totals.items / secs, mb / secs, targetMb, first.items, first.mb, last.items,
              last.mb, p99 * 1000, t2 - t1, pmc.PeakWorkingSetSize / 1048576.0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  LPCWSTR files[2] = {nullptr, nullptr};
  LPCWSTR password = nullptr;
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (lstrcmpW(argv[i], L"--password") == 0 && i + 1 < argc) password = argv[++i];
    else if (count < 2) files[count++] = argv[i];
    else count = 3;
  }
  if (count != 2) {
    std::fprintf(stderr, "usage: rdo_copy_bench SOURCE TARGET [--password P]\n");
    return 1;
  }
  if (GetFileAttributesW(files[1]) != INVALID_FILE_ATTRIBUTES) {
    std::fprintf(stderr, "rdo_copy_bench: the target exists; give a new file\n");
    return 1;
  }
  CoInitialize(nullptr);
  int rc = Run(files[0], files[1], password);
  CoUninitialize();
  return rc;
}
