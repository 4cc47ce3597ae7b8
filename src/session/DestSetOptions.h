#pragma once
// Destination sets: the one destination that every item of this program's sessions is written to.

#include "session/DataConvertModel.h"
#include "session/DestOptions.h"

#include <memory>
#include <string>

namespace kestrin {

class TConvertSessionObjectFactory;

/// Base of the destination side of a session: the destination type and its options.
class TDestSetOptions : public TDataConvertModel {
public:
    /// Builds the destination options of `destType` through the factory.
    TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType);
    ~TDestSetOptions() override;

    std::string DestType;
    TDestOptions& DestOptions() const { return *FDestOptions; }

    virtual void GetSetDescription(std::string& text) const = 0;

protected:
    std::unique_ptr<TDestOptions> FDestOptions;
};

/// One destination for all items (single-item and N-to-1 sessions).
class T1ItemDestSetOptions : public TDestSetOptions {
public:
    using TDestSetOptions::TDestSetOptions;

    void SaveToFile(const std::string& fileName, const std::string& section) const override;
    /// Loads the destination options, then reads the destination's structure.
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool SameAs(const TDataConvertModel& other) const override;
    void Describe(std::string& text) const override;
    /// The destination's description.
    void GetSetDescription(std::string& text) const override;
};

} // namespace kestrin
