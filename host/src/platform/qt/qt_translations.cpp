/*
 * Loads Qt's Brazilian Portuguese texts from the first folder that has them; when neither does, it
 * installs nothing and logs a debug line.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "log.h"

namespace qlm {

void installQtTranslations(QCoreApplication& app) {
    const QLocale ui(QLocale::Portuguese, QLocale::Brazil);
    // Where the system's Qt keeps them, then beside the program, where a Windows package puts them.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        // The file name is built from these parts, as in qtbase_pt_BR, with shorter forms such as
        // qtbase_pt tried after it.
        if (translator->load(ui, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    // Not installed, so it is freed now and not kept by its parent until exit.
    delete translator;
    if (log::enabled(log::Level::Debug))
        log::debug("quilmo_desktop_lib", "no Qt translation for pt_BR in " + folders.join(", ").toStdString());
}

}  // namespace qlm
