#pragma once
// Error propagation for std::expected: the happy path reads straight down.
// HUB_TRY yields the value or returns the error; HUB_CO_TRY is its twin for coroutines.

#include <expected>
#include <utility>

#define HUB_TRY(expr)                                                                     \
    ({                                                                                    \
        auto&& hub_try_result_ = (expr);                                                  \
        if (!hub_try_result_) return std::unexpected(std::move(hub_try_result_).error()); \
        std::move(hub_try_result_).value();                                               \
    })

#define HUB_CO_TRY(expr)                                                                     \
    ({                                                                                       \
        auto&& hub_try_result_ = (expr);                                                     \
        if (!hub_try_result_) co_return std::unexpected(std::move(hub_try_result_).error()); \
        std::move(hub_try_result_).value();                                                  \
    })
