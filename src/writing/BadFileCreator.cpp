/*
 * Writes rejected rows to a CSV file named by the data reader, opening it only at the first write
 * and deleting it at Finish when nothing reached it. SetDataReader must come first: it fixes the
 * file name, header and column count that every record is written with. When the source's folder
 * refuses a new file, the file goes to a program folder under the user's documents instead.
 * AddCurrentRecord logs its failures and returns false, while AddRecord and AddText let them
 * propagate.
 */
#include "writing/BadFileCreator.h"

#include "app/Log.h"
#include "app/UserFolders.h"
#include "platform/Folders.h"
#include "textsource/DataReader.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace kestrin {

namespace {

std::string FolderOf(const std::string& path) {
    // "data.csv" gives ".", "/data.csv" gives "/", and "/in/data.csv" gives "/in".
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// True when a new file can be created in `folder`: a probe file is made and removed again, so an
/// existing bad-row file is left as it is until its backup is taken.
bool CanCreateFileIn(const std::string& folder) {
    std::string probe = folder + "/.kestrin-probe-XXXXXX";
    // mkstemp replaces the XXXXXX in place, hence the writable buffer; the file it creates is
    // closed and removed at once.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    std::remove(probe.c_str());
    return true;
}

} // namespace

std::string GetDocumentsProgramFolder() {
    const std::string documents = GetDocumentsFolder();
    if (documents.empty()) {
        throw std::runtime_error("The documents folder is unknown.");
    }
    const std::string folder = ChildPathIgnoringCase(documents, "Kestrin");
    if (!ForceDirectories(folder)) {
        throw std::runtime_error("Cannot create \"" + folder + "\"");
    }
    return folder;
}

TBadFileCreator::TBadFileCreator() {
    FWriter.SetEncodingName(std::string(kEncodingUtf8Bom));
}

void TBadFileCreator::SetDataReader(TDataReader& reader) {
    FReader = &reader;
    FFileName = reader.BadFileName();
    FWriter.Delimiter = ",";
    FWriter.Quote = "\"";
    FWriter.WriteHeader = reader.HasHeader();
    FColumnCount = reader.ColumnCount();
    FWriter.HeaderNames.clear();
    for (int i = 0; i < FColumnCount; ++i) {
        FWriter.HeaderNames.push_back(reader.ColumnName(i));
    }
    FWriter.TypeNames = FWriter.HeaderNames;
}

void TBadFileCreator::EnsureWritableLocation() {
    if (CanCreateFileIn(FolderOf(FFileName))) {
        return;
    }
    // Only the name part is kept: "/in/rows.csv" becomes "<program folder>/rows.csv".
    FFileName = GetDocumentsProgramFolder() + "/" + NameOf(FFileName);
}

void TBadFileCreator::OpenWriter() {
    if (FOpen) {
        return;
    }
    // Reset on each open and set only after a write returns, so Finish removes a file that was
    // opened but never written.
    FHasBadRows = false;
    EnsureWritableLocation();
    FWriter.SetFileName(FFileName);
    FWriter.BeforeWork();
    FOpen = true;
}

template <class TValueOf> void TBadFileCreator::WriteRecord(const TValueOf& value) {
    OpenWriter();
    FWriter.NewRecord();
    for (int i = 0; i < FColumnCount; ++i) {
        FWriter.SetValue(i, value(i));
    }
    FWriter.Write();
    FHasBadRows = true;
}

bool TBadFileCreator::AddCurrentRecord() {
    std::string failure;
    if (!FOpen) {
        try {
            OpenWriter();
        } catch (const std::exception& e) {
            // The open failure is kept rather than logged here, so that it is reported once,
            // inside the text of the not-open error below.
            failure = std::string("Create bad file error: ") + e.what();
        }
    }
    try {
        if (!FOpen || !FReader) {
            throw std::runtime_error("The bad file \"" + FFileName + "\" is not open." +
                                     (failure.empty() ? "" : " " + failure));
        }
        WriteRecord([this](int i) { return FReader->ColumnValue(i); });
        return true;
    } catch (const std::exception& e) {
        const std::string text = std::string("Write bad file error: ") + e.what();
        // std::exchange returns the old flag and sets it, so only the first failure since
        // StartCreate is logged as an error.
        if (std::exchange(FFailureLogged, true)) {
            Global().Debug(text);
        } else {
            Global().Error(text);
        }
    }
    return false;
}

void TBadFileCreator::AddRecord(const std::vector<std::string>& fields) {
    WriteRecord([&fields](int i) {
        const auto index = static_cast<std::size_t>(i);
        // Fields missing from a short list are written empty; fields past FColumnCount are left
        // out.
        return index < fields.size() ? std::string_view(fields[index]) : std::string_view();
    });
}

void TBadFileCreator::AddText(const std::string& text) {
    OpenWriter();
    FWriter.WriteText(text + "\r\n");
    FHasBadRows = true;
}

void TBadFileCreator::CloseWriter() {
    if (FOpen) {
        try {
            FWriter.AfterWork();
        } catch (const std::exception& e) {
            Global().Debug(std::string("Close bad file error: ") + e.what());
        }
    }
    // The writer counts as closed even when AfterWork throws, so a later write opens it again.
    FOpen = false;
}

void TBadFileCreator::Finish() {
    CloseWriter();
    if (!FHasBadRows && !FFileName.empty()) {
        std::remove(FFileName.c_str());
    }
}

} // namespace kestrin
