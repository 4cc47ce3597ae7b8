#pragma once
// Source sets: the one source of a single-item session, or the template source options and the
// choice group that lists the items of a set session.

#include "session/DataConvertModel.h"
#include "session/FolderChoiceOptions.h"
#include "session/SourceOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class TConvertSessionObjectFactory;

/// Base of the source side of a session: the source type and its options.
class TSourceSetOptions : public TDataConvertModel {
public:
    /// Builds the source options of `sourceType` through the factory.
    TSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType);
    ~TSourceSetOptions() override;

    std::string SourceType;
    TSourceOptions& SourceOptions() const { return *FSourceOptions; }

    /// Called once after a run with the items (full names) that converted without error.
    virtual void AfterConvertAll(const std::vector<std::string>& succeededItems);
    /// Makes item i the current source.
    virtual void SelectItem(int i) = 0;
    virtual int ItemCount() const = 0;
    virtual void GetSetDescription(std::string& text) const = 0;

protected:
    std::unique_ptr<TSourceOptions> FSourceOptions;
};

/// The single source of a one-item session.
class T1ItemSourceSetOptions : public TSourceSetOptions {
public:
    using TSourceSetOptions::TSourceSetOptions;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Loads the source options, then reads the source's columns (the source must be readable).
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;

    void SelectItem(int) override {}
    int ItemCount() const override { return 1; }
    /// The source's name.
    void GetSetDescription(std::string& text) const override;
};

/// Many sources converted with one template of source options; only the file changes per item.
class TNItemSourceSetOptions : public TSourceSetOptions {
public:
    /// `setType` is SetTypeNTo1 or SetTypeNToN; the choice group comes from the factory.
    TNItemSourceSetOptions(TConvertSessionObjectFactory& factory, std::string sourceType,
                           std::string setType);
    ~TNItemSourceSetOptions() override;

    std::string SetType;
    TSourceSetChoiceOptions& ChoiceOptions() const { return *FChoiceOptions; }

    /// The choice group's keys, then the template's.
    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Loads (and scans) the choice group, then the template, which then reads the first item's
    /// columns. With no first item (an empty folder) the template stays without columns; a first
    /// item that cannot be read is logged as a warning and fails later as its own item.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    /// Lists the items again.
    void Refresh() override;
    void Describe(std::string& text) const override;

    void AfterConvertAll(const std::vector<std::string>& succeededItems) override;
    /// Points the template at item i and reads its columns; an unreadable file raises here.
    void SelectItem(int i) override;
    int ItemCount() const override { return FChoiceOptions->GetItemCount(); }
    /// The choice group's location (the data folder).
    void GetSetDescription(std::string& text) const override;

private:
    std::unique_ptr<TSourceSetChoiceOptions> FChoiceOptions;
};

} // namespace kestrin
