/*
 * Holds the options of a file-based source: the local path, an optional URL to fetch it from, and
 * for text files the file choice and parse options. Saving and loading use ini sections, each
 * class adding its keys after its base class's. The options create the record reader and configure
 * it: ConfigDataReader copies the file-name column settings and, for text sources, applies the
 * parse options. Loading a text source that has a URL may download the file before the remaining
 * options are read.
 */
#include "textsource/FileSourceOptions.h"

#include "app/App.h"
#include "app/Log.h"
#include "app/MyIniFile.h"
#include "platform/IniFile.h"
#include "platform/TextConv.h"
#include "textsource/TxtReader.h"

#include <filesystem>
#include <stdexcept>

namespace kestrin {

// Empty until set; DownloadSourceFile fails without it.
TFileSourceOptions::TDownloadFunction TFileSourceOptions::Downloader;

void TFileSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TSourceOptions::SaveToFile(fileName, section);
    TIniFile ini(fileName);
    ini.WriteString(section, "SourceFile", SourceFile);
    ini.WriteString(section, "SourceUrl", SourceUrl);
}

bool TFileSourceOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TFileSourceOptions>(other);
    if (SetType == SetType1To1) {
        // Only for a one-to-one set: sources with a URL compare by URL, others by source file
        // path.
        if (!SourceUrl.empty() ? SourceUrl != o.SourceUrl : GetSourceFile() != o.GetSourceFile()) {
            return false;
        }
    }
    return TSourceOptions::SameAs(other);
}

TFileReader* TFileSourceOptions::FileReader() const {
    // nullptr when the reader is not a file reader; ConfigDataReader then changes nothing.
    return dynamic_cast<TFileReader*>(DataReader());
}

void TFileSourceOptions::ConfigDataReader() {
    if (auto* reader = FileReader()) {
        reader->AddFileNameColumn = AddFileNameColumn;
        reader->FileNameWithoutExt = FileNameWithoutExt;
    }
}

void TFileSourceOptions::AssignSourceFile(const std::string& path) {
    SourceFile = path;
    // Name is the file name without folder or extension: "in/data.csv" gives "data".
    Name = std::filesystem::path(path).stem().string();
}

std::string TFileSourceOptions::ShortName() const {
    return std::filesystem::path(GetSourceFile()).filename().string();
}

void TFileSourceOptions::SetParam(const std::string& name, const std::string& value) {
    // Only the url parameter can be set; other names are ignored.
    if (AsciiLower(name) == "url") {
        SourceUrl = value;
    }
}

std::string TFileSourceOptions::GetParam(const std::string& name) const {
    const std::string lower = AsciiLower(name);
    if (lower == "url") {
        return SourceUrl;
    }
    if (lower == "datafile") {
        return SourceFile;
    }
    return {};
}

void TFileSourceOptions::DownloadSourceFile() {
    auto& log = TLog::GetLogger("cmdline");
    log.Info("Start download");
    log.Info("From " + SourceUrl);
    log.Info("To " + SourceFile);
    std::string error;
    // Any std::exception, a missing downloader included, is caught so "End download" is logged
    // before the failure is thrown again as one runtime_error.
    try {
        if (!Downloader) {
            throw std::runtime_error("No downloader is available.");
        }
        Downloader(SourceUrl, SourceFile);
    } catch (const std::exception& e) {
        error = e.what();
        // An exception with an empty message still yields a text.
        if (error.empty()) {
            error = "Download Failed.";
        }
    }
    log.Info("End download");
    if (!error.empty()) {
        throw std::runtime_error("Download exception: " + error);
    }
}

TTxtSourceOptions::TTxtSourceOptions()
    : FFileChoice(std::make_unique<TTxtFileChoiceOptions>()),
      FParseOptions(std::make_unique<TTxtParseOptions>()) {
    InitDataReader();
}

TTxtSourceOptions::~TTxtSourceOptions() = default;

TTxtReader& TTxtSourceOptions::TxtReader() const {
    // The reader is the one CreateDataReader made, a TTxtReader.
    return static_cast<TTxtReader&>(*DataReader());
}

std::unique_ptr<TDataReader> TTxtSourceOptions::CreateDataReader() {
    return std::make_unique<TTxtReader>();
}

void TTxtSourceOptions::ConfigDataReader() {
    TFileSourceOptions::ConfigDataReader();
    FParseOptions->ApplyTo(TxtReader());
}

void TTxtSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    TFileSourceOptions::SaveToFile(fileName, section);
    if (IsSingleFile()) {
        FFileChoice->SaveToFile(fileName, section);
    }
    FParseOptions->SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    TMyIniFile ini(ExpandFileName(fileName));
    std::string file = ini.ReadString(section, "SourceFile", "");
    // DataFile is the fallback key when SourceFile is empty.
    if (file.empty()) {
        file = ini.ReadString(section, "DataFile", "");
    }
    AssignSourceFile(file);
    SourceUrl = ini.ReadString(section, "SourceUrl", "");
    if (!SourceUrl.empty()) {
        std::error_code error;
        // Outside the GUI the file is fetched on every load; in the GUI only when no local copy
        // exists. A failed download throws and ends the load.
        if (!TApp::IsGUIMode() || !std::filesystem::exists(SourceFile, error)) {
            DownloadSourceFile();
        }
    }
    if (IsSingleFile()) {
        FFileChoice->LoadFromFile(fileName, section);
    }
    FParseOptions->LoadFromFile(fileName, section);
    // Name is set here because this class's AssignSourceFile leaves it alone; for a single file it
    // comes from the file choice just loaded.
    Name = std::filesystem::path(GetSourceFile()).stem().string();
}

bool TTxtSourceOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TTxtSourceOptions>(other);
    return FParseOptions->SameAs(*o.FParseOptions) && TFileSourceOptions::SameAs(other);
}

std::string TTxtSourceOptions::GetSourceFile() const {
    return IsSingleFile() ? FFileChoice->FileName : SourceFile;
}

std::string TTxtSourceOptions::SourceText() const {
    if (IsSingleFile()) {
        return SourceUrl.empty() ? FFileChoice->FileName : SourceUrl;
    }
    return SourceFile;
}

void TTxtSourceOptions::SetSourceFile(const std::string& path) {
    TFileSourceOptions::AssignSourceFile(path);
    FParseOptions->FileName = path;
}

// Unlike the base version, sets the path for this object and the parse options without changing
// Name.
void TTxtSourceOptions::AssignSourceFile(const std::string& path) {
    SourceFile = path;
    FParseOptions->FileName = path;
}

} // namespace kestrin
