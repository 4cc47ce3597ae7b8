#pragma once
// The eight top-level controllers of a wizard, bound to the wizard's packages and to the session's
// option groups, with the routing of changes between them, the form mapper and the save-load
// agent.

#include "ui/wizard/ConvertSessionFormMapper.h"
#include "ui/wizard/ConvertSessionSaveLoadAgent.h"

#include <memory>
#include <vector>

namespace kestrin {

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertUIPackage;
class TDataConvertController;
class TSessionManager;

class TConvertSessionViewConfiguration {
public:
    /// Makes the controllers (by the factory, for the session's convert type), routes their
    /// changes, hands them their option groups and binds them to the package's parts, which must
    /// be bound to their pages already. Nothing is loaded from the session.
    TConvertSessionViewConfiguration(TConvertSession& session, TConvertUIPackage& package,
                                     TConvertSessionObjectFactory& factory, TSessionManager& manager);
    ~TConvertSessionViewConfiguration();
    TConvertSessionViewConfiguration(const TConvertSessionViewConfiguration&) = delete;
    TConvertSessionViewConfiguration& operator=(const TConvertSessionViewConfiguration&) = delete;

    TDataConvertController* SourceSetController = nullptr;
    TDataConvertController* DestSetController = nullptr;
    TDataConvertController* ItemMapController = nullptr;
    TDataConvertController* FieldMapController = nullptr;
    TDataConvertController* PreviewController = nullptr;
    TDataConvertController* RowsSelectController = nullptr;
    TDataConvertController* ExecuteController = nullptr;
    TDataConvertController* MiscController = nullptr;

    TConvertSessionFormMapper& FormMapper() { return FFormMapper; }
    TConvertSessionSaveLoadAgent& SaveLoadAgent() { return *FAgent; }

    /// The reactions to a change of the source, the destination and the field mapping.
    void SourceChanged();
    void DestChanged();
    void MappingChanged();

private:
    /// The controllers, owned, in member order.
    std::vector<std::unique_ptr<TDataConvertController>> FControllers;
    TConvertSessionFormMapper FFormMapper;
    std::unique_ptr<TConvertSessionSaveLoadAgent> FAgent;
};

} // namespace kestrin
