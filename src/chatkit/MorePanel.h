#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace ui {
class Button;
}

namespace chatkit {

// The panel under the input bar with one button per input plug-in.
class MorePanel : public QWidget {
    Q_OBJECT
public:
    explicit MorePanel(QWidget* parent = nullptr);

    // One item per title; an image name may be missing (the title alone shows).
    void setItems(const QStringList& titles, const QStringList& imageNames);
    QStringList titles() const { return titles_; }
    QStringList imageNames() const { return imageNames_; }
    QList<ui::Button*> buttons() const { return buttons_; }

signals:
    void itemChosen(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    QStringList titles_;
    QStringList imageNames_;
    QList<ui::Button*> buttons_;
    // The title under each icon (null where the button shows its title itself).
    QList<QLabel*> captions_;
};

}  // namespace chatkit
