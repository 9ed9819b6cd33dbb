#pragma once

#include "base/support/debug_log.h"
#include "base/support/quorvel_exception.h"

#include <QCoro/QCoroTask>

#include <exception>

// Lets a started task run on without anyone awaiting it. QCoro tasks start at once and free
// their frame when they end, so dropping the handle is enough; a failure no one awaits would
// vanish, so it goes to the debug log under the given scope.
template<class T>
void fireAndForget(QCoro::Task<T> task, const char *scope)
{
    [](QCoro::Task<T> running, const char *where) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception &failure) {
            debugLog(where, QStringLiteral("unawaited task failed: ") + exceptionText(failure));
        }
    }(std::move(task), scope);
}
