#include "sender_store.h"

#include <filesystem>

#include "pst/messaging/store_writer.h"
#include "pst/util/error.h"
#include "pst/util/text.h"

namespace {

pst::NewProperty Text(pst::PropTag tag, const std::u16string& value) {
  return pst::NewProperty{tag, std::nullopt, pst::encode_utf16le(value)};
}

const pst::PropTag kMessageClass = 0x001A001F;
const pst::PropTag kSubject = 0x0037001F;
const pst::PropTag kSenderName = 0x0C1A001F;
const pst::PropTag kSenderAddressType = 0x0C1E001F;
const pst::PropTag kSenderAddress = 0x0C1F001F;

}  // namespace

std::string MakeSenderStore(const std::wstring& path, const std::u16string& displayName,
                            const std::vector<SenderFolder>& folders) {
  try {
    pst::NewStoreOptions options;
    options.format = pst::ndb::Format::Unicode;
    options.display_name = displayName;
    auto writer = pst::StoreWriter::create(std::filesystem::path(path), options, true);
    for (const SenderFolder& folder : folders) {
      pst::FolderId id = writer->add_folder(writer->root_folder(), folder.name, u"IPF.Note");
      for (const SenderItem& entry : folder.items) {
        auto item = writer->add_item(id, u"IPM.Note");
        item->set_property(Text(kMessageClass, u"IPM.Note"));
        item->set_property(Text(kSubject, entry.subject));
        if (!entry.name.empty() || !entry.address.empty()) {
          item->set_property(Text(kSenderName, entry.name));
          item->set_property(Text(kSenderAddressType, u"SMTP"));
          item->set_property(Text(kSenderAddress, entry.address));
        }
        item->save();
      }
    }
    writer->close();
    return std::string();
  } catch (const std::exception& e) {
    return e.what();
  }
}
