/*
 * Keeps the destination field mapping as one ordered list of field names, plus name=value lists
 * for formats and NULLIF texts and a plain list of flagged names. Items come in through
 * AddDestItem or AddDestItemRaw, and both end in AddItem. The index accessors turn an index into a
 * name, then look that name up in the side lists. Lookups in the name=value lists ignore ASCII
 * letter case. PrepareConvert runs Refresh before the derived class's PrepareWriter.
 */
#include "session/DestOptions.h"

#include "platform/TextConv.h"
#include "values/DateFormatMatcher.h"

#include <algorithm>

namespace kestrin {

TDestOptions::TDestOptions() = default;

TDestOptions::~TDestOptions() = default;

bool TDestOptions::SameAs(const TDataConvertModel& other) const {
    const auto& o = SameClass<TDestOptions>(other);
    // FlaggedFields, DataWriter and the set flags play no part in the comparison.
    return DestFieldNames == o.DestFieldNames && DateFormats == o.DateFormats && NullIfs == o.NullIfs;
}

void TDestOptions::PrepareConvert() {
    Refresh();
    PrepareWriter();
}

void TDestOptions::AddDestItem(const TDestItemInfo& info) {
    // A format is kept only when the name is non-empty, a matcher exists, and the matcher calls
    // the field a date field; without a matcher no format is stored.
    const bool isDate = !info.Name.empty() && DateMatcher && DateMatcher->IsDateField(info.Name);
    AddItem(info, isDate);
}

void TDestOptions::AddDestItemRaw(const TDestItemInfo& info) {
    // Any non-empty format is kept whatever the matcher says; an empty one stores nothing.
    AddItem(info, !info.DataFormat.empty());
}

void TDestOptions::AddItem(const TDestItemInfo& info, bool keepFormat) {
    // Names are appended even when repeated; a repeated name shares the single format and NULLIF
    // entry of that name.
    DestFieldNames.push_back(info.Name);
    if (keepFormat) {
        SetListValue(DateFormats, info.Name, info.DataFormat);
    }
    if (!info.NullIf.empty()) {
        SetListValue(NullIfs, info.Name, info.NullIf);
    }
    if (info.Flag) {
        FlaggedFields.push_back(info.Name);
    }
}

void TDestOptions::ClearDestItems() {
    DestFieldNames.clear();
    DateFormats.clear();
    NullIfs.clear();
    FlaggedFields.clear();
}

std::string TDestOptions::DestFieldName(int i) const {
    // A negative or too large index yields an empty name instead of failing.
    if (i < 0 || static_cast<std::size_t>(i) >= DestFieldNames.size()) {
        return {};
    }
    return DestFieldNames[static_cast<std::size_t>(i)];
}

std::string TDestOptions::DestFieldFormat(int i) const {
    return ListValue(DateFormats, DestFieldName(i));
}

std::string TDestOptions::DestFieldNullIf(int i) const {
    return ListValue(NullIfs, DestFieldName(i));
}

bool TDestOptions::IsDestFieldFlagged(int i) const {
    const std::string name = DestFieldName(i);
    return std::find(FlaggedFields.begin(), FlaggedFields.end(), name) != FlaggedFields.end();
}

namespace {

/// Whether `entry` is name=... for `name`, letter case ignored.
bool EntryHasName(const std::string& entry, const std::string& name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           SameTextAscii(std::string_view(entry).substr(0, name.size()), name);
}

} // namespace

// For example, with {"Born=yyyy-mm-dd"} and name "born", entry[4] is '=' and "Born" equals "born"
// ignoring case, so the result is "yyyy-mm-dd". The first matching entry wins.
std::string TDestOptions::ListValue(const std::vector<std::string>& list, const std::string& name) {
    for (const auto& entry : list) {
        if (EntryHasName(entry, name)) {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

void TDestOptions::SetListValue(std::vector<std::string>& list, const std::string& name,
                                const std::string& value) {
    // The first entry whose name matches ignoring case is the one replaced or removed; a
    // replacement is rewritten with `name` as given, so its spelling may change.
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const std::string& entry) { return EntryHasName(entry, name); });
    if (value.empty()) {
        // An empty value removes the entry, so "no format" and "no NULLIF" leave no trace.
        if (found != list.end()) {
            list.erase(found);
        }
    } else if (found != list.end()) {
        *found = name + "=" + value;
    } else {
        list.push_back(name + "=" + value);
    }
}

} // namespace kestrin
