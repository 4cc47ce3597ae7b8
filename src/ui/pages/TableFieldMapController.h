#pragma once
// The column map of a table destination: the table's fields and its update key.

#include "ui/pages/FieldMapController.h"

namespace kestrin {

class TTableDestOptions;

class TTableFieldMapController : public TFieldMapController {
public:
    /// Keeps the destination as table options (a destination of another kind raises the cast
    /// error).
    void SetDestOptions(TDestOptions* dest) override;
    /// The table's fields, read from the database when the structure does not hold that table yet.
    void ShowTableFields() override;

protected:
    std::vector<std::string> TableFields() const override;
    std::string UpdateKey() const override;

private:
    TTableDestOptions* FTableDest = nullptr;
};

} // namespace kestrin
