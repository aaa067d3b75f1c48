#pragma once

#include <QString>

namespace velkaro {

// The icon a message box shows.
enum class MsgIcon { None, Critical, Question, Exclamation, Information };

// Modal messages to the user. The program shows boxes; tests record the messages instead.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void show(const QString& text, MsgIcon icon, const QString& caption) = 0;
    // The same with details below the text (a file's name and why it failed, an address to
    // copy). Where details cannot be shown, the text alone is.
    virtual void showDetailed(const QString& text, MsgIcon icon, const QString& caption,
                              const QString& details) {
        (void)details;
        show(text, icon, caption);
    }
};

// The caption of the program's messages.
inline const QString AppTitle = QStringLiteral("Velkaro XML");

} // namespace velkaro
