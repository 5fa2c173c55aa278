/*
 * Each parser reads one whole reply text into its record through parse_whole; each writer
 * serialises through to_json.
 */
#include "records/auth_records.hpp"

namespace hub::records {

ReadResult<TokenResponse> parse_token_response(std::string_view text) {
    return parse_whole<TokenResponse>(text);
}

ReadResult<AuthErrorBody> parse_auth_error(std::string_view text) {
    return parse_whole<AuthErrorBody>(text);
}

std::string write_account_json(const Account& account) { return to_json(account); }

// The same text as write_account_json, under the name used for sign_in.
std::string account_response(const Account& account) { return write_account_json(account); }

std::string account_or_null_response(const std::optional<Account>& account) {
    return to_json(account);
}

}  // namespace hub::records
