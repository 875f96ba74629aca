#pragma once
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include "app_config.h"
#include "app_handle.h"

class QWebEngineView;
class QWebChannel;

namespace qlm {

class QtApp;
class Bridge;

// The address a window of `label` opens for the application's page `path` ("/toast?theme=dark").
QUrl pageAddress(const std::string& label, const QString& path);

// One window with one web view; close requests go through the window-event handler.
class QtWindow : public QWidget, public WindowHandle {
    Q_OBJECT
public:
    QtWindow(QtApp& app, const WindowConfig& config, const QString& url);

    std::string label() const override { return config_.label; }
    void show() override;
    void hide() override;
    void unminimize() override;
    // Leaves a minimised or hidden window as it is: only the maximised state goes.
    void unmaximize();
    void setFocus() override;
    bool isVisible() const override;
    bool isMinimized() const override;
    bool isMaximized() const override;
    void maximize() override;
    void minimize() override;
    void setAlwaysOnTop(bool on) override;
    PhysicalSize outerSize() const override;
    void setSize(PhysicalSize size) override;
    void setMinSize(Size size) override;
    std::optional<MonitorInfo> currentMonitor() const override;
    double scaleFactor() const override;
    std::uintptr_t nativeId() const override;

    QWebEngineView* view() const { return view_; }
    Bridge* bridge() const { return bridge_; }
    // True while the page shown is one the application served itself.
    bool showsOwnPage() const;
    const WindowConfig& config() const { return config_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QtApp& app_;
    WindowConfig config_;
    QWebEngineView* view_ = nullptr;
    QWebChannel* channel_ = nullptr;
    Bridge* bridge_ = nullptr;
    QPointer<QWindow> watchedHandle_;
    QMetaObject::Connection screenDpiConnection_;

    void watchScreen();
    void openRequestedWindow(const QUrl& url);
};

// The object the page reaches through the web channel; JSON travels as text.
class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(QtApp& app, QtWindow& window);
    Q_INVOKABLE void call(const QString& request);
    void answer(int id, bool ok, const Json& valueOrError);
    void deliver(const std::string& event, const Json& payload, const std::string& source);
signals:
    void reply(const QString& json);
    void event(const QString& json);

private:
    QtApp& app_;
    QtWindow& window_;
};

}  // namespace qlm
