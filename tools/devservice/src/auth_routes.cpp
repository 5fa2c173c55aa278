// The authentication service: password and refresh grants, sign-out.
#include "clock.hpp"
#include "gateway.hpp"
#include "routes.hpp"

namespace devservice {
namespace {

// Each error body repeats the HTTP status as code, beside a machine error_code and a readable msg.
Reply auth_error(int status, const char* error_code, const std::string& msg) {
    return json_reply(status, {{"code", status}, {"error_code", error_code}, {"msg", msg}});
}

// Builds the user object sent with each token reply. The two confirmation timestamps appear only
// for confirmed accounts. last_sign_in_at and updated_at take the current time on every call, so
// they change with each grant or refresh.
Json user_json(const SeedAccount& account) {
    bool confirmed = account.confirmed;
    Json user_metadata = Json::object();
    if (account.full_name) user_metadata["full_name"] = *account.full_name;
    user_metadata["email"] = account.email;
    user_metadata["email_verified"] = confirmed;
    Json user = Json::object();
    user["id"] = account.id;
    user["aud"] = "authenticated";
    user["role"] = "authenticated";
    user["email"] = account.email;
    if (confirmed) user["email_confirmed_at"] = account.created_at;
    user["phone"] = "";
    if (confirmed) user["confirmed_at"] = account.created_at;
    user["last_sign_in_at"] = iso_time(now_s());
    user["app_metadata"] = {{"provider", "email"}, {"providers", Json::array({"email"})}};
    user["user_metadata"] = std::move(user_metadata);
    user["identities"] = Json::array();
    user["created_at"] = account.created_at;
    user["updated_at"] = iso_time(now_s());
    user["is_anonymous"] = false;
    return user;
}

// expires_in is left out when the grant lacks it, while expires_at is always sent, in seconds.
Reply token_reply(const Grant& grant) {
    Json body = Json::object();
    body["access_token"] = grant.access_token;
    body["token_type"] = "bearer";
    if (grant.expires_in) body["expires_in"] = *grant.expires_in;
    body["expires_at"] = grant.expires_at_s;
    body["refresh_token"] = grant.refresh_token;
    body["user"] = user_json(grant.account);
    return json_reply(200, body);
}

// Checks run in order: email, then password, then credentials, then confirmation. An unknown email
// and a wrong password get the same invalid_credentials reply. An unconfirmed account signs in
// only when allow_unconfirmed_sign_in is set.
Reply password_grant(Service& service, const Json& body) {
    auto email = string_field(body, "email");
    auto password = string_field(body, "password");
    if (!email || email->empty())
        return auth_error(400, "validation_failed", "missing email or phone");
    if (!password || password->empty())
        return auth_error(400, "validation_failed", "missing password");
    auto account = service.state.account_by_email(*email);
    if (!account || account->password != *password) {
        return auth_error(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!account->confirmed && !account->allow_unconfirmed_sign_in) {
        return auth_error(400, "email_not_confirmed", "Email not confirmed");
    }
    // Each successful sign-in opens a new session, and its tokens and account fill the reply.
    return token_reply(service.state.open_session(*account));
}

// An empty or missing token is a validation error. A spent token gets its own already-used error,
// and every other refusal is reported as not found.
Reply refresh_grant(Service& service, const Json& body) {
    auto token = string_field(body, "refresh_token");
    if (!token || token->empty())
        return auth_error(400, "validation_failed", "refresh_token required");
    auto grant = service.state.refresh(*token);
    if (grant) return token_reply(*grant);
    if (grant.error() == RefreshRefusal::spent) {
        return auth_error(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    return auth_error(400, "refresh_token_not_found",
                      "Invalid Refresh Token: Refresh Token Not Found");
}

}  // namespace

// The grant type is a request parameter, while the credentials come from the JSON body. A body
// that fails to parse or is not an object is refused before the grant type is read. Any grant type
// other than the two is refused as unsupported.
Reply handle_token(Service& service, const httplib::Request& request) {
    Json body = parse_json_body(request);
    if (body.is_discarded() || !body.is_object()) {
        return auth_error(400, "bad_json", "Could not parse request body as JSON");
    }
    std::string grant = request.get_param_value("grant_type");
    if (grant == "password") return password_grant(service, body);
    if (grant == "refresh_token") return refresh_grant(service, body);
    return auth_error(400, "validation_failed", "unsupported_grant_type");
}

Reply handle_logout(Service& service, const httplib::Request& request) {
    Caller caller = identify_caller(request, service.state);
    // A missing bearer token is 401. Invalid and expired tokens are both 403, with different
    // messages, and only ok falls through.
    switch (caller.state) {
        case BearerState::missing:
            return auth_error(401, "no_authorization", "This endpoint requires a Bearer token");
        case BearerState::invalid:
            return auth_error(
                403, "bad_jwt",
                "invalid JWT: unable to parse or verify signature, token is malformed");
        case BearerState::expired:
            return auth_error(403, "bad_jwt",
                              "invalid JWT: unable to parse or verify signature, token has invalid "
                              "claims: token is expired");
        case BearerState::ok:
            break;
    }
    // Ends only the caller's own session, then answers 204 with no body.
    service.state.end_session(caller.session_id);
    return empty_reply(204);
}

}  // namespace devservice
