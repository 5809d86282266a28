#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// The personal centre's head row: the avatar, the name and a status line
// (the department here; the patient-side centre fills it its own way).
class VARQpersonalCenterHeadTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQpersonalCenterHeadTableViewCellId";
    static constexpr int kAvatarSide = 60;
    static constexpr int kAvatarRadius = 5;

    explicit VARQpersonalCenterHeadTableViewCell(QWidget* parent = nullptr);
    ~VARQpersonalCenterHeadTableViewCell() override;

    ui::ImageView* headView() const { return headView_; }
    ui::Label* name() const { return name_; }
    ui::Label* status() const { return status_; }

    // Font sizes for a screen `screenWidth` wide: 15 and 13 on 320, rounded up.
    static int nameFontSize(int screenWidth);
    static int statusFontSize(int screenWidth);

private:
    void awakeFromNib();

    QPointer<ui::ImageView> headView_;
    QPointer<ui::Label> name_;
    QPointer<ui::Label> status_;
};

// A row of the personal centre: its icon and title.
class VARQPersonalCenterTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "VARQPersonalCenterTableViewCellId";
    static constexpr int kIconSide = 24;
    static constexpr int kIconRadius = 5;
    static constexpr int kTitleFontSize = 15;

    explicit VARQPersonalCenterTableViewCell(QWidget* parent = nullptr);
    ~VARQPersonalCenterTableViewCell() override;

    ui::ImageView* headView() const { return headView_; }
    ui::Label* title() const { return title_; }

private:
    void awakeFromNib();

    QPointer<ui::ImageView> headView_;
    QPointer<ui::Label> title_;
};

}  // namespace mirvale
