#pragma once

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace velkaro {

// The per-user settings of one form: application "Velkaro XML", group "Settings", each key
// the form's name followed by a word ("frmMDI" + "Left" is "frmMDILeft"). Values are text.
// A value that is missing or cannot be converted reads as the default given.
class SettingsStore {
public:
    // The user's own store (an INI file in the user's configuration folder).
    explicit SettingsStore(const QString& formName);
    // A store kept in the INI file at iniPath (tests use a temporary one).
    SettingsStore(const QString& formName, const QString& iniPath);

    QString readText(const QString& word, const QString& fallback) const;
    float readSingle(const QString& word, float fallback) const;
    bool readBool(const QString& word, bool fallback) const;
    int readInt(const QString& word, int fallback) const;

    void writeText(const QString& word, const QString& value);
    void writeSingle(const QString& word, float value);
    void writeBool(const QString& word, bool value);
    void writeInt(const QString& word, int value);
    // Takes the key out of the store.
    void remove(const QString& word);

    // The store itself, for the groups other than "Settings" (the look's "Estilo").
    QSettings& store() { return *m_settings; }

    // Writes what is pending to the file.
    void sync();

private:
    QString key(const QString& word) const;

    QString m_form;
    std::unique_ptr<QSettings> m_settings;
};

// Booleans are stored as "True" or "False"; reading also takes numbers (0 is False).
std::optional<bool> ParseBoolText(const QString& text);

} // namespace velkaro
