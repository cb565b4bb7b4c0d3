#include "faults.h"

#include <cwchar>
#include <cwctype>
#include <mutex>
#include <vector>

#include "rdo/standin.h"

namespace rdo {
namespace {

struct Rule {
  std::wstring kind;
  long dispid = 0;
  WORD invokeKind = 0;  // 0: any
  std::wstring label;   // empty: any
  long count = 0;
  long skip = 0;  // matching calls still to let through
  HRESULT code = kStatusInjected;
  bool raw = false;
  std::wstring text;  // the rule as written, with its count replaced when rewritten
};

std::mutex g_mutex;

std::wstring ReadVariable() {
  DWORD size = GetEnvironmentVariableW(kFailEnvVar, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  DWORD got = GetEnvironmentVariableW(kFailEnvVar, &value[0], size);
  value.resize(got < size ? got : 0);
  return value;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && iswspace(s[b])) ++b;
  while (e > b && iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool ParseNumber(const std::wstring& s, long* out) {
  if (s.empty()) return false;
  wchar_t* end = nullptr;
  unsigned long v = wcstoul(s.c_str(), &end, 0);
  if (end == s.c_str() || *end != L'\0') return false;
  *out = static_cast<long>(v);
  return true;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// A rule that does not parse is ignored rather than failing calls nobody asked to fail.
bool ParseRule(const std::wstring& text, Rule* rule) {
  size_t eq = text.find(L'=');
  if (eq == std::wstring::npos) return false;
  std::wstring target = text.substr(0, eq);
  std::wstring action = text.substr(eq + 1);
  size_t at = target.find(L'@');
  if (at != std::wstring::npos) {
    rule->label = target.substr(at + 1);
    target.resize(at);
  }
  size_t dot = target.find(L'.');
  if (dot == std::wstring::npos) return false;
  rule->kind = target.substr(0, dot);
  std::wstring rest = target.substr(dot + 1);
  size_t dot2 = rest.find(L'.');
  if (dot2 != std::wstring::npos) {
    std::wstring k = rest.substr(dot2 + 1);
    rest.resize(dot2);
    if (EqualNoCase(k, L"get")) rule->invokeKind = DISPATCH_PROPERTYGET;
    else if (EqualNoCase(k, L"put")) rule->invokeKind = DISPATCH_PROPERTYPUT;
    else if (EqualNoCase(k, L"method")) rule->invokeKind = DISPATCH_METHOD;
    else return false;
  }
  if (!ParseNumber(rest, &rule->dispid)) return false;
  size_t pos = 0;
  std::vector<std::wstring> parts;
  while (true) {
    size_t colon = action.find(L':', pos);
    parts.push_back(action.substr(pos, colon == std::wstring::npos ? std::wstring::npos : colon - pos));
    if (colon == std::wstring::npos) break;
    pos = colon + 1;
  }
  if (!ParseNumber(parts[0], &rule->count) || rule->count < 0) return false;
  for (size_t i = 1; i < parts.size(); ++i) {
    long code = 0;
    if (EqualNoCase(parts[i], L"raw")) rule->raw = true;
    else if (parts[i].size() > 4 && EqualNoCase(parts[i].substr(0, 4), L"skip") &&
             ParseNumber(parts[i].substr(4), &rule->skip) && rule->skip >= 0)
      continue;
    else if (ParseNumber(parts[i], &code)) rule->code = static_cast<HRESULT>(code);
    else return false;
  }
  rule->text = text;
  return true;
}

std::vector<Rule> ParseRules(const std::wstring& value) {
  std::vector<Rule> rules;
  size_t pos = 0;
  while (pos <= value.size()) {
    size_t comma = value.find(L',', pos);
    std::wstring one = Trim(value.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos));
    Rule rule;
    if (!one.empty() && ParseRule(one, &rule)) rules.push_back(rule);
    if (comma == std::wstring::npos) break;
    pos = comma + 1;
  }
  return rules;
}

// The rule as written, with its count and skip as they are now.
std::wstring Rewritten(const Rule& rule) {
  size_t eq = rule.text.find(L'=');
  std::wstring text = rule.text.substr(0, eq + 1) + std::to_wstring(rule.count);
  if (rule.raw) text += L":raw";
  if (rule.code != kStatusInjected) {
    wchar_t code[16];
    swprintf(code, 16, L":0x%08lX", static_cast<unsigned long>(rule.code));
    text += code;
  }
  if (rule.skip > 0) text += L":skip" + std::to_wstring(rule.skip);
  return text;
}

}  // namespace

namespace detail {

bool AnyInjectionRules() {
  wchar_t probe[2];
  return GetEnvironmentVariableW(kFailEnvVar, probe, 2) != 0;
}

InjectedFailure TakeInjectedFailure(const wchar_t* kind, long dispid, WORD invokeKind, const std::wstring* label,
                                    bool* needsLabel) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Rule> rules = ParseRules(ReadVariable());
  InjectedFailure result;
  for (size_t i = 0; i < rules.size(); ++i) {
    Rule& r = rules[i];
    if (r.count <= 0 || !EqualNoCase(r.kind, kind) || r.dispid != dispid) continue;
    if (r.invokeKind != 0 && !(r.invokeKind & invokeKind)) continue;
    if (!r.label.empty()) {
      if (!label) {
        if (needsLabel) *needsLabel = true;
        continue;
      }
      if (!EqualNoCase(r.label, *label)) continue;
    } else if (label) {
      continue;  // the first pass already tried the rules without a label
    }
    if (r.skip > 0) {
      --r.skip;
    } else {
      result.fail = true;
      result.raw = r.raw;
      result.code = r.code;
      --r.count;
    }
    std::wstring rewritten;
    for (const Rule& other : rules) {
      if (other.count <= 0) continue;
      if (!rewritten.empty()) rewritten += L',';
      rewritten += Rewritten(other);
    }
    SetEnvironmentVariableW(kFailEnvVar, rewritten.empty() ? nullptr : rewritten.c_str());
    break;
  }
  return result;
}

}  // namespace detail
}  // namespace rdo
