// The manager's source-selection dialog, in a library of its own so that
// the manager itself needs no toolkit: the manager loads it only when the
// program runs a Qt application.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "twain/TwainProtocol.h"
#include "twain/manager/SourceSelect.h"

// Returns kSelectNoDialog when no QApplication runs, when either pointer is null, or when the list
// is empty. It also returns kSelectNoDialog when any exception is thrown, so no exception crosses
// the C boundary.
extern "C" __attribute__((visibility("default"))) int VLX_SelectSource(const vlx::TwIdentity* sources,
                                                                       uint32_t count, uint32_t preselected,
                                                                       uint32_t* chosen) {
    try {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !sources || !chosen || count == 0)
            return vlx::kSelectNoDialog;
        // The dialog is parented to the active window when there is one and is modal through exec.
        QDialog dialog(QApplication::activeWindow());
        dialog.setObjectName("SourceSelectDialog");
        dialog.setWindowTitle(QString::fromUtf8("Sélection de la source"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QString::fromUtf8("&Sources :"), &dialog));
        auto* list = new QListWidget(&dialog);
        list->setObjectName("sourceList");
        for (uint32_t i = 0; i < count; ++i) {
            // productName may fill its whole array without a terminator, so its length is bounded
            // by the array's size.
            const char* name = sources[i].productName;
            list->addItem(QString::fromUtf8(name, static_cast<int>(strnlen(name, sizeof sources[i].productName))));
        }
        // A preselection out of range falls back to the first row.
        list->setCurrentRow(static_cast<int>(preselected < count ? preselected : 0));
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("Sélectionner"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Annuler"));
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // A double-click on an item accepts the dialog just as the OK button does.
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        // Rejecting the dialog, or accepting it with no row selected, counts as cancelling.
        if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return vlx::kSelectCancelled;
        *chosen = static_cast<uint32_t>(list->currentRow());
        return vlx::kSelectChosen;
    } catch (...) {
        return vlx::kSelectNoDialog;
    }
}
