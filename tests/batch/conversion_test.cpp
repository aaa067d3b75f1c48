// The one conversion of an invoice, as every caller uses it: what it makes, in what order, and
// how it ends, seen through a sink that records the outputs instead of writing files.
#include "batch/conversion.h"
#include "common/cfdi40sample.h"
#include "common/testfiles.h"
#include "format/loadformato.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace velkaro::batch {
namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

// What the conversion asked the sink for, in order; refuse: the outputs the sink does not make.
struct RecordingSink {
    QStringList made;
    QStringList refuse;
    OutputSink sink() {
        return [this](const QString& path, int, const OutputWriter& write) {
            made << QFileInfo(path).fileName();
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            return write(buffer) && buffer.size() > 0 && !refuse.contains(made.back());
        };
    }
};

ConversionRequest everything(const QString& folder, const QString& programFolder = Assets) {
    ConversionRequest r;
    r.json = folder + QStringLiteral("/f.json");
    r.pdf = folder + QStringLiteral("/f.pdf");
    r.png = folder + QStringLiteral("/f.png");
    r.dpi = 20;
    r.programFolder = programFolder;
    r.title = QStringLiteral("f.xml");
    return r;
}

// A batch's image set is made with its first page last, so that a set with its first page is
// whole; one file's, in page order.
TEST(Conversion, MakesTheJsonThenThePdfThenTheImagesInTheOrderAsked) {
    TempFiles files;
    // Enough concepts for three pages.
    const QString input = files.write(QStringLiteral("f.xml"), bench::Invoice40(60));
    for (const bool firstPageLast : {true, false}) {
        RecordingSink out;
        ConversionRequest request = everything(files.dir());
        request.firstPageLast = firstPageLast;
        const Conversion c = ConvertInvoice(InvoiceSource{input}, request, out.sink());
        EXPECT_EQ(c.status, Conversion::Status::Converted);
        EXPECT_FALSE(c.uuid.isEmpty());
        EXPECT_FALSE(c.failed);
        ASSERT_GE(out.made.size(), 4);
        EXPECT_EQ(out.made[0], u"f.json");
        EXPECT_EQ(out.made[1], u"f.pdf");
        EXPECT_EQ(out.made[2], firstPageLast ? u"f-2.png" : u"f-1.png");
        EXPECT_EQ(out.made.back(), firstPageLast
                                       ? QStringLiteral("f-1.png")
                                       : QStringLiteral("f-%1.png").arg(out.made.size() - 2));
    }
}

TEST(Conversion, AnOutputNotMadeEndsItOnlyWhenAskedTo) {
    TempFiles files;
    const QString input = files.write(QStringLiteral("f.xml"), bench::Invoice40(3));
    for (const bool stop : {true, false}) {
        RecordingSink out;
        out.refuse << QStringLiteral("f.pdf");
        ConversionRequest request = everything(files.dir());
        request.stopAtFirstFailure = stop;
        const Conversion c = ConvertInvoice(InvoiceSource{input}, request, out.sink());
        EXPECT_EQ(c.status, Conversion::Status::Converted);
        EXPECT_EQ(out.made, stop ? QStringList({"f.json", "f.pdf"})
                                 : QStringList({"f.json", "f.pdf", "f.png"}));
    }
}

TEST(Conversion, ReadsThatGiveNoInvoiceAndA32WithoutItsLayout) {
    TempFiles files;
    RecordingSink out;
    const Conversion broken =
        ConvertInvoice(InvoiceSource{files.write(QStringLiteral("roto.xml"), "<cfdi:Comprobante")},
                       everything(files.dir()), out.sink());
    EXPECT_EQ(broken.status, Conversion::Status::Unreadable);
    EXPECT_TRUE(broken.message.startsWith(u"Error leyendo archivo: no es un XML bien formado"))
        << broken.message.toStdString();

    const Conversion other = ConvertInvoice(InvoiceSource{QStringLiteral("x.xml"), "<otro/>", true},
                                            everything(files.dir()), out.sink());
    EXPECT_EQ(other.status, Conversion::Status::NotInvoice);
    EXPECT_TRUE(out.made.isEmpty());

    // The 3.2 sample in a folder without the layout file: its JSON, and no page.
    const Conversion noLayout =
        ConvertInvoice(InvoiceSource{Assets + QStringLiteral("/ejemplo-factura.xml")},
                       everything(files.dir(), files.dir()), out.sink());
    EXPECT_EQ(noLayout.status, Conversion::Status::NoLayout);
    EXPECT_EQ(
        noLayout.message,
        QStringLiteral("No se pudo leer el formato %1: no existe.").arg(FormatoPath(files.dir())));
    EXPECT_EQ(out.made, QStringList{QStringLiteral("f.json")});
}

} // namespace
} // namespace velkaro::batch
