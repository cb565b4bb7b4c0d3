#include "RDOWrappers.h"

#include "RDOCallRule.h"

#include <cwchar>

using RDOCallRule::Absorbed;
using RDOCallRule::AbsorbedVoid;

namespace {

// DISPIDs of the library's objects (a number means different things on different kinds of object).
const DISPID DISPID_SESSION_OPENPSTSTORE = 0x6002001F;
const DISPID DISPID_SESSION_LOGOFF = 0x12;
const DISPID DISPID_SESSION_LOGON = 4;
const DISPID DISPID_SESSION_LOGGEDON = 2;
const DISPID DISPID_SESSION_OUTLOOKINFO = 0x6002001D;
const DISPID DISPID_SESSION_PROFILES = 0x60020018;
const DISPID DISPID_SESSION_STORES = 6;
const DISPID DISPID_SESSION_FOLDERBYPATH = 0x60020016;
const DISPID DISPID_PROFILES_COUNT = 0x60020000;
const DISPID DISPID_PROFILES_DEFAULT = 0x60020004;
const DISPID DISPID_PROFILES_NAME = 0;
const DISPID DISPID_STORES_PRIMARY = 4;
const DISPID DISPID_STORES_ADDPST = 5;
const DISPID DISPID_STORES_ADDPSTWITHPASSWORD = 0x6002000E;
const DISPID DISPID_STORE_FORMAT = 0x65;
const DISPID DISPID_STORE_ROOT = 0x68;
const DISPID DISPID_COLLECTION_COUNT = 1;  // folders and items alike
const DISPID DISPID_FOLDERS_FOLDER = 0;
const DISPID DISPID_FOLDERS_ADD = 4;
const DISPID DISPID_FOLDER_PATH = 0x60040001;
const DISPID DISPID_FOLDER_NAME = 0;
const DISPID DISPID_FOLDER_ITEMCLASS = 7;
const DISPID DISPID_FOLDER_ITEMS = 0x11;
const DISPID DISPID_FOLDER_SUBFOLDERS = 0x12;
const DISPID DISPID_FOLDER_DELETE = 0x14;
const DISPID DISPID_ITEMS_ITEM = 0;
const DISPID DISPID_ITEMS_ADD = 4;
const DISPID DISPID_ITEM_SUBJECT = 0;
const DISPID DISPID_ITEM_CLASS = 0x1E;
const DISPID DISPID_ITEM_SENDERNAME = 0x34;
const DISPID DISPID_ITEM_SENDERADDRESS = 0x32;
const DISPID DISPID_ITEM_SIZE = 0x3E;
const DISPID DISPID_ITEM_FILTERDATE = 0x29;
const DISPID DISPID_ITEM_FALLBACKDATE = 0x12;
const DISPID DISPID_ITEM_COPYINTO = 5;
const DISPID DISPID_ITEM_FLAG1 = 0x38;
const DISPID DISPID_ITEM_FLAG2 = 0x41;
const DISPID DISPID_ITEM_SAVE = 6;

const LPDISPATCH NO_OBJECT = NULL;

// The failure record of each thread. Plain values only: a thread-local object with a destructor is
// not something every thread start-up of the runtime handles.
const int FAILURE_TEXT_LENGTH = 1024;
thread_local long t_nFailures = 0;
thread_local SCODE t_scLastFailure = 0;
thread_local wchar_t t_szLastFailure[FAILURE_TEXT_LENGTH] = L"";

}  // namespace

// ---- the failure record of the call rule ----

long RDOCallRule::FailureCount() { return t_nFailures; }

RDOCallRule::CFailure RDOCallRule::LastFailure() {
  CFailure failure;
  failure.scError = t_scLastFailure;
  failure.strDescription = t_szLastFailure;
  return failure;
}

void RDOCallRule::NoteFailure(const CException* pException) {
  ++t_nFailures;
  t_szLastFailure[0] = L'\0';
  if (pException == NULL) {
    t_scLastFailure = E_UNEXPECTED;
    wcsncpy(t_szLastFailure, L"An unexpected failure occurred in the store library.", FAILURE_TEXT_LENGTH - 1);
    return;
  }
  t_scLastFailure = COleException::Process(pException);
  const COleDispatchException* pDispatch = dynamic_cast<const COleDispatchException*>(pException);
  if (pDispatch != NULL && !pDispatch->m_strDescription.IsEmpty())
    wcsncpy(t_szLastFailure, pDispatch->m_strDescription, FAILURE_TEXT_LENGTH - 1);
  else
    pException->GetErrorMessage(t_szLastFailure, FAILURE_TEXT_LENGTH);
  t_szLastFailure[FAILURE_TEXT_LENGTH - 1] = L'\0';
  if (t_szLastFailure[0] == L'\0') {
    CString strCode;
    strCode.Format(L"The store library failed (error code 0x%08X).", static_cast<unsigned>(t_scLastFailure));
    wcsncpy(t_szLastFailure, strCode, FAILURE_TEXT_LENGTH - 1);
  }
}

// ---- CRDOSession ----

// Argument forms: a source file (path, VT_I4 1, missing, missing or VT_BSTR password, missing); a new
// file (path, VT_I4 format, VT_BSTR display name, missing and VT_I4 encryption, or VT_BSTR password and
// missing).
LPDISPATCH CRDOSession::OpenPstStore(LPCTSTR Path, const VARIANT& Format, const VARIANT& DisplayName,
                                     const VARIANT& Password, const VARIANT& Encryption) {
  static const BYTE parms[] = VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
  if (m_lpDispatch == NULL) return NULL;
  LPDISPATCH result = NULL;
  try {
    InvokeHelper(DISPID_SESSION_OPENPSTSTORE, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Path, &Format,
                 &DisplayName, &Password, &Encryption);
    return result;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  // The second attempt's failure reaches the caller unchanged.
  result = NULL;
  InvokeHelper(DISPID_SESSION_OPENPSTSTORE, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Path, &Format, &DisplayName,
               &Password, &Encryption);
  return result;
}

void CRDOSession::LogOff() {
  AbsorbedVoid(*this, [&] { InvokeHelper(DISPID_SESSION_LOGOFF, DISPATCH_METHOD, VT_EMPTY, NULL, NULL); });
}

void CRDOSession::LogOn(const VARIANT& ProfileName, const VARIANT& Password, const VARIANT& ShowDialog,
                        const VARIANT& NewSession, const VARIANT& ParentWindowHandle, const VARIANT& NoMailbox) {
  static const BYTE parms[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
  AbsorbedVoid(*this, [&] {
    InvokeHelper(DISPID_SESSION_LOGON, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &ProfileName, &Password, &ShowDialog,
                 &NewSession, &ParentWindowHandle, &NoMailbox);
  });
}

BOOL CRDOSession::IsLoggedOn() {
  return Absorbed<BOOL>(*this, FALSE, [&](BOOL& result) {
    InvokeHelper(DISPID_SESSION_LOGGEDON, DISPATCH_PROPERTYGET, VT_BOOL, &result, NULL);
  });
}

CString CRDOSession::GetOutlookInfo() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_SESSION_OUTLOOKINFO, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

LPDISPATCH CRDOSession::GetProfiles() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_SESSION_PROFILES, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

LPDISPATCH CRDOSession::GetStores() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_SESSION_STORES, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

LPDISPATCH CRDOSession::GetFolderByPath(LPCTSTR Path) {
  static const BYTE parms[] = VTS_BSTR;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_SESSION_FOLDERBYPATH, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Path);
  });
}

// ---- CRDOProfiles ----

long CRDOProfiles::GetCount() {
  return Absorbed<long>(*this, 0, [&](long& result) {
    InvokeHelper(DISPID_PROFILES_COUNT, DISPATCH_PROPERTYGET, VT_I4, &result, NULL);
  });
}

CString CRDOProfiles::GetDefaultProfile() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_PROFILES_DEFAULT, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOProfiles::GetProfileName(long Index) {
  static const BYTE parms[] = VTS_I4;
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_PROFILES_NAME, DISPATCH_PROPERTYGET, VT_BSTR, &result, parms, Index);
  });
}

// ---- CRDOStores ----

LPDISPATCH CRDOStores::GetPrimaryStore() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_STORES_PRIMARY, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

LPDISPATCH CRDOStores::AddPstToProfile(LPCTSTR Path, const VARIANT& Format, const VARIANT& DisplayName) {
  static const BYTE parms[] = VTS_BSTR VTS_VARIANT VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_STORES_ADDPST, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Path, &Format, &DisplayName);
  });
}

LPDISPATCH CRDOStores::AddPstToProfileWithPassword(LPCTSTR Path, const VARIANT& Format, const VARIANT& DisplayName,
                                                   const VARIANT& Password, const VARIANT& RememberPassword,
                                                   const VARIANT& Reserved) {
  static const BYTE parms[] = VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_STORES_ADDPSTWITHPASSWORD, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Path, &Format,
                 &DisplayName, &Password, &RememberPassword, &Reserved);
  });
}

// ---- CRDOStore ----

long CRDOStore::GetPstFormat() {
  return Absorbed<long>(*this, 0, [&](long& result) {
    InvokeHelper(DISPID_STORE_FORMAT, DISPATCH_PROPERTYGET, VT_I4, &result, NULL);
  });
}

LPDISPATCH CRDOStore::GetRootFolder() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_STORE_ROOT, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

// ---- CRDOFolders ----

long CRDOFolders::GetCount() {
  return Absorbed<long>(*this, 0, [&](long& result) {
    InvokeHelper(DISPID_COLLECTION_COUNT, DISPATCH_PROPERTYGET, VT_I4, &result, NULL);
  });
}

LPDISPATCH CRDOFolders::GetFolder(const VARIANT& Key) {
  static const BYTE parms[] = VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_FOLDERS_FOLDER, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, parms, &Key);
  });
}

LPDISPATCH CRDOFolders::AddFolder(LPCTSTR Name, const VARIANT& FolderType) {
  static const BYTE parms[] = VTS_BSTR VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_FOLDERS_ADD, DISPATCH_METHOD, VT_DISPATCH, &result, parms, Name, &FolderType);
  });
}

// ---- CRDOFolder ----

CString CRDOFolder::GetPath() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_FOLDER_PATH, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOFolder::GetName() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_FOLDER_NAME, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOFolder::GetDefaultItemClass() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_FOLDER_ITEMCLASS, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

LPDISPATCH CRDOFolder::GetItems() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_FOLDER_ITEMS, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

LPDISPATCH CRDOFolder::GetSubFolders() {
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_FOLDER_SUBFOLDERS, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, NULL);
  });
}

void CRDOFolder::Delete() {
  if (m_lpDispatch == NULL) return;
  InvokeHelper(DISPID_FOLDER_DELETE, DISPATCH_METHOD, VT_EMPTY, NULL, NULL);
}

// ---- CRDOItems ----

long CRDOItems::GetCount() {
  return Absorbed<long>(*this, 0, [&](long& result) {
    InvokeHelper(DISPID_COLLECTION_COUNT, DISPATCH_PROPERTYGET, VT_I4, &result, NULL);
  });
}

LPDISPATCH CRDOItems::GetItem(const VARIANT& Index) {
  static const BYTE parms[] = VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_ITEMS_ITEM, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, parms, &Index);
  });
}

LPDISPATCH CRDOItems::AddItem(const VARIANT& MessageClass) {
  static const BYTE parms[] = VTS_VARIANT;
  return Absorbed<LPDISPATCH>(*this, NO_OBJECT, [&](LPDISPATCH& result) {
    InvokeHelper(DISPID_ITEMS_ADD, DISPATCH_METHOD, VT_DISPATCH, &result, parms, &MessageClass);
  });
}

// ---- CRDOItem ----

CString CRDOItem::GetSubject() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_ITEM_SUBJECT, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOItem::GetMessageClass() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_ITEM_CLASS, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOItem::GetSenderName() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_ITEM_SENDERNAME, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

CString CRDOItem::GetSenderAddress() {
  return Absorbed<CString>(*this, CString(), [&](CString& result) {
    InvokeHelper(DISPID_ITEM_SENDERADDRESS, DISPATCH_PROPERTYGET, VT_BSTR, &result, NULL);
  });
}

long CRDOItem::GetSize() {
  return Absorbed<long>(*this, 0, [&](long& result) {
    InvokeHelper(DISPID_ITEM_SIZE, DISPATCH_PROPERTYGET, VT_I4, &result, NULL);
  });
}

DATE CRDOItem::GetFilterDate() {
  return Absorbed<DATE>(*this, 0.0, [&](DATE& result) {
    InvokeHelper(DISPID_ITEM_FILTERDATE, DISPATCH_PROPERTYGET, VT_DATE, &result, NULL);
  });
}

DATE CRDOItem::GetFallbackDate() {
  return Absorbed<DATE>(*this, 0.0, [&](DATE& result) {
    InvokeHelper(DISPID_ITEM_FALLBACKDATE, DISPATCH_PROPERTYGET, VT_DATE, &result, NULL);
  });
}

void CRDOItem::CopyInto(LPDISPATCH Target) {
  static const BYTE parms[] = VTS_VARIANT;
  // The argument holds a reference of its own for the call, released when it goes out of scope.
  const CRDOArg target = CRDOArg::Object(Target);
  AbsorbedVoid(*this, [&] { InvokeHelper(DISPID_ITEM_COPYINTO, DISPATCH_METHOD, VT_EMPTY, NULL, parms, &target); });
}

BOOL CRDOItem::GetCopiedFlag1() {
  return Absorbed<BOOL>(*this, FALSE, [&](BOOL& result) {
    InvokeHelper(DISPID_ITEM_FLAG1, DISPATCH_PROPERTYGET, VT_BOOL, &result, NULL);
  });
}

void CRDOItem::SetCopiedFlag1(BOOL bNewValue) {
  static const BYTE parms[] = VTS_BOOL;
  AbsorbedVoid(*this, [&] { InvokeHelper(DISPID_ITEM_FLAG1, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, bNewValue); });
}

BOOL CRDOItem::GetCopiedFlag2() {
  return Absorbed<BOOL>(*this, FALSE, [&](BOOL& result) {
    InvokeHelper(DISPID_ITEM_FLAG2, DISPATCH_PROPERTYGET, VT_BOOL, &result, NULL);
  });
}

void CRDOItem::SetCopiedFlag2(BOOL bNewValue) {
  static const BYTE parms[] = VTS_BOOL;
  AbsorbedVoid(*this, [&] { InvokeHelper(DISPID_ITEM_FLAG2, DISPATCH_PROPERTYPUT, VT_EMPTY, NULL, parms, bNewValue); });
}

void CRDOItem::Save() {
  AbsorbedVoid(*this, [&] { InvokeHelper(DISPID_ITEM_SAVE, DISPATCH_METHOD, VT_EMPTY, NULL, NULL); });
}

// ---- sessions ----

void RDOReleaseSession(CRDOSession* pSession) {
  if (pSession == NULL) return;
  pSession->ReleaseDispatch();
  delete pSession;
}
