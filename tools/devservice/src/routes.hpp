// Handlers of the requests the hosted project answers, one file per service.
#pragma once

#include <httplib.h>

#include "reply.hpp"
#include "service.hpp"

namespace devservice {

using Handler = Reply (*)(Service&, const httplib::Request&);

// auth_routes.cpp
Reply handle_token(Service& service, const httplib::Request& request);
Reply handle_logout(Service& service, const httplib::Request& request);
// rest_routes.cpp
Reply handle_rest_table(Service& service, const httplib::Request& request);
Reply handle_rest_rpc(Service& service, const httplib::Request& request);
// function_routes.cpp
Reply handle_download_ticket(Service& service, const httplib::Request& request);
// storage_routes.cpp
Reply handle_signed_object(Service& service, const httplib::Request& request);
Reply handle_public_object(Service& service, const httplib::Request& request);
// admin_routes.cpp: answered only to loopback callers, never logged or faulted.
Reply handle_admin(Service& service, const httplib::Request& request);

}  // namespace devservice
