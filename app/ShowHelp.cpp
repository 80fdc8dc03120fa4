/*
 * Builds a help page's local file address, with the topic as its fragment, and hands it to an
 * opener whose result ShowHelp returns.
 */
#include "app/ShowHelp.h"

#include <QDesktopServices>
#include <QDir>

namespace vlx {

QUrl HelpUrl(const QString& programDir, const QString& page, const QString& topic) {
    QUrl url = QUrl::fromLocalFile(QDir(programDir).filePath(QStringLiteral("Help/") + page));
    if (!topic.isEmpty()) url.setFragment(topic);
    return url;
}

HelpLauncher::HelpLauncher(QString programDir, std::function<QString()> pageName, Opener opener)
    : programDir_(std::move(programDir)), pageName_(std::move(pageName)),
      opener_(std::move(opener)) {
    // An empty opener falls back to the desktop's URL handler.
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

bool HelpLauncher::ShowHelp(const QString& topic) const {
    // The page name is asked for on every call, so a changed name takes effect on the next one.
    return opener_(HelpUrl(programDir_, pageName_(), topic));
}

}  // namespace vlx
