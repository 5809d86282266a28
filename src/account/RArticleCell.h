#pragma once

#include <QPointer>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

namespace mirvale {

// A row of the doctor's articles: the cover on the left, the title and up to
// two lines of summary beside it.
class RArticleCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr char kReuseIdentifier[] = "RArticleCellID";
    static constexpr int kHeight = 85;
    static constexpr int kMargin = 15;
    static constexpr QSize kCoverSize{80, 60};
    static constexpr int kCoverRadius = 3;
    static constexpr int kTitleFontSize = 15;
    static constexpr int kDescriptionFontSize = 13;

    explicit RArticleCell(QWidget* parent = nullptr);
    ~RArticleCell() override;

    ui::ImageView* portraitImageView() const { return portraitImageView_; }
    ui::Label* titleLabel() const { return titleLabel_; }
    ui::Label* descriptionLabel() const { return descriptionLabel_; }

    // The texts a row shows, also as what screen readers read.
    void setTexts(const QString& title, const QString& description);

    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();

    QPointer<ui::ImageView> portraitImageView_;
    QPointer<ui::Label> titleLabel_;
    QPointer<ui::Label> descriptionLabel_;
};

}  // namespace mirvale
