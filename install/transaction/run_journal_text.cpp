// The run journal's text: its records as lines and back. Apart from the writer, so that the
// reader builds without Windows (the fuzz target, tests/fuzz).
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/product_names.h"
#include "install/journal/journal_file.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_records.h"

namespace install {

// "%" is escaped as well, or a name that holds the text "%09" would come back as a TAB. "5%", TAB,
// "A" becomes "5%25%09A".
std::wstring EscapeField(const std::wstring& text) {
  std::wstring field;
  for (wchar_t c : text) {
    if (c == L'\t') {
      field += L"%09";
    } else if (c == L'\r') {
      field += L"%0D";
    } else if (c == L'\n') {
      field += L"%0A";
    } else if (c == L'%') {
      field += L"%25";
    } else {
      field += c;
    }
  }
  return field;
}

// Takes any two hexadecimal digits, not just the four codes EscapeField writes: "%41" gives "A".
// On false `text` holds what was read before the bad "%".
bool UnescapeField(const std::wstring& field, std::wstring& text) {
  text.clear();
  for (size_t at = 0; at < field.size(); ++at) {
    if (field[at] != L'%') {
      text += field[at];
      continue;
    }
    unsigned char escaped = 0;
    if (!hex::Decode(field, at + 1, 2, &escaped)) return false;
    text += static_cast<wchar_t>(escaped);
    // Skips the two digits; the loop's own step passes the "%".
    at += 2;
  }
  return true;
}

// Goes line by line and stops at the first one it cannot accept, keeping the records before it. A
// last line without LF is reported as cut, not as damage, unless the run has not been named by
// then.
RunJournalText ParseRunJournal(const std::string& bytes) {
  RunJournalText result;
  size_t start = 0;
  for (size_t line = 1; start < bytes.size(); ++line) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      // Appends end in CR LF: a line without one is the append that was cut off.
      result.cutAtEnd = true;
      break;
    }
    std::string raw = bytes.substr(start, end - start);
    start = end + 1;
    std::wstring text;
    const auto damaged = [&](const wchar_t* why) {
      result.damagedLine = line;
      result.damage = why;
      return result;
    };
    if (raw.empty() || raw.back() != '\r') return damaged(L"the line does not end in CR LF");
    raw.pop_back();
    // The limit counts UTF-8 bytes without the CR LF, not characters.
    if (raw.size() > journal::kLongestJournalLine) return damaged(L"the line is too long");
    if (!journal::Utf8ToWide(raw, text)) return damaged(L"the line is not UTF-8 text");
    // The line's own CR is gone by now, so one found here is stray. A NUL would end a path early
    // wherever it is passed on as a C string.
    if (text.find(L'\r') != std::wstring::npos || text.find(L'\0') != std::wstring::npos) {
      return damaged(L"a control character inside the line");
    }
    if (line == 1) {
      std::wstring header;
      journal::Utf8ToWide(product::kRunJournalHeader, header);
      if (text != header) return damaged(L"not a run journal of this format (first line)");
      continue;
    }
    std::vector<std::wstring> fields = journal::SplitFields(text);
    RunRecord record;
    record.kind = fields[0];
    record.fields.assign(fields.begin() + 1, fields.end());
    record.line = line;
    if (line == 2) {
      if (record.kind != L"run" || record.fields.size() != 2 || record.fields[0].empty() ||
          record.fields[1].empty()) {
        return damaged(L"the second line does not name the run");
      }
      result.runId = record.fields[0];
      result.installJournal = record.fields[1];
      continue;
    }
    // Checks the kind and the number of fields only; what the fields hold is checked in
    // ReadRecord.
    if (!HasKnownShape(record)) return damaged(L"an unknown record, or the wrong number of fields");
    for (const std::wstring& field : record.fields) {
      // Writers put "-" for no data and "%00" for an empty name, so an empty field is never a
      // value.
      if (field.empty()) return damaged(L"an empty field");
    }
    result.records.push_back(std::move(record));
  }
  if (result.runId.empty() && result.damagedLine == 0) {
    result.damagedLine = bytes.empty() ? 1 : 2;
    result.damage = L"the run journal ends before it names its run";
  }
  return result;
}

// Escapes nothing: a TAB inside a field would be read back as two fields, so names must have gone
// through EscapeField before. The kind "run" with two fields gives "run", TAB, id, TAB, path, CR
// LF.
std::string FormatRunRecord(const RunRecord& record) {
  std::wstring text = record.kind;
  for (const std::wstring& field : record.fields) text += L"\t" + field;
  return journal::WideToUtf8(text) + "\r\n";
}

}  // namespace install
