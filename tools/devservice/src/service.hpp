// Everything a request handler can reach.
#pragma once

#include "faults.hpp"
#include "holds.hpp"
#include "request_log.hpp"
#include "state.hpp"
#include "stopper.hpp"

namespace devservice {

struct Service {
    explicit Service(Seed seed) : state(std::move(seed)) {}
    State state;
    Faults faults;
    RequestLog log;
    Stopper stopper;
    Holds holds;
};

}  // namespace devservice
