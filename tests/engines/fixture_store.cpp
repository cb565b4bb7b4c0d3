/*
 * Builds a small mail store file on disk from a FixtureStore description, through the store writer
 * library. It opens the writer in ANSI or Unicode form and makes the folder tree from
 * backslash-joined paths, reusing folders it has already added. It then writes each item's text
 * and time properties and saves the item, and finally closes the writer. Any exception becomes its
 * message text, so an empty string means success. LocalFileTime turns a local wall-clock moment
 * into the UTC FILETIME count that the item dates use.
 */
#include "fixture_store.h"

#include <windows.h>

#include <filesystem>
#include <map>

#include "pst/messaging/store_writer.h"
#include "pst/util/text.h"

namespace {

const pst::PropTag kMessageClass = 0x001A001F;
const pst::PropTag kSubject = 0x0037001F;
const pst::PropTag kSenderName = 0x0C1A001F;
const pst::PropTag kSenderAddressType = 0x0C1E001F;
const pst::PropTag kSenderAddress = 0x0C1F001F;
const pst::PropTag kDeliveryTime = 0x0E060040;
const pst::PropTag kCreationTime = 0x30070040;
const pst::PropTag kBody = 0x1000001F;

// The value is the string encoded as UTF-16LE bytes.
pst::NewProperty Text(pst::PropTag tag, const std::u16string& value) {
  return pst::NewProperty{tag, std::nullopt, pst::encode_utf16le(value)};
}

// Stores the 64-bit value as 8 bytes, least significant first: 0x0102 becomes 02 01 00 00 00 00 00
// 00.
pst::NewProperty Time(pst::PropTag tag, std::uint64_t value) {
  pst::NewProperty p{tag, std::nullopt, {}};
  for (int i = 0; i < 8; ++i) p.value.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return p;
}

}  // namespace

std::uint64_t LocalFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(year);
  local.wMonth = static_cast<WORD>(month);
  local.wDay = static_cast<WORD>(day);
  local.wHour = static_cast<WORD>(hour);
  local.wMinute = static_cast<WORD>(minute);
  local.wSecond = static_cast<WORD>(second);
  SYSTEMTIME utc = {};
  // A null zone means the currently active time zone, with its daylight rules for that date.
  TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
  FILETIME ft = {};
  SystemTimeToFileTime(&utc, &ft);
  // Joins the two halves into one count of 100 ns intervals since 1601 UTC.
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string WriteFixtureStore(const std::wstring& path, const FixtureStore& store) {
  try {
    pst::NewStoreOptions options;
    options.format = store.ansi ? pst::ndb::Format::Ansi : pst::ndb::Format::Unicode;
    options.display_name = store.displayName;
    auto writer = pst::StoreWriter::create(std::filesystem::path(path), options, true);
    // Maps each folder path built so far to its id, so that shared parents are added once and
    // items reuse existing folders.
    std::map<std::u16string, pst::FolderId> made;
    // Walks the path one segment at a time: "A\B" adds or finds "A" under the top folder, then "B"
    // under "A".
    auto folderOf = [&](const std::u16string& folderPath) {
      pst::FolderId parent = writer->root_folder();
      std::u16string sofar;
      size_t start = 0;
      while (start <= folderPath.size()) {
        size_t slash = folderPath.find(u'\\', start);
        std::u16string name = folderPath.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        // The backslash goes in only after the first segment, so the keys match the paths as
        // written in the store description.
        sofar += (sofar.empty() ? u"" : u"\\") + name;
        auto it = made.find(sofar);
        parent = it != made.end() ? it->second : (made[sofar] = writer->add_folder(parent, name, u"IPF.Note"));
        if (slash == std::u16string::npos) break;
        start = slash + 1;
      }
      return parent;
    };
    // Listed folders are made first, so folders that hold no item still exist.
    for (const std::u16string& folder : store.folders) folderOf(folder);
    for (const FixtureItem& entry : store.items) {
      auto item = writer->add_item(folderOf(entry.folder), entry.messageClass);
      item->set_property(Text(kMessageClass, entry.messageClass));
      item->set_property(Text(kSubject, entry.subject));
      // The sender name, SMTP address type and address are set only when an address is given, and
      // the name repeats the address.
      if (!entry.senderAddress.empty()) {
        item->set_property(Text(kSenderName, entry.senderAddress));
        item->set_property(Text(kSenderAddressType, u"SMTP"));
        item->set_property(Text(kSenderAddress, entry.senderAddress));
      }
      if (entry.delivery) item->set_property(Time(kDeliveryTime, *entry.delivery));
      if (entry.creation) item->set_property(Time(kCreationTime, *entry.creation));
      // A body of bodyLength 'x' characters gives the item a chosen size.
      if (entry.bodyLength > 0) item->set_property(Text(kBody, std::u16string(entry.bodyLength, u'x')));
      item->save();
    }
    // Closing finishes the file; any exception from the writer is caught below and returned as
    // text.
    writer->close();
    return std::string();
  } catch (const std::exception& e) {
    return e.what();
  }
}
