/*
 * Lets a page save a file it made: a download from a blob: address gets a name that is free in the
 * download folder, and the engine writes it there. The request handler filters first, picks the
 * name through freeName, connects the logging of the outcome and accepts last; a request it
 * returns from without accepting is dropped by the engine.
 */
#include "page_downloads.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "file_name_fit.h"
#include "log.h"

namespace qlm {

namespace {

constexpr const char* kTarget = "quilmo_desktop_lib";
constexpr const char* kPartSuffix = ".crdownload";

// The name in `folder` that the file system holds and no file has yet: shortened where needed, then
// " (2)", " (3)"... before the extension, the shortening leaving room for that and for the ".crdownload"
// the engine adds to the name while the file is being written.
QString freeName(const QString& folder, const QString& wanted) {
    const QFileInfo info(wanted);
    // Only the last extension is split off: "archive.tar.gz" gives the stem "archive.tar" and
    // ".gz". A name like ".profile" has an empty base name, so it is all stem.
    const QString suffix =
        info.completeSuffix().isEmpty() || info.baseName().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    const QString stem = suffix.isEmpty() ? wanted : wanted.left(wanted.size() - suffix.size());
    for (int n = 1; n < 1000; ++n) {
        const QString mark = n == 1 ? QString() : QStringLiteral(" (%1)").arg(n);
        NameLimits limits = nameLimitsOfThisOs();
        const std::size_t markUnits = limits.utf16 ? static_cast<std::size_t>(mark.size()) : mark.toUtf8().size();
        // With "report.pdf" taken, the second round has the mark " (2)", 4 units, plus 11 for the
        // part suffix: 15 come off the limits and "report (2).pdf" is tried.
        const std::size_t room = markUnits + std::char_traits<char>::length(kPartSuffix);
        limits.segment -= room;
        if (limits.path > 0) limits.path -= room;
        const QFileInfo fitted(
            QString::fromStdString(fitPathToLimits(QDir(folder).filePath(stem + suffix).toStdString(), limits)));
        const QString fittedName = fitted.fileName();
        // If fitting cut into the extension, the mark goes at the very end instead.
        const QString name = suffix.isEmpty() || !fittedName.endsWith(suffix)
                                 ? fittedName + mark
                                 : fittedName.left(fittedName.size() - suffix.size()) + mark + suffix;
        if (!QFileInfo::exists(QDir(folder).filePath(name))) return name;
    }
    return wanted;
}

}  // namespace

void acceptPageDownloads(QWebEngineProfile* profile) {
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* d) {
        if (d->url().scheme() != QLatin1String("blob") || d->isSavePageDownload()) return;
        const QString wanted = d->suggestedFileName().isEmpty() ? d->downloadFileName() : d->suggestedFileName();
        d->setDownloadFileName(
            freeName(d->downloadDirectory(), wanted.isEmpty() ? QStringLiteral("download") : wanted));
        // Connected before accept() so the end cannot be missed; any end state but completed, a
        // cancel included, is logged as failed.
        QObject::connect(d, &QWebEngineDownloadRequest::isFinishedChanged, d, [d] {
            const std::string path = QDir(d->downloadDirectory()).filePath(d->downloadFileName()).toStdString();
            if (d->state() == QWebEngineDownloadRequest::DownloadCompleted)
                log::info(kTarget, "Page download saved: " + path);
            else
                log::warn(kTarget, "Page download failed: " + path + ": " + d->interruptReasonString().toStdString());
        });
        d->accept();
    });
}

}  // namespace qlm
