#pragma once
// The command entries of each subsystem. A subsystem that is part of the build defines its
// entries in its own file here and points its names at them; the rest stay empty.

#include "shell/command_table.hpp"

namespace hub::shell::commands {

// Account session and data service.
asio::awaitable<void> sign_in(Call& call);
asio::awaitable<void> sign_out(Call& call);
asio::awaitable<void> current_account(Call& call);
asio::awaitable<void> restore_session(Call& call);
asio::awaitable<void> list_products(Call& call);
asio::awaitable<void> profile(Call& call);
asio::awaitable<void> open_page(Call& call);
inline constexpr CommandEntry SIGN_IN = &sign_in;
inline constexpr CommandEntry SIGN_OUT = &sign_out;
inline constexpr CommandEntry CURRENT_ACCOUNT = &current_account;
inline constexpr CommandEntry RESTORE_SESSION = &restore_session;
inline constexpr CommandEntry LIST_PRODUCTS = &list_products;
inline constexpr CommandEntry PROFILE = &profile;
inline constexpr CommandEntry OPEN_PAGE = &open_page;

// Preferences and folders.
asio::awaitable<void> get_settings(Call& call);
asio::awaitable<void> set_theme(Call& call);
asio::awaitable<void> choose_location(Call& call);
asio::awaitable<void> restore_default_locations(Call& call);
asio::awaitable<void> reveal_location(Call& call);
inline constexpr CommandEntry GET_SETTINGS = &get_settings;
inline constexpr CommandEntry SET_THEME = &set_theme;
inline constexpr CommandEntry CHOOSE_LOCATION = &choose_location;
inline constexpr CommandEntry RESTORE_DEFAULT_LOCATIONS = &restore_default_locations;
inline constexpr CommandEntry REVEAL_LOCATION = &reveal_location;

// Package checks and installation.
inline constexpr CommandEntry INSTALL_PRODUCT = nullptr;
inline constexpr CommandEntry UNINSTALL_PRODUCT = nullptr;
inline constexpr CommandEntry INSTALL_STATE = nullptr;
inline constexpr CommandEntry UPDATE_STATE = nullptr;

// Downloads.
inline constexpr CommandEntry DOWNLOAD_PRODUCT = nullptr;
inline constexpr CommandEntry DOWNLOAD_FACTORY = nullptr;
inline constexpr CommandEntry REVEAL_STAGED = nullptr;

// Self-update.
asio::awaitable<void> check_hub_update(Call& call);
asio::awaitable<void> install_hub_update(Call& call);
inline constexpr CommandEntry CHECK_HUB_UPDATE = &check_hub_update;
inline constexpr CommandEntry INSTALL_HUB_UPDATE = &install_hub_update;

}  // namespace hub::shell::commands
