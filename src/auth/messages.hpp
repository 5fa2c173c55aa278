/*
 * Fixed texts for session and sign-in failures. The plain constants are shown to the user as they
 * are. KEYCHAIN_PREFIX starts a user message that the store's error completes. The LOG_ constants
 * are prefixes for diagnostic log lines, with the failure's detail appended.
 */
#pragma once
// What the user is told when the session or the sign-in service fails.

#include <string_view>

namespace hub::auth {

inline constexpr std::string_view SESSION_ENDED = "Your session has ended. Please sign in again.";
inline constexpr std::string_view CONFIRM_EMAIL =
    "Confirm your email address first \u2014 check your inbox for the link we sent.";
inline constexpr std::string_view WRONG_CREDENTIALS =
    "That email and password do not match an account.";
inline constexpr std::string_view TOO_MANY_ATTEMPTS =
    "Too many attempts. Wait a minute or two, then try again.";
inline constexpr std::string_view SERVICE_TROUBLE =
    "ZORVA Works is having trouble right now. Try again shortly.";
inline constexpr std::string_view UNREADABLE_TOKEN_REPLY =
    "The sign-in server sent a reply we could not read.";
// The adjacent string literals are joined by the compiler, so the trailing spaces inside them are
// what separate the words.
inline constexpr std::string_view KEYCHAIN_READ_REFUSED =
    "Could not read your saved sign-in from the keychain, so you will need to sign in again. This "
    "normally "
    "happens after the Hub has been updated.";
inline constexpr std::string_view KEYCHAIN_PREFIX = "Could not use the system keychain: ";

// Each LOG_ text ends in ": " because the detail follows it directly.
inline constexpr std::string_view LOG_REFRESH_NOT_SAVED =
    "[hub] refreshed, but could not save the session: ";
inline constexpr std::string_view LOG_SIGN_IN_NOT_SAVED =
    "[hub] signed in, but staying signed in will not work: ";
inline constexpr std::string_view LOG_KEYCHAIN_READ_REFUSED = "[hub] keychain read refused: ";
inline constexpr std::string_view LOG_NO_KEYCHAIN =
    "[hub] no keychain on the session bus, so sign-ins are not kept: ";

}  // namespace hub::auth
