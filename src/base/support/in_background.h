#pragma once

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// What a piece of background work ended with: its value, or the exception it threw.
template<class Result>
struct BackgroundOutcome
{
    using Value = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    std::optional<Value> value;
    std::exception_ptr failure;

    // The value, or the work's exception thrown again as it was.
    Result take()
    {
        if (failure)
            std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<Result>)
            return std::move(*value);
    }
};

// Runs a blocking piece of work (unpacking an archive, hashing a large file) on Qt's thread
// pool, for a coroutine to await without blocking its thread, so the window keeps painting
// and the CLI keeps answering signals meanwhile. The work must not touch objects the caller's
// thread uses. Await it as a named future and take the outcome afterwards:
//
//     auto unpacking = inBackground([from, to] { extractArchive(from, to); });
//     co_await unpacking;
//     unpacking.result().take(); // throws what the work threw
//
// (GCC 12 destroys temporaries with destructors inside a co_await expression more than once,
// so neither the work nor the future should be a temporary there.)
template<class Work>
auto inBackground(Work work) -> QFuture<BackgroundOutcome<std::invoke_result_t<Work>>>
{
    using Result = std::invoke_result_t<Work>;
    return QtConcurrent::run([work = std::move(work)]() mutable {
        BackgroundOutcome<Result> outcome;
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                outcome.value.emplace();
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
}
