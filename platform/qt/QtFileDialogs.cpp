/*
 * Builds Qt name filters from the program's filter lists and runs a modal QFileDialog for opening
 * or saving. It returns the chosen path and the 1-based index of the chosen filter. The same list
 * from NameFilters is used both to preselect a filter and to read the choice back, so the indexes
 * agree.
 */
#include "platform/qt/QtFileDialogs.h"

#include <QApplication>
#include <QFileDialog>

namespace vlx {

QStringList QtFileDialogs::NameFilters(const std::vector<FileFilter>& filters) {
    QStringList names;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& pattern : filter.patterns) patterns << QString::fromStdString(pattern);
        const QString description = QString::fromStdString(filter.description);
        const QString joined = patterns.join(QLatin1Char(' '));
        // QFileDialog reads the patterns from the last brackets of the name.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && description.endsWith(QLatin1Char(')'))) {
            // The text between the last '(' and the closing ')' is compared with the patterns,
            // after semicolons become spaces and whitespace is collapsed. "Bitmaps (*.bmp;*.dib)"
            // with the patterns *.bmp and *.dib is kept as it is, while a plain "Bitmaps" becomes
            // "Bitmaps (*.bmp *.dib)".
            QString inner = description.mid(open + 1, description.size() - open - 2);
            inner.replace(QLatin1Char(';'), QLatin1Char(' '));
            if (inner.simplified() == joined) {
                names << description;
                continue;
            }
        }
        names << description + QStringLiteral(" (") + joined + QLatin1Char(')');
    }
    return names;
}

std::optional<FileDialogResult> QtFileDialogs::Show(const FileDialogRequest& request) {
    QWidget* owner = owner_ ? owner_ : QApplication::activeWindow();
    QFileDialog dialog(owner, QString::fromStdString(request.title),
                       QString::fromStdString(request.folder));
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // An open dialog accepts a name that does not exist yet, unless the request demands an
    // existing file.
    dialog.setFileMode(save || !request.fileMustExist ? QFileDialog::AnyFile
                                                      : QFileDialog::ExistingFile);
    // Replacing a file is asked by the caller with its own message.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList names = NameFilters(request.filters);
    dialog.setNameFilters(names);
    // filterIndex is 1-based; a value out of range leaves Qt's default filter selected.
    if (request.filterIndex >= 1 && request.filterIndex <= names.size()) {
        dialog.selectNameFilter(names[request.filterIndex - 1]);
    }
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    FileDialogResult result;
    result.path = dialog.selectedFiles().first().toStdString();
    // indexOf gives -1 when the selected filter is not in the list; the index then becomes 0 and
    // is raised to 1.
    result.filterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
    if (result.filterIndex < 1) result.filterIndex = 1;
    return result;
}

}  // namespace vlx
