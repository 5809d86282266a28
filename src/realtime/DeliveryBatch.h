#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include "realtime/ConversationData.h"
#include "realtime/DeliveryLog.h"

namespace realtime {

// Messages for the app, and the position the device stands at once the app
// has taken them (also when none is left to hand, as all were the client's own).
struct DeliveryBatch {
    DeliveryLog::Key key;
    QList<Delivery> deliveries;
    qint64 upTo = 0;
    // The ones the device's log already had as taken (or sent from here) when
    // the batch was read: never handed again.
    QSet<QString> alreadyTaken;
    // In which session it was read, and after which of the client's records
    // of what the app took: a record that ran later is not in alreadyTaken.
    qint64 sessionId = 0;
    quint64 recordsBefore = 0;
};

}  // namespace realtime
