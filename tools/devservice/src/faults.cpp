/*
 * Parses scripted faults from admin JSON, keeps them in insertion order, and hands the router the
 * first one matching a request's method, path and query. A taken fault either supplies a whole
 * reply through fault_reply or edits the real handler's JSON object through merge_into_reply. One
 * mutex guards the list, so admin calls and request threads may add, list, clear and take
 * concurrently. Ids count up from 1 and clear does not reset them.
 */
#include "faults.hpp"

#include <algorithm>

#include "seed.hpp"

namespace devservice {
namespace {

// Methods are stored upper-cased, so a fault scripted with "get" matches a GET request.
std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool path_matches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*') {
        return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    }
    return pattern == path;
}

}  // namespace

// Keys missing from the object keep the Fault defaults. An unknown key is refused rather than
// ignored.
std::expected<Fault, std::string> parse_fault(const Json& object) {
    if (!object.is_object()) return std::unexpected("a fault must be a JSON object");
    Fault fault;
    // Json's get throws on a type mismatch. The catch turns that, and the throw for a non-object
    // headers or merge_body, into one message.
    try {
        for (const auto& [key, value] : object.items()) {
            if (key == "method")
                fault.method = upper_ascii(value.get<std::string>());
            else if (key == "path")
                fault.path = value.get<std::string>();
            else if (key == "query")
                fault.query = value.get<std::string>();
            else if (key == "status")
                fault.status = value.is_null() ? std::nullopt : std::optional(value.get<int>());
            else if (key == "body")
                fault.body = value;
            else if (key == "headers")
                fault.headers = value.is_object() ? value : throw std::invalid_argument("headers");
            else if (key == "content_type")
                fault.content_type = value.get<std::string>();
            else if (key == "delay_ms")
                fault.delay_ms = value.get<std::int64_t>();
            else if (key == "cut_after_bytes")
                fault.cut_after_bytes =
                    value.is_null() ? std::nullopt : std::optional(value.get<std::uint64_t>());
            else if (key == "chunk_bytes")
                fault.chunk_bytes = value.get<std::uint64_t>();
            else if (key == "chunk_delay_ms")
                fault.chunk_delay_ms = value.get<std::int64_t>();
            else if (key == "hold_after_bytes")
                fault.hold_after_bytes =
                    value.is_null() ? std::nullopt : std::optional(value.get<std::uint64_t>());
            else if (key == "merge_body")
                fault.merge_body =
                    value.is_object() ? value : throw std::invalid_argument("merge_body");
            else if (key == "extra_bytes")
                fault.extra_bytes = value.get<std::uint64_t>();
            else if (key == "corrupt_at")
                fault.corrupt_at =
                    value.is_null() ? std::nullopt : std::optional(value.get<std::uint64_t>());
            else if (key == "times")
                fault.times = value.get<int>();
            else
                return std::unexpected("unknown fault key: " + key);
        }
    } catch (const std::exception&) {
        return std::unexpected("a fault key has the wrong type");
    }
    // Validation runs after every key has been read, so key order in the object does not matter.
    if (fault.path.empty()) return std::unexpected("a fault needs a path");
    if (fault.status && (*fault.status < 100 || *fault.status > 599))
        return std::unexpected("status must be 100..599");
    // times of 0 is allowed and means every matching request; only negative values are refused.
    if (fault.delay_ms < 0 || fault.chunk_delay_ms < 0 || fault.times < 0 ||
        fault.chunk_bytes == 0) {
        return std::unexpected("delays and times must not be negative, chunk_bytes not zero");
    }
    return fault;
}

// Unset optionals are written as null rather than left out.
Json fault_json(const Fault& fault) {
    Json out = Json::object();
    out["id"] = fault.id;
    out["method"] = fault.method;
    out["path"] = fault.path;
    out["query"] = fault.query;
    out["status"] = fault.status ? Json(*fault.status) : Json(nullptr);
    out["body"] = fault.body;
    out["headers"] = fault.headers;
    out["delay_ms"] = fault.delay_ms;
    out["cut_after_bytes"] = fault.cut_after_bytes ? Json(*fault.cut_after_bytes) : Json(nullptr);
    out["chunk_bytes"] = fault.chunk_bytes;
    out["chunk_delay_ms"] = fault.chunk_delay_ms;
    out["hold_after_bytes"] =
        fault.hold_after_bytes ? Json(*fault.hold_after_bytes) : Json(nullptr);
    out["merge_body"] = fault.merge_body;
    out["extra_bytes"] = fault.extra_bytes;
    out["corrupt_at"] = fault.corrupt_at ? Json(*fault.corrupt_at) : Json(nullptr);
    out["times"] = fault.times;
    return out;
}

// Does nothing when merge_body is not an object, when the reply serves a file, or when the body is
// not a JSON object. Example: merging {"sha256":"x","size":null} into {"sha256":"a","size":3}
// gives {"sha256":"x"}.
void merge_into_reply(const Fault& fault, Reply& reply) {
    if (!fault.merge_body.is_object() || reply.file) return;
    Json body = Json::parse(reply.body, nullptr, false);
    if (!body.is_object()) return;
    for (const auto& [key, value] : fault.merge_body.items()) {
        if (value.is_null())
            body.erase(key);
        else
            body[key] = value;
    }
    reply.body = to_text(body);
}

// Status defaults to 200. A string body goes out as plain text, other non-null JSON is serialised
// as JSON, and a null body stays empty; content_type, when set, overrides either choice.
Reply fault_reply(const Fault& fault) {
    Reply reply;
    reply.status = fault.status.value_or(200);
    if (fault.body.is_string()) {
        reply.body = fault.body.get<std::string>();
        reply.content_type = "text/plain; charset=utf-8";
    } else if (!fault.body.is_null()) {
        reply.body = to_text(fault.body);
        reply.content_type = "application/json; charset=utf-8";
    }
    if (!fault.content_type.empty()) reply.content_type = fault.content_type;
    for (const auto& [name, value] : fault.headers.items()) {
        // Non-string header values are serialised, so 5 becomes "5".
        reply.headers.emplace_back(name,
                                   value.is_string() ? value.get<std::string>() : to_text(value));
    }
    return reply;
}

int Faults::add(Fault fault) {
    std::lock_guard lock(mutex_);
    fault.id = next_id_++;
    faults_.push_back(std::move(fault));
    return faults_.back().id;
}

void Faults::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

Json Faults::list() const {
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const Fault& fault : faults_) out.push_back(fault_json(fault));
    return out;
}

// An empty method or query matches anything, and a query fault matches any raw query that contains
// it.
std::optional<Fault> Faults::take(const std::string& method, const std::string& path,
                                  const std::string& query) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) {
        return (f.method.empty() || f.method == method) && path_matches(f.path, path) &&
               (f.query.empty() || query.find(f.query) != std::string::npos);
    });
    if (it == faults_.end()) return std::nullopt;
    // The copy is made before the count drops, so the caller sees the count as it was. times 1
    // erases the fault after this use, times 3 leaves 2, and times 0 is never decremented, so the
    // fault stays.
    Fault taken = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return taken;
}

}  // namespace devservice
