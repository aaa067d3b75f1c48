// The bytes as the plain text of a layout file: each line is scrambled as the layout tool
// writes it, the file is loaded, and the sample invoice is drawn with it and replayed.
#include "cfdi/cfdireader.h"
#include "compose/numberforms.h"
#include "compose/renderdocument.h"
#include "document/cp1252.h"
#include "format/loadformato.h"
#include "format/scramble.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

using namespace velkaro;

namespace {

const Factura& sample() {
    static const Factura factura = [] {
        Factura f;
        ClearFactura(f);
        if (ReadFactura(fuzz::Assets + QStringLiteral("/ejemplo-factura.xml"), f).outcome !=
            ReadOutcome::Read)
            std::abort();
        return f;
    }();
    return factura;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::EnsureApplication();
    fuzz::CopyAsset(QStringLiteral("fondo-factura.svg"));
    (void)sample();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        DecodeCp1252(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QByteArray file;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        file += ScrambleLine(QStringLiteral("E"), FormatoScrambleKey, line.toString()).toLatin1();
        file += "\r\n";
    }
    fuzz::WriteScratch(FormatoFileName, file);

    Formato formato;
    QString backImageTag;
    (void)LoadFormato(fuzz::ScratchDir().path(), formato, backImageTag);

    fuzz::ReplayPages(
        RenderDocument(sample(), RenderOptions{fuzz::ScratchDir().path(), PageLocale()}).document);
    return 0;
}
