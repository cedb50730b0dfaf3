/*
 * Answers the catalogue path with whatever body and status the test has set at the time of each
 * request. It sends the whole body, or with cutHalfWay announces the full length, sends half and
 * drops the connection. The server starts before QUENVO_CATALOG_URL is set to its address.
 */
#include "support/catalogue_server.h"

#include <httplib.h>

namespace quenvo::test {

CatalogueServer::CatalogueServer() {
    server_.server().Get("/bdzal12.json", [this](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (!cutHalfWay) {
            res.set_content(body, "application/json");
            return;
        }
        // The first call writes half the body and returns true; the next call arrives with offset
        // > 0 and returns false, ending the transfer short.
        res.set_content_provider(body.size(), "application/json",
                                 [this](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset > 0) {
                                         return false;
                                     }
                                     sink.write(body.data(), body.size() / 2);
                                     return true;
                                 });
    });
    server_.start();
    address_.emplace("QUENVO_CATALOG_URL", server_.url("/bdzal12.json"));
}

} // namespace quenvo::test
