#pragma once
// One item of a session: one source written to one destination. The item turns the session's
// option groups into a ready record source and record sink for the record loop.

#include <memory>

namespace kestrin {

class TBadFileCreator;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TConvertTypeOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

/// Prepares the reader and the writer of one item. The option groups are set by the session
/// before each item and borrowed; the reader and the writer belong to the option groups; the
/// bad-row file writer and a row-window reader belong to the item.
class TConvertItem {
public:
    TConvertItem();
    ~TConvertItem();
    TConvertItem(const TConvertItem&) = delete;
    TConvertItem& operator=(const TConvertItem&) = delete;

    TConvertTypeOptions* ConvertTypeOptions = nullptr;
    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
    /// The session has more than one item.
    bool IsMultiItem = false;

    /// Obtained by `Prepare`.
    TDataReader* DataReader = nullptr;
    /// Obtained by `Prepare`; items of a set after the first keep the writer of the set.
    TDataWriter* DataWriter = nullptr;

    TBadFileCreator& BadFileCreator() const { return *FBadFileCreator; }

    /// Prepares the source, the destination (once per set), the row selection and the writer's
    /// source-dependent settings, logging each step at debug level.
    void Prepare();
    /// With rows type "Part": checks the skip count against the source and narrows the reader to
    /// the chosen window of rows.
    void ConfigDataReaderWithConvertRowsSelectOptions();
    /// Binds the bad-row file to the opened reader and checks that the destination has a field
    /// for every source column.
    void DoAfterDataReaderOpen();
    /// True when `Prepare` prepares the destination: always outside a set; in a set for its first
    /// item, or for the first item that gets this far when the earlier ones failed before.
    bool NeedsDestinationPrepare() const;
    /// The destination options' answer: false skips the record loop for the item.
    bool CanConvert() const;

    /// True once the destination of the current set has been prepared (always re-prepared for an
    /// item outside a set and for the first item of a set).
    bool SetWriterPrepared() const { return FSetWriterPrepared; }
    /// Forgets the writer of the finished set, so the next set prepares its destination again.
    void ResetSet();

private:
    void CheckColumnCount();

    std::unique_ptr<TBadFileCreator> FBadFileCreator;
    /// The row window over the source reader when rows type is "Part".
    std::unique_ptr<TPartRowDataReader> FPartRowReader;
    bool FSetWriterPrepared = false;
};

} // namespace kestrin
