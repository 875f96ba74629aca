#pragma once

class QCoreApplication;

namespace qlm {

// Qt's own texts (the file dialogs' buttons and labels, the standard buttons of message boxes) in the
// language of the UI, Brazilian Portuguese. Missing translation files leave them in English; nothing fails.
void installQtTranslations(QCoreApplication& app);

}  // namespace qlm
