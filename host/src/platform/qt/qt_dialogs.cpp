// The dialog plug-in. Every dialog is opened without a nested event loop and answers when it closes: a
// dialog run with exec() inside a bridge call would hold every other call of the page until it closed.
#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include "capability.h"
#include "file_name_fit.h"
#include "qt_dialogs.h"
#include "save_dialog_paths.h"

namespace qlm {

namespace {

QString text(const Json& args, const char* key, const char* fallback = "") {
    return QString::fromStdString(args.value(key, std::string(fallback)));
}

QString fitted(const QString& path) {
    return QString::fromStdString(fitPathToLimits(path.toStdString()));
}

// A bare file name is offered in the user's download folder, or at home when there is none (the dialog would
// otherwise open wherever the process was started).
QString startPath(const Json& args) {
    QString start = text(args, "defaultPath");
    if (!start.isEmpty() && QFileInfo(start).isRelative()) {
        QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
        start = QDir(folder).filePath(start);
    }
    // A name the file system cannot hold is offered shortened, so what the user accepts can be written.
    return fitted(start);
}

QStringList nameFilters(const Json& args) {
    QStringList filters;
    for (const auto& f : args.value("filters", Json::array())) {
        if (!f.is_object()) continue;
        QStringList patterns;
        for (const auto& e : f.value("extensions", Json::array()))
            if (e.is_string()) patterns << "*." + QString::fromStdString(e.get<std::string>());
        if (!patterns.isEmpty())
            filters << QString::fromStdString(f.value("name", std::string())) + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

void saveOp(PluginCall& c, const std::function<void(bool, Json)>& done) {
    auto* dialog = new QFileDialog(nullptr, text(c.args, "title"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QStringList filters = nameFilters(c.args);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    const QString start = startPath(c.args);
    if (!start.isEmpty()) dialog->selectFile(start);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        // A name typed longer than the file system holds is shortened the same way; the page writes there.
        const QString path = fitted(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
        if (path.isEmpty()) return done(true, Json(nullptr));
        // What the user chose may be written even outside the scope folders.
        saveDialogPaths().push_back(Capability::normalizePath(path.toStdString()));
        done(true, Json(path.toStdString()));
    });
    dialog->open();
}

QMessageBox::Icon iconOf(const Json& args) {
    const std::string kind = args.value("kind", std::string("info"));
    return kind == "warning" ? QMessageBox::Warning
           : kind == "error" ? QMessageBox::Critical
                             : QMessageBox::Information;
}

// A question with two buttons: true for the first, false for the second or when closed otherwise.
void askBox(QMessageBox* box, const QString& yesLabel, const QString& noLabel,
            const std::function<void(bool, Json)>& done) {
    box->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton* yes = box->addButton(yesLabel, QMessageBox::AcceptRole);
    QAbstractButton* no = box->addButton(noLabel, QMessageBox::RejectRole);
    box->setDefaultButton(static_cast<QPushButton*>(no));
    box->setEscapeButton(no);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, yes, done](int) { done(true, Json(box->clickedButton() == yes)); });
    box->open();
}

}  // namespace

Plugin dialogPlugin() {
    Plugin p{"dialog", {}};
    p.ops["save"] = saveOp;
    p.ops["message"] = [](PluginCall& c, std::function<void(bool, Json)> done) {
        auto* box = new QMessageBox(iconOf(c.args), text(c.args, "title"), text(c.args, "message"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [done](int) { done(true, Json(nullptr)); });
        box->open();
    };
    p.ops["ask"] = [](PluginCall& c, std::function<void(bool, Json)> done) {
        askBox(new QMessageBox(iconOf(c.args), text(c.args, "title"), text(c.args, "message")),
               text(c.args, "okLabel", "Sim"), text(c.args, "cancelLabel", "Não"), done);
    };
    p.ops["confirm"] = [](PluginCall& c, std::function<void(bool, Json)> done) {
        askBox(new QMessageBox(QMessageBox::Question, text(c.args, "title"), text(c.args, "message")),
               text(c.args, "okLabel", "Ok"), text(c.args, "cancelLabel", "Cancelar"), done);
    };
    return p;
}

}  // namespace qlm
