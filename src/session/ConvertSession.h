#pragma once
// A conversion session: the six option groups of a job, in their fixed order, and the item that
// the record loop runs. Saved to and loaded from one section of a session file.

#include "session/MruList.h"
#include "session/TaskSession.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TConvertItem;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertSessionObjectFactory;
class TConvertTypeOptions;
class TDestSetOptions;
class TItemMapOptions;
class TSourceSetOptions;

/// Owns its option groups and its convert item. The set options and the item map are made by the
/// factory for the session's convert type.
class TConvertSession : public TTaskSession {
public:
    TConvertSession(std::unique_ptr<TConvertTypeOptions> options, TConvertSessionObjectFactory& factory);
    ~TConvertSession() override;
    TConvertSession(const TConvertSession&) = delete;
    TConvertSession& operator=(const TConvertSession&) = delete;

    /// The six groups in save order: convert type, source set, destination set, item map, rows
    /// selection, misc.
    const std::vector<std::unique_ptr<TDataConvertModel>>& Models() const { return FModels; }
    TConvertTypeOptions& ConvertTypeOptions() const { return *FConvertTypeOptions; }
    TSourceSetOptions& SourceSetOptions() const { return *FSourceSetOptions; }
    TDestSetOptions& DestSetOptions() const { return *FDestSetOptions; }
    TItemMapOptions& ItemMapOptions() const { return *FItemMapOptions; }
    TConvertRowsSelectOptions& RowsSelectOptions() const { return *FRowsSelectOptions; }
    TConvertMiscOptions& MiscOptions() const { return *FMiscOptions; }
    TConvertItem& ConvertItem() const { return *FConvertItem; }
    TConvertSessionObjectFactory& Factory() const { return FFactory; }
    /// The recently used files of this kind of session.
    TMruList MruList() const { return TMruList(MruListName); }

    /// Keeps a copy of an existing file as fileName + ".bak" (replacing an older one), adds the
    /// file to the recently used list and writes every group.
    void SaveToFile(const std::string& fileName) override;
    /// Reads every group in order, each followed by its Refresh.
    void LoadFromFile(const std::string& fileName) override;
    bool SameAs(const TTaskSession& other) const override;
    /// Writes every group into the session's section ("Convert" when it has none).
    void SaveModels(const std::string& fileName) const override;
    /// A new session that was never saved and has no destination or no item.
    bool IsBlank() const override;
    /// A fresh session of the same convert type (the groups are new, not copies).
    std::unique_ptr<TTaskSession> Clone() const override;
    /// "From : " + source set + CR LF + "To : " + destination set.
    void Describe(std::string& text) const override;

    int ItemCount() const;
    /// Makes item i current and hands the convert item its options. Raises "Log File can not set
    /// to Source Data File." when the log file is the item's source file.
    void ConfigOne(int i);
    /// The item map's follow-up of item i.
    void AfterConvertOne(int i);
    /// Hands the items that converted without error (full names) to the source set.
    void AfterConvertAll(const std::vector<std::string>& succeededItems);
    /// False when the destination says that the record loop is to be skipped.
    bool CanConvert() const;
    /// The current source's file name without folder.
    std::string GetItemSourceName() const;
    /// The current destination's name.
    std::string GetItemDestName() const;
    /// True when `fileName` is the source file of one of the items (the same text, or the same
    /// existing file under another name), without selecting any item. A run must not write its
    /// log there.
    bool IsItemSourceFile(const std::string& fileName) const override;
    /// A folder session lists its items again without that file.
    void SkipOwnFile(const std::string& fileName) override;
    /// The section the groups are kept in.
    std::string Section() const;

private:
    /// When ConvertType is empty, takes it from the file's extension and completes the types.
    void ApplyConvertTypeByExt(const std::string& fileName);

    TConvertSessionObjectFactory& FFactory;
    std::vector<std::unique_ptr<TDataConvertModel>> FModels;
    TConvertTypeOptions* FConvertTypeOptions = nullptr;
    TSourceSetOptions* FSourceSetOptions = nullptr;
    TDestSetOptions* FDestSetOptions = nullptr;
    TItemMapOptions* FItemMapOptions = nullptr;
    TConvertRowsSelectOptions* FRowsSelectOptions = nullptr;
    TConvertMiscOptions* FMiscOptions = nullptr;
    std::unique_ptr<TConvertItem> FConvertItem;
};

} // namespace kestrin
