#pragma once

#include "common/testfiles.h"
#include "page/documento.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

// The texts of the two-dimensional codes drawn on the document's pages, as zbarimg reads them
// from each page drawn at 150 dpi, sorted; nothing when zbarimg is not installed.
inline std::optional<QStringList> DecodedQrCodes(const velkaro::Documento& doc) {
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        return std::nullopt;
    TempFiles files;
    QStringList decoded;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QImage image(1232, 1610, QImage::Format_RGB32);
        QPainter painter(&image);
        doc.page(p).replay(painter, 1232.0 / doc.page(p).width());
        painter.end();
        const QString path = files.path(QStringLiteral("p%1.png").arg(p));
        EXPECT_TRUE(image.save(path));
        QProcess z;
        z.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), path});
        EXPECT_TRUE(z.waitForFinished(30000));
        for (const QString& line : QString::fromUtf8(z.readAllStandardOutput()).split(u'\n'))
            if (!line.trimmed().isEmpty())
                decoded << line.trimmed();
    }
    decoded.sort();
    return decoded;
}
