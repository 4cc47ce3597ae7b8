#pragma once
// The delimited text reader: drives the block line reader and the field splitter to deliver a
// text file's records, one per Next.

#include "textsource/BlockTextReader.h"
#include "textsource/FieldList.h"
#include "textsource/FileReader.h"
#include "textsource/LineTextParser.h"
#include "values/DateFormatDetector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kestrin {

/// Reads a delimited text file as records of text fields.
///
/// Record assembly (Next): blank lines (only characters up to U+0020) are skipped; a record's text
/// is split into DataList; with MultiLine a record stays open and takes the next line while its
/// text ends inside a quoted value that has not been closed (the line joined with the file's own
/// line break, blank lines kept) or while it has fewer fields than ColumnCount (joined with CR LF,
/// blank lines skipped); records are padded with empty fields up to ColumnCount. With HasHeader
/// the first record gives the column names, less trailing empty ones; without it the first
/// record's values, all of them. Web-server log lines are recognised on the
/// first record: when the text between its first "[" and "]" is a log time stamp, the first "["
/// and "]" of every record are read as quote characters.
class TTxtReader final : public TFileReader {
public:
    TTxtReader();
    ~TTxtReader() override;

    std::string ClassName() const override { return "TTxtReader"; }

    /// Logs the file once, positions on line StartRow, reads the header (if any) and the first
    /// record, and takes the column names from the header or from the first record.
    void Open() override;
    /// Frees the line reader and sets the ColumnCount setting back to 0.
    void Close() override;
    /// Rewinds and reads records until RecNo is at least `index`; returns RecNo.
    std::int64_t GotoIndex(std::int64_t index) override;
    bool HasNext() override { return !FEndOfData; }
    /// Reads the next record. A line or record longer than the record size limit (the line
    /// reader's MaxLineSize) raises ERecordTooLong and ends the data.
    void Next() override;
    /// RecordCount, less the header record.
    std::int64_t RecNo() const override { return FRecordCount - (FHasHeader ? 1 : 0); }
    /// " Line " + RecordCount.
    std::string PositionText() const override;
    /// Lines from StartRow to the end of the file, less the header line.
    std::int64_t RowCount() override;
    bool RowCountUncertain() const override { return false; }
    bool LogsPreview() const override { return false; }
    /// False when CountsLines is off.
    bool NeedsLineCount() const override { return CountsLines; }
    /// Inline so that reading through a TTxtReader costs no call per value.
    std::string_view ColumnValue(int index) override {
        if (AddFileNameColumn) [[unlikely]]
            return TFileReader::ColumnValue(index);
        return ColumnValueNoFileName(index);
    }
    std::string_view ColumnValueNoFileName(int index) override {
        if (index >= 0 && static_cast<std::size_t>(index) < FDataList.Count()) [[likely]]
            return FDataList[static_cast<std::size_t>(index)];
        return ValueBeyondRecord(index);
    }

    /// The ColumnCount setting: the width records are padded to (0 = not set). Open sets it to the
    /// number of column names when it is 0 or 1; a header sets it to the header's field count.
    void SetColumnCount(int count) { FColumnCount = count; }
    int RecordWidth() const { return FColumnCount; }
    /// The fields of the current record.
    const TFieldList& DataList() const { return FDataList; }
    /// Records completed since Open or GotoIndex, the header and the end included.
    std::int64_t RecordCount() const { return FRecordCount; }
    /// "[]" once the file has been recognised as a web-server log, else empty.
    const std::string& BracketChars() const { return FBracketChars; }

    std::string EncodingName;
    /// 1-based line at which reading starts.
    int StartRow = 1;
    char32_t Delimiter = U',';
    /// U+0000 for none.
    char32_t Quote = 0;
    bool MultiLine = false;
    /// Off for a reader that only looks at the first records (a preview, the parse detection):
    /// the file's lines are then not counted, so a file of many gigabytes opens at once; RowCount
    /// means nothing and the file is not described in the log (the import describes it).
    bool CountsLines = true;

private:
    /// Sets BracketChars when the bracketed part of the text is a log time stamp. The text only
    /// grows at its end between calls for one record: `open` (the first "[", npos while none is
    /// known) and `from` (where the search goes on) carry what earlier calls found. Returns true
    /// once the outcome for the record is final.
    bool DetectBracketQuoting(std::string_view text, std::size_t& open, std::size_t& from);
    /// Replaces the first "[" and the first "]" of FRecordText by the quote character; returns
    /// the number of quote characters this added.
    std::size_t ReplaceBrackets();
    /// The value of a column that the current record lacks: empty below the ColumnCount setting,
    /// else an error.
    std::string_view ValueBeyondRecord(int index);
    /// One step of Next.
    void ReadRecord();
    [[noreturn]] void ThrowRecordTooLong(std::int64_t firstLine, std::int64_t limit) const;
    /// Counts a completed record; captures the header. Returns true when the call of Next ends.
    bool CompleteRecord();

    std::unique_ptr<TBlockTextReader> FLineReader;
    TLineTextParser FParser;
    TFieldList FDataList;
    int FColumnCount = 0;
    bool FEndOfData = false;
    std::int64_t FRecordCount = 0;
    /// Byte offset of line StartRow.
    std::int64_t FStartOffset = 0;
    std::string FBracketChars;
    TDateFormatDetector FDateFormatDetector;
    /// Text of a record that spans lines or whose brackets were replaced; storage kept across
    /// records.
    std::string FRecordText;
    /// Fields of the current record as read, before it was filled up to ColumnCount.
    std::size_t FReadFieldCount = 0;
    /// The quote character as UTF-8, and the character it was made for.
    std::string FQuoteText;
    char32_t FQuoteTextOf = 0;
};

} // namespace kestrin
