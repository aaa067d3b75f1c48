#pragma once

#include "previewport.h"
#include "recordingmessages.h"
#include "services.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace velkaro::test {

// Answers the open dialog with the queued answer (nothing: the user cancels).
class ScriptedDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString& startFolder, const QString& filter) override {
        ++calls;
        lastStartFolder = startFolder;
        lastFilter = filter;
        return answer;
    }
    std::optional<QString> answer;
    int calls = 0;
    QString lastStartFolder;
    QString lastFilter;
};

class RecordingDesktop : public Desktop {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// A preview window that only records what is asked of it.
class FakePreview : public PreviewPort {
public:
    bool isLoaded() const override { return loaded; }
    void show() override {
        loaded = true;
        ++shows;
        if (onShow)
            onShow();
    }
    void unload() override {
        if (loaded)
            ++unloads;
        loaded = false;
    }
    void applyZoom(int percentage) override { zooms.push_back(percentage); }

    bool loaded = false;
    int shows = 0;
    int unloads = 0;
    std::vector<int> zooms;
    std::function<void()> onShow;
};

} // namespace velkaro::test
