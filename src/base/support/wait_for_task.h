#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop and returns its result, rethrowing its
// failure. (QCoro's own waitFor never returns when the task throws.) For the command-line
// tool and tests; the GUI never blocks on a task.
namespace detail {
template<typename T>
QCoro::Task<> captureTask(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error, bool *done,
                          QEventLoop *loop)
{
    try {
        result->emplace(co_await task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}

inline QCoro::Task<> captureVoidTask(QCoro::Task<> task, std::exception_ptr *error, bool *done, QEventLoop *loop)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

namespace detail {
// The task writes its outcome into this frame, so it is never left before the task is done:
// a loop ended from outside (QCoreApplication::exit ends every loop, and every later one at
// once) would otherwise leave the task to write into a frame that is gone.
inline void runUntil(const bool &done, QEventLoop &loop)
{
    if (!done)
        loop.exec();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace detail

template<typename T>
T waitForTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        detail::captureVoidTask(std::move(task), &error, &done, &loop);
        detail::runUntil(done, loop);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        detail::captureTask(std::move(task), &result, &error, &done, &loop);
        detail::runUntil(done, loop);
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}
