/*
 * Reads and edits INI files while keeping every line as it was stored. Each file is held as two
 * parallel line vectors: FLines is decoded to UTF-8 for matching, and FRaw keeps the stored bytes
 * so that untouched lines are written back unchanged. Reads go through Current() and Load(), which
 * re-parses only when the file's stat stamp has changed. Writes go through Update. Outside a
 * batch, Update locks the file, forces a re-read, applies the change and saves. Inside a batch, it
 * applies the change to the batch's pinned copy. Batches are registered per thread under the
 * absolute path with links resolved, and a nested batch only points at the outer one.
 */
#include "platform/IniFile.h"

#include "platform/Folders.h"
#include "platform/TextConv.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <sys/stat.h>

namespace kestrin {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Section name of a header line, or false when the line is no header.
bool HeaderName(std::string_view line, std::string_view& name) {
    // A trimmed line that starts with '[' is a header even without a closing ']'. The name stops
    // at the first ']' and is trimmed, so "[ Main ] x" gives "Main" and "[Main" gives "Main".
    const std::string_view text = TrimView(line);
    if (text.empty() || text.front() != '[') {
        return false;
    }
    const auto close = text.find(']');
    name = TrimView(text.substr(1, close == std::string_view::npos ? text.size() - 1 : close - 1));
    return true;
}

// Key and raw value of a "key=value" line, or false for blank, comment and other lines.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view text = TrimView(line);
    // Lines starting with ';' or '[' are skipped here, so a key can never begin with either
    // character. Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    if (text.empty() || text.front() == ';' || text.front() == '[') {
        return false;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
        return false;
    }
    key = TrimView(text.substr(0, eq));
    value = TrimView(text.substr(eq + 1));
    return true;
}

// The quotes are dropped only when the same quote character opens and closes the value. So "'x'"
// gives x, while "'x\"" and a lone quote stay as they are.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

bool FitsCp1252(std::string_view utf8) {
    // The text fits when converting it to Windows-1252 and back gives the same text again.
    return Cp1252ToUtf8(Utf8ToCp1252(utf8)) == utf8;
}

std::string FileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return "missing";
    }
    // The inode number changes when a file is replaced by a rename, so a replacement is noticed
    // even when size and modification time match the old file.
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

} // namespace

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

namespace {

/// The path that a batch is registered under: the one TFileLock locks.
std::string BatchKey(const std::string& fileName) {
    return ResolveLinks(std::filesystem::absolute(fileName).lexically_normal().string());
}

std::map<std::string, TIniFile::TBatch*>& Batches() {
    // The registry is per thread: another thread finds no batch here and goes through TFileLock,
    // which keeps it waiting until this thread's batch releases the lock.
    thread_local std::map<std::string, TIniFile::TBatch*> batches;
    return batches;
}

} // namespace

TIniFile::TBatch::TBatch(const std::string& fileName) : FKey(BatchKey(fileName)) {
    auto& batches = Batches();
    const auto found = batches.find(FKey);
    // A nested batch joins the outer one. It takes no lock, loads nothing and leaves FIni null, so
    // Commit and the destructor do nothing for it.
    if (found != batches.end()) {
        FOuter = found->second;
        return;
    }
    // The lock is taken before Load so the read sees a file no other writer is changing. FPinned
    // is set after that single Load, so later Loads keep the batch's unsaved edits instead of
    // re-reading.
    FLock = std::make_unique<TFileLock>(fileName);
    FIni = std::make_unique<TIniFile>(fileName);
    FIni->Load();
    FIni->FPinned = true;
    batches[FKey] = this;
}

TIniFile::TBatch::~TBatch() {
    // Only the outer batch unregisters. Its members are destroyed after this body, FIni before
    // FLock, so uncommitted edits vanish and the lock is released last.
    if (!FOuter) {
        Batches().erase(FKey);
    }
}

TIniFile::TBatch* TIniFile::TBatch::Find(const std::string& fileName) {
    auto& batches = Batches();
    // With no batch on this thread, this returns early and skips the file-system calls that
    // BatchKey makes.
    if (batches.empty()) {
        return nullptr;
    }
    const auto found = batches.find(BatchKey(fileName));
    return found == batches.end() ? nullptr : found->second;
}

void TIniFile::TBatch::Commit() {
    if (FOuter || !FDirty) {
        return;
    }
    FIni->Save();
    // FDirty is cleared so that a second Commit with no new writes saves nothing. The batch stays
    // pinned and can go on collecting writes.
    FDirty = false;
}

const TIniFile& TIniFile::Current() const {
    const TBatch* batch = TBatch::Find(FFileName);
    return batch ? *batch->FIni : *this;
}

void TIniFile::Load() const {
    if (FPinned) {
        return;
    }
    // Reading expands the name to a full path; writing uses it as given (the same file here).
    const std::string path = std::filesystem::absolute(FFileName).string();
    // FStamp is empty until the first Load or after Update clears it, so it never matches a real
    // stamp, which is "missing" or numbers.
    std::string stamp = FileStamp(path);
    if (stamp == FStamp) {
        return;
    }
    FLines.clear();
    FRaw.clear();
    FEightBit = FCrLf = FBom = false;
    if (stamp != "missing") {
        std::string bytes = ReadWholeFile(path);
        std::string_view view = bytes;
        if (view.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
            FBom = true;
            view.remove_prefix(kUtf8Bom.size());
        }
        // The encoding is decided once for the whole file: any invalid UTF-8 sequence makes every
        // line be read as Windows-1252.
        FEightBit = !IsValidUtf8(view);
        std::size_t start = 0;
        // A final line end adds no empty last line, so "a\nb\n" gives two lines while "a\n\n"
        // gives "a" and "".
        while (start < view.size()) {
            auto end = view.find('\n', start);
            if (end == std::string_view::npos) {
                end = view.size();
            }
            std::string_view line = view.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
                // A CR is stripped from every line, but only a CR on the first line sets FCrLf, so
                // the first line decides the line end that Save writes after every line.
                FCrLf = FCrLf || FRaw.empty();
            }
            FRaw.emplace_back(line);
            FLines.push_back(FEightBit ? Cp1252ToUtf8(line) : std::string(line));
            start = end + 1;
        }
    }
    FStamp = std::move(stamp);
}

std::ptrdiff_t TIniFile::FindSection(std::string_view section) const {
    std::string_view name;
    for (std::size_t i = 0; i < FLines.size(); ++i) {
        // Only the first section of a name is found, so keys in a later duplicate section are
        // invisible to reads and writes.
        if (HeaderName(FLines[i], name) && SameTextAscii(name, section)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::size_t TIniFile::SectionEnd(std::size_t sectionLine) const {
    std::string_view name;
    std::size_t i = sectionLine + 1;
    // A section runs to the next header or the end of the file; its blank and comment lines belong
    // to it.
    while (i < FLines.size() && !HeaderName(FLines[i], name)) {
        ++i;
    }
    return i;
}

std::ptrdiff_t TIniFile::FindKey(std::size_t sectionLine, std::string_view key) const {
    std::string_view k, v;
    const std::size_t end = SectionEnd(sectionLine);
    for (std::size_t i = sectionLine + 1; i < end; ++i) {
        if (KeyValue(FLines[i], k, v) && SameTextAscii(k, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

std::string TIniFile::ReadLimited(std::string_view section, std::string_view key,
                                  std::string_view defaultValue, std::size_t maxChars) const {
    const TIniFile& ini = Current();
    ini.Load();
    const auto sectionLine = ini.FindSection(section);
    const auto keyLine = sectionLine < 0 ? -1 : ini.FindKey(static_cast<std::size_t>(sectionLine), key);
    std::string value;
    if (keyLine < 0) {
        value = defaultValue;
    } else {
        std::string_view k, v;
        KeyValue(ini.FLines[static_cast<std::size_t>(keyLine)], k, v);
        value = Unquote(v);
    }
    // value.size() counts bytes, which are never fewer than characters, so a value whose byte
    // count is within maxChars needs no cut.
    if (value.size() > maxChars) {
        value.resize(Utf8Offset(value, maxChars));
    }
    return value;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return ReadLimited(section, key, defaultValue, StandardReadLimit);
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                long long defaultValue) const {
    // An empty default makes a missing key fail the parse below and return defaultValue. For
    // example, "-0x1F" takes the sign, switches to base 16 and parses "1F", giving -31. "0x" alone
    // stays base 10, stops after "0" and gives the default, as does a value out of range.
    const std::string text = ReadString(section, key, "");
    std::string_view digits = text;
    int base = 10;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long value = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || err != std::errc() || end != digits.data() + digits.size()) {
        return defaultValue;
    }
    return negative ? -value : value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // "2" reads as true, while "true" or "yes" are not integers and read as defaultValue.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::string TIniFile::EncodeLine(std::string_view utf8) const {
    return FEightBit ? Utf8ToCp1252(utf8) : std::string(utf8);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The check runs before anything is locked or read, so a refused write leaves the file
    // untouched.
    CheckWritable(section, key, value);
    Update([&](TIniFile& ini) { return ini.ApplyWrite(section, key, value); });
}

bool TIniFile::ApplyWrite(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(key) + "=" + std::string(value);
    // The section is checked too because a new header line may be added. The switch happens before
    // any line is added, so every line added from here on goes through EncodeLine as UTF-8.
    if (FEightBit && !(FitsCp1252(section) && FitsCp1252(key) && FitsCp1252(value))) {
        // Windows-1252 cannot hold the text: the whole file becomes UTF-8, marked as such.
        FRaw = FLines;
        FEightBit = false;
        FBom = true;
    }
    auto sectionLine = FindSection(section);
    if (sectionLine < 0) {
        // A missing section is appended at the end of the file.
        FLines.push_back("[" + std::string(section) + "]");
        FRaw.push_back(EncodeLine(FLines.back()));
        sectionLine = static_cast<std::ptrdiff_t>(FLines.size() - 1);
    }
    const auto header = static_cast<std::size_t>(sectionLine);
    const auto keyLine = FindKey(header, key);
    if (keyLine >= 0) {
        // A replaced line is written as plain "key=value": the old spacing and quotes around the
        // value are lost, but its position is kept.
        FLines[static_cast<std::size_t>(keyLine)] = line;
        FRaw[static_cast<std::size_t>(keyLine)] = EncodeLine(line);
    } else {
        // Append after the section's last non-blank line, before blank lines that separate it.
        std::size_t at = SectionEnd(header);
        // For example, with lines [A], x=1, a blank line and [B], SectionEnd gives 3 and the loop
        // steps back to 2, so the new key lands right after x=1. A section holding only blank
        // lines gets the key directly under its header.
        while (at > header + 1 && TrimView(FLines[at - 1]).empty()) {
            --at;
        }
        const auto pos = static_cast<std::ptrdiff_t>(at);
        FRaw.insert(FRaw.begin() + pos, EncodeLine(line));
        FLines.insert(FLines.begin() + pos, std::move(line));
    }
    return true;
}

void TIniFile::CheckWritable(std::string_view section, std::string_view key, std::string_view value) const {
    const auto refuse = [&](const std::string& what) {
        throw std::runtime_error("Cannot write \"" + std::string(key) + "\" of section \"" +
                                 std::string(section) + "\" to \"" + FFileName + "\": " + what);
    };
    constexpr std::string_view lineBreaks = "\r\n";
    if (section.find_first_of(lineBreaks) != std::string_view::npos ||
        key.find_first_of(lineBreaks) != std::string_view::npos) {
        refuse("a name holds a line break.");
    }
    if (value.find_first_of(lineBreaks) != std::string_view::npos) {
        refuse("the value holds a line break, which a settings file cannot keep.");
    }
    const std::string_view trimmedKey = TrimView(key);
    // Each rule matches how the parser reads lines. A ']' would end the section name early and an
    // '=' would split the key at the wrong place. A leading ';' or '[' would make the line read as
    // a comment or header, and an empty key could not be told apart from a line with nothing
    // before '='.
    if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        trimmedKey.empty() || trimmedKey.front() == ';' || trimmedKey.front() == '[') {
        refuse("the name cannot be kept in a settings file.");
    }
}

template <class TChange> void TIniFile::Update(TChange&& change) {
    if (TBatch* batch = TBatch::Find(FFileName)) {
        // The batch read the file under the lock it still holds; it saves at its end.
        batch->FIni->FNewFileMode = FNewFileMode;
        // change is called first so that it always runs; written the other way round, a batch that
        // is already dirty would skip the change.
        batch->FDirty = change(*batch->FIni) || batch->FDirty;
        return;
    }
    // Read, change and write under the lock, from the file as it is now: two writers at once each
    // keep the other's entries.
    const TFileLock lock(FFileName);
    // Clearing the stamp forces a full re-read even when the stat stamp looks unchanged, for
    // example after an in-place rewrite that keeps the inode, size and time.
    FStamp.clear();
    Load();
    // A change that alters nothing, such as deleting a missing key, writes nothing.
    if (change(*this)) {
        Save();
    }
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    // Duplicate keys within the section are each listed here, while ReadString only ever sees the
    // first one.
    for (auto& [key, value] : ReadSectionValues(section)) {
        keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
    const TIniFile& ini = Current();
    ini.Load();
    std::vector<std::string> names;
    std::string_view name;
    for (const auto& line : ini.FLines) {
        if (HeaderName(line, name)) {
            bool seen = false;
            for (const auto& n : names) {
                // Names are compared without regard to ASCII case, and the first spelling met is
                // the one returned.
                seen = seen || SameTextAscii(n, name);
            }
            if (!seen) {
                names.emplace_back(name);
            }
        }
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(std::string_view section) const {
    const TIniFile& ini = Current();
    ini.Load();
    std::vector<std::pair<std::string, std::string>> values;
    const auto sectionLine = ini.FindSection(section);
    if (sectionLine < 0) {
        return values;
    }
    std::string_view k, v;
    const auto header = static_cast<std::size_t>(sectionLine);
    for (std::size_t i = header + 1, end = ini.SectionEnd(header); i < end; ++i) {
        if (KeyValue(ini.FLines[i], k, v)) {
            values.emplace_back(std::string(k), Unquote(v));
        }
    }
    return values;
}

bool TIniFile::SectionExists(std::string_view section) const {
    const TIniFile& ini = Current();
    ini.Load();
    return ini.FindSection(section) >= 0;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    const TIniFile& ini = Current();
    ini.Load();
    const auto sectionLine = ini.FindSection(section);
    return sectionLine >= 0 && ini.FindKey(static_cast<std::size_t>(sectionLine), key) >= 0;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Update([&](TIniFile& ini) { return ini.ApplyDelete(section, key); });
}

bool TIniFile::ApplyDelete(std::string_view section, std::string_view key) {
    const auto sectionLine = FindSection(section);
    const auto keyLine = sectionLine < 0 ? -1 : FindKey(static_cast<std::size_t>(sectionLine), key);
    if (keyLine < 0) {
        return false;
    }
    // Only the first matching line is removed, so a later duplicate of the key becomes the visible
    // one.
    FLines.erase(FLines.begin() + keyLine);
    FRaw.erase(FRaw.begin() + keyLine);
    return true;
}

void TIniFile::EraseSection(std::string_view section) {
    Update([&](TIniFile& ini) { return ini.ApplyErase(section); });
}

bool TIniFile::ApplyErase(std::string_view section) {
    const auto sectionLine = FindSection(section);
    if (sectionLine < 0) {
        return false;
    }
    const auto end = static_cast<std::ptrdiff_t>(SectionEnd(static_cast<std::size_t>(sectionLine)));
    // The header is removed together with every line up to the next header, including comments and
    // blank lines.
    FLines.erase(FLines.begin() + sectionLine, FLines.begin() + end);
    FRaw.erase(FRaw.begin() + sectionLine, FRaw.begin() + end);
    return true;
}

void TIniFile::Save() {
    std::string content;
    if (FBom) {
        content += kUtf8Bom;
    }
    const std::string_view eol = FCrLf ? "\r\n" : "\n";
    for (const auto& line : FRaw) {
        // Lines come from FRaw, so untouched lines keep their original bytes. Every line, the last
        // included, is followed by the line end.
        content += line;
        content += eol;
    }
    WriteFileAtomically(FFileName, content, FNewFileMode);
    // The stamp is taken after writing so that this object's next Load does not re-read its own
    // write.
    FStamp = FileStamp(std::filesystem::absolute(FFileName).string());
}

} // namespace kestrin
