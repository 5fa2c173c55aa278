#pragma once
// Error propagation for std::expected: the happy path reads straight down.
// HUB_TRY yields the value or returns the error; HUB_CO_TRY is its twin for coroutines.
//
// The value is handed on the way the result came in: moved out of a temporary or of
// `std::move(name)`, copied from a plain `name` (which therefore keeps its value).
// In a coroutine, name the awaited result first: `auto r = co_await f(); T v =
// HUB_CO_TRY(std::move(r));` (g++ 12 fails on a co_await inside the macro).

#include <expected>
#include <utility>

#define HUB_TRY(expr)                                                                     \
    ({                                                                                    \
        auto&& hub_try_result_ = (expr);                                                  \
        if (!hub_try_result_) return std::unexpected(std::move(hub_try_result_).error()); \
        std::forward<decltype(hub_try_result_)>(hub_try_result_).value();                 \
    })

#define HUB_CO_TRY(expr)                                                                     \
    ({                                                                                       \
        auto&& hub_try_result_ = (expr);                                                     \
        if (!hub_try_result_) co_return std::unexpected(std::move(hub_try_result_).error()); \
        std::forward<decltype(hub_try_result_)>(hub_try_result_).value();                    \
    })
