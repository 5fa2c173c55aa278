/*
 * Records for the authentication service's token and error replies, and the Account handed to the
 * front end. Each RecordTraits specialisation pairs a record's members with their JSON keys and
 * kinds, which parse_whole and to_json go by, and each table sets deny_unknown to false so replies
 * may carry keys not listed.
 */
#pragma once
// Replies of the authentication service, and the account the front end sees.

#include <cstdint>
#include <optional>
#include <string>

#include "records/field_table.hpp"

namespace hub::records {

struct UserResponse {
    std::string id;
    // Optional here, while Account::email is a plain string.
    std::optional<std::string> email;
    std::optional<std::string> email_confirmed_at;
};

struct TokenResponse {
    std::string access_token;
    std::string refresh_token;
    // The only optional key of a token reply; both tokens and user have no FieldKind.
    std::optional<std::int64_t> expires_in;
    // Read as a nested object through UserResponse's own table.
    UserResponse user;
};

// Every key is optional, so any JSON object reads as an error body, even one with none of these
// keys.
struct AuthErrorBody {
    std::optional<std::string> error;
    std::optional<std::string> error_code;
    std::optional<std::string> error_description;
    // msg and message are separate keys, so a body may fill either or both.
    std::optional<std::string> msg;
    std::optional<std::string> message;
};

struct Account {
    std::string id;
    std::string email;
    // A plain bool, unlike the optional timestamp in UserResponse.
    bool email_confirmed = false;
};

template <>
struct RecordTraits<UserResponse> {
    static constexpr std::string_view name = "UserResponse";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&UserResponse::id>("id"),
        field<&UserResponse::email>("email", FieldKind::Optional),
        field<&UserResponse::email_confirmed_at>("email_confirmed_at", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<TokenResponse> {
    static constexpr std::string_view name = "TokenResponse";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&TokenResponse::access_token>("access_token"),
        field<&TokenResponse::refresh_token>("refresh_token"),
        field<&TokenResponse::expires_in>("expires_in", FieldKind::Optional),
        field<&TokenResponse::user>("user"),
    };
};

template <>
struct RecordTraits<AuthErrorBody> {
    static constexpr std::string_view name = "AuthErrorBody";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&AuthErrorBody::error>("error", FieldKind::Optional),
        field<&AuthErrorBody::error_code>("error_code", FieldKind::Optional),
        field<&AuthErrorBody::error_description>("error_description", FieldKind::Optional),
        field<&AuthErrorBody::msg>("msg", FieldKind::Optional),
        field<&AuthErrorBody::message>("message", FieldKind::Optional),
    };
};

template <>
struct RecordTraits<Account> {
    static constexpr std::string_view name = "Account";
    static constexpr bool deny_unknown = false;
    static constexpr std::array fields{
        field<&Account::id>("id"),
        field<&Account::email>("email"),
        field<&Account::email_confirmed>("email_confirmed"),
    };
};

[[nodiscard]] ReadResult<TokenResponse> parse_token_response(std::string_view text);
[[nodiscard]] ReadResult<AuthErrorBody> parse_auth_error(std::string_view text);

std::string write_account_json(const Account& account);
// The result of sign_in.
std::string account_response(const Account& account);
// The result of current_account and restore_session: the account, or null.
std::string account_or_null_response(const std::optional<Account>& account);

}  // namespace hub::records
