/*
 * Adapts ResourceModule lookups to Qt types. Texts go through QString::fromStdString as UTF-8.
 * Images go through Bytes, which copies the module's span into a QByteArray, then
 * QPixmap::loadFromData, which detects the format from the data. The module is held by reference
 * and must outlive this object.
 */
#include "resources/qt/QtResources.h"

#include <QImage>

namespace vlx {

QString QtResources::String(int id) const { return QString::fromStdString(module_.String(id)); }

QString QtResources::Dialog(int dialog) const {
    return QString::fromStdString(module_.Dialog(dialog));
}

QString QtResources::Dialog(int dialog, std::string_view control) const {
    return QString::fromStdString(module_.Dialog(dialog, control));
}

QString QtResources::Menu(int command) const {
    return QString::fromStdString(module_.Menu(command));
}

QString QtResources::Menu(std::string_view name) const {
    return QString::fromStdString(module_.Menu(name));
}

QByteArray QtResources::Bytes(ResourceKind kind, std::string_view name) const {
    std::span<const unsigned char> data = module_.Data(kind, name);
    return QByteArray(reinterpret_cast<const char*>(data.data()),
                      static_cast<qsizetype>(data.size()));
}

QPixmap QtResources::Bitmap(std::string_view name) const {
    QPixmap pixmap;
    // A missing or undecodable bitmap leaves the pixmap null, with no other signal to the caller.
    pixmap.loadFromData(Bytes(ResourceKind::Bitmap, name));
    return pixmap;
}

QIcon QtResources::Icon(int id) const {
    QPixmap pixmap;
    if (!pixmap.loadFromData(Bytes(ResourceKind::Icon, std::to_string(id)))) return {};
    return QIcon(pixmap);
}

QCursor QtResources::Cursor(int id) const {
    const QByteArray data = Bytes(ResourceKind::Cursor, std::to_string(id));
    // Four bytes or fewer cannot hold the hot spot plus an image, so the arrow is used. The hot
    // spot is two little-endian words: bytes 10 00 05 00 (hex) give x 16 and y 5.
    if (data.size() <= 4) return QCursor(Qt::ArrowCursor);
    const auto byte = [&](int i) { return static_cast<unsigned char>(data[i]); };
    const int hotX = byte(0) | (byte(1) << 8);
    const int hotY = byte(2) | (byte(3) << 8);
    QPixmap pixmap;
    if (!pixmap.loadFromData(data.mid(4))) return QCursor(Qt::ArrowCursor);
    return QCursor(pixmap, hotX, hotY);
}

}  // namespace vlx
