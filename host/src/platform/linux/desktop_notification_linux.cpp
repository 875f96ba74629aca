#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "desktop_notification.h"

namespace qlm {

std::optional<std::string> showServiceNotification(const std::string& appName, const std::string& title,
                                                   const std::string& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return "no session bus";
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app name, id to replace (none), icon (none), summary, body, actions, hints, timeout (the server's own).
    call << QString::fromStdString(appName) << 0u << QString() << QString::fromStdString(title)
         << QString::fromStdString(body) << QStringList() << QVariantMap() << -1;
    // The call is answered at once by a running server; the bound keeps a hung one from freezing the window.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString();
    return std::nullopt;
}

}  // namespace qlm
