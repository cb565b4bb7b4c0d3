// What a split's start works out before the run: the encryption and format codes of the new
// files, the size limit from the size text, and the name of the run's output folder.
#include <gtest/gtest.h>

#include <string>

#include "RDOConstants.h"
#include "SplitStart.h"

namespace {

// Bytes per megabyte (2^20) and per gigabyte (2^30), used to build the expected byte limits from a
// size text and its unit.
const LONGLONG kMB = 1048576;
const LONGLONG kGB = 1073741824;

// Label matching is exact and case-sensitive: the lower-cased "best encryption" falls to 0 like
// the empty label, and both compressed labels share code 1.
TEST(EncryptionCode, ByTheLabelOfTheChosenRow) {
  const struct {
    const wchar_t* label;
    int code;
  } cases[] = {
      {L"No Encryption", 0},         {L"Compressed Encryption", 1}, {L"Compressible Encryption", 1},
      {L"Best Encryption", 2},       {L"", 0},                      {L"best encryption", 0},
  };
  // On a mismatch the message carries only the label's length, which is enough to tell the six
  // cases apart.
  for (const auto& c : cases) EXPECT_EQ(c.code, EncryptionCodeByLabel(c.label)) << std::wstring(c.label).size();
}

// The cutoff is 3 GiB = 3221225472 bytes. With only the ANSI box checked, one byte below it stays
// ANSI and the exact figure switches to Unicode. Unicode alone or both boxes give Unicode, and no
// box gives 0.
TEST(FormatCode, AnsiUpToThreeGiBAndUnicodeWinsWhenBothAreChecked) {
  const struct {
    BOOL ansi, unicode;
    LONGLONG size;
    int code;
  } cases[] = {
      {TRUE, FALSE, 3221225471LL, PST_FORMAT_ANSI},
      {TRUE, FALSE, 3221225472LL, PST_FORMAT_UNICODE},
      {TRUE, FALSE, 0, PST_FORMAT_ANSI},
      {TRUE, FALSE, 5368709120LL, PST_FORMAT_UNICODE},
      {FALSE, TRUE, 1024, PST_FORMAT_UNICODE},
      {TRUE, TRUE, 1024, PST_FORMAT_UNICODE},
      {FALSE, FALSE, 1024, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, FormatCodeFor(c.ansi, c.unicode, c.size)) << c.size;
}

// The source is 3 GiB. Under MB the floor is 5 MB, while "0" GB is accepted as limit 0. The limit
// must stay strictly below the source: 3 GB and 3072 MB both equal 3221225472 bytes and are
// refused, and 3071 MB passes.
TEST(SizeLimit, FromTheSizeTextAndItsUnit) {
  const LONGLONG source = 3 * kGB;
  const struct {
    const wchar_t* text;
    const wchar_t* unit;
    bool accepted;
    LONGLONG limit;
  } cases[] = {
      {L"5", L"MB", true, 5 * kMB},
      {L"4", L"MB", false, 0},
      {L"0", L"MB", false, 0},
      {L"0", L"GB", true, 0},
      {L"2", L"GB", true, 2 * kGB},
      {L"3", L"GB", false, 0},  // equal to the source's size
      {L"3072", L"MB", false, 0},
      {L"3071", L"MB", true, 3071 * kMB},
      {L"  12abc", L"MB", true, 12 * kMB},       // white space, then digits up to the first other character
      {L"+7", L"MB", true, 7 * kMB},
      {L"abc", L"MB", false, 0},                 // no digits: 0
      {L"99999999999", L"MB", false, 0},         // stops at 2147483647 MB, not below the source
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::wstring(c.text).size());
    // Starting at -1 lets a refused case prove that the function left the limit untouched.
    LONGLONG limit = -1;
    CString refusal;
    BOOL accepted = SizeLimitFromText(c.text, c.unit, source, limit, refusal);
    EXPECT_EQ(c.accepted, accepted != FALSE);
    if (c.accepted) {
      EXPECT_EQ(c.limit, limit);
      // An accepted size comes with an empty refusal text.
      EXPECT_TRUE(refusal.IsEmpty());
    } else {
      EXPECT_EQ(-1, limit) << "a refused size leaves the limit alone";
    }
  }
  // A second pass checks the wording: a number under the floor names the 5 MB minimum, and a limit
  // not below the source gets the size message.
  LONGLONG limit = 0;
  CString refusal;
  SizeLimitFromText(L"4", L"MB", source, limit, refusal);
  EXPECT_EQ(L"Please enter size greater than or equal to 5 MB", std::wstring(refusal));
  SizeLimitFromText(L"3", L"GB", source, limit, refusal);
  EXPECT_EQ(L"Please select file size less than original PST file size.", std::wstring(refusal));
  // The largest number the size text can name still fits: 2147483647 GB.
  ASSERT_TRUE(SizeLimitFromText(L"2147483647", L"GB", 0x7FFFFFFFFFFFFFFFLL, limit, refusal));
  // 2147483647 * 2^30 is about 2.3e18, well under the LONGLONG maximum of about 9.2e18, so the
  // product fits. The source is that maximum, so the limit is below it.
  EXPECT_EQ(2147483647LL * kGB, limit);
}

// The folder is the destination, with a backslash added only when missing, then the prefix and the
// local time as Mon-DD-YYYY(hh-mm-ss-AM/PM) on a 12-hour clock, ending in a backslash. So 21:07:03
// gives 09-07-03-PM, 00:00:59 gives 12-00-59-AM and 12:30 gives 12-30-00-PM.
TEST(OutputFolder, PrefixAndLocalTimeInsideTheDestination) {
  const struct {
    const wchar_t* destination;
    const wchar_t* prefix;
    CTime time;
    const wchar_t* folder;
  } cases[] = {
      {L"C:\\out", L"SeparateFldBased_", CTime(2024, 3, 5, 21, 7, 3),
       L"C:\\out\\SeparateFldBased_Mar-05-2024(09-07-03-PM)\\"},
      {L"C:\\out\\", L"SeparateFldBased_", CTime(2024, 3, 5, 21, 7, 3),
       L"C:\\out\\SeparateFldBased_Mar-05-2024(09-07-03-PM)\\"},
      {L"D:\\", L"SizeBased_", CTime(2023, 12, 31, 0, 0, 59), L"D:\\SizeBased_Dec-31-2023(12-00-59-AM)\\"},
      {L"D:", L"DateRangeBased_", CTime(2024, 7, 1, 12, 30, 0), L"D:\\DateRangeBased_Jul-01-2024(12-30-00-PM)\\"},
      {L"\\\\server\\share", L"SenderEmailIDBased_", CTime(2024, 11, 9, 9, 5, 1),
       L"\\\\server\\share\\SenderEmailIDBased_Nov-09-2024(09-05-01-AM)\\"},
      {L"C:\\out", L"SingleFldBased_", CTime(2024, 2, 29, 23, 59, 59), L"C:\\out\\SingleFldBased_Feb-29-2024(11-59-59-PM)\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(c.folder), std::wstring(OutputFolderPath(c.destination, c.prefix, c.time)));
}

TEST(OutputFolder, IsMadeOneLevelDeepAndNothingElsePassesForIt) {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  // The process id keeps the scratch destination apart from any other run of the tests.
  std::wstring destination = std::wstring(base) + L"cv-engines-" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(destination.c_str(), nullptr));
  CString first, again, failure;
  // Two calls in the same second name the same folder, so the second call must accept a folder
  // that already exists.
  ASSERT_TRUE(MakeOutputFolder(destination.c_str(), OUTPUT_FOLDER_PREFIX_SIZE, first, failure));
  // The same second again (a folder that is there already) will do.
  ASSERT_TRUE(MakeOutputFolder(destination.c_str(), OUTPUT_FOLDER_PREFIX_SIZE, again, failure));
  ASSERT_EQ(L'\\', first[first.GetLength() - 1]);
  DWORD attributes = GetFileAttributesW(first);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_NE(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
  // A find result of 0 means the path begins with destination\SizeBased_, which shows the prefix
  // that OUTPUT_FOLDER_PREFIX_SIZE selects.
  EXPECT_EQ(0, std::wstring(first).find(destination + L"\\SizeBased_"));
  // Both names may be one folder; the second removal then finds nothing to remove.
  RemoveDirectoryW(first);
  RemoveDirectoryW(again);

  // A destination that cannot hold the folder: a missing one, and a file.
  CString folder;
  failure.Empty();
  // The parent "no" does not exist, and only one level is made, so creation fails.
  EXPECT_FALSE(MakeOutputFolder((destination + L"\\no\\such").c_str(), OUTPUT_FOLDER_PREFIX_SIZE, folder, failure));
  EXPECT_NE(std::wstring(failure).find(L"could not be created"), std::wstring::npos) << std::wstring(failure).size();
  // Even on failure the folder path is filled in, and the message names it without its trailing
  // backslash.
  EXPECT_NE(std::wstring(failure).find(std::wstring(folder.Left(folder.GetLength() - 1))), std::wstring::npos);
  std::wstring file = destination + L"\\a file";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  failure.Empty();
  // A destination that is a plain file is refused with its own message, which names the file.
  EXPECT_FALSE(MakeOutputFolder(file.c_str(), OUTPUT_FOLDER_PREFIX_SIZE, folder, failure));
  EXPECT_NE(std::wstring(failure).find(L"it is a file, not a folder"), std::wstring::npos);
  EXPECT_NE(std::wstring(failure).find(file), std::wstring::npos);
  DeleteFileW(file.c_str());
  // RemoveDirectoryW succeeds only on an empty folder, so this confirms that nothing was left
  // behind.
  EXPECT_TRUE(RemoveDirectoryW(destination.c_str()));
}

}  // namespace
