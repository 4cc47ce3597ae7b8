#pragma once
// The bad-row file of one convert item: rejected source records, and the value lists of rejected
// groups of rows, saved next to the source as quoted CSV in UTF-8 with a byte-order mark.

#include "writing/TxtWriter.h"

#include <string>
#include <vector>

namespace kestrin {

class TDataReader;

/// Collects the rows the destination rejected in one run. The file is opened at the first
/// rejected record or text and stays open until `Finish`; both ways of adding write through that
/// one open file, in UTF-8, so a run that rejects single records and whole groups keeps all of
/// them in one readable file. A run without rejects leaves no file.
class TBadFileCreator {
public:
    TBadFileCreator();

    /// Takes the file name, header and column count from the opened source (borrowed).
    void SetDataReader(TDataReader& reader);
    /// Forgets the reader (before it goes away); the file name and header stay.
    void ClearDataReader() { FReader = nullptr; }
    void StartCreate() {
        FHasBadRows = false;
        FFailureLogged = false;
    }
    /// Writes the reader's current record. Failures are logged (the first one of a file at error
    /// level, later ones at debug level), never raised; returns false when the record was not
    /// written, so the caller can keep it elsewhere.
    bool AddCurrentRecord();
    /// Writes a record given by its field texts, in the form of `AddCurrentRecord`. Failures are
    /// raised, so the caller can keep the record elsewhere.
    void AddRecord(const std::vector<std::string>& fields);
    /// Writes Text as one line. Failures are raised.
    void AddText(const std::string& text);
    /// Closes the file; deletes it when nothing was added.
    void Finish();

    bool HasBadRows() const { return FHasBadRows; }
    const std::string& FileName() const { return FFileName; }

private:
    /// Opens the writer on `FFileName` unless open; raises on failure.
    void OpenWriter();
    /// Moves `FFileName` to the documents program folder when the source's folder cannot take it.
    void EnsureWritableLocation();
    void CloseWriter();
    /// Writes one record of `FColumnCount` values taken from `value`; raises on failure.
    template <class TValueOf> void WriteRecord(const TValueOf& value);

    std::string FFileName;
    bool FOpen = false;
    bool FHasBadRows = false;
    TDataReader* FReader = nullptr;
    TTxtWriter FWriter;
    int FColumnCount = 0;
    /// A failed write of this file has been logged at error level.
    bool FFailureLogged = false;
};

/// The documents folder + "/Kestrin", created when missing; throws when it cannot be.
std::string GetDocumentsProgramFolder();

} // namespace kestrin
