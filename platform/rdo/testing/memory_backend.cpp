#include "rdo/memory_backend.h"

#include <windows.h>

#include "rdo/standin.h"

namespace rdo {
namespace {

std::wstring Key(const std::wstring& path) {
  std::wstring k = path;
  CharUpperBuffW(&k[0], static_cast<DWORD>(k.size()));
  return k;
}

class MemMessage : public BackendMessage {
 public:
  explicit MemMessage(std::shared_ptr<MemoryBackend::Message> m) : m_(std::move(m)) {}
  std::wstring Subject() override { return m_->subject; }
  std::wstring MessageClass() override { return m_->messageClass; }
  std::wstring SenderName() override { return m_->senderName; }
  std::wstring SenderAddress() override { return m_->senderAddress; }
  std::uint32_t Size() override { return m_->size; }
  std::optional<FileTime> DeliveryTime() override { return m_->delivery; }
  std::optional<FileTime> SubmitTime() override { return m_->submit; }
  std::optional<FileTime> CreationTime() override { return m_->creation; }
  std::optional<FileTime> ModificationTime() override { return m_->modification; }
  bool ReadFlag() override { return m_->read; }
  bool UnsentFlag() override { return m_->unsent; }

 private:
  std::shared_ptr<MemoryBackend::Message> m_;
};

class MemFolder : public BackendFolder {
 public:
  MemFolder(MemoryBackend::File* file, MemoryBackend::Folder* f) : file_(file), f_(f) {}
  std::wstring Name() override { return Live()->name; }
  std::wstring ContainerClass() override { return Live()->containerClass; }
  int SubFolderCount() override { return static_cast<int>(Live()->folders.size()); }
  std::shared_ptr<BackendFolder> SubFolder(int index) override {
    return std::make_shared<MemFolder>(file_, Live()->folders.at(index).get());
  }
  int ItemCount() override { return static_cast<int>(Live()->items.size()); }
  std::shared_ptr<BackendMessage> Item(int index) override {
    return std::make_shared<MemMessage>(Live()->items.at(index));
  }
  std::shared_ptr<BackendFolder> AddSubFolder(const std::wstring& name, const std::wstring& cls) override {
    ++file_->writes;
    return std::make_shared<MemFolder>(file_, &Live()->Add(name, cls));
  }
  std::shared_ptr<BackendMessage> AddMessage(const NewMessage& n) override {
    if (file_->roomForItems == 0) Fail(kStatusTooBig, L"The file reached the size limit of its format.");
    if (file_->roomForItems > 0) --file_->roomForItems;
    ++file_->writes;
    auto m = std::make_shared<MemoryBackend::Message>();
    if (n.copyFrom) {
      BackendMessage& s = *n.copyFrom;
      m->subject = s.Subject();
      m->senderName = s.SenderName();
      m->senderAddress = s.SenderAddress();
      m->size = s.Size();
      m->delivery = s.DeliveryTime();
      m->submit = s.SubmitTime();
      m->creation = s.CreationTime();
      m->modification = s.ModificationTime();
    }
    m->messageClass = n.messageClass;
    m->read = n.read;
    m->unsent = n.unsent;
    Live()->items.push_back(m);
    return std::make_shared<MemMessage>(m);
  }
  void Delete() override {
    MemoryBackend::Folder* f = Live();
    ++file_->writes;
    f->deleted = true;
    auto& siblings = f->parent->folders;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
      if (it->get() == f) {
        // The tree keeps deleted folders alive (here: leaked on purpose into a graveyard) so that
        // objects still pointing at them see "deleted" rather than freed memory.
        graveyard().push_back(*it);
        siblings.erase(it);
        break;
      }
  }

 private:
  static std::vector<std::shared_ptr<MemoryBackend::Folder>>& graveyard() {
    static std::vector<std::shared_ptr<MemoryBackend::Folder>> g;
    return g;
  }
  MemoryBackend::Folder* Live() {
    if (f_->deleted) Fail(kStatusObjectClosed, L"The folder was deleted.");
    return f_;
  }
  MemoryBackend::File* file_;
  MemoryBackend::Folder* f_;
};

class MemStore : public BackendStore {
 public:
  MemStore(MemoryBackend::File* file, bool writable) : file_(file), writable_(writable) { ++file_->openCount; }
  // Letting go of the store never fails: a close that failed before is not made again.
  ~MemStore() override {
    if (!closed_) --file_->openCount;
  }
  int Format() override { return file_->format; }
  bool Writable() override { return writable_; }
  std::wstring DisplayName() override { return file_->displayName; }
  bool HasPassword() override { return file_->password.has_value(); }
  std::shared_ptr<BackendFolder> Root() override { return std::make_shared<MemFolder>(file_, &file_->root); }
  void Close() override {
    if (closed_) return;
    if (writable_ && file_->failCloses > 0) {
      --file_->failCloses;
      Fail(kStatusDiskError, L"Writing the file failed: the disk is full.");
    }
    closed_ = true;
    --file_->openCount;
  }

 private:
  MemoryBackend::File* file_;
  bool writable_;
  bool closed_ = false;
};

void CheckPassword(const MemoryBackend::File& file, const std::wstring& path,
                   const std::optional<std::wstring>& password) {
  if (!file.password) return;
  if (!password)
    Fail(kStatusPasswordRequired, L"The PST file \"" + path + L"\" is protected by a password.");
  if (*password != *file.password) Fail(kStatusPasswordRequired, L"The password of \"" + path + L"\" is not correct.");
}

}  // namespace

MemoryBackend::Folder& MemoryBackend::Folder::Add(const std::wstring& subName, const std::wstring& cls) {
  auto f = std::make_shared<Folder>();
  f->name = subName;
  f->containerClass = cls;
  f->parent = this;
  folders.push_back(f);
  return *f;
}

MemoryBackend::Message& MemoryBackend::Folder::AddItem(const std::wstring& subject) {
  auto m = std::make_shared<Message>();
  m->subject = subject;
  items.push_back(m);
  return *m;
}

MemoryBackend::File& MemoryBackend::AddFile(const std::wstring& path, const std::wstring& displayName, int format) {
  auto f = std::make_unique<File>();
  f->displayName = displayName;
  f->format = format;
  f->root.name = L"Top of Personal Folders";
  File& ref = *f;
  files_[Key(path)] = std::move(f);
  return ref;
}

MemoryBackend::File* MemoryBackend::FindFile(const std::wstring& path) {
  auto it = files_.find(Key(path));
  return it == files_.end() ? nullptr : it->second.get();
}

std::shared_ptr<BackendStore> MemoryBackend::OpenSource(const std::wstring& path,
                                                        const std::optional<std::wstring>& password) {
  File* file = FindFile(path);
  if (!file) Fail(kStatusNotFound, L"The file \"" + path + L"\" does not exist.");
  CheckPassword(*file, path, password);
  return std::make_shared<MemStore>(file, false);
}

std::shared_ptr<BackendStore> MemoryBackend::Create(const std::wstring& path, const NewStoreOptions& options) {
  if (FindFile(path)) Fail(kStatusCollision, L"The file \"" + path + L"\" already exists.");
  File* file = &AddFile(path, options.displayName, options.format);
  file->encryption = options.encryption;
  file->password = options.password;
  return std::make_shared<MemStore>(file, true);
}

}  // namespace rdo
