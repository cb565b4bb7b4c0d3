// Property types and the property tags the library itself uses.
//
// A property tag is (id << 16) | type. Names follow the public property list (PidTag...).
#pragma once

#include <cstddef>
#include <cstdint>

namespace pst {

using PropTag = uint32_t;
using PropId = uint16_t;
using PropType = uint16_t;

constexpr PropTag make_tag(PropId id, PropType type) { return (static_cast<PropTag>(id) << 16) | type; }
constexpr PropId tag_id(PropTag tag) { return static_cast<PropId>(tag >> 16); }
constexpr PropType tag_type(PropTag tag) { return static_cast<PropType>(tag & 0xFFFF); }

namespace ptype {
constexpr PropType Unspecified = 0x0000;
constexpr PropType Null = 0x0001;
constexpr PropType Integer16 = 0x0002;
constexpr PropType Integer32 = 0x0003;
constexpr PropType Floating32 = 0x0004;
constexpr PropType Floating64 = 0x0005;
constexpr PropType Currency = 0x0006;
constexpr PropType FloatingTime = 0x0007;
constexpr PropType ErrorCode = 0x000A;
constexpr PropType Boolean = 0x000B;
constexpr PropType Object = 0x000D;
constexpr PropType Integer64 = 0x0014;
constexpr PropType String8 = 0x001E;
constexpr PropType String = 0x001F;  // UTF-16LE
constexpr PropType Time = 0x0040;    // FILETIME
constexpr PropType Guid = 0x0048;
constexpr PropType ServerId = 0x00FB;
constexpr PropType Restriction = 0x00FD;
constexpr PropType RuleAction = 0x00FE;
constexpr PropType Binary = 0x0102;
constexpr PropType MultipleFlag = 0x1000;
constexpr PropType MultipleInteger16 = 0x1002;
constexpr PropType MultipleInteger32 = 0x1003;
constexpr PropType MultipleFloating32 = 0x1004;
constexpr PropType MultipleFloating64 = 0x1005;
constexpr PropType MultipleCurrency = 0x1006;
constexpr PropType MultipleFloatingTime = 0x1007;
constexpr PropType MultipleInteger64 = 0x1014;
constexpr PropType MultipleString8 = 0x101E;
constexpr PropType MultipleString = 0x101F;
constexpr PropType MultipleTime = 0x1040;
constexpr PropType MultipleGuid = 0x1048;
constexpr PropType MultipleBinary = 0x1102;
}  // namespace ptype

constexpr bool is_multi_valued(PropType type) { return (type & ptype::MultipleFlag) != 0; }
constexpr PropType single_type(PropType type) { return static_cast<PropType>(type & ~ptype::MultipleFlag); }

// Size in bytes of one value of a fixed-size type; 0 for variable-size and multi-valued types.
constexpr size_t fixed_size(PropType type) {
    switch (type) {
    case ptype::Integer16: return 2;
    case ptype::Integer32:
    case ptype::Floating32:
    case ptype::ErrorCode: return 4;
    case ptype::Boolean: return 1;
    case ptype::Floating64:
    case ptype::Currency:
    case ptype::FloatingTime:
    case ptype::Integer64:
    case ptype::Time: return 8;
    case ptype::Guid: return 16;
    default: return 0;
    }
}

// Whether the type is one the format defines (an unknown type is a damaged property).
bool is_known_type(PropType type);
const char* type_name(PropType type);

// Multi-valued types whose elements have variable size: a count, offsets, then the elements.
constexpr bool is_variable_multi(PropType type) {
    return type == ptype::MultipleString8 || type == ptype::MultipleString || type == ptype::MultipleBinary;
}

// Property tags used by the library.
namespace tag {
// message store
constexpr PropTag RecordKey = 0x0FF90102;
constexpr PropTag DisplayName = 0x3001001F;
constexpr PropTag IpmSubTreeEntryId = 0x35E00102;
constexpr PropTag IpmWastebasketEntryId = 0x35E30102;
constexpr PropTag FinderEntryId = 0x35E70102;
constexpr PropTag PstPassword = 0x67FF0003;
// name-to-id map
constexpr PropTag NameidBucketCount = 0x00010003;
constexpr PropTag NameidStreamGuid = 0x00020102;
constexpr PropTag NameidStreamEntry = 0x00030102;
constexpr PropTag NameidStreamString = 0x00040102;
// folders
constexpr PropTag ContentCount = 0x36020003;
constexpr PropTag ContentUnreadCount = 0x36030003;
constexpr PropTag Subfolders = 0x360A000B;
constexpr PropTag ContainerClass = 0x3613001F;
// tables
constexpr PropTag LtpRowId = 0x67F20003;
constexpr PropTag LtpRowVersion = 0x67F30003;
// messages
constexpr PropTag MessageClass = 0x001A001F;
constexpr PropTag Subject = 0x0037001F;
constexpr PropTag ClientSubmitTime = 0x00390040;
constexpr PropTag SenderName = 0x0C1A001F;
constexpr PropTag SenderAddressType = 0x0C1E001F;
constexpr PropTag SenderEmailAddress = 0x0C1F001F;
constexpr PropTag SentRepresentingName = 0x0042001F;
constexpr PropTag SentRepresentingAddressType = 0x0064001F;
constexpr PropTag SentRepresentingEmailAddress = 0x0065001F;
constexpr PropTag SenderSmtpAddress = 0x5D01001F;
constexpr PropTag SentRepresentingSmtpAddress = 0x5D02001F;
constexpr PropTag MessageDeliveryTime = 0x0E060040;
constexpr PropTag MessageFlags = 0x0E070003;
constexpr PropTag MessageSize = 0x0E080003;
constexpr PropTag MessageSizeExtended = 0x0E080014;
constexpr PropTag CreationTime = 0x30070040;
constexpr PropTag LastModificationTime = 0x30080040;
constexpr PropTag MessageCodepage = 0x3FFD0003;
constexpr PropTag InternetCodepage = 0x3FDE0003;
constexpr PropTag Body = 0x1000001F;
// recipients
constexpr PropTag RecipientType = 0x0C150003;
constexpr PropTag AddressType = 0x3002001F;
constexpr PropTag EmailAddress = 0x3003001F;
constexpr PropTag SmtpAddress = 0x39FE001F;
// attachments
constexpr PropTag AttachSize = 0x0E200003;
constexpr PropTag AttachDataBinary = 0x37010102;
constexpr PropTag AttachDataObject = 0x3701000D;
constexpr PropTag AttachFilename = 0x3704001F;
constexpr PropTag AttachMethod = 0x37050003;
constexpr PropTag AttachLongFilename = 0x3707001F;
constexpr PropTag RenderingPosition = 0x370B0003;
constexpr PropTag AttachMimeTag = 0x370E001F;
constexpr PropTag AttachContentId = 0x3712001F;
}  // namespace tag

// PidTagAttachMethod values.
namespace attach_method {
constexpr int32_t None = 0;
constexpr int32_t ByValue = 1;
constexpr int32_t ByReference = 2;
constexpr int32_t ByReferenceOnly = 4;
constexpr int32_t EmbeddedMessage = 5;
constexpr int32_t Ole = 6;
}  // namespace attach_method

}  // namespace pst
