// Texts the client builds and reads: query strings, reply bodies and page addresses.
#include <gtest/gtest.h>

#include "api/account_pages.hpp"
#include "api/authorized_request.hpp"
#include "http/reply_text.hpp"

namespace hub {
namespace {

// The expected strings show the rule: pairs join with & and = in the order given. Asterisk, dot
// and underscore stay literal. A comma, '&', '=', '~' and each non-ASCII byte become percent
// escapes, and a space becomes '+'. An empty list gives an empty string.
TEST(RequestText, QueryPairsAreFormEncoded) {
    EXPECT_EQ(api::form_encode_query({{"select", "*"}, {"order", "product_name.asc"}}),
              "select=*&order=product_name.asc");
    EXPECT_EQ(api::form_encode_query({{"select", "email,full_name"}, {"limit", "1"}}),
              "select=email%2Cfull_name&limit=1");
    EXPECT_EQ(api::form_encode_query({{"a b", "x&y=z~\xC3\xA9"}}), "a+b=x%26y%3Dz%7E%C3%A9");
    EXPECT_EQ(api::form_encode_query({}), "");
}

// content_type_charset finds the charset parameter among other parameters, whatever the case of
// its name, and returns it lowercased with quotes removed, or empty when none is declared.
// decode_reply_text then turns the body from that charset into UTF-8.
TEST(RequestText, ReplyBodiesDecodeByDeclaredCharset) {
    EXPECT_EQ(http::content_type_charset("application/json"), "");
    EXPECT_EQ(http::content_type_charset("application/json; charset=UTF-8"), "utf-8");
    EXPECT_EQ(http::content_type_charset("text/plain;format=x; Charset=\"ISO-8859-1\""),
              "iso-8859-1");
    EXPECT_EQ(http::decode_reply_text("caf\xE9", "iso-8859-1"), "caf\xC3\xA9");
    // Malformed UTF-8 is replaced, not refused; an unknown charset reads as UTF-8.
    EXPECT_EQ(http::decode_reply_text("a\xFF"
                                      "b\xC3",
                                      ""),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // Each byte of this sequence is replaced on its own, so three input bytes give three
    // replacement sequences.
    EXPECT_EQ(http::decode_reply_text("\xED\xA0\x80", "utf-8"),
              "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(http::decode_reply_text("ok \xE2\x82\xAC", "no-such-charset"), "ok \xE2\x82\xAC");
}

TEST(RequestText, AccountPagesAreMatchedExactly) {
    const std::string site = hub::build::SITE_URL;
    EXPECT_EQ(api::account_page_address("sign-up").value(), site + "/sign-up");
    EXPECT_EQ(api::account_page_address("reset-password").value(), site + "/reset");
    EXPECT_EQ(api::account_page_address("account").value(), site);
    // Matching is exact and case-sensitive. A change of case, a surrounding space, empty input and
    // the short name of a known page are all refused with an Internal error that names the page in
    // quoted form.
    for (std::string_view page : {"Account", " account", "account ", "", "reset"}) {
        auto refused = api::account_page_address(page);
        ASSERT_FALSE(refused) << page;
        EXPECT_EQ(refused.error().kind, ErrorKind::Internal);
        EXPECT_EQ(refused.error().message,
                  "Something went wrong: unknown page " + api::quoted_form(page));
    }
    EXPECT_EQ(api::account_page_address("").error().message,
              "Something went wrong: unknown page \"\"");
}

TEST(RequestText, QuotedFormEscapes) {
    EXPECT_EQ(api::quoted_form(R"(a"b\c)"), R"("a\"b\\c")");
    EXPECT_EQ(api::quoted_form(std::string("\t\r\n\0", 4)), R"("\t\r\n\0")");
    EXPECT_EQ(api::quoted_form("\x01\x7F"), R"("\u{1}\u{7f}")");
    EXPECT_EQ(api::quoted_form("\xC2\xA0\xE2\x80\x8B"), R"("\u{a0}\u{200b}")");
    EXPECT_EQ(api::quoted_form("caf\xC3\xA9 \xF0\x9F\x8E\xB9"), "\"caf\xC3\xA9 \xF0\x9F\x8E\xB9\"");
}

}  // namespace
}  // namespace hub
