// The data interface: the account's product view, its account row and the
// claim of pending purchases. Rows are filtered by the caller's account the
// way row-level security filters them on the hosted project.
#include <filesystem>

#include "gateway.hpp"
#include "routes.hpp"
#include "table_query.hpp"

namespace devservice {
namespace {

constexpr const char* REST_PREFIX = "/rest/v1/";
constexpr const char* RPC_PREFIX = "/rest/v1/rpc/";
// The only function name answered; any other name under the rpc prefix gets the 404 below.
constexpr const char* CLAIM_RPC = "rpc_claim_pending_purchases_v2";

// The columns each table offers, passed to query_table with that table's rows.
const std::vector<std::string> PRODUCT_COLUMNS = {
    "product_slug",     "product_name",         "kind", "latest_version", "latest_released_at",
    "release_notes_md", "latest_download_sizes"};
const std::vector<std::string> ACCOUNT_COLUMNS = {"id", "email", "full_name", "created_at"};

Json optional_json(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Seeded sizes are used as given. Otherwise a product with a latest version lists each artifact
// whose file size can be read, by platform, and leaves out files that cannot be read. A product
// with no latest version gets an empty object.
Json download_sizes(const SeedProduct& product) {
    if (product.download_sizes) return *product.download_sizes;
    Json sizes = Json::object();
    if (!product.latest_version) return sizes;
    for (const auto& [platform, artifact] : product.artifacts) {
        std::error_code error;
        auto size = std::filesystem::file_size(artifact.file, error);
        if (!error) sizes[platform] = size;
    }
    return sizes;
}

// Every product column is always present; an absent optional text becomes JSON null.
Json product_row(const SeedProduct& product) {
    Json row = Json::object();
    row["product_slug"] = product.slug;
    row["product_name"] = product.name;
    row["kind"] = product.kind;
    row["latest_version"] = optional_json(product.latest_version);
    row["latest_released_at"] = optional_json(product.released_at);
    row["release_notes_md"] = optional_json(product.release_notes_md);
    row["latest_download_sizes"] = download_sizes(product);
    return row;
}

Json account_row(const SeedAccount& account) {
    Json row = Json::object();
    row["id"] = account.id;
    row["email"] = account.email;
    row["full_name"] = optional_json(account.full_name);
    row["created_at"] = account.created_at;
    return row;
}

// PostgREST's refusal for a caller without a usable token, or nothing.
std::optional<Reply> refuse_caller(const Caller& caller, const std::string& what) {
    // Token refusals also carry a WWW-Authenticate header whose description repeats the message. A
    // missing token instead gets a plain permission error naming the table, view or function.
    auto jwt_refusal = [](const std::string& code, const std::string& message) {
        Reply reply = postgrest_error(401, code, message);
        reply.headers.emplace_back(
            "WWW-Authenticate",
            "Bearer error=\"invalid_token\", error_description=\"" + message + "\"");
        return reply;
    };
    switch (caller.state) {
        case BearerState::ok:
            return std::nullopt;
        case BearerState::missing:
            return postgrest_error(401, "42501", "permission denied for " + what);
        case BearerState::invalid:
            return jwt_refusal("PGRST301", "No suitable key or wrong key type");
        case BearerState::expired:
            return jwt_refusal("PGRST303", "JWT expired");
    }
    return std::nullopt;
}

Reply rows_reply(std::expected<Json, Reply> rows) {
    if (!rows) return rows.error();
    Reply reply = json_reply(200, *rows);
    std::size_t count = rows->size();
    reply.headers.emplace_back("Content-Range",
                               count == 0 ? "*/*" : "0-" + std::to_string(count - 1) + "/*");
    return reply;
}

}  // namespace

Reply handle_rest_table(Service& service, const httplib::Request& request) {
    // The router only sends paths longer than "/rest/v1/" here, so the remainder is never empty
    // and is the table name.
    std::string table = request.path.substr(std::string_view(REST_PREFIX).size());
    if (table != "v_my_products" && table != "accounts") {
        return postgrest_error(
            404, "PGRST205", "Could not find the table 'public." + table + "' in the schema cache");
    }
    // Unknown tables are refused before the token is looked at, so a bad table name gets 404 even
    // without a token.
    Caller caller = identify_caller(request, service.state);
    std::string what = (table == "accounts" ? "table " : "view ") + table;
    if (auto refusal = refuse_caller(caller, what)) return *refusal;
    const SeedAccount& account = *caller.account;

    std::vector<Json> rows;
    // The accounts table holds only the caller's own row, so no other account can ever be
    // returned.
    if (table == "accounts") {
        rows.push_back(account_row(account));
        return rows_reply(query_table(table, ACCOUNT_COLUMNS, std::move(rows), request.params));
    }
    // Owned slugs with no seeded product are skipped instead of failing the request.
    for (const std::string& slug : service.state.owned_slugs(account)) {
        if (const SeedProduct* product = service.state.product(slug))
            rows.push_back(product_row(*product));
    }
    return rows_reply(query_table(table, PRODUCT_COLUMNS, std::move(rows), request.params));
}

Reply handle_rest_rpc(Service& service, const httplib::Request& request) {
    std::string function = request.path.substr(std::string_view(RPC_PREFIX).size());
    if (function != CLAIM_RPC) {
        return postgrest_error(404, "PGRST202",
                               "Could not find the function public." + function +
                                   " without parameters in the schema cache");
    }
    // The body is checked before the caller, so malformed JSON gets 400 even when the token is
    // bad.
    Json body = parse_json_body(request);
    if (body.is_discarded() || !body.is_object())
        return postgrest_error(400, "PGRST102", "Empty or invalid json");
    Caller caller = identify_caller(request, service.state);
    if (auto refusal = refuse_caller(caller, "function " + function)) return *refusal;
    // The claim result is sent as it is, with no Content-Range header.
    return json_reply(200, service.state.claim_pending(*caller.account));
}

}  // namespace devservice
