#pragma once
// Reading files that come from outside (Access databases, workbooks, any
// import source) in a child process. The libraries and readers that parse
// them may crash, loop or swallow memory on a damaged file; in a child that
// costs the child only. The child is a fork of this process: it runs the
// given work with a memory limit, the parent waits up to a time limit and
// gets back the bytes the work returned, or an Error saying why there are
// none ("读文件的进程崩溃了（信号11）", "读文件超过了20秒" ...). The program
// itself lives on.
#include <QByteArray>
#include <functional>

#include "common/errors.h"

namespace tess {

struct ChildLimits {
    int seconds = 30;                       // wall-clock time the parent waits
    qint64 memoryBytes = qint64(1) << 30;   // address space the work may add
};

// Runs work in a child process and returns what it returned. An Error the
// work throws comes back as an Error with the same text; a crash, a hang
// past the time limit or running out of memory become an Error naming the
// reason. While the parent waits, the busy cursor shows.
QByteArray runInChild(const std::function<QByteArray()>& work, const ChildLimits& limits = {});

// True inside the child: it must not touch windows, cursors or the event loop.
bool inChildProcess();

} // namespace tess
