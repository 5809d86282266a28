#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "ui/ViewAttachments.h"

class QVariantAnimation;

namespace ui {

class PickerView;

// Going away, it unsets itself from the pickers it is set on (as the delegate does).
class PickerViewDataSource : public Attachable {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponentsInPickerView(PickerView&) = 0;
    virtual int numberOfRowsInComponent(PickerView&, int component) = 0;
};

class PickerViewDelegate : public Attachable {
public:
    virtual ~PickerViewDelegate() = default;
    virtual QString titleForRow(PickerView&, int row, int component) = 0;
    virtual void didSelectRow(PickerView&, int /*row*/, int /*component*/) {}
};

// Side-by-side turning wheels, one per component; the row under the middle
// band of each wheel is its selection. Drag or wheel a component to turn it.
class PickerView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString selectedTitles READ selectedTitles)
public:
    static constexpr int kRowHeight = 36;

    explicit PickerView(QWidget* parent = nullptr);
    ~PickerView() override;

    // Not owned; either one going away first unsets itself.
    void setDataSource(PickerViewDataSource* dataSource);
    void setDelegate(PickerViewDelegate* delegate);

    int numberOfComponents() const { return int(wheels_.size()); }
    int numberOfRowsInComponent(int component) const;
    void reloadAllComponents();
    void reloadComponent(int component);

    int selectedRowInComponent(int component) const;
    // Does not call the delegate, as a user's pick does.
    void selectRow(int row, int component, bool animated);

    QString selectedTitles() const;
    QSize sizeHint() const override { return {320, 216}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Wheel {
        int rows = 0;
        qreal offset = 0;  // pixels; row r is centred at offset r * kRowHeight
        QVariantAnimation* anim = nullptr;
    };
    int componentAt(int x) const;
    QRectF componentRect(int component) const;
    void settle(int component, int row, bool animated, bool notify);

    PickerViewDataSource* dataSource_ = nullptr;
    PickerViewDelegate* delegate_ = nullptr;
    std::vector<Wheel> wheels_;
    int dragging_ = -1;
    qreal pressY_ = 0;
    qreal pressOffset_ = 0;
    bool moved_ = false;
};

}  // namespace ui
