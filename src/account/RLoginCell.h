#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"


namespace mirvale {

// The one large row of the returning-user sign-in screen: the last user's
// head image above the user-name and password fields.
class RLoginCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RLoginCellID";

    explicit RLoginCell(QWidget* parent = nullptr);
    ~RLoginCell() override;

    ui::ImageView* portraitImageView() const { return portraitImageView_; }
    ui::TextField* userNameTextField() const { return userNameTextField_; }
    ui::TextField* passwordTextField() const { return passwordTextField_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kPortraitSize = 86;
    static constexpr int kFieldRowHeight = 45;
    // A white strip with a caption and its field.
    static QWidget* fieldRow(QWidget* parent, const QString& caption, ui::TextField* field);

    void awakeFromNib();

    QPointer<ui::ImageView> portraitImageView_;
    QPointer<ui::TextField> userNameTextField_;
    QPointer<ui::TextField> passwordTextField_;
    QPointer<QWidget> userRow_;
    QPointer<QWidget> passwordRow_;
};

}  // namespace mirvale
