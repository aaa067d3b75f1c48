// What the command line asks for, read without starting the program: each option's value,
// the batch and single-file forms, and every wrong use with its message.
#include "shell/cmdline.h"

#include <gtest/gtest.h>

namespace velkaro {
namespace {

std::optional<CommandLine> parse(QStringList args, QString& error) {
    args.prepend(QStringLiteral("velkaro-xml"));
    return ParseCommandLine(args, error);
}

TEST(CommandLine, OneInvoiceExportsAndChecks) {
    QString error;
    const auto pdf = parse({"--pdf", "a.pdf", "--png", "a.png", "--dpi", "300", "f.xml"}, error);
    ASSERT_TRUE(pdf) << error.toStdString();
    EXPECT_FALSE(pdf->batch);
    EXPECT_EQ(pdf->pdf, u"a.pdf");
    EXPECT_EQ(pdf->png, u"a.png");
    EXPECT_EQ(pdf->dpi, 300);
    EXPECT_EQ(pdf->input, u"f.xml");

    const auto json = parse({"--json", "-", "\"con espacio.xml\""}, error);
    ASSERT_TRUE(json) << error.toStdString();
    EXPECT_EQ(json->json, u"-");
    EXPECT_EQ(json->input, u"con espacio.xml"); // quotes a file manager adds are taken off
    EXPECT_EQ(json->dpi, DefaultDpi);

    const auto verify = parse({"--verify", "f.xml"}, error);
    ASSERT_TRUE(verify) << error.toStdString();
    EXPECT_TRUE(verify->verify);
    EXPECT_EQ(verify->input, u"f.xml");

    const auto estado = parse({"--estado", "f.xml", "\"g h.xml\""}, error);
    ASSERT_TRUE(estado) << error.toStdString();
    EXPECT_TRUE(estado->estado);
    EXPECT_FALSE(estado->batch);
    EXPECT_EQ(estado->inputs, (QStringList{"f.xml", "g h.xml"}));

    const auto descarga = parse({"--descargar-certificados", "f.xml", "g.xml"}, error);
    ASSERT_TRUE(descarga) << error.toStdString();
    EXPECT_TRUE(descarga->descargarCertificados);
    EXPECT_FALSE(descarga->estado);
    EXPECT_FALSE(descarga->batch);
    EXPECT_EQ(descarga->inputs, (QStringList{"f.xml", "g.xml"}));

    const auto help = parse({"--pdf", "a.pdf", "-h"}, error);
    ASSERT_TRUE(help);
    EXPECT_TRUE(help->help);
    const auto version = parse({"--version"}, error);
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->version);
}

TEST(CommandLine, ABatchTakesItsOptionsAndInputs) {
    QString error;
    const auto r =
        parse({"--pdf-dir", "pdf", "--png-dir", "png", "--json-dir", "json", "-j3", "-r", "--force",
               "--report", "i.jsonl", "--shard", "2/8", "--dpi", "72", "in", "-", "z.zip"},
              error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_TRUE(r->batch);
    EXPECT_EQ(r->options.pdfDir, u"pdf");
    EXPECT_EQ(r->options.pngDir, u"png");
    EXPECT_EQ(r->options.jsonDir, u"json");
    EXPECT_EQ(r->options.jobs, 3);
    EXPECT_TRUE(r->options.recursive);
    EXPECT_TRUE(r->options.force);
    EXPECT_EQ(r->report, u"i.jsonl");
    EXPECT_EQ(r->options.shard, 2);
    EXPECT_EQ(r->options.shards, 8);
    EXPECT_EQ(r->options.dpi, 72);
    EXPECT_EQ(r->inputs, (QStringList{"in", "-", "z.zip"}));

    EXPECT_FALSE(r->options.resumir);

    const auto jobs = parse({"--json-dir", "j", "--jobs", "256", "in"}, error);
    ASSERT_TRUE(jobs) << error.toStdString();
    EXPECT_EQ(jobs->options.jobs, 256);

    // The spreadsheet alone is a batch that only reads and summarises; with the PDF, one pass.
    for (const QStringList& args :
         {QStringList{"--xlsx", "r.xlsx", "--csv", "c", "in"},
          QStringList{"--pdf-dir", "pdf", "--csv", "c", "--xlsx", "r.xlsx", "in"}}) {
        const auto libro = parse(args, error);
        ASSERT_TRUE(libro) << error.toStdString();
        EXPECT_TRUE(libro->batch);
        EXPECT_TRUE(libro->options.resumir);
        EXPECT_EQ(libro->xlsx, u"r.xlsx");
        EXPECT_EQ(libro->csv, u"c");
    }
}

TEST(CommandLine, EveryWrongUseSaysWhat) {
    const struct {
        QStringList args;
        const char* error;
    } cases[] = {
        {{"--pdf"}, "falta el valor de --pdf"},
        {{"--pdf", "a.pdf", "--pdf", "b.pdf", "f.xml"}, "--pdf se indicó dos veces"},
        {{"--png", "a.png", "--dpi", "9", "f.xml"}, "--dpi debe ser un número entero de 10 a 800"},
        {{"--png", "a.png", "--dpi", "801", "f.xml"},
         "--dpi debe ser un número entero de 10 a 800"},
        {{"--pdf", "a.pdf", "--color", "f.xml"}, "opción desconocida: --color"},
        {{"--pdf", "a.pdf", "f.xml", "g.xml"}, "sobra el argumento g.xml"},
        {{"--pdf", "a.pdf"}, "falta el archivo de factura"},
        {{"f.xml", "--dpi", "100"}, "indique --pdf, --png o --json"},
        {{"--verify", "f.xml", "--json", "a.json"},
         "--verify va solo (--json y --report ya llevan la verificación)"},
        {{"--verify", "f.xml", "--verify", "g.xml"}, "--verify se indicó dos veces"},
        {{"--pdf-dir", "o", "--pdf", "a.pdf", "in"},
         "--pdf, --png y --json son para una sola factura; por lotes use --pdf-dir, --png-dir "
         "o --json-dir"},
        {{"--force", "in"}, "indique --pdf-dir, --png-dir, --json-dir, --xlsx o --csv"},
        {{"--pdf-dir", "o"}, "faltan las facturas (archivos, carpetas, .zip o '-')"},
        {{"--pdf-dir", "o", "-", "-"}, "'-' (la lista de la entrada estándar) se indicó dos veces"},
        {{"--pdf-dir", "o", "--pdf-dir", "p", "in"}, "--pdf-dir se indicó dos veces"},
        {{"--pdf-dir", "", "in"}, "--pdf-dir necesita una ruta"},
        {{"--pdf-dir", "o", "-j", "0", "in"}, "-j debe ser un número entero de 1 a 256"},
        {{"--pdf-dir", "o", "-j257", "in"}, "-j debe ser un número entero de 1 a 256"},
        {{"--pdf-dir", "o", "--shard", "9/8", "in"},
         "--shard debe ser K/N con 1 ≤ K ≤ N (por ejemplo 2/8)"},
        {{"--pdf-dir", "o", "--shard", "1", "in"},
         "--shard debe ser K/N con 1 ≤ K ≤ N (por ejemplo 2/8)"},
        {{"--xlsx", "a.xlsx", "--xlsx", "b.xlsx", "in"}, "--xlsx se indicó dos veces"},
        {{"--csv", "", "in"}, "--csv necesita una ruta"},
        {{"--xlsx", "a.xlsx"}, "faltan las facturas (archivos, carpetas, .zip o '-')"},
        {{"--estado"}, "faltan las facturas a consultar"},
        {{"--estado", "f.xml", "--estado", "g.xml"}, "--estado se indicó dos veces"},
        {{"--estado", "f.xml", "--json", "a.json"},
         "--estado va solo, con los archivos a consultar"},
        {{"--estado", "--verify", "f.xml"}, "--estado va solo, con los archivos a consultar"},
        {{"--estado", "--pdf-dir", "o", "f.xml"},
         "--estado por lotes va con --report, --xlsx o --csv, que llevan el estado de cada "
         "documento"},
        {{"--estado", "-"}, "--estado lee archivos, no la entrada estándar"},
        {{"--descargar-certificados"}, "faltan las facturas cuyos certificados del SAT descargar"},
        {{"--descargar-certificados", "f.xml", "--descargar-certificados"},
         "--descargar-certificados se indicó dos veces"},
        {{"--descargar-certificados", "--estado", "f.xml"},
         "--descargar-certificados va solo, con las facturas"},
        {{"--descargar-certificados", "--pdf", "a.pdf", "f.xml"},
         "--descargar-certificados va solo, con las facturas"},
        {{"--descargar-certificados", "-r", "f.xml"},
         "--descargar-certificados va solo, con las facturas"},
        {{"--descargar-certificados", "-"},
         "--descargar-certificados lee archivos, no la entrada estándar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QString error;
        EXPECT_FALSE(parse(c.args, error));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

} // namespace
} // namespace velkaro

namespace velkaro {
namespace {

// --estilo names the look of the pages: for one invoice's pages and for a batch's, never for a
// run that draws none.
TEST(CommandLine, EstiloGoesWithPagesAndBatches) {
    QString error;
    const auto one = parse({"--pdf", "a.pdf", "--estilo", "empresa.ini", "f.xml"}, error);
    ASSERT_TRUE(one) << error.toStdString();
    EXPECT_EQ(one->estilo, u"empresa.ini");
    const auto many =
        parse({"--pdf-dir", "o", "--xlsx", "r.xlsx", "--estilo", "e.ini", "in"}, error);
    ASSERT_TRUE(many) << error.toStdString();
    EXPECT_TRUE(many->batch);
    EXPECT_EQ(many->estilo, u"e.ini");
    const struct {
        QStringList args;
        const char* error;
    } wrong[] = {
        {{"--pdf", "a.pdf", "--estilo"}, "falta el valor de --estilo"},
        {{"--pdf", "a.pdf", "--estilo", "", "f.xml"}, "--estilo necesita una ruta"},
        {{"--pdf", "a.pdf", "--estilo", "a.ini", "--estilo", "b.ini", "f.xml"},
         "--estilo se indicó dos veces"},
        {{"--verify", "f.xml", "--estilo", "a.ini"},
         "--estilo es para las páginas de --pdf, --png y los lotes"},
        {{"--estado", "f.xml", "--estilo", "a.ini"},
         "--estilo es para las páginas de --pdf, --png y los lotes"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.error);
        EXPECT_FALSE(parse(w.args, error));
        EXPECT_EQ(error, QString::fromUtf8(w.error));
    }
}

} // namespace
} // namespace velkaro
