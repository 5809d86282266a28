#pragma once

#include <memory>

#include "backend/Query.h"

namespace backend {
class Client;
}

namespace mirvale {

// Every row a query matches. The service answers at most
// backend::StoredQuery::kMaximumLimit rows a call (a hundred unless asked),
// so the rows are asked for a page at a time, skipping those already taken,
// until a page comes back short. The query's own limit and skip are not
// used. The callback runs once, on the GUI thread: with every row in the
// query's order, or with the error of the page that failed and no rows.
// Asked through `client`, or the default client when none is given.
class AllRowsQuery {
public:
    static constexpr int kPageSize = backend::StoredQuery::kMaximumLimit;

    static void findAll(const backend::Query& query, backend::ArrayCallback callback,
                        backend::Client* client = nullptr);

private:
    struct Paging;
    static void findPage(const std::shared_ptr<Paging>& paging);
};

}  // namespace mirvale
