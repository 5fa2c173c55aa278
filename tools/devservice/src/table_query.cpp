/*
 * Evaluates a PostgREST-style query over rows held in memory. query_table walks the parameters in
 * order: it checks select and order columns, parses limit and offset, and drops rows for each eq
 * filter as it meets it. The rows are then stable-sorted by the order terms, skipped by offset,
 * cut by limit and projected to the selected columns. The first bad parameter ends the query with
 * an error reply built by postgrest_error.
 */
#include "table_query.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace devservice {
namespace {

struct OrderTerm {
    std::string column;
    bool descending = false;
    bool nulls_first = false;
};

// Splits on the separator and strips every space from each part, so "a, b" gives a and b.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) {
        std::erase(part, ' ');
        parts.push_back(part);
    }
    return parts;
}

bool has_column(const std::vector<std::string>& columns, const std::string& column) {
    return std::find(columns.begin(), columns.end(), column) != columns.end();
}

Reply missing_column(const std::string& table, const std::string& column) {
    return postgrest_error(400, "42703", "column " + table + "." + column + " does not exist");
}

// Each comma item is a column followed by at most two modifiers. Modifiers are matched by name,
// not position, so col.nullsfirst.desc is accepted and a later modifier of the same kind overrides
// an earlier one. For example, price.desc gives descending with nulls first.
std::expected<std::vector<OrderTerm>, Reply> parse_order(const std::string& table,
                                                         const std::vector<std::string>& columns,
                                                         const std::string& text) {
    std::vector<OrderTerm> terms;
    for (const std::string& item : split(text, ',')) {
        std::vector<std::string> parts = split(item, '.');
        if (parts.empty() || parts[0].empty() || parts.size() > 3) {
            return std::unexpected(
                postgrest_error(400, "PGRST100", "\"failed to parse order (" + text + ")\""));
        }
        OrderTerm term{parts[0]};
        if (!has_column(columns, term.column))
            return std::unexpected(missing_column(table, term.column));
        term.nulls_first = false;
        bool nulls_given = false;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "asc")
                term.descending = false;
            else if (parts[i] == "desc")
                term.descending = true;
            else if (parts[i] == "nullsfirst")
                term.nulls_first = true, nulls_given = true;
            else if (parts[i] == "nullslast")
                term.nulls_first = false, nulls_given = true;
            else
                return std::unexpected(
                    postgrest_error(400, "PGRST100", "\"failed to parse order (" + text + ")\""));
        }
        // PostgreSQL puts nulls last when ascending and first when descending.
        if (!nulls_given) term.nulls_first = term.descending;
        terms.push_back(term);
    }
    return terms;
}

// -1, 0, 1 for non-null values of the same column.
int compare_values(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    std::string x = a.is_string() ? a.get<std::string>() : to_text(a);
    std::string y = b.is_string() ? b.get<std::string>() : to_text(b);
    return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
}

// The whole text must parse as an unsigned decimal: 10 passes, while 10x, -1 and values too large
// for size_t fail.
std::expected<std::size_t, Reply> parse_count(const std::string& key, const std::string& text) {
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::unexpected(
            postgrest_error(400, "PGRST100", "\"failed to parse " + key + " (" + text + ")\""));
    }
    return value;
}

// Strings give their content; other values give to_text's rendering, which is what eq filters
// compare against.
std::string value_text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : to_text(value);
}

}  // namespace

// details is always null, and hint is null unless one is given.
Reply postgrest_error(int status, const std::string& code, const std::string& message,
                      const Json& hint) {
    Json body = Json::object();
    body["code"] = code;
    body["details"] = nullptr;
    body["hint"] = hint;
    body["message"] = message;
    return json_reply(status, body);
}

std::expected<Json, Reply> query_table(const std::string& table,
                                       const std::vector<std::string>& columns,
                                       std::vector<Json> rows, const httplib::Params& params) {
    std::vector<std::string> selected = columns;
    std::vector<OrderTerm> order;
    std::size_t offset = 0;
    std::optional<std::size_t> limit;
    // Parameters are handled in the order given. eq filters apply at once, while a later select,
    // order, limit or offset replaces an earlier one.
    for (const auto& [key, value] : params) {
        if (key == "apikey") continue;  // the gateway's, not a filter
        if (key == "select") {
            // A select other than * replaces the column list, keeping the given order and any
            // repeats.
            if (value != "*") {
                selected = split(value, ',');
                for (const std::string& column : selected) {
                    if (!has_column(columns, column))
                        return std::unexpected(missing_column(table, column));
                }
            }
        } else if (key == "order") {
            auto terms = parse_order(table, columns, value);
            if (!terms) return std::unexpected(terms.error());
            order = *terms;
        } else if (key == "limit" || key == "offset") {
            auto count = parse_count(key, value);
            if (!count) return std::unexpected(count.error());
            (key == "limit" ? limit : offset) = *count;
        } else if (value.starts_with("eq.")) {
            if (!has_column(columns, key)) return std::unexpected(missing_column(table, key));
            std::string wanted = value.substr(3);
            std::erase_if(rows, [&](const Json& row) {
                return row[key].is_null() || value_text(row[key]) != wanted;
            });
        } else {
            return std::unexpected(
                postgrest_error(400, "PGRST100", "\"failed to parse filter (" + value + ")\""));
        }
    }
    // stable_sort keeps input order among rows equal on every term, and keeps it entirely when no
    // order is given. Two nulls fall through to the next term.
    std::stable_sort(rows.begin(), rows.end(), [&](const Json& a, const Json& b) {
        for (const OrderTerm& term : order) {
            const Json& x = a[term.column];
            const Json& y = b[term.column];
            // A null against a non-null is decided by nulls_first alone, whatever the direction: x
            // sorts first exactly when x is the null one and nulls go first.
            if (x.is_null() != y.is_null()) return x.is_null() == term.nulls_first;
            if (x.is_null()) continue;
            int c = compare_values(x, y);
            if (c != 0) return term.descending ? c > 0 : c < 0;
        }
        return false;
    });
    Json out = Json::array();
    // An offset past the end gives an empty array, and so does a limit of 0; with 5 rows, offset 2
    // and limit 2 the result is rows 2 and 3.
    for (std::size_t i = offset; i < rows.size() && (!limit || out.size() < *limit); ++i) {
        Json row = Json::object();
        // Every selected column was checked against columns, which each row holds, so the copy
        // reads real fields.
        for (const std::string& column : selected) row[column] = rows[i][column];
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace devservice
