// Failure injection for tests: makes chosen calls fail through the real COM path. Inert unless the
// environment variable CV_RDO_FAIL is set to a list of rules:
//
//   rule[,rule...]      rule = Kind.DISPID[.get|.put|.method][@label]=count[:0xSCODE][:raw][:skipN]
//
//   Kind    Session, Profiles, Stores, Store, Folders, Folder, Items or Item
//   DISPID  hexadecimal with 0x, or decimal
//   label   only objects with this label (case-insensitive): a folder's name (Folder, and the Folders
//           and Items of that folder), an item's subject, a store's display name
//   count   how many of the next matching calls fail; each failure counts the rule down and writes the
//           remaining rules back into the variable, so a test reads what was consumed and re-arms a rule
//           by setting the variable again
//   SCODE   status code of the failure (default 0x80004005); the call returns DISP_E_EXCEPTION with it
//           in the EXCEPINFO, or with :raw the code itself as Invoke's result, without EXCEPINFO
//   skipN   the first N matching calls succeed (counting the skip down) before the failures begin
//
// Examples: "Session.0x6002001F=2:0x8004011D", "Item.0x29=1", "Folder.0x14@Inbox=1", "Items.1=2:raw",
// "Session.0x6002001F=2:skip3" (the fourth and fifth store opens fail).
#pragma once

#include <windows.h>

#include <string>

namespace rdo {

struct InjectedFailure {
  bool fail = false;
  bool raw = false;
  HRESULT code = 0;
};

// Consumes one failure of a matching rule, if any. labelOf is called only when a rule has a label.
template <typename LabelFn>
InjectedFailure TakeInjectedFailure(const wchar_t* kind, long dispid, WORD invokeKind, LabelFn labelOf);

namespace detail {
bool AnyInjectionRules();
InjectedFailure TakeInjectedFailure(const wchar_t* kind, long dispid, WORD invokeKind,
                                    const std::wstring* label, bool* needsLabel);
}  // namespace detail

template <typename LabelFn>
InjectedFailure TakeInjectedFailure(const wchar_t* kind, long dispid, WORD invokeKind, LabelFn labelOf) {
  if (!detail::AnyInjectionRules()) return {};
  bool needsLabel = false;
  InjectedFailure f = detail::TakeInjectedFailure(kind, dispid, invokeKind, nullptr, &needsLabel);
  if (f.fail || !needsLabel) return f;
  std::wstring label = labelOf();
  return detail::TakeInjectedFailure(kind, dispid, invokeKind, &label, nullptr);
}

}  // namespace rdo
