/*
 * Maps the program's reads, writes and removals of section and key onto QSettings paths of the
 * form escaped-section/key. These live either in the default per-user store or in a given INI
 * file. Every write and removal is followed by Sync, and Sync's status becomes the result.
 */
#include "platform/qt/QtSettingsStore.h"

#include <QSettings>
#include <QStringList>

namespace vlx {

namespace {

// Keys are the program's own names; one holding a group separator would
// reach into another section, so it is refused.
bool UsableKey(std::string_view key) {
    // For example, "Width" passes, while "a/b" and "" are refused: reads then give no value and
    // writes give false.
    return !key.empty() && key.find('/') == std::string_view::npos &&
           key.find('\\') == std::string_view::npos;
}

QString KeyPath(std::string_view section, std::string_view key) {
    // Escaping the section keeps a '/' inside it from opening a nested group.
    std::string path = EscapeSectionName(section);
    path += '/';
    path += key;
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(std::make_unique<QSettings>(QString::fromUtf8(kOrganisation),
                                            QString::fromUtf8(kApplication))) {}

QtSettingsStore::QtSettingsStore(const std::string& iniPath)
    : settings_(std::make_unique<QSettings>(QString::fromStdString(iniPath),
                                            QSettings::IniFormat)) {}

QtSettingsStore::~QtSettingsStore() = default;

bool QtSettingsStore::Sync() {
    settings_->sync();
    // sync writes pending changes and rereads the store; any status other than NoError counts as
    // failure.
    return settings_->status() == QSettings::NoError;
}

std::string QtSettingsStore::FileName() const { return settings_->fileName().toStdString(); }

std::optional<std::string> QtSettingsStore::ReadValue(std::string_view section,
                                                      std::string_view key) const {
    if (!UsableKey(key)) return std::nullopt;
    QVariant value = settings_->value(KeyPath(section, key));
    // A missing key gives an invalid QVariant and so no value. A text such as a,b that reads back
    // as a list is returned as "a, b".
    if (!value.isValid()) return std::nullopt;
    // An unquoted text with commas in a hand-edited file comes back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", ")).toStdString();
    return value.toString().toStdString();
}

bool QtSettingsStore::WriteValue(std::string_view section, std::string_view key,
                                 std::string_view value) {
    if (!UsableKey(key)) return false;
    // The value is converted from UTF-8 and stored as a string.
    settings_->setValue(KeyPath(section, key),
                        QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return Sync();
}

bool QtSettingsStore::RemoveValue(std::string_view section, std::string_view key) {
    if (!UsableKey(key)) return false;
    settings_->remove(KeyPath(section, key));
    return Sync();
}

}  // namespace vlx
