// wininspect: what the windows of a running program show, read from outside it, for the scripts
// that drive the program with the mouse and keyboard (scripts/split, scripts/screenshots). They
// ask it where a control is and what state it is in, then click or type there themselves.
//
//   wininspect [--image NAME] windows
//       every visible top-level window of the processes whose program file is NAME (default
//       CorvanePSTSplit.exe), topmost first, each followed by its visible or hidden controls:
//         window HWND KIND ENABLED X Y W H TITLE
//         control HWND ID CLASS VISIBLE ENABLED CHECKED X Y W H TEXT
//       KIND names our dialogs by the controls only they have (first, info, options, date,
//       sender, size, dest, password, about, result), else message (a message box), dropdown
//       (the open list of a combo box), menu, tooltip or other. CHECKED is 0/1/2 for check boxes and
//       radio buttons, - otherwise. Rectangles are in screen pixels; fields are separated by
//       tabs; line breaks and tabs inside a text are shown as spaces.
//   wininspect items HWND
//       the items of a list view, tree view, combo box or list box, or the date of a date picker:
//         list view:  item INDEX CHECK SELECTED VISIBLE BOXX BOXY X Y W H TEXT [TEXT of each
//                     further column]; CHECK 0/1 for a list with check boxes, - otherwise;
//                     before them, one line per column of the header: column INDEX X Y W H
//         tree view:  item INDEX DEPTH CHECK SELECTED VISIBLE BOXX BOXY X Y W H SHOWNPATH
//                     INDEX counts the items a user can reach with the arrow keys (their parents
//                     expanded), -1 for the others; CHECK is the state picture (0 none,
//                     1 unchecked, 2 checked, 3 partly checked); BOXX BOXY the middle of the
//                     item's check box and X Y W H its text, when VISIBLE (the box of a list
//                     view's row likewise, the rectangle there its whole row); SHOWNPATH the texts
//                     of the item and the items above it, joined by a backslash
//         combo box:  item INDEX SELECTED VISIBLE X Y W H TEXT (the rectangle in the open list)
//         date:       date YYYY-MM-DD
//   wininspect text HWND
//       the text of a window as it is, line breaks included; for a message box, its message.
//   wininspect dateformat
//       the short date format of the user's locale (what the date pickers show), e.g. M/d/yyyy.
//
// Exit code 0, or 1 with a message on stderr (no such window, the program does not answer).
// Reading another process's controls: list views, tree views and date pickers take pointers
// that must be valid in their own process, so their structures are placed in memory allocated
// there; the user32 controls' messages (text, combo and list box) are copied across by the
// system itself and take local buffers.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "resource.h"

namespace {

// A message to a window of the program that is busy (its thread works on something long) gives
// up after this long, and the caller asks again later.
const UINT kAnswerTimeoutMs = 3000;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

void Write(const std::wstring& line) {
  std::string bytes = Utf8(line);
  bytes += '\n';
  fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// A text as one field: no tab or line break inside.
std::wstring Field(std::wstring text) {
  for (wchar_t& c : text)
    if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  return text;
}

std::wstring Hex(HWND hwnd) {
  wchar_t buf[32];
  swprintf(buf, 32, L"0x%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)));
  return buf;
}

std::wstring Num(long long n) { return std::to_wstring(n); }

std::wstring Join(const std::vector<std::wstring>& fields) {
  std::wstring line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += L'\t';
    line += fields[i];
  }
  return line;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t cls[128] = {};
  GetClassNameW(hwnd, cls, 128);
  return cls;
}

bool Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(hwnd, msg, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeoutMs, &answer))
    return false;
  if (result != nullptr) *result = static_cast<LRESULT>(answer);
  return true;
}

LRESULT SendOr(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT fallback) {
  LRESULT result = 0;
  return Send(hwnd, msg, wParam, lParam, &result) ? result : fallback;
}

// The text a user sees: an edit control's or combo box's from the control itself (it keeps it
// apart from the window's title), every other window's title without asking its thread.
std::wstring TextOf(HWND hwnd) {
  std::wstring cls = ClassOf(hwnd);
  if (lstrcmpiW(cls.c_str(), L"Edit") == 0 || lstrcmpiW(cls.c_str(), L"ComboBox") == 0) {
    LRESULT len = SendOr(hwnd, WM_GETTEXTLENGTH, 0, 0, -1);
    if (len >= 0) {
      std::vector<wchar_t> buf(static_cast<size_t>(len) + 2, L'\0');
      if (Send(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), nullptr)) return buf.data();
    }
  }
  wchar_t buf[4096] = {};
  InternalGetWindowText(hwnd, buf, 4096);
  // A picture's static control keeps its resource id as its text.
  if (buf[0] == 0xFFFF) return std::wstring();
  return buf;
}

std::wstring ProgramOf(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::wstring();
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  std::wstring name;
  if (QueryFullProcessImageNameW(process, 0, path, &size)) {
    name = path;
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name = name.substr(slash + 1);
  }
  CloseHandle(process);
  return name;
}

bool HasControl(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }

// Our dialogs, told apart by a control that only that dialog has.
std::wstring KindOf(HWND hwnd) {
  std::wstring cls = ClassOf(hwnd);
  if (cls == L"ComboLBox") return L"dropdown";
  if (cls == L"#32768") return L"menu";
  if (cls == TOOLTIPS_CLASSW) return L"tooltip";
  if (cls != L"#32770") return L"other";
  struct Signature {
    int id;
    const wchar_t* kind;
  };
  static const Signature kSignatures[] = {
      {IDC_FIRST_BROWSE, L"first"},           {IDC_INFO_FILE_TYPE, L"info"},
      {IDC_OPTION_FOLDER_TREE, L"options"},   {IDC_DATE_RANGE_LIST, L"date"},
      {IDC_SENDER_LIST, L"sender"},           {IDC_SIZE_ENCRYPTION, L"size"},
      {IDC_DEST_SOURCE_PATH, L"dest"},        {IDC_PASSWORD_PROMPT, L"password"},
      {IDC_ABOUT_SUPPORT_MAIL, L"about"},     {IDC_RESULT_FILE_LIST, L"result"},
  };
  for (const Signature& s : kSignatures)
    if (HasControl(hwnd, s.id)) return s.kind;
  // A message box: a static text and push buttons only.
  bool hasText = false;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    std::wstring childClass = ClassOf(child);
    if (lstrcmpiW(childClass.c_str(), L"Static") == 0) {
      hasText = true;
    } else if (lstrcmpiW(childClass.c_str(), L"Button") != 0) {
      return L"other";
    }
  }
  return hasText ? L"message" : L"other";
}

std::vector<std::wstring> RectFields(const RECT& rc) {
  return {Num(rc.left), Num(rc.top), Num(rc.right - rc.left), Num(rc.bottom - rc.top)};
}

std::wstring CheckOf(HWND control) {
  if (lstrcmpiW(ClassOf(control).c_str(), L"Button") != 0) return L"-";
  LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      LRESULT state = 0;
      if (!Send(control, BM_GETCHECK, 0, 0, &state)) return L"?";
      return Num(state);
    }
    default:
      return L"-";
  }
}

struct Found {
  std::wstring image;
  std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lParam) {
  auto* found = reinterpret_cast<Found*>(lParam);
  if (!IsWindowVisible(hwnd)) return TRUE;
  if (lstrcmpiW(ProgramOf(hwnd).c_str(), found->image.c_str()) != 0) return TRUE;
  found->windows.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lParam) {
  reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
  return TRUE;
}

int ListWindows(const std::wstring& image) {
  Found found;
  found.image = image;
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
  for (HWND hwnd : found.windows) {
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    std::vector<std::wstring> fields = {L"window", Hex(hwnd), KindOf(hwnd), IsWindowEnabled(hwnd) ? L"1" : L"0"};
    for (const std::wstring& f : RectFields(rc)) fields.push_back(f);
    fields.push_back(Field(TextOf(hwnd)));
    Write(Join(fields));

    std::vector<HWND> children;
    EnumChildWindows(hwnd, &CollectChild, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
      // Only the window's own controls: a control inside a control (a list view's header, a
      // combo box's edit) is reached through its parent.
      if (GetParent(child) != hwnd) continue;
      RECT crc = {};
      GetWindowRect(child, &crc);
      std::vector<std::wstring> cf = {L"control", Hex(child), Num(GetDlgCtrlID(child)), Field(ClassOf(child)),
                                      IsWindowVisible(child) ? L"1" : L"0", IsWindowEnabled(child) ? L"1" : L"0",
                                      CheckOf(child)};
      for (const std::wstring& f : RectFields(crc)) cf.push_back(f);
      cf.push_back(Field(TextOf(child)));
      Write(Join(cf));
    }
  }
  fflush(stdout);
  return 0;
}

// ---- Memory in the other process -----------------------------------------------------------

class RemoteBuffer {
 public:
  RemoteBuffer(HWND owner, size_t size) : m_size(size) {
    DWORD pid = 0;
    GetWindowThreadProcessId(owner, &pid);
    m_process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (m_process != nullptr)
      m_address = VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (m_address != nullptr) VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    if (m_process != nullptr) CloseHandle(m_process);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool Ok() const { return m_address != nullptr; }
  LPARAM At(size_t offset = 0) const { return reinterpret_cast<LPARAM>(static_cast<char*>(m_address) + offset); }
  bool Put(size_t offset, const void* data, size_t size) {
    SIZE_T done = 0;
    return offset + size <= m_size &&
           WriteProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, &done) && done == size;
  }
  bool Get(size_t offset, void* data, size_t size) const {
    SIZE_T done = 0;
    return offset + size <= m_size &&
           ReadProcessMemory(m_process, static_cast<char*>(m_address) + offset, data, size, &done) && done == size;
  }

 private:
  HANDLE m_process = nullptr;
  void* m_address = nullptr;
  size_t m_size;
};

const size_t kTextChars = 1024;
const size_t kTextOffset = 256;  // the structure first, the text after it
const size_t kBufferSize = kTextOffset + kTextChars * sizeof(wchar_t);

bool ClientRectOnScreen(HWND hwnd, RECT* rc) {
  if (!GetClientRect(hwnd, rc)) return false;
  POINT tl = {rc->left, rc->top};
  POINT br = {rc->right, rc->bottom};
  ClientToScreen(hwnd, &tl);
  ClientToScreen(hwnd, &br);
  *rc = {tl.x, tl.y, br.x, br.y};
  return true;
}

bool Inside(const RECT& outer, const RECT& inner) {
  int cx = (inner.left + inner.right) / 2;
  int cy = (inner.top + inner.bottom) / 2;
  return cx >= outer.left && cx < outer.right && cy >= outer.top && cy < outer.bottom;
}

RECT OnScreen(HWND hwnd, RECT rc) {
  POINT tl = {rc.left, rc.top};
  POINT br = {rc.right, rc.bottom};
  ClientToScreen(hwnd, &tl);
  ClientToScreen(hwnd, &br);
  return {tl.x, tl.y, br.x, br.y};
}

bool Fail(const wchar_t* what) {
  fwprintf(stderr, L"wininspect: %ls\n", what);
  return false;
}

// ---- List view -----------------------------------------------------------------------------

bool ListViewText(HWND list, RemoteBuffer& mem, int item, int column, std::wstring* text) {
  LVITEMW lvi = {};
  lvi.iSubItem = column;
  lvi.cchTextMax = static_cast<int>(kTextChars);
  lvi.pszText = reinterpret_cast<LPWSTR>(mem.At(kTextOffset));
  wchar_t empty = L'\0';
  if (!mem.Put(0, &lvi, sizeof(lvi)) || !mem.Put(kTextOffset, &empty, sizeof(empty))) return false;
  if (!Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), mem.At(0), nullptr)) return false;
  std::vector<wchar_t> buf(kTextChars + 1, L'\0');
  if (!mem.Get(kTextOffset, buf.data(), kTextChars * sizeof(wchar_t))) return false;
  *text = buf.data();
  return true;
}

bool ListViewItems(HWND list) {
  RemoteBuffer mem(list, kBufferSize);
  if (!mem.Ok()) return Fail(L"no memory in the program for the list view");
  LRESULT count = 0;
  if (!Send(list, LVM_GETITEMCOUNT, 0, 0, &count)) return Fail(L"the list view does not answer");
  HWND header = reinterpret_cast<HWND>(SendOr(list, LVM_GETHEADER, 0, 0, 0));
  int columns = header != nullptr ? static_cast<int>(SendOr(header, HDM_GETITEMCOUNT, 0, 0, 1)) : 1;
  if (columns < 1) columns = 1;
  RECT client = {};
  ClientRectOnScreen(list, &client);
  // The rows below the header: a row behind the header is not there to click.
  if (header != nullptr && IsWindowVisible(header)) {
    RECT hr = {};
    GetWindowRect(header, &hr);
    if (hr.bottom > client.top) client.top = hr.bottom;
  }
  // The header's columns: a click on the first one's title is how a user reaches a check-all box.
  for (int c = 0; header != nullptr && c < columns; ++c) {
    RECT rc = {};
    if (!mem.Put(0, &rc, sizeof(rc)) || !Send(header, HDM_GETITEMRECT, c, mem.At(0), nullptr) ||
        !mem.Get(0, &rc, sizeof(rc)))
      return Fail(L"the list view's header does not answer");
    std::vector<std::wstring> fields = {L"column", Num(c)};
    for (const std::wstring& f : RectFields(OnScreen(header, rc))) fields.push_back(f);
    Write(Join(fields));
  }
  for (int i = 0; i < count; ++i) {
    LRESULT state = 0;
    if (!Send(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK | LVIS_SELECTED, &state))
      return Fail(L"the list view does not answer");
    int picture = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
    RECT rc = {};
    rc.left = LVIR_BOUNDS;
    if (!mem.Put(0, &rc, sizeof(rc)) || !Send(list, LVM_GETITEMRECT, i, mem.At(0), nullptr) ||
        !mem.Get(0, &rc, sizeof(rc)))
      return Fail(L"the list view does not answer");
    RECT screen = OnScreen(list, rc);
    bool visible = Inside(client, screen);
    // Where on its row a click lands on its check box.
    POINT box = {-1, -1};
    if (visible && picture != 0) {
      int y = (rc.top + rc.bottom) / 2;
      int first = -1, last = -1;
      for (int x = rc.left; x < rc.right && x < rc.left + 64; ++x) {
        LVHITTESTINFO info = {};
        info.pt = POINT{x, y};
        if (!mem.Put(0, &info, sizeof(info)) || !Send(list, LVM_HITTEST, 0, mem.At(0), nullptr) ||
            !mem.Get(0, &info, sizeof(info)))
          return Fail(L"the list view does not answer");
        bool onBox = info.iItem == i && (info.flags & LVHT_ONITEMSTATEICON) != 0;
        if (onBox) {
          if (first < 0) first = x;
          last = x;
        } else if (first >= 0) {
          break;
        }
      }
      if (first >= 0) {
        POINT p = {(first + last) / 2, y};
        ClientToScreen(list, &p);
        box = p;
      }
    }
    std::vector<std::wstring> fields = {L"item",
                                        Num(i),
                                        picture == 0 ? L"-" : Num(picture - 1),
                                        (state & LVIS_SELECTED) ? L"1" : L"0",
                                        visible ? L"1" : L"0",
                                        Num(box.x),
                                        Num(box.y)};
    for (const std::wstring& f : RectFields(screen)) fields.push_back(f);
    for (int c = 0; c < columns; ++c) {
      std::wstring text;
      if (!ListViewText(list, mem, i, c, &text)) return Fail(L"the list view does not answer");
      fields.push_back(Field(text));
    }
    Write(Join(fields));
  }
  return true;
}

// ---- Tree view -----------------------------------------------------------------------------

struct TreeWalk {
  HWND tree;
  RemoteBuffer* mem;
  RECT client;
  int nextIndex;
};

bool TreeItemText(TreeWalk& walk, HTREEITEM item, std::wstring* text) {
  TVITEMW tvi = {};
  tvi.mask = TVIF_TEXT | TVIF_HANDLE;
  tvi.hItem = item;
  tvi.cchTextMax = static_cast<int>(kTextChars);
  tvi.pszText = reinterpret_cast<LPWSTR>(walk.mem->At(kTextOffset));
  wchar_t empty = L'\0';
  if (!walk.mem->Put(0, &tvi, sizeof(tvi)) || !walk.mem->Put(kTextOffset, &empty, sizeof(empty))) return false;
  if (!Send(walk.tree, TVM_GETITEMW, 0, walk.mem->At(0), nullptr)) return false;
  std::vector<wchar_t> buf(kTextChars + 1, L'\0');
  if (!walk.mem->Get(kTextOffset, buf.data(), kTextChars * sizeof(wchar_t))) return false;
  *text = buf.data();
  return true;
}

bool TreeHit(TreeWalk& walk, POINT pt, HTREEITEM* item, UINT* flags) {
  TVHITTESTINFO info = {};
  info.pt = pt;
  if (!walk.mem->Put(0, &info, sizeof(info)) || !Send(walk.tree, TVM_HITTEST, 0, walk.mem->At(0), nullptr) ||
      !walk.mem->Get(0, &info, sizeof(info)))
    return false;
  *item = info.hItem;
  *flags = info.flags;
  return true;
}

bool TreeItems(TreeWalk& walk, HTREEITEM parent, int depth, bool reachable, const std::wstring& parentPath) {
  LRESULT next = SendOr(walk.tree, TVM_GETNEXTITEM, parent == nullptr ? TVGN_ROOT : TVGN_CHILD,
                        reinterpret_cast<LPARAM>(parent), 0);
  for (HTREEITEM item = reinterpret_cast<HTREEITEM>(next); item != nullptr;
       item = reinterpret_cast<HTREEITEM>(SendOr(walk.tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item), 0))) {
    std::wstring text;
    if (!TreeItemText(walk, item, &text)) return Fail(L"the tree view does not answer");
    std::wstring path = parentPath.empty() ? text : parentPath + L"\\" + text;
    LRESULT state = 0;
    if (!Send(walk.tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item),
              TVIS_STATEIMAGEMASK | TVIS_SELECTED | TVIS_EXPANDED, &state))
      return Fail(L"the tree view does not answer");
    int index = reachable ? walk.nextIndex++ : -1;

    // Its text's rectangle, and where on its row a click lands on its check box.
    bool visible = false;
    RECT screen = {};
    POINT box = {-1, -1};
    if (reachable) {
      // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
      RECT rc = {};
      if (walk.mem->Put(0, &item, sizeof(item)) && SendOr(walk.tree, TVM_GETITEMRECT, TRUE, walk.mem->At(0), 0) &&
          walk.mem->Get(0, &rc, sizeof(rc))) {
        screen = OnScreen(walk.tree, rc);
        visible = Inside(walk.client, screen);
        if (visible) {
          int y = (rc.top + rc.bottom) / 2;
          int first = -1, last = -1;
          for (int x = rc.left - 1; x >= 0; --x) {
            HTREEITEM hit = nullptr;
            UINT flags = 0;
            if (!TreeHit(walk, POINT{x, y}, &hit, &flags)) return Fail(L"the tree view does not answer");
            bool onBox = hit == item && (flags & TVHT_ONITEMSTATEICON) != 0;
            if (onBox) {
              if (last < 0) last = x;
              first = x;
            } else if (last >= 0) {
              break;
            }
          }
          if (last >= 0) {
            POINT p = {(first + last) / 2, y};
            ClientToScreen(walk.tree, &p);
            box = p;
          }
        }
      }
    }
    std::vector<std::wstring> fields = {L"item",
                                        Num(index),
                                        Num(depth),
                                        Num((state & TVIS_STATEIMAGEMASK) >> 12),
                                        (state & TVIS_SELECTED) ? L"1" : L"0",
                                        visible ? L"1" : L"0",
                                        Num(box.x),
                                        Num(box.y)};
    for (const std::wstring& f : RectFields(screen)) fields.push_back(f);
    fields.push_back(Field(path));
    Write(Join(fields));
    if (!TreeItems(walk, item, depth + 1, reachable && (state & TVIS_EXPANDED) != 0, path)) return false;
  }
  return true;
}

bool TreeViewItems(HWND tree) {
  RemoteBuffer mem(tree, kBufferSize);
  if (!mem.Ok()) return Fail(L"no memory in the program for the tree view");
  TreeWalk walk = {tree, &mem, {}, 0};
  ClientRectOnScreen(tree, &walk.client);
  return TreeItems(walk, nullptr, 0, true, std::wstring());
}

// ---- Combo box, its open list, list box, date picker -----------------------------------------

BOOL CALLBACK FindDropdown(HWND hwnd, LPARAM lParam) {
  auto* wanted = reinterpret_cast<std::pair<DWORD, HWND>*>(lParam);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == wanted->first && IsWindowVisible(hwnd) && ClassOf(hwnd) == L"ComboLBox") {
    wanted->second = hwnd;
    return FALSE;
  }
  return TRUE;
}

bool ComboItems(HWND combo) {
  LRESULT count = 0;
  if (!Send(combo, CB_GETCOUNT, 0, 0, &count)) return Fail(L"the combo box does not answer");
  LRESULT selected = SendOr(combo, CB_GETCURSEL, 0, 0, CB_ERR);
  bool dropped = SendOr(combo, CB_GETDROPPEDSTATE, 0, 0, 0) != 0;
  // The open list is a window of its own at the top; a combo box has one open at a time.
  HWND list = nullptr;
  RECT client = {};
  int top = 0, height = 0;
  if (dropped) {
    std::pair<DWORD, HWND> wanted(0, nullptr);
    GetWindowThreadProcessId(combo, &wanted.first);
    EnumWindows(&FindDropdown, reinterpret_cast<LPARAM>(&wanted));
    list = wanted.second;
    if (list != nullptr) {
      ClientRectOnScreen(list, &client);
      top = static_cast<int>(SendOr(list, LB_GETTOPINDEX, 0, 0, 0));
      height = static_cast<int>(SendOr(combo, CB_GETITEMHEIGHT, 0, 0, 0));
    }
  }
  for (int i = 0; i < count; ++i) {
    LRESULT len = SendOr(combo, CB_GETLBTEXTLEN, i, 0, CB_ERR);
    std::wstring text;
    if (len != CB_ERR) {
      std::vector<wchar_t> buf(static_cast<size_t>(len) + 2, L'\0');
      if (Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()), nullptr)) text = buf.data();
    }
    RECT rc = {client.left, client.top + (i - top) * height, client.right, client.top + (i - top + 1) * height};
    bool visible = list != nullptr && height > 0 && rc.top >= client.top && rc.bottom <= client.bottom;
    std::vector<std::wstring> fields = {L"item", Num(i), i == selected ? L"1" : L"0", visible ? L"1" : L"0"};
    for (const std::wstring& f : RectFields(visible ? rc : RECT{})) fields.push_back(f);
    fields.push_back(Field(text));
    Write(Join(fields));
  }
  return true;
}

bool DateOf(HWND picker) {
  RemoteBuffer mem(picker, sizeof(SYSTEMTIME));
  if (!mem.Ok()) return Fail(L"no memory in the program for the date picker");
  SYSTEMTIME st = {};
  LRESULT result = 0;
  if (!Send(picker, DTM_GETSYSTEMTIME, 0, mem.At(0), &result) || !mem.Get(0, &st, sizeof(st)))
    return Fail(L"the date picker does not answer");
  if (result != GDT_VALID) {
    Write(L"date\tnone");
    return true;
  }
  wchar_t buf[32];
  swprintf(buf, 32, L"date\t%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  Write(buf);
  return true;
}

int ListItems(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    Fail(L"no such window");
    return 1;
  }
  std::wstring cls = ClassOf(hwnd);
  bool ok = false;
  if (cls == WC_LISTVIEWW) {
    ok = ListViewItems(hwnd);
  } else if (cls == WC_TREEVIEWW) {
    ok = TreeViewItems(hwnd);
  } else if (lstrcmpiW(cls.c_str(), L"ComboBox") == 0) {
    ok = ComboItems(hwnd);
  } else if (cls == DATETIMEPICK_CLASSW) {
    ok = DateOf(hwnd);
  } else {
    ok = Fail(L"not a list view, tree view, combo box or date picker");
  }
  fflush(stdout);
  return ok ? 0 : 1;
}

// The message of a message box: the text of its static control that is not its icon.
int PrintText(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    Fail(L"no such window");
    return 1;
  }
  std::wstring text;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0) continue;
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
    text = TextOf(child);
    if (!text.empty()) break;
  }
  if (text.empty()) text = TextOf(hwnd);
  std::wstring lines;
  for (wchar_t c : text)
    if (c != L'\r') lines += c;
  Write(lines);
  fflush(stdout);
  return 0;
}

HWND ParseHwnd(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(wcstoul(text, nullptr, 0)));
}

int PrintDateFormat() {
  wchar_t format[80] = {};
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, format, 80)) {
    Fail(L"no short date format");
    return 1;
  }
  Write(format);
  fflush(stdout);
  return 0;
}

int Usage() {
  fwprintf(stderr, L"usage: wininspect [--image NAME] windows | items HWND | text HWND | dateformat\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring image = L"CorvanePSTSplit.exe";
  int i = 1;
  if (i + 1 < argc && wcscmp(argv[i], L"--image") == 0) {
    image = argv[i + 1];
    i += 2;
  }
  if (i >= argc) return Usage();
  std::wstring command = argv[i];
  if (command == L"windows" && i + 1 == argc) return ListWindows(image);
  if (command == L"items" && i + 2 == argc) return ListItems(ParseHwnd(argv[i + 1]));
  if (command == L"text" && i + 2 == argc) return PrintText(ParseHwnd(argv[i + 1]));
  if (command == L"dateformat" && i + 1 == argc) return PrintDateFormat();
  return Usage();
}
