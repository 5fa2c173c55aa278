/*
 * Keeps an in-memory, mutex-guarded list of received requests as JSON entries numbered from 1 in
 * arrival order. record appends one entry, clear empties the list without resetting the numbering,
 * and entries returns a copy of every entry.
 */
#include "request_log.hpp"

#include "clock.hpp"
#include "seed.hpp"

namespace devservice {

// Takes the text after the first "?" of the target, and an empty string when the target has none.
std::string raw_query(const httplib::Request& request) {
    auto mark = request.target.find('?');
    return mark == std::string::npos ? std::string() : request.target.substr(mark + 1);
}

void RequestLog::record(const httplib::Request& request) {
    Json headers = Json::object();
    for (const auto& [name, value] : request.headers) {
        // httplib adds these itself; they were not sent by the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
            name == "LOCAL_PORT")
            continue;
        std::string key = lower_ascii(name);
        // Header names are compared in lower case, and repeated ones are joined into one value
        // with ", " in arrival order.
        if (headers.contains(key)) {
            headers[key] = headers[key].get<std::string>() + ", " + value;
        } else {
            headers[key] = value;
        }
    }
    // Headers are gathered before locking, so only numbering and appending hold the lock and seq
    // always follows list order.
    std::lock_guard lock(mutex_);
    Json entry = Json::object();
    entry["seq"] = next_seq_++;
    entry["time_ms"] = now_ms();
    entry["method"] = request.method;
    entry["path"] = request.path;
    entry["query"] = raw_query(request);
    entry["headers"] = std::move(headers);
    entry["body"] = request.body;
    entries_.push_back(std::move(entry));
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

Json RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    Json out = Json::array();
    for (const Json& entry : entries_) out.push_back(entry);
    return out;
}

}  // namespace devservice
