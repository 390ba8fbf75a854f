#pragma once
// The field rules a main window holds for its table slots.
#include <functional>
#include <map>

#include <QHash>
#include <vector>

#include "runtime/rules/addsubtract.h"
#include "runtime/rules/autonumber.h"
#include "runtime/rules/duplicates.h"

namespace tess::rules {

// What runs when a record is written, always in the order of its steps: the
// duplicate warning before the add/subtract propagation, and that before the
// summation into the master. The steps run inside the record's write
// transaction (DataSet::onWritten): a step that throws takes the record and
// every step's statements back. What a step has to tell the user waits until
// the outermost write is over (tell(), then shown by flush()).
class AfterWrite {
public:
    enum Step { DuplicateCheck = 10, AddSubtract = 20, Summation = 30 };
    using Handler = std::function<void(const QString& slot, DataSet* ds)>;
    void add(int step, Handler h) { steps.emplace(step, std::move(h)); }
    void run(const QString& slot, DataSet* ds)
    {
        if (depth == 0)
            notices.clear();
        ++depth;
        try {
            for (const auto& [step, h] : steps)
                h(slot, ds);
        } catch (...) {
            if (--depth == 0)
                notices.clear();
            throw;
        }
        --depth;
    }
    // Whether a write's steps are running (a write inside another's).
    bool running() const { return depth > 0; }
    void tell(std::function<void()> notice) { notices.push_back(std::move(notice)); }
    // After the outermost write: shows what the steps had to say.
    void flush()
    {
        if (depth > 0)
            return;
        const auto pending = std::move(notices);
        notices.clear();
        for (const auto& n : pending)
            n();
    }

private:
    std::multimap<int, Handler> steps;
    std::vector<std::function<void()>> notices;
    int depth = 0;
};

struct FieldRules {
    Numbering numbering;
    DuplicateWatch duplicates;
    AddSubtract addSubtract;
    AfterWrite afterWrite;
    QHash<QString, QStringList> formulas;   // slot -> result fields with a formula
};

} // namespace tess::rules
