/*
 * Implements the database record sink by forwarding to a borrowed table structure. Every hook
 * answers empty, false or does nothing until SetTableStruct binds one, and that call also hands
 * the structure to the statement builder.
 */
#include "writing/DBWriter.h"

#include "values/DBTableStruct.h"
#include "writing/SqlCreator.h"

namespace kestrin {

TDBWriter::TDBWriter() : FSqlCreator(std::make_unique<TSqlCreator>()) {}

TDBWriter::~TDBWriter() = default;

std::vector<std::string> TDBWriter::GetFieldNames() const {
    if (!FTableStruct) {
        return {};
    }
    return FTableStruct->FieldNames;
}

bool TDBWriter::NeedReadSourceSample() const {
    return FTableStruct && FTableStruct->NeedsSample();
}

void TDBWriter::ReadSourceSample(const TSampleRows& rows) {
    if (FTableStruct) {
        FTableStruct->ReadSourceSample(rows);
    }
}

void TDBWriter::SetTableStruct(TDBTableStruct& tableStruct) {
    // Only a pointer is kept, so the structure must outlive this writer or be rebound before the
    // writer uses it again.
    FTableStruct = &tableStruct;
    FSqlCreator->SetTableStruct(tableStruct);
}

std::string TDBWriter::GetImportMode() const {
    return FTableStruct ? FTableStruct->ImportMode : std::string();
}

} // namespace kestrin
