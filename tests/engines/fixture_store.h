// Small stores made at test time for the split engines: a folder tree given by paths below the top
// folder, items with a subject, a sender address, dates and a body of a chosen length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FixtureItem {
  std::u16string folder;  // path below the top folder, names joined by backslashes
  std::u16string subject;
  std::u16string senderAddress;
  std::optional<std::uint64_t> delivery;  // FILETIME (UTC)
  std::optional<std::uint64_t> creation;
  size_t bodyLength = 0;  // characters of body text, to give the item a size
  std::u16string messageClass = u"IPM.Note";
};

struct FixtureStore {
  std::u16string displayName = u"Fixture";
  bool ansi = false;
  std::vector<std::u16string> folders;  // made in this order (parents first), even when empty
  std::vector<FixtureItem> items;
};

// Writes the store at path (replacing a file there). Empty text on success, otherwise what went
// wrong.
std::string WriteFixtureStore(const std::wstring& path, const FixtureStore& store);

// A FILETIME of a local date and time (as the store library shows item dates in local time).
std::uint64_t LocalFileTime(int year, int month, int day, int hour, int minute, int second);
