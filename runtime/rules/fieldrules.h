#pragma once
// The field rules a main window holds for its table slots.
#include "runtime/rules/autonumber.h"

namespace tess::rules {

struct FieldRules {
    Numbering numbering;
};

} // namespace tess::rules
