#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The portrait, title, description and red-dot row of the patients lists:
// a patient's header on the patients tab, a member's header in the archive,
// a row of the group's patient list. A separator can close it at the bottom.
class RHotChatGroupCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RHotChatGroupCellID";
    static constexpr int kHeight = 70;

    explicit RHotChatGroupCell(const QString& reuseIdentifier = QString::fromUtf8(kReuseIdentifier),
                               QWidget* parent = nullptr);
    ~RHotChatGroupCell() override;

    ui::ImageView* portraitImageView() const { return portraitImageView_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* descriptionLabel() const { return descriptionLabel_; }
    QWidget* redDot() const { return redDot_; }

    // The line at the bottom, from x 15 to the right edge.
    void setShowsSeparator(bool shown);
    bool showsSeparator() const;

    void prepareForReuse() override;

    static constexpr int kPortraitSize = 50;
    static constexpr int kPortraitRadius = 3;
    static constexpr int kRedDotSize = 16;
    static constexpr int kRedDotRadius = 8;
    static constexpr QColor kRedDotColor{255, 0, 0};
    static constexpr int kSeparatorInset = 15;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class SeparatorLine;

    void awakeFromNib();

    QPointer<ui::ImageView> portraitImageView_;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> descriptionLabel_;
    QPointer<QWidget> redDot_;
    QPointer<SeparatorLine> separator_;
};

// The member row of the patients tab: the same outlets and set-up under its
// own reuse identifier.
class RPatientListCell : public RHotChatGroupCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RPatientListCellID";

    explicit RPatientListCell(QWidget* parent = nullptr)
        : RHotChatGroupCell(QString::fromUtf8(kReuseIdentifier), parent) {}
};

}  // namespace mirvale
