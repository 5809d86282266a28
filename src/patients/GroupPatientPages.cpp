#include "patients/GroupPatientPages.h"

#include <QPointer>

#include <algorithm>

#include "records/RecordQueries.h"
#include "shell/VARQAPPContext.h"

namespace mirvale {

void GroupPatientPages::beginLoad() {
    ++generation_;
    pageRunning_ = false;
}

void GroupPatientPages::takeFirst(const backend::ListPart& part) {
    length_ = part.length;
    loadedEnd_ = std::min(pageSize_, part.length);
}

bool GroupPatientPages::askNext(QObject* guard, Answer answer) {
    if (pageRunning_ || !hasMore()) return false;
    const auto query = RecordQueries::patientsOfGroupPage(
        VARQAPPContext::sharedAppContext().currentUserInformation(), loadedEnd_, pageSize_);
    auto* client = backend::Client::defaultClient();
    if (!query || !client) return false;
    pageRunning_ = true;
    const int generation = generation_;
    const int from = loadedEnd_;
    QPointer<QObject> alive(guard);
    client->findListElements(*query, [this, alive, generation, from, answer = std::move(answer)](
                                         const backend::ListPart& part, const backend::Error& error) {
        if (!alive || generation != generation_) return;
        pageRunning_ = false;
        if (!error.isError()) {
            length_ = part.length;
            loadedEnd_ = std::max(from, std::min(from + pageSize_, part.length));
        }
        answer(part, error);
    });
    return true;
}

}  // namespace mirvale
