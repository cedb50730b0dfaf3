#include "support/catalogue_server.h"

namespace quenvo::test {

CatalogueServer::CatalogueServer() {
    server_.server().Get("/bdzal12.json", [this](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body, "application/json");
    });
    server_.start();
    address_.emplace("QUENVO_CATALOG_URL", server_.url("/bdzal12.json"));
}

} // namespace quenvo::test
