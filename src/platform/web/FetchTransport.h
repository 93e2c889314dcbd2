#pragma once

#include <memory>

#include "platform/net/HttpTransport.h"

namespace platform {

// HTTP through the browser's fetch, for the ranking client in a page. Asynchronous: Send returns at
// once and the answer comes on the page's thread in a later turn of its event loop, between frames.
// The request's time limit aborts the exchange (AbortController); the connect time limit has no
// counterpart, since a page is not told when a connection stands. The server must answer the
// page's origin (CORS): a refused origin looks to the page like a server that is down, and both are
// "cannot reach the server (...)". Destroying the transport aborts what is under way unanswered.
std::unique_ptr<HttpTransport> MakeFetchTransport();

}  // namespace platform
