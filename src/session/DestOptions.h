#pragma once
// The base of every destination option group: how each selected source column maps to a
// destination field, with its date/number format and NULLIF text, and the writer of the run.

#include "session/DataConvertModel.h"

#include <string>
#include <vector>

namespace kestrin {

class TDataWriter;
class TDateFormatMatcher;

/// One destination field as the mapping page or a session file gives it.
struct TDestItemInfo {
    std::string Name;
    std::string DataFormat;
    std::string NullIf;
    bool Flag = false;
};

class TDestOptions : public TDataConvertModel {
public:
    /// One per selected source column, in the selected column order.
    std::vector<std::string> DestFieldNames;
    /// Name=value list: destination field -> date/number format.
    std::vector<std::string> DateFormats;
    /// Name=value list: destination field -> NULLIF text.
    std::vector<std::string> NullIfs;
    std::vector<std::string> FlaggedFields;
    /// The writer chosen for the run; owned by the derived group.
    TDataWriter* DataWriter = nullptr;
    /// Set by a folder session's item map before each item; all false for a single item.
    bool InSet = false;
    bool FirstInSet = false;
    bool LastInSet = false;

    TDestOptions();
    ~TDestOptions() override;
    TDestOptions(const TDestOptions&) = delete;
    TDestOptions& operator=(const TDestOptions&) = delete;

    /// The three lists `DestFieldNames`, `DateFormats` and `NullIfs` each equal.
    bool SameAs(const TDataConvertModel& other) const override;

    virtual void CreateWriters() {}
    virtual void FreeWriters() {}
    virtual void PrepareWriter() = 0;
    virtual bool CanConvert() const { return true; }
    virtual std::string GetDestDescription() const = 0;
    virtual std::string GetDestName() const = 0;
    virtual void AddAutoDetectItems() {}

    /// `Refresh`, then `PrepareWriter`.
    void PrepareConvert();
    void AddDestItem(const TDestItemInfo& info);
    /// Like AddDestItem, but keeps any non-empty format (used when loading).
    void AddDestItemRaw(const TDestItemInfo& info);
    void ClearDestItems();
    std::string DestFieldName(int i) const;
    std::string DestFieldFormat(int i) const;
    std::string DestFieldNullIf(int i) const;
    bool IsDestFieldFlagged(int i) const;
    /// Whether a destination field is of a date/time type, and the format it proposes; null
    /// treats no field as one.
    TDateFormatMatcher* GetDateMatcher() const { return DateMatcher; }
    /// The value of `name` in a name=value list (letter case ignored); empty when absent.
    static std::string ListValue(const std::vector<std::string>& list, const std::string& name);
    /// Sets `name`=`value` in a name=value list, replacing an entry of the same name; an empty
    /// value removes the entry.
    static void SetListValue(std::vector<std::string>& list, const std::string& name,
                             const std::string& value);

protected:
    /// Adds the field; its format is stored when `keepFormat`.
    void AddItem(const TDestItemInfo& info, bool keepFormat);

    /// Whether a destination field is of a date/time type; null treats no field as one.
    TDateFormatMatcher* DateMatcher = nullptr;
};

} // namespace kestrin
