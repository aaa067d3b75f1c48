#pragma once

#include "common/qstringprinter.h"
#include "document/messages.h"

#include <vector>

namespace velkaro::test {

struct ShownMessage {
    QString text;
    MsgIcon icon;
    QString caption;
    QString details = {}; // shown below the text; empty when there are none
};

// Messages that are recorded instead of shown.
class RecordingMessages : public Messages {
public:
    void show(const QString& text, MsgIcon icon, const QString& caption) override {
        shown.push_back({text, icon, caption, QString()});
    }
    void showDetailed(const QString& text, MsgIcon icon, const QString& caption,
                      const QString& details) override {
        shown.push_back({text, icon, caption, details});
    }
    std::vector<ShownMessage> shown;
};

} // namespace velkaro::test
