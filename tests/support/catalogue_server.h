// The catalogue document served on 127.0.0.1, with QUENVO_CATALOG_URL pointing at it
// for as long as the server lives. Set `body`, `status` and `cutHalfWay` before the store
// fetches.
#pragma once

#include "support/http_server.h"
#include "support/sandbox.h"

#include <optional>
#include <string>

namespace quenvo::test {

class CatalogueServer {
  public:
    CatalogueServer();

    std::string body;
    int status = 200;
    // Promise the whole body, send its first half, then drop the connection.
    bool cutHalfWay = false;

  private:
    HttpServer server_;
    std::optional<ScopedEnv> address_;
};

} // namespace quenvo::test
