#pragma once
// Item maps: walk through the items of a session and tell the source and destination sets which
// item is current.

#include "session/DataConvertModel.h"

namespace kestrin {

class TSourceSetOptions;
class TDestSetOptions;

/// Base of the item maps; the session attaches its two sets (borrowed) before use.
class TItemMapOptions : public TDataConvertModel {
public:
    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { FSourceSet = sourceSet; }
    virtual void SetDestSet(TDestSetOptions* destSet) { FDestSet = destSet; }
    TSourceSetOptions* SourceSet() const { return FSourceSet; }
    TDestSetOptions* DestSet() const { return FDestSet; }

    /// The source set's item count.
    virtual int ItemCount() const;
    virtual void SelectItem(int i) = 0;
    virtual void AfterItem(int) {}

    /// The maps of this program keep no keys.
    void SaveToFile(const std::string&, const std::string&) const override {}
    void LoadFromFile(const std::string&, const std::string&) override {}

protected:
    TSourceSetOptions* FSourceSet = nullptr;
    TDestSetOptions* FDestSet = nullptr;
};

/// One source into one destination: nothing to select.
class T1To1ItemMapOptions : public TItemMapOptions {
public:
    bool SameAs(const TDataConvertModel& other) const override;
    void SelectItem(int) override {}
};

/// Many sources into one destination: selects the source and marks the destination's place in the
/// set (InSet, FirstInSet, LastInSet).
class TNTo1ItemMapOptions : public TItemMapOptions {
public:
    bool SameAs(const TDataConvertModel& other) const override;
    void SelectItem(int i) override;
};

} // namespace kestrin
