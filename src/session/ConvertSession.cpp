/*
 * Builds the six option groups of a conversion job, keeps them in one section of a session file,
 * and prepares the shared convert item for each item of a run. The constructor gets the source
 * set, destination set and item map from the factory for the convert type, links the item map to
 * both sets, and keeps a typed raw pointer to each group beside the owning FModels list, whose
 * order is the save, load and compare order. For each item, ConfigOne has to come before the
 * converter runs and AfterConvertOne after it, with AfterConvertAll once at the end. File-name
 * helpers compare names both as text and by filesystem identity, so a log file cannot be one of
 * the source files.
 */
#include "session/ConvertSession.h"

#include "app/Log.h"
#include "platform/IniFile.h"
#include "session/ConvertItem.h"
#include "session/ConvertOptions.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/FolderChoiceOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetOptions.h"
#include "textsource/FileSourceOptions.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <typeinfo>
#include <unistd.h>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

/// True when both names lead to the same existing file (a relative name, another spelling or a
/// link of the source file is still the source file).
bool SameExistingFile(const std::string& a, const std::string& b) {
    // The error_code overload never throws. When a path is missing or cannot be examined it
    // reports false, so names of missing files never match here.
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

/// True when `name` names the source file `text` (as written) or `file` (the file it opens).
bool NamesSource(const std::string& name, const std::string& text, const std::string& file) {
    // The text comparisons come first so that a name written the same way matches even before the
    // file exists. The filesystem check catches other spellings: "./data.csv" matches "data.csv"
    // only when that file exists.
    return name == text || name == file || SameExistingFile(name, file);
}

/// Copies `fileName` to fileName + ".bak" with the file's permission bits, since a session file
/// may hold a scrambled password. An older backup is removed first rather than overwritten: the
/// copy then never passes through a file with wider permissions than the session file's.
void KeepBackup(const std::string& fileName) {
    std::error_code error;
    // A missing path or one that is not a regular file gets no backup, as on the first save under
    // a new name.
    if (!fs::is_regular_file(fileName, error)) {
        return;
    }
    const std::string backup = fileName + ".bak";
    // A missing older backup is not an error here, since remove then just returns false.
    fs::remove(backup, error);
    if (!error) {
        // Fails rather than writes into a file that appeared after the removal.
        fs::copy_file(fileName, backup, fs::copy_options::none, error);
    }
    if (!error) {
        // The permission bits are replaced outright, so the backup ends with exactly the session
        // file's bits.
        fs::permissions(backup, fs::status(fileName).permissions(), fs::perm_options::replace, error);
    }
    // A backup that cannot be made only warns; the save still goes on.
    if (error) {
        Global().Warn("Cannot keep the backup \"" + backup + "\": " + error.message());
    }
}

} // namespace

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> options,
                                 TConvertSessionObjectFactory& factory)
    : FFactory(factory) {
    // A null options pointer is refused before the factory is asked for anything.
    if (!options) {
        throw std::invalid_argument("TConvertSession: no convert type options");
    }
    auto sourceSet = factory.NewSourceSetOptions(*options);
    auto destSet = factory.NewDestSetOptions(*options);
    auto itemMap = factory.NewItemMapOptions(*options);
    auto rowsSelect = std::make_unique<TConvertRowsSelectOptions>();
    auto misc = std::make_unique<TConvertMiscOptions>();
    // The item map only borrows the two sets. They live in FModels as long as it does.
    itemMap->SetSourceSet(sourceSet.get());
    itemMap->SetDestSet(destSet.get());

    // The raw pointers are taken before the moves below. Moving a unique_ptr keeps the object at
    // the same address, so these pointers stay valid.
    FConvertTypeOptions = options.get();
    FSourceSetOptions = sourceSet.get();
    FDestSetOptions = destSet.get();
    FItemMapOptions = itemMap.get();
    FRowsSelectOptions = rowsSelect.get();
    FMiscOptions = misc.get();
    // This push order is the save and load order, and SameAs compares groups by index in it.
    FModels.push_back(std::move(options));
    FModels.push_back(std::move(sourceSet));
    FModels.push_back(std::move(destSet));
    FModels.push_back(std::move(itemMap));
    FModels.push_back(std::move(rowsSelect));
    FModels.push_back(std::move(misc));
    FConvertItem = std::make_unique<TConvertItem>();
}

// Resetting explicitly makes the order hold whatever the member declaration order is.
TConvertSession::~TConvertSession() {
    // The item borrows the groups; it goes first.
    FConvertItem.reset();
}

// An empty SectionName gives the section "Convert".
std::string TConvertSession::Section() const {
    return SectionName.empty() ? std::string("Convert") : SectionName;
}

void TConvertSession::SaveToFile(const std::string& fileName) {
    // Every value is tried on a scratch file first: one that a session file cannot keep (a line
    // break) is refused before the session file, its backup or the recent list is touched.
    {
        // mkstemp needs the trailing XXXXXX, which it replaces in place through the string's
        // writable buffer.
        std::string scratch = (fs::temp_directory_path() / "kestrin-session.XXXXXX").string();
        const int fd = ::mkstemp(scratch.data());
        if (fd < 0) {
            throw std::runtime_error("Cannot create a temporary file: " + std::string(std::strerror(errno)));
        }
        ::close(fd);
        // Also removes a sibling with ".lock" appended, so nothing under the scratch name outlives
        // the check.
        const auto removeScratch = [&] {
            std::error_code error;
            fs::remove(scratch, error);
            fs::remove(scratch + ".lock", error);
        };
        // The scratch file is removed before the original exception is rethrown, so the caller
        // sees the refusing error.
        try {
            SaveModels(scratch);
        } catch (...) {
            removeScratch();
            throw;
        }
        removeScratch();
    }
    // The name is set, the backup taken and the recent list updated before the real write. If that
    // write throws, the session already names the file, and the .bak holds its previous content.
    SessionFileName = fileName;
    KeepBackup(fileName);
    MruList().Add(fileName);
    SaveModels(fileName);
}

void TConvertSession::SaveModels(const std::string& fileName) const {
    const std::string section = Section();
    // Every group's keys in one locked read-modify-write and one replace of the file.
    TIniFile::TBatch batch(fileName);
    // Every group writes into the same section and the same batch. Nothing is committed until each
    // group has written.
    for (const auto& model : FModels) {
        model->SaveToFile(fileName, section);
    }
    batch.Commit();
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
    SessionFileName = fileName;
    MruList().Add(fileName);
    const std::string section = Section();
    // Each group is refreshed right after its own load, before the next group in FModels is read.
    for (const auto& model : FModels) {
        model->LoadFromFile(fileName, section);
        model->Refresh();
    }
    // Runs after every group is loaded, so a convert type read from the file always wins over the
    // extension.
    ApplyConvertTypeByExt(fileName);
}

void TConvertSession::ApplyConvertTypeByExt(const std::string& fileName) {
    TConvertTypeOptions& options = *FConvertTypeOptions;
    // A convert type already present, from the file or the constructor, is kept.
    if (!options.ConvertType.empty()) {
        return;
    }
    // The extension maps to a convert type through the factory, and that result may itself be
    // empty.
    options.ConvertType = FFactory.GetConvertTypeByExt(ExtractFileExt(fileName));
    // The groups were built for the types of the convert type; a file without them still is
    // one of that type.
    if (options.SourceType.empty() || options.DestType.empty()) {
        const auto types = TConvertTypeOptions::CreateFromConvertType(options.ConvertType);
        if (options.SourceType.empty()) {
            options.SourceType = types->SourceType;
        }
        if (options.DestType.empty()) {
            options.DestType = types->DestType;
        }
    }
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
    const auto* session = dynamic_cast<const TConvertSession*>(&other);
    // Another kind of session, or one with a different number of groups, is never the same.
    if (!session || session->FModels.size() != FModels.size()) {
        return false;
    }
    for (std::size_t i = 0; i < FModels.size(); ++i) {
        const TDataConvertModel& mine = *FModels[i];
        const TDataConvertModel& theirs = *session->FModels[i];
        // The typeid check comes first, so each group's SameAs only ever compares objects of one
        // dynamic type.
        if (typeid(mine) != typeid(theirs) || !mine.SameAs(theirs)) {
            return false;
        }
    }
    return true;
}

bool TConvertSession::IsBlank() const {
    // A session that has a file name, from a save or a load, is never blank.
    if (!SessionFileName.empty()) {
        return false;
    }
    std::string destination;
    FDestSetOptions->GetSetDescription(destination);
    return destination.empty() || ItemCount() == 0;
}

std::unique_ptr<TTaskSession> TConvertSession::Clone() const {
    // Only the convert type options are cloned. The factory builds new, default groups around
    // them.
    return FFactory.NewSession(FConvertTypeOptions->Clone());
}

void TConvertSession::Describe(std::string& text) const {
    std::string source;
    std::string destination;
    FSourceSetOptions->GetSetDescription(source);
    FDestSetOptions->GetSetDescription(destination);
    // Example: source "a.csv" and destination "t1" give "From : a.csv", CR LF, "To : t1".
    text = "From : " + source + "\r\n" + "To : " + destination;
}

int TConvertSession::ItemCount() const {
    return FItemMapOptions->ItemCount();
}

void TConvertSession::ConfigOne(int i) {
    // The item is selected first, so the set options, and the descriptions logged below, reflect
    // item i.
    FItemMapOptions->SelectItem(i);
    for (const auto& model : FModels) {
        std::string text;
        model->Describe(text);
        Global().Debug(text);
    }
    TConvertItem& item = *FConvertItem;
    // Every field is reassigned on each call, so nothing from the previous item survives. The
    // pointers borrow groups owned by this session.
    item.IsMultiItem = ItemCount() > 1;
    item.ConvertTypeOptions = FConvertTypeOptions;
    item.SourceOptions = &FSourceSetOptions->SourceOptions();
    item.DestOptions = &FDestSetOptions->DestOptions();
    item.RowsSelectOptions = FRowsSelectOptions;
    item.MiscOptions = FMiscOptions;
    // Only a file source is checked, and an empty log file skips the check. The throw comes after
    // the item is fully set up.
    if (const auto* fileOptions = dynamic_cast<const TFileSourceOptions*>(item.SourceOptions)) {
        const std::string& logFile = FMiscOptions->LogFile;
        if (!logFile.empty() &&
            NamesSource(logFile, fileOptions->GetSourceName(), fileOptions->GetSourceFile())) {
            throw std::runtime_error("Log File can not set to Source Data File.");
        }
    }
}

void TConvertSession::SkipOwnFile(const std::string& fileName) {
    if (fileName.empty()) {
        return;
    }
    // Only an N-item source set whose choice is a folder skips the file. For any other source this
    // call does nothing.
    if (auto* set = dynamic_cast<TNItemSourceSetOptions*>(FSourceSetOptions)) {
        if (auto* folder = dynamic_cast<TFolderChoiceOptions*>(&set->ChoiceOptions())) {
            folder->SkipFile(fileName);
        }
    }
}

bool TConvertSession::IsItemSourceFile(const std::string& fileName) const {
    if (fileName.empty()) {
        return false;
    }
    // For an N-item set, each relative name is made absolute and compared as both text and file.
    // The single-source check below is then not reached.
    if (const auto* set = dynamic_cast<const TNItemSourceSetOptions*>(FSourceSetOptions)) {
        const TSourceSetChoiceOptions& choice = set->ChoiceOptions();
        for (const auto& name : choice.GetRelativeNames()) {
            const std::string file = choice.ToAbsolute(name);
            if (NamesSource(fileName, file, file)) {
                return true;
            }
        }
        return false;
    }
    // A source that is not file-based never matches.
    const auto* fileOptions = dynamic_cast<const TFileSourceOptions*>(&FSourceSetOptions->SourceOptions());
    return fileOptions && NamesSource(fileName, fileOptions->GetSourceName(), fileOptions->GetSourceFile());
}

void TConvertSession::AfterConvertOne(int i) {
    FItemMapOptions->AfterItem(i);
}

void TConvertSession::AfterConvertAll(const std::vector<std::string>& succeededItems) {
    FSourceSetOptions->AfterConvertAll(succeededItems);
}

bool TConvertSession::CanConvert() const {
    return FConvertItem->CanConvert();
}

std::string TConvertSession::GetItemSourceName() const {
    const std::string name = FSourceSetOptions->SourceOptions().GetSourceName();
    const auto slash = name.find_last_of('/');
    // Everything up to the last '/' is dropped: "in/b/data.csv" gives "data.csv", and a name
    // without '/' is returned whole.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string TConvertSession::GetItemDestName() const {
    return FDestSetOptions->DestOptions().GetDestName();
}

} // namespace kestrin
