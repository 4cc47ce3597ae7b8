#pragma once
// Source options of file sources: the data file, the address it is downloaded from, and the
// delimited text source built on them.

#include "session/SourceOptions.h"
#include "textsource/TxtParseOptions.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrin {

class TFileReader;
class TTxtReader;

/// Options of every file source.
class TFileSourceOptions : public TSourceOptions {
public:
    /// Fetches `url` into the file `target`, raising on failure. Installed by the download module;
    /// a session with an address cannot be loaded while none is installed.
    using TDownloadFunction = std::function<void(const std::string& url, const std::string& target)>;
    static TDownloadFunction Downloader;

    /// Local path of the data file.
    std::string SourceFile;
    /// Address the file is downloaded from; empty when not used.
    std::string SourceUrl;
    /// Handed to the reader; set by the folder options, not saved here.
    bool AddFileNameColumn = false;
    bool FileNameWithoutExt = false;
    /// The source's name: the data file's name without folder and extension.
    std::string Name;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    bool SameAs(const TDataConvertModel& other) const override;
    void ConfigDataReader() override;
    /// File sources keep a selection beyond the available columns.
    void ValidateSelection() override {}
    std::string GetSourceName() const override { return SourceText(); }

    virtual std::string GetSourceFile() const { return SourceFile; }
    virtual void AssignSourceFile(const std::string& path);
    virtual void SetSourceFile(const std::string& path) { TFileSourceOptions::AssignSourceFile(path); }
    virtual std::string SourceText() const { return SourceUrl.empty() ? SourceFile : SourceUrl; }
    /// The file name of GetSourceFile without its folder.
    std::string ShortName() const;
    /// "url" sets SourceUrl; other names are ignored.
    void SetParam(const std::string& name, const std::string& value);
    /// SourceUrl for "url", SourceFile for "datafile", else empty.
    std::string GetParam(const std::string& name) const;

protected:
    /// Downloads SourceUrl into SourceFile, logging to the command-line log; a failure raises
    /// "Download exception: " + message.
    void DownloadSourceFile();
    /// The reader as a file reader, or null.
    TFileReader* FileReader() const;
};

/// The delimited text source: the chosen file, the parse settings and the text reader.
class TTxtSourceOptions : public TFileSourceOptions {
public:
    TTxtSourceOptions();
    ~TTxtSourceOptions() override;

    TTxtFileChoiceOptions& FileChoice() const { return *FFileChoice; }
    TTxtParseOptions& ParseOptions() const { return *FParseOptions; }
    TTxtReader& TxtReader() const;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Downloads the file first when it has an address and the program runs without its window or
    /// the local copy is missing.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    std::unique_ptr<TDataReader> CreateDataReader() override;
    void ConfigDataReader() override;
    bool MatchColumnsByName() const override { return ColumnsHaveNames(); }
    bool ColumnsHaveNames() const { return FParseOptions->HasHeader; }

    std::string GetSourceFile() const override;
    std::string SourceText() const override;
    void SetSourceFile(const std::string& path) override;
    void AssignSourceFile(const std::string& path) override;

private:
    bool IsSingleFile() const { return SetType == SetType1To1; }

    std::unique_ptr<TTxtFileChoiceOptions> FFileChoice;
    std::unique_ptr<TTxtParseOptions> FParseOptions;
};

} // namespace kestrin
