// Every kind of run-journal record, declared once: its word, its fields, how it is undone and
// which install-journal entry it becomes. The transaction writes and reads records through this
// table, the run journal's reader checks their shape by it, and recovery turns them into entries
// for the check of places with it; a new kind is a row here and the undo it names. Nothing here
// needs Windows, so that the readers' fuzz build (tests/fuzz) checks the same table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "install/journal/journal_file.h"

namespace install {

struct RunRecord;

// What a field holds, and so how it is written and read.
enum class RecordField {
  kView,     // "32" or "64": the registry view, or the file system of a 32- or 64-bit program
  kNoView,   // "-"
  kTarget,   // the path, key below HKLM or name the record is about, as its entry kind says
  kFlag,     // one of the kind's two words
  kName,     // a value's name, escaped (EscapeField); "%00" for the empty name
  kType,     // a value's registry type, in decimal
  kOldType,  // the same, or "-" where the value did not exist
  kBytes,    // a value's data, two lowercase hexadecimal digits a byte, "-" for none
  kEntry,    // the fields of an install-journal entry: three, or four for a value
};

// How a rollback takes the record back (each is one undo of the transaction).
enum class RecordUndo {
  kTemporary,            // the file goes if it is there
  kFile,                 // new: goes; kept: its copy kept aside is put back
  kFolder,               // goes when empty
  kKey,                  // deleted; a kept key is written again from its parts that follow
  kKeyPart,              // a subkey of the kept key before it
  kKeyValue,             // a value of the key part before it
  kValue,                // deleted, or set again to what it was
  kServiceRegistration,  // a new service is deleted; one that existed is stopped
  kServiceState,         // after everything else, a service that ran is started again
  kKeep,                 // none: what the wizard wrote when shown stays
};

struct RecordKind {
  const wchar_t* word;
  RecordUndo undo;
  std::array<RecordField, 5> fields;
  size_t fieldCount;  // kEntry counts as its three fields
  // kFlag's words, for false and for true.
  const wchar_t* no;
  const wchar_t* yes;
  // The install-journal entry a record of this kind names: a path for a file or folder (the
  // one rule, journal::IsPathKind), a key below HKLM for a key or value, a name otherwise.
  // None for kKeep, which carries an entry of its own.
  bool becomesEntry;
  journal::Kind entry;
};

namespace record_table {
using F = RecordField;
inline constexpr RecordKind kRecordKinds[] = {
    // word, undo, fields, field count, flag words (false, true), becomes an entry, entry kind
    // clang-format off
    {L"temp", RecordUndo::kTemporary, {F::kView, F::kTarget}, 2, nullptr, nullptr, true,
     journal::Kind::kFile},
    {L"file", RecordUndo::kFile, {F::kView, F::kTarget, F::kFlag}, 3, L"new", L"kept", true,
     journal::Kind::kFile},
    {L"folder", RecordUndo::kFolder, {F::kView, F::kTarget}, 2, nullptr, nullptr, true,
     journal::Kind::kFolder},
    {L"key", RecordUndo::kKey, {F::kView, F::kTarget, F::kFlag}, 3, L"new", L"kept", true,
     journal::Kind::kKey},
    {L"keypart", RecordUndo::kKeyPart, {F::kView, F::kTarget}, 2, nullptr, nullptr, true,
     journal::Kind::kKey},
    {L"keyvalue", RecordUndo::kKeyValue, {F::kView, F::kTarget, F::kName, F::kType, F::kBytes}, 5,
     nullptr, nullptr, true, journal::Kind::kKey},
    {L"value", RecordUndo::kValue, {F::kView, F::kTarget, F::kName, F::kOldType, F::kBytes}, 5,
     nullptr, nullptr, true, journal::Kind::kValue},
    {L"service", RecordUndo::kServiceRegistration, {F::kNoView, F::kTarget, F::kFlag}, 3, L"new",
     L"existed", true, journal::Kind::kService},
    {L"running", RecordUndo::kServiceState, {F::kNoView, F::kTarget, F::kFlag}, 3, L"no", L"yes",
     true, journal::Kind::kService},
    {L"keep", RecordUndo::kKeep, {F::kEntry}, 3, nullptr, nullptr, false, journal::Kind::kFile},
    // clang-format on
};
}  // namespace record_table
using record_table::kRecordKinds;

// A record's fields as values. Which of them a kind uses, its row says.
struct RecordData {
  int view = 0;  // 32 or 64 (kView)
  std::wstring target;
  bool flag = false;
  std::wstring name;                  // kName, unescaped
  std::optional<unsigned long> type;  // kType; kOldType: none where the value did not exist
  std::vector<unsigned char> bytes;   // kBytes
  journal::Entry entry;               // kEntry
};

// The row of a kind; nullptr for a word no row has.
const RecordKind* FindRecordKind(const std::wstring& word);
const RecordKind& RecordKindOf(RecordUndo undo);

// Whether the record is of a known kind with the number of fields that kind has. ReadRecord
// asks this first: a record need not come from ParseRunJournal.
bool HasKnownShape(const RunRecord& record);

// The record a row and its values make.
RunRecord MakeRecord(RecordUndo undo, const RecordData& data);

// The values of a record read by its row. false with `why` when the record is of no known kind,
// has another number of fields than its kind, or a field is not what its kind holds there.
bool ReadRecord(const RunRecord& record, const RecordKind*& kind, RecordData& data,
                std::wstring& why);

// The install-journal entry a record names (view 0 for a name, "HKLM\" before a key), for the
// check of places that an install journal passes; false for a kind without one (keep) or a
// record ReadRecord refuses.
bool RecordEntry(const RunRecord& record, journal::Entry& entry);

}  // namespace install
