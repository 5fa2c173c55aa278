#pragma once
// Reply bodies as text: decoded by the charset a Content-Type names, UTF-8 otherwise, with
// malformed sequences replaced by U+FFFD instead of refused.

#include <string>
#include <string_view>

namespace hub::http {

// The charset parameter of a Content-Type value, lower-cased and unquoted; empty when absent.
std::string content_type_charset(std::string_view content_type);
// `charset` empty or unknown reads as UTF-8.
std::string decode_reply_text(std::string_view bytes, std::string_view charset);

}  // namespace hub::http
