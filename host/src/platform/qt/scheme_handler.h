#pragma once
#include <QWebEngineUrlSchemeHandler>

#include "prepared_assets.h"

namespace qlm {

class AssetTable;

// Serves the embedded web UI under app://localhost/; any path outside the table is not found.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    SchemeHandler(const AssetTable& assets, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Must run before the QApplication exists.
    static void registerScheme();

private:
    PreparedAssets assets_;
};

}  // namespace qlm
