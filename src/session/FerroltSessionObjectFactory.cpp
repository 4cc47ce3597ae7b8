/*
 * Fills the base factory's registries for this program. It maps file extensions to session kinds,
 * gives each kind its session-file settings, and names the classes that the Txt source and Table
 * destination roles resolve to. It also picks the field-map controller and the dialog for certain
 * item and dialog types, and passes every other case to the base factory.
 */
#include "session/FerroltSessionObjectFactory.h"

#include "session/ConvertOptions.h"

namespace kestrin {

TFerroltSessionObjectFactory::TFerroltSessionObjectFactory() {
    // Inside this constructor, virtual calls made by Initialize dispatch to this class's
    // overrides, because construction has reached this class.
    Initialize();
}

void TFerroltSessionObjectFactory::RegisterExtensions() {
    // ".ldr" maps to the single-file session kind and ".ldm" to the folder set kind.
    ExtensionMap.emplace_back(".ldr", "TxtToTable");
    ExtensionMap.emplace_back(".ldm", "TxtSetToTable");
}

void TFerroltSessionObjectFactory::RegisterSessionFileSettings() {
    SessionFileSettings["TxtToTable"] = {"FileSessionList", "Load File(*.ldr)|*.ldr", "ldr", "Load"};
    SessionFileSettings["TxtSetToTable"] = {"FolderSessionList", "Load Files(*.ldm)|*.ldm", "ldm", "Load"};
}

void TFerroltSessionObjectFactory::RegisterTypeClasses() {
    // The SourceSetChoice roles of "Txt" use the folder choice classes, so a Txt set is a folder
    // of files.
    RegisterSourceClass("Txt", "SourceUIPackage", "TxtSourceUIPackage");
    RegisterSourceClass("Txt", "SourceOptions", "TxtSourceOptions");
    RegisterSourceClass("Txt", "SourceController", "TxtSourceController");
    RegisterSourceClass("Txt", "SourceSetChoiceUIPackage", "FolderChoiceUIPackage");
    RegisterSourceClass("Txt", "SourceSetChoiceOptions", "FolderChoiceOptions");
    RegisterSourceClass("Txt", "SourceSetChoiceController", "FolderChoiceController");
    RegisterDestClass("Table", "DestUIPackage", "TableDestUIPackage");
    RegisterDestClass("Table", "DestOptions", "TableDestOptions");
    RegisterDestClass("Table", "DestController", "TableDestController");
}

std::unique_ptr<TObject>
TFerroltSessionObjectFactory::NewFieldMapController(const TConvertTypeOptions& options) {
    // Only the "Table" destination gets the table controller; any other type falls back to the
    // base factory.
    if (options.DestType == "Table") {
        return NewRoleObject("TableFieldMapController");
    }
    return TConvertSessionObjectFactory::NewFieldMapController(options);
}

TDialogClass TFerroltSessionObjectFactory::GetDialogClass(const std::string& itemType,
                                                          const std::string& dlgType) const {
    if (dlgType == "Source" && itemType == "Txt") {
        return {"OpenTxtDlg", {}};
    }
    // For a TxtSet, "SourceFirst" opens the same text-file dialog as a single Txt source, while
    // "SourceSet" opens a folder dialog with an extension filter list that ends in "*.*".
    if (dlgType == "SourceFirst" && itemType == "TxtSet") {
        return {"OpenTxtDlg", {}};
    }
    if (dlgType == "SourceSet" && itemType == "TxtSet") {
        return {"OpenFolderDlg", "*.txt;*.csv;*.tsv;*.dat;*.*"};
    }
    if (dlgType == "Dest" && itemType == "Table") {
        return {"SetTableDlg", {}};
    }
    // Any other pair of item type and dialog type is left to the base factory.
    return TConvertSessionObjectFactory::GetDialogClass(itemType, dlgType);
}

} // namespace kestrin
