// Puts the service on an httplib server: logging, faults, the gateway's key
// check, dispatch to the handlers, and writing (possibly cut or slowed) replies.
#pragma once

#include <httplib.h>

#include "service.hpp"

namespace devservice {

void install_routes(httplib::Server& server, Service& service, bool verbose);

}  // namespace devservice
