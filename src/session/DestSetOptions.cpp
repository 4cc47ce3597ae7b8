/*
 * Wraps one destination options object that the factory builds from the destination type. Saving,
 * loading, comparison and descriptions are all forwarded to it.
 */
#include "session/DestSetOptions.h"

#include "session/ConvertSessionObjectFactory.h"

namespace kestrin {

TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory& factory, std::string destType)
    : DestType(std::move(destType)), FDestOptions(factory.NewDestOptions(DestType)) {}

TDestSetOptions::~TDestSetOptions() = default;

void T1ItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) const {
    FDestOptions->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    FDestOptions->LoadFromFile(fileName, section);
    // Refresh comes after the load so the destination's structure matches the loaded options.
    FDestOptions->Refresh();
}

bool T1ItemDestSetOptions::SameAs(const TDataConvertModel& other) const {
    // SameClass is applied to `other` before its wrapped options are compared.
    const auto& o = SameClass<T1ItemDestSetOptions>(other);
    return FDestOptions->SameAs(*o.FDestOptions);
}

void T1ItemDestSetOptions::Describe(std::string& text) const {
    FDestOptions->Describe(text);
}

void T1ItemDestSetOptions::GetSetDescription(std::string& text) const {
    text = FDestOptions->GetDestDescription();
}

} // namespace kestrin
