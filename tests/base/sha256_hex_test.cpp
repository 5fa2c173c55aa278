// The SHA-256 text form: 64 lower-case hexadecimal characters, nothing else.
#include "base/sha256_hex.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hub {
namespace {

struct HexCase {
    std::string text;
    bool accepted;
};

// The last-character rows use ASCII neighbours of the allowed ranges: '/' just before '0', ':'
// just after '9', '`' just before 'a', and 'g' just after 'f'. Upper-case digits fail too, even at
// the right length.
TEST(Sha256Hex, AcceptsExactlySixtyFourLowerCaseHexDigits) {
    // A 64-digit lower-case digest, used whole, with its first character cut off, or with one
    // character added.
    const std::string digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const HexCase cases[] = {
        {digest, true},
        {std::string(64, '0'), true},
        {std::string(64, 'f'), true},
        {"", false},
        {digest.substr(1), false},
        {digest + "0", false},
        {"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", false},
        {std::string(63, 'a') + "g", false},
        {std::string(63, 'a') + " ", false},
        {std::string(63, 'a') + "/", false},
        {std::string(63, 'a') + ":", false},
        {std::string(63, 'a') + "`", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_sha256_hex(c.text), c.accepted) << c.text;
}

}  // namespace
}  // namespace hub
