/*
 * Builds a small modal dialog with one spin box, started at the given buffer size, whose value the
 * caller reads through BufferSize once exec() has returned. Widgets take their resource ids as
 * object names, and texts come from dialog 213's resources. F1 opens the image-buffer help topic;
 * every other key goes to QDialog's normal handling.
 */
#include "app/ImageBufferDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/AppSettings.h"
#include "app/ShowHelp.h"
#include "resources/qt/QtResources.h"

namespace vlx {

ImageBufferDialog::ImageBufferDialog(const QtResources& res, const HelpLauncher& help,
                                     int bufferSize, QWidget* parent)
    : QDialog(parent), help_(help) {
    setObjectName(QStringLiteral("213"));
    setWindowTitle(res.Dialog(213));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Edit 1127 and its arrows 1128 as one box.
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("1128"));
    // The spin box's own line edit takes the edit's id and a two-character limit, so typing stops
    // at two digits while the range below still clamps the value.
    if (auto* edit = size_->findChild<QLineEdit*>()) {
        edit->setObjectName(QStringLiteral("1127"));
        edit->setMaxLength(2);
    }
    // The range is set before the value, so QSpinBox clamps a starting size outside
    // 1..kMaxViewBuffer to the nearest end of that range.
    size_->setRange(1, kMaxViewBuffer);
    size_->setValue(bufferSize);
    auto* label = new QLabel(res.Dialog(213, "1127"), this);
    label->setBuddy(size_);
    row->addWidget(label);
    row->addWidget(size_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(res.Dialog(213, "1"), QDialogButtonBox::AcceptRole)->setObjectName("1");
    buttons->addButton(res.Dialog(213, "2"), QDialogButtonBox::RejectRole)->setObjectName("2");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The fixed size constraint keeps the dialog at its layout's size, so the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int ImageBufferDialog::BufferSize() const { return size_->value(); }

void ImageBufferDialog::keyPressEvent(QKeyEvent* event) {
    // F1 is consumed here and never reaches QDialog; Escape and Enter fall through and reject or
    // accept the dialog as usual.
    if (event->key() == Qt::Key_F1) {
        help_.ShowHelp(QString::fromLatin1(help::kImageBuffer));
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vlx
