#pragma once

// What the fuzz targets share: one Qt application for the whole run, a program folder with
// the shipped layout and background picture, and a message sink.
#include "export/pageexport.h"
#include "page/documento.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>

namespace velkaro::fuzz {

inline const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

// Qt's warnings about hostile input ("Broken filename passed to function"...) go nowhere: at
// thousands of inputs a second they would drown the fuzzer's own output. Fatal messages
// still end the process.
inline void QuietQt() {
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtFatalMsg)
            std::abort();
    });
}

// The application object that fonts, pictures and painting need; created on first use and
// kept until the process ends. Headless unless a platform is set.
inline void EnsureApplication() {
    QuietQt();
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "velkaro-fuzz";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

// A temporary folder for the process, removed when it ends normally.
inline QTemporaryDir& ScratchDir() {
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    return dir;
}

// Copies an asset into the scratch folder; aborts when it cannot (the run would be useless).
inline void CopyAsset(const QString& name) {
    const QString target = ScratchDir().filePath(name);
    QFile::remove(target);
    if (!QFile::copy(Assets + u'/' + name, target))
        std::abort();
}

// Writes bytes to a file in the scratch folder and returns its path.
inline QString WriteScratch(const QString& name, const QByteArray& bytes) {
    const QString path = ScratchDir().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// Replays every page onto a small picture, the way the preview and the image export draw
// them, and writes the document as a PDF file in memory, as the PDF export does.
inline void ReplayPages(const Documento& doc) {
    QImage image(118, 155, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < doc.pageCount(); ++i) {
        QPainter painter(&image);
        doc.page(i).replay(painter, 0.01);
    }
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    (void)WriteDocumentPdf(doc, pdf, QStringLiteral("factura.xml"));
}

} // namespace velkaro::fuzz
