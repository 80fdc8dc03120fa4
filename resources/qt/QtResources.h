#pragma once
#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string_view>

#include "resources/ResourceModule.h"

namespace vlx {

// Reads the current resource module into Qt types. A missing or undecodable
// resource gives an empty text, a null pixmap, an empty icon or the arrow.
class QtResources {
public:
    explicit QtResources(const ResourceModule& module) : module_(module) {}

    QString String(int id) const;
    QString Dialog(int dialog) const;
    QString Dialog(int dialog, std::string_view control) const;
    QString Menu(int command) const;
    QString Menu(std::string_view name) const;

    QByteArray Bytes(ResourceKind kind, std::string_view name) const;
    QPixmap Bitmap(std::string_view name) const;
    QPixmap Bitmap(int id) const { return Bitmap(std::to_string(id)); }
    QIcon Icon(int id) const;
    QCursor Cursor(int id) const;

    const ResourceModule& Module() const { return module_; }

private:
    const ResourceModule& module_;
};

}  // namespace vlx
