#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>
#include <utility>

#include "app_config.h"
#include "app_handle.h"
#include "command_table.h"
#include "deep_link.h"
#include "log_level_state.h"
#include "plugin_registry.h"

class QWebEngineProfile;

namespace qlm {

class AssetTable;
class QtWindow;

// The web-view application: windows by label, one web view each on one shared profile, the command bridge
// and the event bus. Everything OS- or Qt-specific stays below this class.
class QtApp : public QObject, public AppHandle {
    Q_OBJECT
public:
    QtApp(const AssetTable& assets, std::vector<std::string> startArgs);
    ~QtApp() override;

    // AppHandle
    void emitAll(const std::string& event, const Json& payload) override;
    WindowHandle* window(const std::string& label) override;
    std::vector<WindowHandle*> windows() override;
    void exit(int code) override;
    void runOnMain(std::function<void()> fn) override;
    bool trayAvailable() const override;
    // True when some caller found a tray since the last call: a window hidden to a tray that came and went
    // between two looks of the tray's watcher still counts as hidden to it.
    bool takeTraySeen() { return std::exchange(traySeen_, false); }

    CommandTable& commands() { return commands_; }
    PluginRegistry& plugins() { return plugins_; }
    ManagedStates states() { return {&logLevel_, &deepLinks_}; }
    LogLevelState& logLevel() { return logLevel_; }
    PendingDeepLinks& deepLinks() { return deepLinks_; }
    DeepLinkPlugin& deepLinkPlugin() { return deepLinkPlugin_; }
    const std::vector<std::string>& startArgs() const { return startArgs_; }

    // Creates a window showing `url` (a path of the application, e.g. "/toast?theme=dark").
    QtWindow* createWindow(const WindowConfig& config, const QString& url);
    void forgetWindow(const std::string& label);
    void destroyWindow(QtWindow& w);

    // Called by a window's bridge: a command, a plug-in operation ("plugin:NAME|OP") or an event. The
    // arguments are taken, not copied: a piece of a file is hundreds of kilobytes.
    void dispatch(QtWindow& caller, int id, const std::string& name, Json args);
    void emitFrom(const std::string& source, const std::string& event, const Json& payload);

    QWebEngineProfile* profile() const { return profile_; }

private:
    mutable bool traySeen_ = false;
    const AssetTable& assets_;
    std::vector<std::string> startArgs_;
    CommandTable commands_;
    PluginRegistry plugins_;
    LogLevelState logLevel_;
    PendingDeepLinks deepLinks_;
    DeepLinkPlugin deepLinkPlugin_{PluginConfig::deepLinkScheme, startArgs_};
    QWebEngineProfile* profile_ = nullptr;
    std::map<std::string, QPointer<QtWindow>> windows_;
};

}  // namespace qlm
