/*
 * Turns a backend record's dictionary into an archive card model and formats its creation time for
 * the card. properties() gives one reader per model field, and keyTable() pairs each of those
 * fields with the record key it is read from, so the two lists name the same three fields.
 * registerModel() gives the translator a factory under the class name, which the archive screen
 * needs before it translates any record.
 */
#include "patients/VARQArchiveModel.h"

#include "backend/File.h"
#include "records/RecordKeys.h"

namespace mirvale {

std::vector<MappingModel::Property> VARQArchiveModel::properties() const {
    using M = VARQArchiveModel;
    return {{QStringLiteral("type"), stringReader(&M::type)},
            {QStringLiteral("descriptionRemark"), stringReader(&M::descriptionRemark)},
            // Only a file gives an address; any other value leaves it empty.
            {QStringLiteral("fileURL"), [](MappingModel& m, const backend::Value& v) {
                 const backend::FilePtr file = v.toFile();
                 static_cast<M&>(m).fileURL = file ? QUrl(file->url()) : QUrl();
                 return true;
             }}};
}

MappingModel::KeyTable VARQArchiveModel::keyTable() const {
    return {{QStringLiteral("fileURL"), QString::fromUtf8(keys::document::kFile)},
            {QStringLiteral("type"), QString::fromUtf8(keys::document::kType)},
            {QStringLiteral("descriptionRemark"), QString::fromUtf8(keys::document::kDescriptionRemark)}};
}

// An invalid time, such as one never set, gives an empty string. A year of 5 becomes 005, and a
// four-digit year is left whole, because rightJustified only pads and never cuts.
QString VARQArchiveModel::transformerDate(const QDateTime& date) {
    if (!date.isValid()) return {};
    const QDateTime local = date.toLocalTime();
    // Qt has no three-letter year pattern: the year is padded to three digits by hand.
    return QString::number(local.date().year()).rightJustified(3, QLatin1Char('0')) +
           local.toString(QStringLiteral("-MM-dd HH:mm"));
}

void VARQArchiveModel::registerModel() {
    // The check makes repeated calls harmless, since every new archive screen calls this; the
    // first factory registered stays in place.
    if (VARQTranslatorHelper::isRegistered(QString::fromUtf8(kClassName))) return;
    VARQTranslatorHelper::registerClass(QString::fromUtf8(kClassName), [] { return std::make_shared<VARQArchiveModel>(); });
}

}  // namespace mirvale
