#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include "records/VARQTranslatorHelper.h"

namespace mirvale {

// One record of the patient's own archive, as its card shows it.
class VARQArchiveModel : public MappingModel {
public:
    static constexpr char kClassName[] = "VARQArchiveModel";

    // The record itself: not a mapped property, the screen sets it.
    backend::ObjectPtr documentObject;
    QString type;
    QString descriptionRemark;
    // The photo's address; empty when the record holds no file.
    QUrl fileURL;

    std::vector<Property> properties() const override;
    KeyTable keyTable() const override;

    // A creation time as the card shows it: the year (at least three
    // digits), then "-MM-dd HH:mm", in local time.
    static QString transformerDate(const QDateTime& date);

    // Makes the class known to the translator by its name.
    static void registerModel();
};

}  // namespace mirvale
