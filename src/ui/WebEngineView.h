#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace ui {

// The page widget of the web engine module. The toolkit's EngineWebView
// drives it by name (load, url, title, scalesPageToFit) and listens to its
// three signals.
class WebEngineView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(bool scalesPageToFit READ scalesPageToFit WRITE setScalesPageToFit)
public:
    explicit WebEngineView(QWidget* parent = nullptr);

    Q_INVOKABLE void load(const QUrl& url);
    QUrl url() const;
    QString title() const;
    bool scalesPageToFit() const { return fit_; }
    void setScalesPageToFit(bool on);

Q_SIGNALS:
    void loadStarted();
    void loadSucceeded();
    void loadFailed(const QString& description);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void fit();

    QWebEngineView* view_ = nullptr;
    bool fit_ = false;
};

}  // namespace ui
