// The run journal's records written and read by their kind's row (run_records.h).
#include "install/transaction/run_records.h"

#include <cwchar>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/hex.h"
#include "install/transaction/run_journal.h"

namespace install {

namespace {

// A row is whole: its fields fit, its words are there exactly when it has a word field, and no
// two rows share an undo (RecordKindOf finds a kind by it).
constexpr bool RowsAreWhole() {
  for (const RecordKind& kind : kRecordKinds) {
    if (kind.fieldCount == 0 || kind.fieldCount > kind.fields.size()) return false;
    bool flag = false;
    for (size_t index = 0; index < kind.fieldCount; ++index) {
      flag = flag || kind.fields[index] == RecordField::kFlag;
    }
    if (flag != (kind.no != nullptr && kind.yes != nullptr)) return false;
    size_t same = 0;
    for (const RecordKind& other : kRecordKinds) same += other.undo == kind.undo ? 1 : 0;
    if (same != 1) return false;
  }
  return true;
}
static_assert(RowsAreWhole(), "a row of kRecordKinds is not whole");

std::wstring Bytes(const std::vector<unsigned char>& bytes) {
  // An empty field is no field: no bytes are written as "-".
  return bytes.empty() ? L"-" : hex::Lower<std::wstring>(bytes.data(), bytes.size());
}

// A key's default value has the empty name, and an empty field is no field: that name is written
// as an escaped NUL, which no value name of the Win32 registry functions can hold.
constexpr wchar_t kEmptyName[] = L"%00";

std::wstring NameField(const std::wstring& name) {
  return name.empty() ? kEmptyName : EscapeField(name);
}

bool ReadName(const std::wstring& field, std::wstring& name) {
  if (field != kEmptyName) return UnescapeField(field, name);
  name.clear();
  return true;
}

bool ReadBytes(const std::wstring& field, std::vector<unsigned char>& bytes) {
  bytes.clear();
  return field == L"-" || hex::Decode(field, bytes);
}

bool ReadType(const std::wstring& field, std::optional<unsigned long>& type) {
  wchar_t* end = nullptr;
  type = wcstoul(field.c_str(), &end, 10);
  return *end == L'\0';
}

// The field's value; why not when it is not what `field` holds.
const wchar_t* ReadField(const RecordKind& kind, RecordField field, const std::wstring& text,
                         RecordData& data) {
  switch (field) {
    case RecordField::kView:
      if (text != L"32" && text != L"64") return L"the view must be 32 or 64";
      data.view = text == L"64" ? 64 : 32;
      return nullptr;
    case RecordField::kNoView: return text == L"-" ? nullptr : L"this kind takes \"-\" as its view";
    case RecordField::kTarget: data.target = text; return nullptr;
    case RecordField::kFlag:
      if (text != kind.no && text != kind.yes) return L"neither of the two words of its kind";
      data.flag = text == kind.yes;
      return nullptr;
    case RecordField::kName:
      return ReadName(text, data.name) ? nullptr : L"a name that is not escaped";
    case RecordField::kOldType:
      if (text == L"-") {
        data.type.reset();
        return nullptr;
      }
      [[fallthrough]];
    case RecordField::kType:
      return ReadType(text, data.type) ? nullptr : L"a registry type that is not a number";
    case RecordField::kBytes:
      // A value that did not exist has no data to read.
      if (!data.type) return nullptr;
      return ReadBytes(text, data.bytes) ? nullptr : L"data that is not hexadecimal";
    case RecordField::kEntry: break;  // all the fields at once, in ReadRecord
  }
  return L"not an entry of the install journal";
}

}  // namespace

const RecordKind* FindRecordKind(const std::wstring& word) {
  for (const RecordKind& kind : kRecordKinds) {
    if (word == kind.word) return &kind;
  }
  return nullptr;
}

const RecordKind& RecordKindOf(RecordUndo undo) {
  for (const RecordKind& kind : kRecordKinds) {
    if (kind.undo == undo) return kind;
  }
  return kRecordKinds[0];
}

bool HasKnownShape(const RunRecord& record) {
  const RecordKind* kind = FindRecordKind(record.kind);
  if (kind == nullptr) return false;
  // An entry's fields: a value's have one more.
  return record.fields.size() == kind->fieldCount ||
         (kind->fields[0] == RecordField::kEntry && record.fields.size() == kind->fieldCount + 1);
}

RunRecord MakeRecord(RecordUndo undo, const RecordData& data) {
  const RecordKind& kind = RecordKindOf(undo);
  RunRecord record;
  record.kind = kind.word;
  for (size_t index = 0; index < kind.fieldCount; ++index) {
    std::vector<std::wstring>& fields = record.fields;
    switch (kind.fields[index]) {
      case RecordField::kView: fields.push_back(data.view == 64 ? L"64" : L"32"); break;
      case RecordField::kNoView: fields.push_back(L"-"); break;
      case RecordField::kTarget: fields.push_back(data.target); break;
      case RecordField::kFlag: fields.push_back(data.flag ? kind.yes : kind.no); break;
      case RecordField::kName: fields.push_back(NameField(data.name)); break;
      case RecordField::kType:
      case RecordField::kOldType:
        fields.push_back(data.type ? DecimalText(*data.type) : L"-");
        break;
      case RecordField::kBytes: fields.push_back(Bytes(data.bytes)); break;
      case RecordField::kEntry:
        fields = journal::SplitFields(journal::EntryText(data.entry));
        return record;
    }
  }
  return record;
}

bool ReadRecord(const RunRecord& record, const RecordKind*& kind, RecordData& data,
                std::wstring& why) {
  kind = FindRecordKind(record.kind);
  if (kind == nullptr || !HasKnownShape(record)) {
    why = L"an unknown record, or the wrong number of fields";
    return false;
  }
  data = RecordData();
  if (kind->fields[0] == RecordField::kEntry) {
    std::wstring text = record.fields[0];
    for (size_t at = 1; at < record.fields.size(); ++at) text += L"\t" + record.fields[at];
    if (journal::ParseEntryLine(text, record.line, data.entry).Found()) {
      why = L"not an entry of the install journal";
      return false;
    }
    return true;
  }
  for (size_t index = 0; index < kind->fieldCount; ++index) {
    if (const wchar_t* wrong = ReadField(*kind, kind->fields[index], record.fields[index], data)) {
      why = L"field " + DecimalText(index + 1) + L": " + wrong;
      return false;
    }
  }
  return true;
}

bool RecordEntry(const RunRecord& record, journal::Entry& entry) {
  const RecordKind* kind = nullptr;
  RecordData data;
  std::wstring why;
  if (!ReadRecord(record, kind, data, why) || !kind->becomesEntry) return false;
  entry = journal::Entry();
  entry.kind = kind->entry;
  entry.line = record.line;
  const bool key = kind->entry == journal::Kind::kKey || kind->entry == journal::Kind::kValue;
  entry.view = kind->fields[0] == RecordField::kView ? data.view : 0;
  entry.target = key ? L"HKLM\\" + data.target : data.target;
  if (kind->entry == journal::Kind::kValue) entry.valueName = data.name;
  return true;
}

}  // namespace install
