// An in-memory backend for tests of the stand-in's objects: "files" are trees kept by path, built by
// the test and inspected afterwards. Not part of the DLL.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rdo/backend.h"

namespace rdo {

class MemoryBackend : public Backend {
 public:
  struct Message {
    std::wstring subject, messageClass = L"IPM.Note", senderName, senderAddress;
    std::uint32_t size = 0;
    std::optional<FileTime> delivery, submit, creation, modification;
    bool read = true, unsent = false;
  };
  struct Folder {
    std::wstring name, containerClass;
    std::vector<std::shared_ptr<Folder>> folders;
    std::vector<std::shared_ptr<Message>> items;
    Folder* parent = nullptr;
    bool deleted = false;
    Folder& Add(const std::wstring& subName, const std::wstring& cls = L"IPF.Note");
    Message& AddItem(const std::wstring& subject);
  };
  struct File {
    std::wstring displayName;
    int format = 2;
    int encryption = 1;
    std::optional<std::wstring> password;
    Folder root;
    int writes = 0;     // changes made through a writable store
    int openCount = 0;  // stores open on the file now
    int failCloses = 0; // how many of the next closes of a writable store fail (a failing disk)
    int roomForItems = -1;  // items the file can still take before it is full (-1: no limit)
  };

  // A file that OpenSource finds (and Create refuses) by path, without regard to case.
  File& AddFile(const std::wstring& path, const std::wstring& displayName, int format = 2);
  File* FindFile(const std::wstring& path);

  std::shared_ptr<BackendStore> OpenSource(const std::wstring& path,
                                           const std::optional<std::wstring>& password) override;
  std::shared_ptr<BackendStore> Create(const std::wstring& path, const NewStoreOptions& options) override;

 private:
  std::map<std::wstring, std::unique_ptr<File>> files_;
};

}  // namespace rdo
