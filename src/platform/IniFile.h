#pragma once
// INI files with the profile semantics the program's files were written with: case-insensitive
// section and key names, trimmed values, a quote pair around a value dropped on reading, and writes
// that replace a key in place or append it to its section while leaving every other line alone.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin {

class TFileLock;

class TIniFile {
public:
    /// Gathers the writes that every TIniFile on one file makes on this thread while the batch
    /// lives into one read-modify-write: the file is read under its lock when the batch begins,
    /// the lock is held until the batch ends, and Commit saves everything with one atomic replace
    /// (one fsync of file and folder) instead of one per key. Reads on that file during the
    /// batch see the writes made so far. Without Commit (an exception, say) the writes are
    /// dropped and the file stays as it was. A batch begun while one runs on the same file
    /// joins it: only the outer one saves.
    class TBatch {
    public:
        explicit TBatch(const std::string& fileName);
        ~TBatch();
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;
        /// Saves the writes made since the batch began, when there were any.
        void Commit();

    private:
        friend class TIniFile;
        /// The batch running on this thread for the file, or null.
        static TBatch* Find(const std::string& fileName);
        std::string FKey;
        TBatch* FOuter = nullptr;
        std::unique_ptr<TFileLock> FLock;
        std::unique_ptr<TIniFile> FIni;
        bool FDirty = false;
    };

    /// Characters the standard reader returns at most for one value.
    static constexpr std::size_t StandardReadLimit = 2047;

    explicit TIniFile(std::string fileName);
    virtual ~TIniFile() = default;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    /// Permission bits of a file that a write creates (0644 unless set).
    void SetNewFileMode(unsigned mode) { FNewFileMode = mode; }

    /// The value, cut to `StandardReadLimit` characters, or `defaultValue` when the key is missing.
    virtual std::string ReadString(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const;
    /// Decimal (or 0x hexadecimal) integer; anything else reads as `defaultValue`.
    long long ReadInteger(std::string_view section, std::string_view key, long long defaultValue) const;
    /// An integer, non-zero being true; text that is not an integer reads as `defaultValue`.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;

    /// Writes the key under an exclusive lock of the file, re-read first, so that concurrent
    /// writers lose nothing (inside a TBatch on the file: into the batch). Text that the file's encoding
    /// cannot hold turns a Windows-1252 file into UTF-8 with a byte-order mark. Throws std::runtime_error,
    /// writing nothing, for a line break anywhere, a section name with "]" or a key with "=" (or one starting
    /// with ";" or
    /// "["): the file could not give them back.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long long value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    /// Key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    /// Section names, in file order.
    std::vector<std::string> ReadSections() const;
    /// Key and (unquoted, uncut) value pairs of a section, in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(std::string_view section) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

protected:
    /// The value cut to `maxChars` characters; the reading primitive of every Read operation.
    std::string ReadLimited(std::string_view section, std::string_view key, std::string_view defaultValue,
                            std::size_t maxChars) const;

private:
    /// Index of the section's header line, or -1.
    std::ptrdiff_t FindSection(std::string_view section) const;
    /// Index of the key's line within the section starting at header `sectionLine`, or -1.
    std::ptrdiff_t FindKey(std::size_t sectionLine, std::string_view key) const;
    /// End (exclusive) of the section whose header is at `sectionLine`.
    std::size_t SectionEnd(std::size_t sectionLine) const;
    void CheckWritable(std::string_view section, std::string_view key, std::string_view value) const;
    /// Runs `change` on a TIniFile holding the lines freshly read under the file's lock and
    /// saves them when it answers true; inside a batch, on the batch's lines, saved at Commit.
    template <class TChange> void Update(TChange&& change);
    /// The file whose lines reads use: the batch's while one runs on this file, else this one.
    const TIniFile& Current() const;
    bool ApplyWrite(std::string_view section, std::string_view key, std::string_view value);
    bool ApplyDelete(std::string_view section, std::string_view key);
    bool ApplyErase(std::string_view section);
    /// Refreshes the parsed lines when the file changed on disk since the last look.
    void Load() const;
    /// Writes the lines back, encoded the way the file was.
    void Save();
    std::string EncodeLine(std::string_view utf8) const;

    std::string FFileName;
    mutable std::vector<std::string> FLines; // decoded (UTF-8) lines, without line ends
    mutable std::vector<std::string> FRaw;   // the same lines as stored in the file
    mutable std::string FStamp;              // identity of the file version FLines came from
    mutable bool FEightBit = false;          // the file holds Windows-1252 bytes, not UTF-8
    mutable bool FCrLf = false;              // the file's lines end in CR LF
    mutable bool FBom = false;               // the file starts with a UTF-8 byte-order mark
    bool FPinned = false;                    // a batch's lines: never re-read until saved
    unsigned FNewFileMode = 0644;
};

} // namespace kestrin
