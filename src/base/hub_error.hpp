#pragma once
// The one error of every command: a kind the front end can act on, and the sentence it shows.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace hub {

enum class ErrorKind : std::uint8_t {
    Offline,
    Credentials,
    SessionExpired,
    Server,
    Keychain,
    Untrusted,
    NotYetReleased,
    Internal,
};
// Internal stays the last kind.
inline constexpr std::size_t ERROR_KIND_COUNT = static_cast<std::size_t>(ErrorKind::Internal) + 1;

struct HubError {
    ErrorKind kind = ErrorKind::Internal;
    std::string message;

    friend bool operator==(const HubError&, const HubError&) = default;
};

template <class T>
using Result = std::expected<T, HubError>;
using Status = std::expected<void, HubError>;

inline constexpr std::string_view INTERNAL_PREFIX = "Something went wrong: ";
inline constexpr std::string_view OFFLINE_MESSAGE =
    "Could not reach ZORVA Works. Check your internet connection and try again.";
inline constexpr std::string_view UNREADABLE_REPLY_MESSAGE =
    "The server sent something we could not read.";

HubError hub_error(ErrorKind kind, std::string_view text);
HubError server_error(std::string_view text);
HubError internal_error(std::string text);
// An operating-system or library error: its description, then " (os error N)" for a system code.
HubError internal_error(const std::error_code& error);
HubError internal_error(const std::system_error& error);
// Work that ended by an exception instead of an answer: "a background task failed: {what}".
inline constexpr std::string_view TASK_FAILED = "a background task failed: ";
HubError task_failed_error(std::string_view what);

// The wire name of a kind ("session_expired"); never a number.
std::string_view error_kind_name(ErrorKind kind);
// The variant name used by the debug form ("SessionExpired").
std::string_view error_kind_variant(ErrorKind kind);

// The message alone.
std::string hub_error_display(const HubError& error);
// HubError { kind: Offline, message: "…" }
std::string hub_error_debug(const HubError& error);
// {"kind":"offline","message":"…"}
std::string serialize_hub_error(const HubError& error);
std::string serialize_error_kind(ErrorKind kind);

// "No such file or directory (os error 2)" for a system error; the library's text otherwise.
std::string describe_error_code(const std::error_code& error);

}  // namespace hub
