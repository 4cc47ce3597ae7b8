// The session factory's user-interface roles: wizard packages, controllers and dialogs, built by
// the class names the window registers.

#include "session/ConvertOptions.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SourceOptions.h"

namespace kestrin {

// The object is built by its qualified name. It receives itemType and option only when it
// implements TSessionRoleParams; other classes get no parameters. No base class is checked, so
// only the caller's cast catches a name that builds the wrong kind of object. The caller owns the
// result.
std::unique_ptr<TObject> TConvertSessionObjectFactory::NewRoleObject(const std::string& className,
                                                                     const std::string& itemType,
                                                                     const std::string& option) {
    auto object = TRttiUtil::CreateInstance(QualifiedClassName(className));
    if (auto* params = dynamic_cast<TSessionRoleParams*>(object.get())) {
        params->SetRoleParams(itemType, option);
    }
    return object;
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceUIPackage(const std::string& type) {
    const std::string name = GetSourceTypeClass(type, "SourceUIPackage");
    // Only the ShowDataSource package gets a parameter: the origin name of the type, so type
    // "Table" gives "Table_Origin". Any other registered package is built without one.
    return name == "ShowDataSourceUIPackage" ? NewRoleObject(name, OriginName(type)) : NewRoleObject(name);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceController(const std::string& type) {
    const std::string name = GetSourceTypeClass(type, "SourceController");
    return name == "ShowDataSourceController" ? NewRoleObject(name, OriginName(type)) : NewRoleObject(name);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceUIPackage(const std::string& type) {
    return NewRoleObject(GetSourceTypeClass(type, "SourceSetChoiceUIPackage"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewSourceSetChoiceController(const std::string& type) {
    return NewRoleObject(GetSourceTypeClass(type, "SourceSetChoiceController"));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestUIPackage(const std::string& type) {
    const std::string name = GetDestTypeClass(type, "DestUIPackage");
    // Only the file destination package is told its item type, which is the destination type
    // unchanged.
    return name == "FileDestUIPackage" ? NewRoleObject(name, type) : NewRoleObject(name);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDestController(const std::string& type) {
    const std::string name = GetDestTypeClass(type, "DestController");
    return name == "FileDestController" ? NewRoleObject(name, type) : NewRoleObject(name);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& options) {
    // The stripped type is used only by the set kinds. One-to-one goes through the per-type class
    // map with the full source type, while both set kinds share one fixed class, told apart by the
    // set type option.
    const std::string itemType = TConvertTypeOptions::StripSet(options.SourceType);
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        return NewSourceUIPackage(options.SourceType);
    case TSetKind::NToOne:
        return NewRoleObject("NItemSourceSetUIPackage", itemType, SetTypeNTo1);
    case TSetKind::NToN:
        return NewRoleObject("NItemSourceSetUIPackage", itemType, SetTypeNToN);
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewSourceAreaUIPackage", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewDestAreaUIPackage(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
    // N-to-1 has a single destination, so it takes the per-type destination package as one-to-one
    // does.
    case TSetKind::NToOne:
        return NewDestUIPackage(options.DestType);
    case TSetKind::NToN:
        return NewRoleObject("NItemDestSetUIPackage", TConvertTypeOptions::StripSet(options.DestType));
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewDestAreaUIPackage", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewSourceSetController(const TConvertTypeOptions& options) {
    const std::string itemType = TConvertTypeOptions::StripSet(options.SourceType);
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        // One-to-one passes the full source type; the set kinds pass the stripped type and their
        // set type.
        return NewRoleObject("1ItemSourceSetController", options.SourceType);
    case TSetKind::NToOne:
        return NewRoleObject("NItemSourceSetController", itemType, SetTypeNTo1);
    case TSetKind::NToN:
        return NewRoleObject("NItemSourceSetController", itemType, SetTypeNToN);
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewSourceSetController", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewDestSetController(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
    case TSetKind::NToOne:
        // The single-destination kinds share one controller that gets the full destination type;
        // N-to-N gets the stripped type.
        return NewRoleObject("1ItemDestSetController", options.DestType);
    case TSetKind::NToN:
        return NewRoleObject("NItemDestSetController", TConvertTypeOptions::StripSet(options.DestType));
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewDestSetController", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewExecuteUIPackage(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        // Both set kinds share the N-item execute package; only one-to-one gets the plain one.
        return NewRoleObject("ConvertExecuteUIPackage");
    case TSetKind::NToOne:
    case TSetKind::NToN:
        return NewRoleObject("NItemConvertExecuteUIPackage");
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewExecuteUIPackage", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewExcuteController(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
        return NewRoleObject("ConvertSessionExecuteController");
    case TSetKind::NToOne:
    case TSetKind::NToN:
        return NewRoleObject("NItemConvertSessionExecuteController");
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewExcuteController", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewItemMapUIPackage(const TConvertTypeOptions& options) {
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
    case TSetKind::NToOne:
        // Kinds with one destination get the Null package; only N-to-N gets the real item map
        // package.
        return NewRoleObject("NullItemMapUIPackage");
    case TSetKind::NToN:
        return NewRoleObject("ItemMapUIPackage");
    case TSetKind::Unsupported:
        break;
    }
    throw KindError("NewItemMapUIPackage", options);
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewItemMapController(const TConvertTypeOptions& options) {
    // Unlike the sibling builders, an Unsupported kind falls through to a null result instead of
    // raising, so callers must check for null. The N-to-N controller receives the convert type as
    // its item type.
    switch (SetKindOf(options)) {
    case TSetKind::OneToOne:
    case TSetKind::NToOne:
        return NewRoleObject("NullItemMapController");
    case TSetKind::NToN:
        return NewRoleObject("NToNItemMapController", options.ConvertType);
    case TSetKind::Unsupported:
        break;
    }
    return nullptr;
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewPreviewUIPackage(const TConvertTypeOptions& options) {
    // The comparison is exact, so only "Table" gets the grid preview; "TableSet" and every other
    // destination get the part package. No set kind is checked here, so unsupported options never
    // raise.
    return NewRoleObject(options.DestType == "Table" ? "GridPreviewUIPackage" : "PartUIPackage");
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewPreviewController(const TConvertTypeOptions& options) {
    return NewRoleObject(options.DestType == "Table" ? "GridPreviewController" : "NullPreviewController");
}

namespace {
// Only these two exact names count as destinations that hold a set of items.
bool IsSetOfItemsDest(const std::string& destType) {
    return destType == "MongoCollectionSet" || destType == "TableSet";
}
} // namespace

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewFieldMapUIPackage(const TConvertTypeOptions& options) {
    return NewRoleObject(IsSetOfItemsDest(options.DestType) ? "PartUIPackage" : "FieldMapUIPackage");
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& options) {
    // This base implementation serves only set destinations; any other destination raises
    // KindError.
    if (!IsSetOfItemsDest(options.DestType)) {
        throw KindError("NewFieldMapController", options);
    }
    return NewRoleObject("NullFieldMapController");
}

std::unique_ptr<TObject>
TConvertSessionObjectFactory::NewConvertUIPackage(const TConvertTypeOptions& options) {
    // N-to-N is tested directly rather than through SetKindOf, so options of no supported kind get
    // ConvertUIPackage instead of an error.
    return NewRoleObject(options.IsNToN() ? "BatchConvertUIPackage" : "ConvertUIPackage");
}

TDialogClass TConvertSessionObjectFactory::GetDialogClass(const std::string& itemType,
                                                          const std::string& dlgType) const {
    // Only Summary and Convert are handled here, and FileMask is always left empty. For example,
    // ("Table", "Summary") gives PreviewSummaryDlg, and Convert picks OutputAllDlg when the item
    // type has a set.
    if (dlgType == "Summary") {
        return {itemType == "Table" ? "PreviewSummaryDlg" : "SimpleSummaryDlg", {}};
    }
    if (dlgType == "Convert") {
        return {TConvertTypeOptions::HasSet(itemType) ? "OutputAllDlg" : "OutputDlg", {}};
    }
    // Any other dialog type, such as Source, raises in this base implementation.
    throw std::runtime_error("Error ItemType/DlgType: " + itemType + "/" + dlgType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewDialog(const std::string& itemType,
                                                                 const std::string& dlgType) {
    // GetDialogClass is virtual, so a product's override supplies the class and the file mask. The
    // item type and the mask reach the dialog through SetRoleParams.
    const TDialogClass dialog = GetDialogClass(itemType, dlgType);
    return NewRoleObject(dialog.ClassName, itemType, dialog.FileMask);
}

} // namespace kestrin
