#pragma once

#include <QList>

#include "realtime/ConversationData.h"
#include "realtime/DeliveryLog.h"

namespace realtime {

// Messages for the app, and the position the device stands at once the app
// has taken them (also when none is left to hand, as all were the client's own).
struct DeliveryBatch {
    DeliveryLog::Key key;
    QList<Delivery> deliveries;
    qint64 upTo = 0;
    // Where the read began, in which session, and after how many re-reads the
    // client asked for (a batch read before the last one is dropped).
    qint64 from = 0;
    qint64 sessionId = 0;
    quint64 readEpoch = 0;
};

}  // namespace realtime
