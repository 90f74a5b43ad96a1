// libFuzzer target for the journal readers: the install journal (both versions) with the check of
// places, and the run journal with its record table. Any input must give entries or a problem,
// never a crash, a hang or a read outside the bytes; what parses must format again to text that
// parses the same, and a record its kind's row reads must be written back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/product_names.h"
#include "install/journal/journal_file.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/run_records.h"

namespace {

journal::Places FuzzPlaces() {
  journal::Places places;
  places.installFolder = L"C:\\Program Files (x86)\\NVQ 7.1 USB Audio\\";
  places.programFilesFolder = L"C:\\Program Files (x86)\\";
  places.startMenuProgramFolders = {L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\"};
  places.desktopFolders = {L"C:\\users\\Public\\Desktop\\"};
  places.systemFolder = L"C:\\Windows\\System32\\";
  places.appDataFolder = L"C:\\users\\me\\AppData\\Roaming\\";
  return places;
}

bool SameValues(const install::RecordData& a, const install::RecordData& b) {
  return a.view == b.view && a.target == b.target && a.flag == b.flag && a.name == b.name &&
         a.type == b.type && a.bytes == b.bytes && a.entry == b.entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  journal::ParseResult parsed = journal::ParseJournal(bytes);
  if (!parsed.problem.Found()) {
    const journal::ParseResult again =
        journal::ParseJournal(journal::FormatJournal(parsed.entries, L"fuzz"));
    if (again.problem.Found() || again.entries != parsed.entries) std::abort();
    journal::CheckPlaces(parsed.entries, FuzzPlaces());
  }

  const install::RunJournalText run = install::ParseRunJournal(bytes);
  for (const install::RunRecord& record : run.records) {
    if (install::ParseRunJournal(std::string(product::kRunJournalHeader) + "\r\nrun\tr\tC:\\j\r\n" +
                                 install::FormatRunRecord(record))
            .records.size() != 1) {
      std::abort();
    }
    const install::RecordKind* kind = nullptr;
    install::RecordData data;
    std::wstring why;
    if (install::ReadRecord(record, kind, data, why)) {
      const install::RecordKind* again = nullptr;
      install::RecordData back;
      if (!install::ReadRecord(install::MakeRecord(kind->undo, data), again, back, why) ||
          again != kind || !SameValues(back, data)) {
        std::abort();
      }
      journal::Entry entry;
      if (install::RecordEntry(record, entry) != kind->becomesEntry) std::abort();
    }
    for (const std::wstring& field : record.fields) {
      std::wstring text;
      std::wstring back;
      if (install::UnescapeField(field, text) &&
          (!install::UnescapeField(install::EscapeField(text), back) || back != text)) {
        std::abort();
      }
    }
  }
  return 0;
}
