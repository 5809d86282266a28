#include "records/AllRowsQuery.h"

#include <QPointer>
#include <QSet>

#include "backend/Client.h"
#include "backend/Object.h"

namespace mirvale {

struct AllRowsQuery::Paging {
    backend::Query query;
    backend::ArrayCallback callback;
    // Null: the default client at each page.
    QPointer<backend::Client> client;
    bool ownClient = false;
    QList<backend::ObjectPtr> rows;
    QSet<QString> ids;
    int skip = 0;
};

void AllRowsQuery::findAll(const backend::Query& query, backend::ArrayCallback callback, backend::Client* client) {
    auto paging = std::make_shared<Paging>(Paging{query, std::move(callback), client, client != nullptr, {}, {}, 0});
    paging->query.setLimit(kPageSize);
    findPage(paging);
}

void AllRowsQuery::findPage(const std::shared_ptr<Paging>& paging) {
    paging->query.setSkip(paging->skip);
    auto answer = [paging](const QList<backend::ObjectPtr>& page, const backend::Error& error) {
        if (error.isError()) {
            if (paging->callback) paging->callback({}, error);
            return;
        }
        for (const backend::ObjectPtr& row : page) {
            // A row that moved up a page while the pages were asked for comes twice.
            if (row && !row->objectId().isEmpty() && paging->ids.contains(row->objectId())) continue;
            if (row) paging->ids.insert(row->objectId());
            paging->rows.append(row);
        }
        if (page.size() < kPageSize) {
            if (paging->callback) paging->callback(paging->rows, backend::Error());
            return;
        }
        paging->skip += int(page.size());
        findPage(paging);
    };
    if (!paging->ownClient) {
        paging->query.findObjectsInBackground(std::move(answer));
    } else if (paging->client) {
        paging->client->findObjects(paging->query, std::move(answer));
    } else {
        // The given client went away between two pages (the first page always
        // has one): this is already an answer's turn, so it is said at once.
        answer({}, backend::Error::make(backend::Error::NotSetUp));
    }
}

}  // namespace mirvale
