#pragma once
// The option groups every session has: the conversion type, row selection and the error limit
// with the log file.

#include "session/DataConvertModel.h"

#include <memory>
#include <string>

namespace kestrin {

/// Which conversion a session runs: source type + "To" + destination type, "Set" marking a set.
class TConvertTypeOptions : public TDataConvertModel {
public:
    std::string ConvertType;
    std::string SourceType;
    std::string DestType;
    /// Subtype of the source store; empty in this program.
    std::string SourceStoreType;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;

    /// Types split from a name such as "TxtToTable" at its first "To".
    static std::unique_ptr<TConvertTypeOptions> CreateFromConvertType(const std::string& convertType);
    /// The types of a session file, or null when its section is unknown or a type is empty.
    static std::unique_ptr<TConvertTypeOptions> CreateFromFile(const std::string& fileName);
    /// A copy whose empty source or destination type is completed from ConvertType.
    std::unique_ptr<TConvertTypeOptions> Clone() const;
    static std::string ReadSourceStoreType(const std::string& fileName);
    /// The file type of an export session of the sibling products ("CSV" reads as "Txt").
    static std::string GetSelectFileType(const std::string& fileName);

    static bool HasSet(const std::string& type);
    /// The text before the first "Set"; empty when there is none.
    static std::string StripSet(const std::string& type);
    bool IsOneToOne() const;
    bool IsNToOne() const;
    bool IsNToN() const;
    /// "tables", "collections" or "files": what the items of a set source are called.
    static std::string GetItemNoun(const std::string& sourceType);
};

/// The error limit and the log file of a run.
class TConvertMiscOptions : public TDataConvertModel {
public:
    static constexpr int DefaultErrorsToAllow = 50;
    /// Failed records after which an item stops; 0 or less means no limit.
    int ErrorsToAllow = DefaultErrorsToAllow;
    std::string LogFile;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
};

/// Which records are converted: all, or LoadRows records after SkipRows with "Part".
class TConvertRowsSelectOptions : public TDataConvertModel {
public:
    /// "All" or "Part"; only "Part" (any letter case) restricts the rows.
    std::string LoadRowsType;
    int LoadRows = 0;
    int SkipRows = 0;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;

    bool IsPart() const;
    /// SkipRows when the rows are restricted, else 0.
    int EffectiveSkipRows() const { return IsPart() ? SkipRows : 0; }
};

} // namespace kestrin
