#pragma once
// The updater's own description of a failure. The commands put it inside their messages.

#include <expected>
#include <string>

namespace hub::update {

struct UpdaterError {
    std::string description;
};

template <class T>
using UpdaterResult = std::expected<T, UpdaterError>;

inline std::unexpected<UpdaterError> updater_error(std::string description) {
    return std::unexpected(UpdaterError{std::move(description)});
}

}  // namespace hub::update
