// Lets the host's end-to-end run see and answer the modal dialogs the way a user would: the dialogs are the
// real ones the pages open; a watcher finds each when it shows, records what it says and answers it with
// the next answer the run queued beforehand (a dialog with no answer queued stays open until one comes).
#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <vector>

#include "command_error.h"
#include "host_setup.h"
#include "qt_app.h"

namespace qlm {

namespace {

class DialogAnswerer : public QObject {
public:
    explicit DialogAnswerer(QObject* parent) : QObject(parent) {
        auto* timer = new QTimer(this);
        timer->setInterval(50);
        connect(timer, &QTimer::timeout, this, [this] { poll(); });
        timer->start();
    }

    void queue(const Json& answers) {
        for (const auto& a : answers) answers_.push_back(a);
    }
    Json seen() const { return seen_; }

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            auto* file = qobject_cast<QFileDialog*>(w);
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!file && !box) continue;
            if (!isKnown(w)) {
                known_.emplace_back(w);
                seen_.push_back(describe(file, box));
                // Answered from the next tick on: a dialog that has only just been shown may still be filling
                // itself in (the file dialog reads its folder in the background).
                return;
            }
            if (answers_.empty()) return;
            const bool answered = file ? answerFile(*file, answers_.front()) : answerBox(*box, answers_.front());
            if (answered) answers_.pop_front();
            return;  // one dialog per tick: the next one may open from this answer
        }
    }

    bool isKnown(QWidget* w) {
        for (const auto& k : known_)
            if (k == w) return true;
        return false;
    }

    // What the dialog's own labels and buttons read (Qt's texts, in the language it was given).
    static Json texts(QWidget& dialog) {
        Json out = Json::array();
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!w->isVisibleTo(&dialog)) continue;
            if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
                out.push_back(label->text().toStdString());
            else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
                out.push_back(button->text().toStdString());
        }
        return out;
    }

    static Json describe(QFileDialog* file, QMessageBox* box) {
        if (file) {
            return {{"kind", "save"},
                    {"title", file->windowTitle().toStdString()},
                    {"directory", file->directory().absolutePath().toStdString()},
                    {"file", file->selectedFiles().value(0).toStdString()},
                    {"filter", file->nameFilters().join(";;").toStdString()},
                    {"texts", texts(*file)}};
        }
        Json buttons = Json::array();
        for (QAbstractButton* b : box->buttons()) buttons.push_back(b->text().toStdString());
        return {{"kind", "question"},
                {"title", box->windowTitle().toStdString()},
                {"text", box->text().toStdString()},
                {"icon", box->icon() == QMessageBox::Warning    ? "warning"
                         : box->icon() == QMessageBox::Critical ? "error"
                                                                : "info"},
                {"buttons", buttons},
                {"default", box->defaultButton() ? box->defaultButton()->text().toStdString() : ""}};
    }

    // False while the dialog does not yet hold the path: it may still replace the name with its own default
    // after it was shown, so the path is put in and checked again on the next tick before accepting.
    static bool answerFile(QFileDialog& dialog, const Json& answer) {
        const QString path = QString::fromStdString(answer.value("path", std::string()));
        if (path.isEmpty()) {
            dialog.reject();
            return true;
        }
        if (dialog.selectedFiles().value(0) != path) {
            // The dialog leaves a name the user is typing alone: the name field must not hold the focus.
            if (QWidget* focused = dialog.focusWidget()) focused->clearFocus();
            dialog.selectFile(path);
            return false;
        }
        // Through the base class: the file dialog's own check of the name (and its overwrite question) runs.
        static_cast<QDialog&>(dialog).accept();
        return true;
    }

    static bool answerBox(QMessageBox& box, const Json& answer) {
        const QString label = QString::fromStdString(answer.value("button", std::string()));
        for (QAbstractButton* b : box.buttons())
            if (b->text() == label) {
                b->click();
                return true;
            }
        box.reject();
        return true;
    }

    std::deque<Json> answers_;
    std::vector<QPointer<QWidget>> known_;
    Json seen_ = Json::array();
};

}  // namespace

void addDialogEndToEndHooks(QtApp& app) {
    auto* answerer = new DialogAnswerer(&app);
    // {answers: [{path}|{button}|{}]}: a path accepts a file dialog with it, a button label clicks that
    // button, anything else closes the dialog as the user would with Escape.
    app.commands().add("e2e_dialog_answers", RunsOn::MainThread, [answerer](const Json& args, CommandContext&) {
        auto it = args.find("answers");
        if (it == args.end() || !it->is_array()) throw CommandError("answers must be a list");
        answerer->queue(*it);
        return Json(nullptr);
    });
    app.commands().add("e2e_dialogs_seen", RunsOn::MainThread,
                       [answerer](const Json&, CommandContext&) { return answerer->seen(); });
    // {path}: a picture of the dialog that is open now, as the user sees it, saved as PNG.
    app.commands().add("e2e_dialog_picture", RunsOn::MainThread, [](const Json& args, CommandContext&) {
        const QString path = QString::fromStdString(requireString(args, "path", "e2e_dialog_picture"));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (qobject_cast<QFileDialog*>(w) || qobject_cast<QMessageBox*>(w)))
                return Json(w->grab().save(path, "PNG"));
        throw CommandError("no dialog is open");
    });
}

}  // namespace qlm
