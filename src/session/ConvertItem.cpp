/*
 * Turns the borrowed option groups of one item into a prepared reader and writer. Prepare runs
 * first: the source prepares and yields its reader, the destination is prepared unless an earlier
 * item of the same set already did, the reader may be narrowed to a row window, and the writer
 * takes the source's structure and sample. DoAfterDataReaderOpen follows once the reader is open,
 * and ResetSet closes a set.
 */
#include "session/ConvertItem.h"

#include "app/Log.h"
#include "platform/TextConv.h"
#include "session/ConvertOptions.h"
#include "session/DestOptions.h"
#include "session/SourceOptions.h"
#include "textsource/DataReader.h"
#include "textsource/PartRowDataReader.h"
#include "writing/BadFileCreator.h"
#include "writing/DataWriter.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace kestrin {

namespace {

/// A preparation step, on the global logger and on the command-line logger (whose file threshold
/// normally keeps debug lines out).
void LogStep(std::string_view step) {
    Global().Debug(step);
    TLog::GetLogger("cmdline").Debug(step);
}

// Fails with std::logic_error naming the missing part, before any step can run on a null pointer.
template <class T> T& Required(T* object, const char* name) {
    if (!object) {
        throw std::logic_error(std::string("TConvertItem: no ") + name);
    }
    return *object;
}

} // namespace

TConvertItem::TConvertItem() : FBadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Prepare() {
    TSourceOptions& source = Required(SourceOptions, "source options");
    TDestOptions& dest = Required(DestOptions, "destination options");

    LogStep("SourceOptions.PrepareConvert");
    source.PrepareConvert();
    LogStep("SourceOptions.DataReader");
    DataReader = &source.GetDataReader();
    // The bad-row file must not keep pointing at the row window it is about to lose.
    FBadFileCreator->ClearDataReader();
    FPartRowReader.reset();

    // Skipped for later items of a set: DataWriter then keeps the writer obtained by the earlier
    // item.
    if (NeedsDestinationPrepare()) {
        LogStep("DestOptions.PrepareConvert");
        dest.PrepareConvert();
        LogStep("DestOptions.DataWriter");
        DataWriter = dest.DataWriter;
        // Outside a set this stays false, so the next item prepares its destination again.
        FSetWriterPrepared = dest.InSet;
    }
    TDataWriter& writer = Required(DataWriter, "data writer");

    LogStep("ConfigDataReaderWithConvertRowsSelectOptions");
    ConfigDataReaderWithConvertRowsSelectOptions();
    if (writer.NeedInitBySourceTableStruct()) {
        LogStep("FDataWriter.InitBySourceTableStruct");
        writer.InitBySourceTableStruct(source.TableStruct());
    }
    const bool toTable = ConvertTypeOptions && ConvertTypeOptions->DestType == "Table";
    // The sample is read only for a multi-item session or a "Table" destination, and only if the
    // writer asks for one.
    if ((IsMultiItem || toTable) && writer.NeedReadSourceSample()) {
        LogStep("FDataWriter.ReadSourceSample");
        writer.ReadSourceSample(source.SampleRows);
    }

    std::string text;
    source.Describe(text);
    Global().Debug(text);
    dest.Describe(text);
    Global().Debug(text);
    Global().Debug(DataReader->Describe());
    Global().Debug(writer.GetClassDescription());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    // No row selection, or any rows type other than "part" in any ASCII letter case, leaves the
    // source reader whole.
    if (!RowsSelectOptions || AsciiLower(RowsSelectOptions->LoadRowsType) != "part") {
        return;
    }
    TDataReader& reader = Required(DataReader, "data reader");
    const std::int64_t skipRows = RowsSelectOptions->SkipRows;
    const std::int64_t total = reader.RowCount();
    // A row count of 0 or less skips the check. With 10 rows, SkipRows 10 fails (10 < 11) while
    // SkipRows 9 passes.
    if (total > 0 && total < skipRows + 1) {
        throw std::runtime_error("Error: Skip rows (" + std::to_string(skipRows) + ") >= Total rows (" +
                                 std::to_string(total) + ")");
    }
    auto window = std::make_unique<TPartRowDataReader>(reader, RowsSelectOptions->LoadRows, skipRows + 1);
    FPartRowReader = std::move(window);
    // The item owns the window and DataReader points to it; the source's own reader stays with the
    // source options.
    DataReader = FPartRowReader.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    FBadFileCreator->SetDataReader(Required(DataReader, "data reader"));
    CheckColumnCount();
}

void TConvertItem::CheckColumnCount() {
    const int read = DataReader->ColumnCount();
    const int write = Required(DataWriter, "data writer").WriteColumnCount();
    // More destination fields than source columns are accepted; fewer throw.
    if (write < read) {
        const int selected = SourceOptions ? SourceOptions->SelectedColumnCount() : 0;
        const int origin = SourceOptions ? SourceOptions->OriginColumnCount() : 0;
        // snprintf cuts the message at 255 characters rather than overrun the buffer.
        std::array<char, 256> buffer{};
        std::snprintf(buffer.data(), buffer.size(),
                      "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                      "SourceOptions.OriginColumnCount: %d. ",
                      read, write, selected, origin);
        throw std::runtime_error(buffer.data());
    }
}

bool TConvertItem::NeedsDestinationPrepare() const {
    // Items of a set share one writer run: the destination is prepared for the first item of the
    // set that gets this far, whichever index it has.
    return !DestOptions || !DestOptions->InSet || DestOptions->FirstInSet || !FSetWriterPrepared ||
           !DataWriter;
}

bool TConvertItem::CanConvert() const {
    return DestOptions && DestOptions->CanConvert();
}

void TConvertItem::ResetSet() {
    FSetWriterPrepared = false;
}

} // namespace kestrin
