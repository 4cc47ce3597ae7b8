/*
 * Turns convert-type options into the option objects of a conversion session. A product subclass
 * fills the extension list, the session file kinds, the form classes and the two role/type class
 * maps through Initialize. LookUpTypeClass then resolves class names, and the New* builders either
 * build the registered class by its qualified name through the class registry or, for set kinds,
 * construct fixed set classes directly. The three set-kind builders classify the options with
 * SetKindOf and raise KindError when no kind matches.
 */
#include "session/ConvertSessionObjectFactory.h"

#include "session/ConvertOptions.h"
#include "session/DestOptions.h"
#include "session/DestSetOptions.h"
#include "session/FolderChoiceOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetOptions.h"

#include <array>
#include <stdexcept>

namespace kestrin {

namespace {

/// The class of a role; "Csv" and "Tsv" are text sources.
std::string LookUpTypeClass(const std::map<std::string, std::map<std::string, std::string>>& classMap,
                            const std::string& type, const std::string& role, const std::string& operation,
                            const std::string& typeLabel) {
    // An unknown role raises the TryGetValue error before the type is looked at. A known role with
    // no entry for the type, or with an empty class name, raises the Result Empty error instead.
    const auto roleEntry = classMap.find(role);
    if (roleEntry == classMap.end()) {
        throw std::runtime_error("TConvertSessionObjectFactory." + operation + " TryGetValue False Error " +
                                 typeLabel + "/ClassType: " + type + "/" + role);
    }
    // Csv and Tsv share the Txt entry, so one text class serves each role. For example, type Tsv
    // in role SourceOptions reads classMap["SourceOptions"]["Txt"].
    const std::string key = type == "Csv" || type == "Tsv" ? std::string("Txt") : type;
    const auto found = roleEntry->second.find(key);
    if (found == roleEntry->second.end() || found->second.empty()) {
        throw std::runtime_error("TConvertSessionObjectFactory." + operation + " Result Empty Error " +
                                 typeLabel + "/ClassType: " + type + "/" + role);
    }
    return found->second;
}

} // namespace

TConvertSessionObjectFactory::TSetKind
TConvertSessionObjectFactory::SetKindOf(const TConvertTypeOptions& options) {
    // The checks run in this order, so options that satisfy more than one predicate take the
    // first: one-to-one before N-to-1, and N-to-1 before N-to-N.
    if (options.IsOneToOne()) {
        return TSetKind::OneToOne;
    }
    if (options.IsNToOne()) {
        return TSetKind::NToOne;
    }
    if (options.IsNToN()) {
        return TSetKind::NToN;
    }
    return TSetKind::Unsupported;
}

std::string TConvertSessionObjectFactory::DescribeConvertType(const TConvertTypeOptions& options) {
    return "ConvertType: " + options.ConvertType + ", SourceType: " + options.SourceType +
           ", DestType: " + options.DestType + ", SourceStoreType: " + options.SourceStoreType;
}

std::runtime_error TConvertSessionObjectFactory::KindError(const std::string& operation,
                                                           const TConvertTypeOptions& options) {
    return std::runtime_error("TConvertSessionObjectFactory." + operation +
                              " Error ConvertTypeOptions: " + DescribeConvertType(options));
}

TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// Each map is cleared right before its registration, so a second call rebuilds it rather than
// keeping old entries. Both class maps are cleared here because RegisterTypeClasses fills both.
void TConvertSessionObjectFactory::Initialize() {
    ExtensionMap.clear();
    RegisterExtensions();
    SessionFileSettings.clear();
    RegisterSessionFileSettings();
    FormClasses.clear();
    RegisterFormClasses();
    SourceClassMap.clear();
    DestClassMap.clear();
    RegisterTypeClasses();
}

void TConvertSessionObjectFactory::RegisterSourceClass(const std::string& type, const std::string& role,
                                                       const std::string& className) {
    // operator[] creates the role's inner map on first use. Registering the same type and role
    // again replaces the earlier class name.
    SourceClassMap[role][type] = className;
}

void TConvertSessionObjectFactory::RegisterDestClass(const std::string& type, const std::string& role,
                                                     const std::string& className) {
    DestClassMap[role][type] = className;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& type,
                                                             const std::string& role) const {
    return LookUpTypeClass(SourceClassMap, type, role, "GetSourceTypeClass", "SourceType");
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& type,
                                                           const std::string& role) const {
    return LookUpTypeClass(DestClassMap, type, role, "GetDestTypeClass", "DestType");
}

std::string TConvertSessionObjectFactory::QualifiedClassName(const std::string& name) {
    // For example, name "XmlDestOptions" gives "UXmlDestOptions.TXmlDestOptions".
    return "U" + name + ".T" + name;
}

TSessionFileSetting
TConvertSessionObjectFactory::GetSessionFileSetting(const std::string& convertType) const {
    const auto found = SessionFileSettings.find(convertType);
    // An unregistered convert type yields a setting with all four strings empty rather than
    // raising.
    return found == SessionFileSettings.end() ? TSessionFileSetting{} : found->second;
}

std::string TConvertSessionObjectFactory::GetConvertTypeByExt(const std::string& ext) const {
    // The list is scanned in registration order with an exact, case-sensitive match, so ".xyz" and
    // "xyz" differ. When an extension is registered twice, the first registration wins.
    for (const auto& [extension, convertType] : ExtensionMap) {
        if (extension == ext) {
            return convertType;
        }
    }
    return {};
}

bool TConvertSessionObjectFactory::IsFileType(const std::string& type) {
    // The match is exact against these eight names. Unlike the class lookup, Csv and Tsv count
    // here under their own names.
    static constexpr std::array<std::string_view, 8> fileTypes{"Txt",   "Csv", "Tsv",  "Ini",
                                                               "Excel", "Xml", "Json", "Rdf"};
    for (const auto fileType : fileTypes) {
        if (type == fileType) {
            return true;
        }
    }
    return false;
}

std::string TConvertSessionObjectFactory::GetItemNoun(const std::string& type) {
    return TConvertTypeOptions::GetItemNoun(type);
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& type) {
    // Lookup errors are raised before anything is built. The registered name is then qualified and
    // built by the class registry as TSourceOptions.
    return TRttiUtil::CreateAs<TSourceOptions>(QualifiedClassName(GetSourceTypeClass(type, "SourceOptions")));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& type) {
    return TRttiUtil::CreateAs<TDestOptions>(QualifiedClassName(GetDestTypeClass(type, "DestOptions")));
}

std::unique_ptr<TSourceSetChoiceOptions>
TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const std::string& type) {
    return TRttiUtil::CreateAs<TSourceSetChoiceOptions>(
        QualifiedClassName(GetSourceTypeClass(type, "SourceSetChoiceOptions")));
}

std::unique_ptr<TSourceSetOptions>
TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        // A single item keeps the full source type. The set kinds pass the type with its set
        // marker stripped, plus the set type that tells N-to-1 from N-to-N.
        return std::make_unique<T1ItemSourceSetOptions>(*this, options.SourceType);
    case TSetKind::NToOne:
        return std::make_unique<TNItemSourceSetOptions>(
            *this, TConvertTypeOptions::StripSet(options.SourceType), SetTypeNTo1);
    case TSetKind::NToN:
        return std::make_unique<TNItemSourceSetOptions>(
            *this, TConvertTypeOptions::StripSet(options.SourceType), SetTypeNToN);
    case TSetKind::Unsupported:
        break;
    }
    // Reached only for Unsupported. KindError returns the exception, and it is thrown here.
    throw KindError("NewSourceSetOptions", options);
}

std::unique_ptr<TDestSetOptions>
TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    // N-to-1 writes into one destination, so it shares the single-item destination set with
    // one-to-one.
    case TSetKind::OneToOne:
    case TSetKind::NToOne:
        return std::make_unique<T1ItemDestSetOptions>(*this, options.DestType);
    case TSetKind::NToN:
        // N-to-N raises std::logic_error, a different exception type from the runtime_error that
        // KindError builds for unsupported options.
        throw std::logic_error(
            "TConvertSessionObjectFactory.NewDestSetOptions: destination sets of many items "
            "are not provided");
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewDestSetOptions", options);
}

std::unique_ptr<TItemMapOptions>
TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        return std::make_unique<T1To1ItemMapOptions>();
    case TSetKind::NToOne:
        return std::make_unique<TNTo1ItemMapOptions>();
    case TSetKind::NToN:
        throw std::logic_error(
            "TConvertSessionObjectFactory.NewItemMapOptions: item maps of many destinations "
            "are not provided");
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewItemMapOptions", options);
}

} // namespace kestrin
