#pragma once

#include "session/MruList.h"

namespace kestrin {

/// The SQL files recently opened or saved in a query window ("SqlFileList" of the per-user store).
class TSqlMruList : public TMruList {
public:
    TSqlMruList() : TMruList("SqlFileList") {}
};

} // namespace kestrin
