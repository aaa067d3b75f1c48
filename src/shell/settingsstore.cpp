#include "shell/settingsstore.h"

#include "document/numbers.h"

#include <cmath>

namespace velkaro {

namespace {

const QString Group = QStringLiteral("Settings");
const QString Application = QStringLiteral("Velkaro XML");

} // namespace

SettingsStore::SettingsStore(const QString& formName)
    : m_form(formName), m_settings(std::make_unique<QSettings>(
                            QSettings::IniFormat, QSettings::UserScope, Application, QString())) {}

SettingsStore::SettingsStore(const QString& formName, const QString& iniPath)
    : m_form(formName), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString SettingsStore::key(const QString& word) const {
    return Group + u'/' + m_form + word;
}

QString SettingsStore::readText(const QString& word, const QString& fallback) const {
    const QVariant v = m_settings->value(key(word));
    return v.isValid() ? v.toString() : fallback;
}

float SettingsStore::readSingle(const QString& word, float fallback) const {
    return ParseSingle(readText(word, QString())).value_or(fallback);
}

bool SettingsStore::readBool(const QString& word, bool fallback) const {
    return ParseBoolText(readText(word, QString())).value_or(fallback);
}

int SettingsStore::readInt(const QString& word, int fallback) const {
    const auto v = ParseDouble(readText(word, QString()));
    if (!v || *v != std::floor(*v) || std::abs(*v) > 32767)
        return fallback;
    return static_cast<int>(*v);
}

void SettingsStore::writeText(const QString& word, const QString& value) {
    m_settings->setValue(key(word), value);
}

void SettingsStore::remove(const QString& word) {
    m_settings->remove(key(word));
}

void SettingsStore::writeSingle(const QString& word, float value) {
    writeText(word, QString::number(value, 'g', 7));
}

void SettingsStore::writeBool(const QString& word, bool value) {
    writeText(word, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void SettingsStore::writeInt(const QString& word, int value) {
    writeText(word, QString::number(value));
}

void SettingsStore::sync() {
    m_settings->sync();
}

std::optional<bool> ParseBoolText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto n = ParseDouble(t))
        return *n != 0;
    return std::nullopt;
}

} // namespace velkaro
