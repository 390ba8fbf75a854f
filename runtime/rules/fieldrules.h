#pragma once
// The field rules a main window holds for its table slots.
#include <functional>
#include <map>

#include "runtime/rules/autonumber.h"
#include "runtime/rules/duplicates.h"

namespace tess::rules {

// What runs after a record is written, always in the order of its steps:
// the duplicate warning before the add/subtract propagation, and that before
// the summation into the master.
class AfterWrite {
public:
    enum Step { DuplicateCheck = 10, AddSubtract = 20, Summation = 30 };
    using Handler = std::function<void(const QString& slot, DataSet* ds)>;
    void add(int step, Handler h) { steps.emplace(step, std::move(h)); }
    void run(const QString& slot, DataSet* ds) const
    {
        for (const auto& [step, h] : steps)
            h(slot, ds);
    }

private:
    std::multimap<int, Handler> steps;
};

struct FieldRules {
    Numbering numbering;
    DuplicateWatch duplicates;
    AfterWrite afterWrite;
};

} // namespace tess::rules
