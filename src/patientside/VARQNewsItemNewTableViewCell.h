#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// An article of the news centre: its cover on the left, title and summary
// beside it; it keeps the article's address for the tap.
class VARQNewsItemNewTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kCoverWidth = 75;
    static constexpr int kCoverHeight = 65;
    static constexpr int kMargin = 10;

    explicit VARQNewsItemNewTableViewCell(QWidget* parent = nullptr);

    ui::ImageView* leftImageView() const { return leftImageView_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* descLabel() const { return descLabel_; }
    const QString& url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    void setArticle(const QString& title, const QString& desc);

    // The centred piece of a cover in proportions 75 : 65, within the image.
    static QRect coverPiece(QSize image);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<ui::ImageView> leftImageView_;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> descLabel_;
    QString url_;
};

}  // namespace mirvale
