// The refresh token's store when it is not there (no bus, or no Secret Service on the bus) or
// refuses (a locked keyring).
#include <gtest/gtest.h>

#include "account_harness.hpp"

namespace hub::auth_test {
namespace {

class KeychainRefusals : public AccountTest {};

TEST_F(KeychainRefusals, UnavailableStore) {
    auto h = hub({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_.path / "no-bus").string()}});
    EXPECT_EQ(h->call("restore_session"), rejected("keychain", KEYCHAIN_READ_REFUSED));
    const Json account = sign_in_demo(*h);
    EXPECT_TRUE(account.contains("ok")) << account.dump();
    const Json out = h->call("sign_out");
    ASSERT_TRUE(out.contains("reject")) << out.dump();
    EXPECT_EQ(out["reject"]["kind"], "keychain");
    EXPECT_TRUE(out["reject"]["message"].get<std::string>().starts_with(
        "Could not use the system keychain: Couldn't access platform secure storage: "))
        << out.dump();
    // The session is gone from memory all the same.
    EXPECT_EQ(h->call("current_account"), ok(nullptr));
    h->finish();
    const std::string err = h->err();
    EXPECT_NE(err.find("[hub] keychain read refused: Couldn't access platform secure storage: "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[hub] signed in, but staying signed in will not work: Could not use the "
                       "system keychain: "
                       "Couldn't access platform secure storage: "),
              std::string::npos)
        << err;
}

// A desktop without a keyring: nothing can have been stored, so restoring is simply signed out
// and signing out succeeds; a sign-in still says why it will not be kept.
TEST_F(KeychainRefusals, BusWithoutSecretService) {
    const hub::testing::KeyringSession bus(home_.path / "bare-bus",
                                           hub::testing::NoSecretService{});
    auto h = hub({{"DBUS_SESSION_BUS_ADDRESS", bus.bus_address()}});
    EXPECT_EQ(h->call("restore_session"), ok(nullptr));
    EXPECT_TRUE(sign_in_demo(*h).contains("ok"));
    EXPECT_EQ(h->call("sign_out"), ok(nullptr));
    EXPECT_EQ(h->call("current_account"), ok(nullptr));
    h->finish();
    const std::string err = h->err();
    const std::string no_keychain =
        "[hub] no keychain on the session bus, so sign-ins are not kept: "
        "Couldn't access platform secure storage: ";
    const auto first = err.find(no_keychain);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(no_keychain, first + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("keychain read refused"), std::string::npos) << err;
    EXPECT_NE(err.find("[hub] signed in, but staying signed in will not work: Could not use the "
                       "system keychain: Couldn't access platform secure storage: "),
              std::string::npos)
        << err;
}

TEST_F(KeychainRefusals, LockedKeyringRefuses) {
    {
        auto h = hub();
        sign_in_demo(*h);
    }
    // The same keyring opened with another password stays locked.
    keyring_.reset();
    keyring_ = std::make_unique<Keyring>(home_.path, "another-password");
    config({{"reported_expires_in", 60}});
    auto h = hub();
    EXPECT_EQ(h->call("restore_session"), rejected("keychain", KEYCHAIN_READ_REFUSED));
    EXPECT_TRUE(sign_in_demo(*h).contains("ok"));
    // A refresh whose token cannot be saved still succeeds.
    EXPECT_TRUE(h->call("profile").contains("ok"));
    const Json out = h->call("sign_out");
    EXPECT_EQ(out, rejected("keychain",
                            "Could not use the system keychain: Platform secure storage failure: "
                            "the default keyring is locked"));
    h->finish();
    const std::string err = h->err();
    EXPECT_NE(err.find("[hub] keychain read refused: Platform secure storage failure: the default "
                       "keyring is locked\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[hub] signed in, but staying signed in will not work: Could not use the "
                       "system keychain: "
                       "Platform secure storage failure: "),
              std::string::npos)
        << err;
    EXPECT_NE(
        err.find(
            "[hub] refreshed, but could not save the session: Could not use the system keychain: "
            "Platform secure storage failure: "),
        std::string::npos)
        << err;
}

}  // namespace
}  // namespace hub::auth_test
