#pragma once

#include <QPointer>

#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A hospital of the chooser: its name (wrapping), its level in a blue
// rounded badge below, and its area on the right.
class VARQChoseHospitalTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kMargin = 15;
    static constexpr int kRightColumn = 120;
    static constexpr int kGap = 8;
    static constexpr int kBadgeRadius = 5;
    static constexpr int kBadgePadding = 6;

    explicit VARQChoseHospitalTableViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    ui::Label* hospitalNameLabel() const { return hospitalNameLabel_; }
    ui::Label* rateLabel() const { return rateLabel_; }
    ui::Label* locationLabel() const { return locationLabel_; }

    void setHospital(const QString& name, const QString& level, const QString& area);
    // The height the filled row needs, plus one for the separator.
    int fittingHeight() const;
    // ceil(W × size / 320): sizes given for a screen 320 points wide.
    static int scaled(int size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Badge;

    void awakeFromNib();
    void placeLabels(int width);
    int nameWidth() const;

    QPointer<ui::Label> hospitalNameLabel_;
    QPointer<ui::Label> rateLabel_;
    QPointer<ui::Label> locationLabel_;
};

}  // namespace mirvale
