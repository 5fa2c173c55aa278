// The part of PostgREST's query language the stand-in understands on a
// table or view: select=cols|*, order=col[.asc|.desc][.nullsfirst|.nullslast],...,
// limit, offset, and col=eq.value filters.
#pragma once

#include <httplib.h>

#include <expected>
#include <string>
#include <vector>

#include "reply.hpp"

namespace devservice {

// `rows` are objects with every column of `columns`, in that order. Gives the
// rows the query asks for, or PostgREST's error reply.
std::expected<Json, Reply> query_table(const std::string& table,
                                       const std::vector<std::string>& columns,
                                       std::vector<Json> rows, const httplib::Params& params);

Reply postgrest_error(int status, const std::string& code, const std::string& message,
                      const Json& hint = nullptr);

}  // namespace devservice
