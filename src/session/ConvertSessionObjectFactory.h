#pragma once
// The rules of the conversion family's session factory: convert types split into a source and a
// destination type, single items, N-to-1 and N-to-N sets told apart, and which class fills which
// role. A product subclass registers its session file extensions, its session file kinds and the
// class names of its types; classes are then built by name through the class registry, so that
// neither this engine nor the caller names a class that varies by type (user-interface classes
// included: the window registers them).

#include "platform/Folders.h"
#include "session/DataConvertModel.h"
#include "session/SessionObjectFactory.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

class TConvertTypeOptions;
class TSourceOptions;
class TDestOptions;
class TSourceSetChoiceOptions;
class TSourceSetOptions;
class TDestSetOptions;
class TItemMapOptions;
class TConvertSession;

/// Implemented by role classes built by name (wizard packages, controllers, dialogs) that must be
/// told which item type they serve and, for set packages, the set type (for the folder dialog:
/// the file mask).
class TSessionRoleParams {
public:
    virtual ~TSessionRoleParams() = default;
    virtual void SetRoleParams(const std::string& itemType, const std::string& option) = 0;
};

/// A dialog's class name (without "T") and, for a folder dialog, its file mask.
struct TDialogClass {
    std::string ClassName;
    std::string FileMask;
};

class TConvertSessionObjectFactory : public TSessionObjectFactory {
public:
    /// Session file extension (with its dot) -> convert type, in registration order.
    std::vector<std::pair<std::string, std::string>> ExtensionMap;
    /// Convert type -> kind of session file.
    std::map<std::string, TSessionFileSetting> SessionFileSettings;
    /// Form name -> class name; nothing is registered in this program.
    std::map<std::string, std::string> FormClasses;
    /// Role -> (source type -> class name without "T").
    std::map<std::string, std::map<std::string, std::string>> SourceClassMap;
    /// Role -> (destination type -> class name without "T").
    std::map<std::string, std::map<std::string, std::string>> DestClassMap;

    ~TConvertSessionObjectFactory() override;

    void RegisterSourceClass(const std::string& type, const std::string& role, const std::string& className);
    void RegisterDestClass(const std::string& type, const std::string& role, const std::string& className);
    /// The class registered for the role and type ("Csv" and "Tsv" look up "Txt"); raises when the
    /// role is unknown or no class is registered.
    std::string GetSourceTypeClass(const std::string& type, const std::string& role) const;
    std::string GetDestTypeClass(const std::string& type, const std::string& role) const;

    /// "U" + name + ".T" + name: the name the class registry builds by.
    static std::string QualifiedClassName(const std::string& name);
    static std::string OriginName(const std::string& type) { return type + "_Origin"; }
    /// The registered kind, or an empty one.
    TSessionFileSetting GetSessionFileSetting(const std::string& convertType) const;
    /// The convert type registered for an extension (with its dot, exact), or empty.
    std::string GetConvertTypeByExt(const std::string& ext) const;
    static bool IsFileType(const std::string& type);
    static std::string GetItemNoun(const std::string& type);

    // Option groups, built by name.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const std::string& type);
    std::unique_ptr<TDestOptions> NewDestOptions(const std::string& type);
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const std::string& type);

    // Option groups by set kind; an unsupported kind raises "... Error ConvertTypeOptions: ".
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options);
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options);
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options);

    // User-interface roles, built by the names the window registers. They come back as plain
    // TObject: the engine knows none of their base classes (they live in the window code, which
    // never links into the command-line engine), so the window checks each one against the base
    // it expects with TRttiUtil::AsType, which raises the "Cast Error" of the class registry.
    std::unique_ptr<TObject> NewSourceUIPackage(const std::string& type);
    std::unique_ptr<TObject> NewSourceController(const std::string& type);
    std::unique_ptr<TObject> NewSourceSetChoiceUIPackage(const std::string& type);
    std::unique_ptr<TObject> NewSourceSetChoiceController(const std::string& type);
    std::unique_ptr<TObject> NewDestUIPackage(const std::string& type);
    std::unique_ptr<TObject> NewDestController(const std::string& type);
    std::unique_ptr<TObject> NewSourceAreaUIPackage(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewDestAreaUIPackage(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewSourceSetController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewDestSetController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewExecuteUIPackage(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewExcuteController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewItemMapUIPackage(const TConvertTypeOptions& options);
    /// Null when the kind is unsupported.
    std::unique_ptr<TObject> NewItemMapController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewPreviewUIPackage(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewPreviewController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewFieldMapUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TObject> NewFieldMapController(const TConvertTypeOptions& options);
    std::unique_ptr<TObject> NewConvertUIPackage(const TConvertTypeOptions& options);
    /// The dialog class of an item type and dialog type ("Source", "Summary", "Convert", ...);
    /// raises "Error ItemType/DlgType: " for an unknown pair.
    virtual TDialogClass GetDialogClass(const std::string& itemType, const std::string& dlgType) const;
    std::unique_ptr<TObject> NewDialog(const std::string& itemType, const std::string& dlgType);
    virtual bool UseExtendedFieldMap() const { return true; }

    // Sessions.
    bool IsSessionFile(const std::string& fileName) const override;
    /// A session for the options, with the kind of session file of their convert type.
    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options);
    /// The session a file describes (by its section, else by its extension), loaded from it.
    std::unique_ptr<TConvertSession> LoadConvertSession(const std::string& fileName);
    std::unique_ptr<TTaskSession> LoadSession(const std::string& fileName) override;
    std::unique_ptr<TSessionExecutor> NewExecutor() override;
    /// A log outputer writing to `logFileName`; the session file name is not used.
    std::unique_ptr<TOutputer> NewOutputer(const std::string& sessionFileName,
                                           const std::string& logFileName) override;

protected:
    TConvertSessionObjectFactory() = default;
    /// Runs the four registrations in order; the product's constructor calls it.
    void Initialize();

    virtual void RegisterExtensions() = 0;
    virtual void RegisterSessionFileSettings() = 0;
    virtual void RegisterFormClasses() = 0;
    virtual void RegisterTypeClasses() = 0;

    /// The three kinds of convert type the family handles; a set destination alone is none of them.
    enum class TSetKind { OneToOne, NToOne, NToN, Unsupported };
    static TSetKind SetKindOf(const TConvertTypeOptions& options);
    /// "ConvertType: %s, SourceType: %s, DestType: %s, SourceStoreType: %s".
    static std::string DescribeConvertType(const TConvertTypeOptions& options);
    /// "TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + description.
    static std::runtime_error KindError(const std::string& operation, const TConvertTypeOptions& options);

    /// Builds a role object by class name (without "T") and hands it its parameters when it takes
    /// them. No base class is checked here (see the user-interface roles above): the caller casts.
    /// Raises the class registry's error when the name is not registered.
    static std::unique_ptr<TObject> NewRoleObject(const std::string& className,
                                                  const std::string& itemType = {},
                                                  const std::string& option = {});
};

} // namespace kestrin
