#pragma once
#include <QTimer>
#include <QWebEngineUrlSchemeHandler>

#include "prepared_assets.h"
#include "style_sheet_hold.h"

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
    StyleSheetHold hold_;
    QTimer holdLimit_;
};

}  // namespace qlm
