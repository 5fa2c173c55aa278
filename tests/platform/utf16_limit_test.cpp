// The secret store's size rule counts what the keyring stores: UTF-16 code units.

#include "platform/secret_store/utf16_limit.hpp"

#include <gtest/gtest.h>

#include <string>

namespace hub::platform::secret_store {
namespace {

TEST(SecretSize, CountsUtf16Units) {
    EXPECT_EQ(utf16_byte_length(std::string(1280, 'a')), 2560u);
    EXPECT_EQ(utf16_byte_length(std::string(1281, 'a')), 2562u);
    EXPECT_EQ(utf16_byte_length("\xC3\xA9\xE2\x82\xAC"), 4u);
    EXPECT_EQ(utf16_byte_length("\xF0\x9F\x8E\xB9"), 4u);
}

}  // namespace
}  // namespace hub::platform::secret_store
