#pragma once

#include "common/recordingmessages.h"
#include "preview/previewport.h"
#include "shell/services.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace velkaro::test {

// Answers each dialog with its scripted answer (nothing: the user cancels) and records what
// it was asked.
class ScriptedDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString& startFolder, const QString& filter) override {
        ++calls;
        lastStartFolder = startFolder;
        lastFilter = filter;
        return answer;
    }
    std::optional<QString> saveFile(const QString& startPath, const QString& filter) override {
        ++saveCalls;
        lastSavePath = startPath;
        lastSaveFilter = filter;
        return saveAnswer;
    }
    std::optional<QString> saveFiles(const QString& startPath, const QString& filter) override {
        ++saveFilesCalls;
        return saveFile(startPath, filter);
    }
    bool confirm(const QString& text, const QString& details) override {
        questions.push_back(text + u'\n' + details);
        return confirmAnswer;
    }
    std::optional<QString> chooseFolder(const QString& startFolder) override {
        ++folderCalls;
        lastFolderStart = startFolder;
        return folderAnswer;
    }

    // The open dialog.
    std::optional<QString> answer;
    int calls = 0;
    QString lastStartFolder;
    QString lastFilter;
    // The save dialog.
    std::optional<QString> saveAnswer;
    int saveCalls = 0;
    QString lastSavePath;
    QString lastSaveFilter;
    int saveFilesCalls = 0; // of the saves, those of several files
    // The questions asked (the text, a line end and the details) and the answer to each.
    std::vector<QString> questions;
    bool confirmAnswer = false;
    // The folder dialog.
    std::optional<QString> folderAnswer;
    int folderCalls = 0;
    QString lastFolderStart;
};

class RecordingDesktop : public Desktop {
public:
    bool openUrl(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<QUrl> opened;
    bool opens = true; // false: as a desktop with no browser set
};

// A preview window that only records what is asked of it.
class FakePreview : public PreviewPort {
public:
    bool isLoaded() const override { return loaded; }
    PreviewShown shown; // what show() tells
    PreviewShown show() override {
        loaded = true;
        ++shows;
        if (onShow)
            onShow();
        return shown;
    }
    void unload() override {
        if (loaded)
            ++unloads;
        loaded = false;
    }
    // Takes every zoom it is given as a number, as the preview takes those from 1 to 1000.
    void applyZoom(int percentage) override {
        zooms.push_back(percentage);
        if (percentage >= 1 && percentage <= 1000)
            inForce = percentage;
    }
    int zoomInForce() const override { return loaded ? inForce : 0; }

    bool loaded = false;
    int shows = 0;
    int unloads = 0;
    std::vector<int> zooms;
    int inForce = 100; // the zoom it says it shows
    std::function<void()> onShow;
};

} // namespace velkaro::test
