#pragma once
// Runs every modal window through fn while the guard lives (windows opened
// from inside fn too), then returns the result fn left the window with.
#include <QDialog>
#include <functional>

#include "common/modal.h"

namespace tess::test {

struct ModalScript {
    ModalRunner previous;
    explicit ModalScript(std::function<void(QDialog&)> fn)
    {
        previous = setModalRunner([fn](QDialog& d) {
            d.show();
            fn(d);
            return d.result();
        });
    }
    ~ModalScript() { setModalRunner(previous); }
};

} // namespace tess::test
