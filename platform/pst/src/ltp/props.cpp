/*
 * Gives each property type code a readable name and decides which codes count as known. The switch
 * in type_name is the only list of recognised types: is_known_type accepts exactly the codes that
 * get a name there, except Null and Unspecified.
 */
#include "pst/ltp/props.h"

namespace pst {

// Returns a string literal that lives for the whole program, or nullptr for any code the switch
// does not list.
const char* type_name(PropType type) {
    switch (type) {
    case ptype::Unspecified: return "Unspecified";
    case ptype::Null: return "Null";
    case ptype::Integer16: return "Integer16";
    case ptype::Integer32: return "Integer32";
    case ptype::Floating32: return "Floating32";
    case ptype::Floating64: return "Floating64";
    case ptype::Currency: return "Currency";
    case ptype::FloatingTime: return "FloatingTime";
    case ptype::ErrorCode: return "ErrorCode";
    case ptype::Boolean: return "Boolean";
    case ptype::Object: return "Object";
    case ptype::Integer64: return "Integer64";
    case ptype::String8: return "String8";
    case ptype::String: return "String";
    case ptype::Time: return "Time";
    case ptype::Guid: return "Guid";
    case ptype::ServerId: return "ServerId";
    case ptype::Restriction: return "Restriction";
    case ptype::RuleAction: return "RuleAction";
    case ptype::Binary: return "Binary";
    case ptype::MultipleInteger16: return "MultipleInteger16";
    case ptype::MultipleInteger32: return "MultipleInteger32";
    case ptype::MultipleFloating32: return "MultipleFloating32";
    case ptype::MultipleFloating64: return "MultipleFloating64";
    case ptype::MultipleCurrency: return "MultipleCurrency";
    case ptype::MultipleFloatingTime: return "MultipleFloatingTime";
    case ptype::MultipleInteger64: return "MultipleInteger64";
    case ptype::MultipleString8: return "MultipleString8";
    case ptype::MultipleString: return "MultipleString";
    case ptype::MultipleTime: return "MultipleTime";
    case ptype::MultipleGuid: return "MultipleGuid";
    case ptype::MultipleBinary: return "MultipleBinary";
    // Callers that print the result must check for this nullptr; is_known_type relies on it to
    // reject codes.
    default: return nullptr;
    }
}

// Adding a case to type_name's switch also makes that type count as known here.
bool is_known_type(PropType type) {
    // Null and Unspecified name no stored value.
    return type != ptype::Unspecified && type != ptype::Null && type_name(type) != nullptr;
}

}  // namespace pst
