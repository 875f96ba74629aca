#pragma once

class QWebEngineProfile;

namespace qlm {

// The pages' own downloads (a file the page made, handed over as a blob: address when no save dialog could
// be used or a write failed) are saved in the user's download folder under a name the file system holds.
// Any other download is refused, as before.
void acceptPageDownloads(QWebEngineProfile* profile);

}  // namespace qlm
