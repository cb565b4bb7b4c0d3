// The link label and the Explorer hand-off every holder of a label uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Label.h"
#include "ShellOpen.h"
#include "cv_testsupport.h"
#include "resource.h"

CWinApp g_labelTestApp;

namespace {

// The information page's template, with its path label bound to a CLabel.
class LabelHost : public CDialog {
 public:
  LabelHost() : CDialog(IDD_FILEINFO_DIALOG) {}
  CLabel m_label;
  int clicked = 0;
  WPARAM lastWParam = 99;
  LPARAM lastLParam = 99;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_SOURCE_PATH, m_label);
  }
  afx_msg LRESULT OnLabelClicked(WPARAM wParam, LPARAM lParam) {
    ++clicked;
    lastWParam = wParam;
    lastLParam = lParam;
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LabelHost, CDialog)
  ON_MESSAGE(WM_LABEL_CLICKED, &LabelHost::OnLabelClicked)
END_MESSAGE_MAP()

// Reaches the label's drawing routines.
struct LabelProbe : CLabel {
  using CLabel::PaintGradient;
};

COLORREF ScreenPixel(HWND hwnd, int x, int y) {
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
  ReleaseDC(hwnd, dc);
  return c;
}

// How many pixels of the label show colour c.
int CountColour(HWND hwnd, COLORREF c) {
  RECT r;
  GetClientRect(hwnd, &r);
  HDC dc = GetDC(hwnd);
  int n = 0;
  for (int y = 0; y < r.bottom; ++y) {
    for (int x = 0; x < r.right; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == c ? 1 : 0;
  }
  ReleaseDC(hwnd, dc);
  return n;
}

TEST(Label, TheLinkSettersMakeAnUnderlinedBlueTransparentLinkWithTheHandCursor) {
  CLabel unbound;
  unbound.SetLabelText(L"nowhere");  // no window yet: nothing happens
  EXPECT_EQ(nullptr, unbound.GetSafeHwnd());

  LabelHost host;
  ASSERT_TRUE(host.Create(IDD_FILEINFO_DIALOG, nullptr));
  CLabel& label = host.m_label;
  LOGFONT dialogFont = {};
  GetObjectW(reinterpret_cast<HFONT>(host.SendMessage(WM_GETFONT)), sizeof(dialogFont), &dialogFont);
  EXPECT_EQ(std::wstring(dialogFont.lfFaceName), label.GetLogFont().lfFaceName) << "starts with the dialog's font";
  EXPECT_EQ(0u, label.GetStyle() & SS_NOTIFY);

  label.SetLabelText(L"Z:\\mail\\archive.pst");
  label.EnableMailLink(TRUE, FALSE);
  label.SetTextColor(RGB(6, 32, 153)).SetTransparent(TRUE);
  label.SetUnderline(TRUE);
  label.SetLinkCursor(LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(L"Z:\\mail\\archive.pst", cvtest::TextOf(label.GetSafeHwnd()));
  EXPECT_NE(0u, label.GetStyle() & SS_NOTIFY);
  EXPECT_EQ(RGB(6, 32, 153), label.GetTextColor());
  EXPECT_TRUE(label.IsTransparent());
  EXPECT_NE(0u, label.GetExStyle() & WS_EX_TRANSPARENT);
  EXPECT_TRUE(label.GetLogFont().lfUnderline);

  // The hand over the label; the label decides the cursor itself.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(TRUE, label.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(label.GetSafeHwnd()),
                                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), GetCursor());

  // A click is sent to the parent, with both parameters 0.
  label.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  EXPECT_EQ(1, host.clicked);
  EXPECT_EQ(0u, host.lastWParam);
  EXPECT_EQ(0, host.lastLParam);

  label.EnableMailLink(FALSE, FALSE);
  EXPECT_EQ(0u, label.GetStyle() & SS_NOTIFY);
  host.DestroyWindow();
}

TEST(Label, PaintsItsTextItsBackgroundAndItsFlashingPhases) {
  LabelHost host;
  ASSERT_TRUE(host.Create(IDD_FILEINFO_DIALOG, nullptr));
  host.ShowWindow(SW_SHOW);
  CLabel& label = host.m_label;
  HWND hLabel = label.GetSafeHwnd();
  const COLORREF ink = RGB(200, 0, 0), paper = RGB(0, 0, 200);
  label.SetLabelText(L"WWWW MMMM");
  label.SetBold(TRUE);
  label.SetTextColor(ink);
  label.SetBackground(paper);
  label.RedrawWindow();
  EXPECT_EQ(paper, ScreenPixel(hLabel, 1, 18)) << "an opaque label fills its background";
  EXPECT_GT(CountColour(hLabel, ink), 10);

  // Flashing text: in one phase the text takes the background's colour.
  label.SetFlashText(TRUE);
  EXPECT_TRUE(label.IsTimerRunning());
  EXPECT_EQ(1, label.GetFlashKind());
  label.RedrawWindow();
  EXPECT_EQ(0, CountColour(hLabel, ink));
  label.SendMessage(WM_TIMER, 1, 0);
  EXPECT_GT(CountColour(hLabel, ink), 10);
  label.SetFlashBackground(TRUE);
  EXPECT_EQ(2, label.GetFlashKind());
  label.SetFlashText(FALSE);
  EXPECT_EQ(0, label.GetFlashKind());
  EXPECT_FALSE(label.IsTimerRunning());

  // Rotated and 3D text paint without trouble; the colour change renews the face brush.
  label.SetTextAngle(90, TRUE);
  label.Set3DText(TRUE, 1);
  label.RedrawWindow();
  HBRUSH before = label.GetFaceBrush();
  label.SendMessage(WM_SYSCOLORCHANGE);
  EXPECT_NE(nullptr, label.GetFaceBrush());
  EXPECT_NE(before, label.GetFaceBrush());

  // A face name longer than the font description holds is cut at 31 characters.
  label.SetFaceName(L"A face name of well over thirty-one characters", ANSI_CHARSET);
  EXPECT_EQ(31u, std::wstring(label.GetLogFont().lfFaceName).size());
  host.DestroyWindow();
}

TEST(Label, TheGradientHasOneBandPerColumnAtMostAndEndsAtTheRightEdge) {
  LabelProbe label;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 4);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  AfxBorrowedDC cdc(dc);
  // 40 columns, 100 bands asked: 40 bands of one column, from black towards white.
  label.PaintGradient(&cdc, CRect(0, 0, 40, 4), RGB(0, 0, 0), RGB(200, 100, 0), 100);
  EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 0, 1) & 0xFFFFFF);
  COLORREF last = GetPixel(dc, 39, 1) & 0xFFFFFF;
  EXPECT_EQ(39 * (200 * 256 / 40) / 256, GetRValue(last));
  EXPECT_EQ(39 * (100 * 256 / 40) / 256, GetGValue(last));
  // One band asked: the whole width in the start colour.
  label.PaintGradient(&cdc, CRect(0, 0, 40, 4), RGB(10, 20, 30), RGB(200, 100, 0), 1);
  EXPECT_EQ(RGB(10, 20, 30), GetPixel(dc, 39, 3) & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// ---- Explorer hand-off ---------------------------------------------------------------------

// The parameters as Explorer reads them: split by the command-line rules (a backslash before a
// quote escapes it), after the program's name.
std::vector<std::wstring> AsExplorerReadsThem(const CString& parameters) {
  std::wstring line = L"explorer.exe " + std::wstring(parameters);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> args(argv, argv + argc);
  LocalFree(argv);
  return std::vector<std::wstring>(args.begin() + 1, args.end());
}

TEST(ExplorerHandOff, ThePathIsQuotedWholeAfterSelect) {
  struct Row {
    const char* what;
    const wchar_t* path;
    const wchar_t* parameters;
    const wchar_t* argument;  // the one argument Explorer gets
  } const rows[] = {
      {"a file", L"C:\\mail\\a.pst", L"/select,\"C:\\mail\\a.pst\"", L"/select,C:\\mail\\a.pst"},
      {"blanks and a comma", L"C:\\My Mail\\old, 2019\\a b.pst", L"/select,\"C:\\My Mail\\old, 2019\\a b.pst\"",
       L"/select,C:\\My Mail\\old, 2019\\a b.pst"},
      {"a folder with its closing backslash", L"C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)\\",
       L"/select,\"C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)\"", L"/select,C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)"},
      {"the same folder without it", L"C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)",
       L"/select,\"C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)\"", L"/select,C:\\out\\SizeBased_Mar-05-2024(09-07-03-PM)"},
      {"a folder with blanks and two closing backslashes", L"C:\\my out\\Size Based\\\\",
       L"/select,\"C:\\my out\\Size Based\"", L"/select,C:\\my out\\Size Based"},
      {"a quote cannot end the quoting early", L"C:\\x\" /root,C:\\y", L"/select,\"C:\\x /root,C:\\y\"",
       L"/select,C:\\x /root,C:\\y"},
      {"empty", L"", L"/select,\"\"", L"/select,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CString parameters = ExplorerSelectParameters(row.path);
    EXPECT_EQ(std::wstring(row.parameters), std::wstring(parameters));
    EXPECT_EQ(std::vector<std::wstring>{row.argument}, AsExplorerReadsThem(parameters));
  }
}

}  // namespace
