#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace qlm {

// The environment of a program the host starts: the one the host itself was started with, without what
// the host set for its web engine (or the current one where none was kept).
QProcessEnvironment childEnvironment();

// Starts `program` with `args`, detached from the host, in `childEnvironment()`.
bool startDetachedProgram(const QString& program, const QStringList& args);

// Hands `url` (a web address, or a file or folder as a file: address) to the desktop's default handler,
// which then runs in `childEnvironment()`.
bool openWithDesktop(const QUrl& url);

}  // namespace qlm
