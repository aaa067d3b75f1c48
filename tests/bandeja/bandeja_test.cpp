// The list of a folder's and an archive's documents, driven as a user would: rows read in the
// background, sorting, searching, filtering, the totals per currency, opening, printing and
// copying the selection.
#include "bandeja/cargabandeja.h"
#include "bandeja/ventanabandeja.h"
#include "batch/batchfiles.h"
#include "common/cfdi40sample.h"
#include "common/fakesat.h"
#include "common/leerlibro.h"
#include "common/qstringprinter.h"
#include "common/recordingmessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velkaro;
using namespace velkaro::bandeja;
using namespace velkaro::test;

namespace {

const QString Assets = QStringLiteral(VELKARO_ASSETS_DIR);

// A one-concept 4.0 of its own UUID, currency, date and kind.
QByteArray factura(const char* uuid, const char* moneda, const char* fecha,
                   const char* tipo = "I") {
    QByteArray x = bench::Invoice40(1);
    x.replace("6F35D3B5-3651-5370-BC2C-14CDBE384CD7", uuid);
    x.replace("Moneda=\"MXN\"", QByteArray("Moneda=\"") + moneda + '"');
    x.replace("Fecha=\"2024-05-01T09:00:00\"", QByteArray("Fecha=\"") + fecha + '"');
    x.replace("TipoDeComprobante=\"I\"", QByteArray("TipoDeComprobante=\"") + tipo + '"');
    return x;
}

class Bandeja : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        carpeta = dir.filePath(QStringLiteral("marzo"));
        WriteFile(carpeta + QStringLiteral("/a.xml"),
                  factura("AAAAAAAA-0000-4000-8000-000000000001", "MXN", "2024-03-02T10:00:00"));
        WriteFile(carpeta + QStringLiteral("/b.xml"),
                  factura("BBBBBBBB-0000-4000-8000-000000000002", "USD", "2024-03-15T10:00:00"));
        WriteFile(
            carpeta + QStringLiteral("/sub/c.xml"),
            factura("CCCCCCCC-0000-4000-8000-000000000003", "MXN", "2024-03-20T10:00:00", "E"));
        WriteFile(carpeta + QStringLiteral("/roto.xml"), "<cfdi:Comprobante");
        WriteFile(carpeta + QStringLiteral("/nota.xml"), "<?xml version=\"1.0\"?><nota/>");
        archivo = WriteZip(dir.filePath(QStringLiteral("abril.zip")),
                           {{"abril/b.xml", factura("DDDDDDDD-0000-4000-8000-000000000004", "MXN",
                                                    "2024-04-01T10:00:00")}});
    }

    // The window over inputs, fully read.
    VentanaBandeja& abrir(const QStringList& entradas) {
        ServiciosBandeja s{messages};
        s.elegirCarpeta = [this](const QString&) -> std::optional<QString> { return salida; };
        s.guardarArchivo = [this](const QString&, const QString&) -> std::optional<QString> {
            return salida;
        };
        s.abrir = [this](const DocumentoFuente& d) { abiertos.push_back(d); };
        s.imprimir = [this](const Documento& doc, const QString& title) {
            paginasImpresas = doc.pageCount();
            tituloImpreso = title;
        };
        s.leerColumnas = [this] { return columnas; };
        s.guardarColumnas = [this](const QByteArray& c) { columnas = c; };
        s.programFolder = Assets;
        s.jobs = 2;
        s.consulta = consulta;
        ventana = std::make_unique<VentanaBandeja>(s);
        QSignalSpy cargada(ventana.get(), &VentanaBandeja::cargada);
        ventana->abrir(entradas);
        ventana->show();
        EXPECT_TRUE(cargada.wait(20000));
        return *ventana;
    }

    // The texts of one column, top to bottom as shown.
    QStringList columna(int c) const {
        QStringList textos;
        const VistaBandeja* v = ventana->vista();
        for (int row = 0; row < v->rowCount(); ++row)
            textos << v->index(row, c).data().toString();
        return textos;
    }
    int fila(const QString& uuid) const {
        const QStringList uuids = columna(ColUuid);
        return int(uuids.indexOf(uuid));
    }

    QTemporaryDir dir;
    QString carpeta, archivo, salida;
    RecordingMessages messages;
    std::vector<DocumentoFuente> abiertos;
    int paginasImpresas = 0;
    QString tituloImpreso;
    QByteArray columnas;
    consulta::OpcionesConsulta consulta;
    std::unique_ptr<VentanaBandeja> ventana;
};

TEST(BandejaTexto, AmountsAreShownAsWrittenWithTheirThousandsGrouped) {
    const struct {
        const char* escrito;
        const char* mostrado;
    } casos[] = {
        {"0", "0"},
        {"999.5", "999.5"},
        {"1000", "1,000"},
        {"-1234.56", "-1,234.56"},
        {"1234567.000001", "1,234,567.000001"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoImporte(Decimal::parse(QLatin1String(c.escrito))), QLatin1String(c.mostrado))
            << c.escrito;
    EXPECT_EQ(TextoImporte(std::nullopt), QString());
}

TEST_F(Bandeja, AFolderAndAnArchiveGiveOneRowPerFileNoneDropped) {
    VentanaBandeja& v = abrir({carpeta, archivo});
    EXPECT_EQ(v.modelo()->rowCount(), 6);
    EXPECT_EQ(v.vista()->rowCount(), 6);
    const int a = fila(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
    ASSERT_GE(a, 0);
    const VistaBandeja* vista = v.vista();
    EXPECT_EQ(vista->index(a, ColFecha).data().toString(), u"2024-03-02 10:00:00");
    EXPECT_EQ(vista->index(a, ColTipo).data().toString(), u"ingreso");
    EXPECT_EQ(vista->index(a, ColEmisorRfc).data().toString(), u"EKU9003173C9");
    EXPECT_EQ(vista->index(a, ColTotal).data().toString(), u"116,000.00");
    EXPECT_EQ(vista->index(a, ColIsrRetenido).data().toString(), u"1,250.00");
    // The seal was checked: its made-up seal does not hold.
    EXPECT_FALSE(vista->index(a, ColSello).data().toString().isEmpty());
    EXPECT_EQ(vista->index(fila(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003")), ColTipo)
                  .data()
                  .toString(),
              u"egreso");
    // The unreadable file and the other document are rows, with why.
    const QStringList estados = columna(ColEstado);
    EXPECT_EQ(estados.filter(QStringLiteral("ilegible: Error leyendo archivo")).size(), 1)
        << estados.join(u'\n').toStdString();
    EXPECT_EQ(estados.filter(QStringLiteral("no es factura")).size(), 1);
    EXPECT_TRUE(columna(ColArchivo).contains(archivo + QStringLiteral(":abril/b.xml")));
    EXPECT_EQ(v.avance()->text(), u"6 documentos, 2 con error");

    // Closed while reading, it reads again when shown: the list is never left short.
    v.recargar();
    ASSERT_TRUE(v.leyendo());
    v.close();
    EXPECT_FALSE(v.leyendo());
    QSignalSpy otraVez(&v, &VentanaBandeja::cargada);
    v.show();
    ASSERT_TRUE(otraVez.wait(20000));
    EXPECT_EQ(v.modelo()->rowCount(), 6);

    // Without subfolders, the subfolder's invoice is not read.
    v.subcarpetas()->setChecked(false);
    QSignalSpy cargada(&v, &VentanaBandeja::cargada);
    ASSERT_TRUE(cargada.wait(20000));
    EXPECT_EQ(v.modelo()->rowCount(), 5);
}

TEST_F(Bandeja, SortsSearchesFiltersAndTotalsWhatIsShownPerCurrency) {
    VentanaBandeja& v = abrir({carpeta, archivo});
    // Sorting on the total puts the rows without one first, then by amount; on the date,
    // in time order.
    v.tabla()->sortByColumn(ColFecha, Qt::DescendingOrder);
    EXPECT_EQ(columna(ColFecha).first(), u"2024-04-01 10:00:00");
    v.tabla()->sortByColumn(ColTotal, Qt::AscendingOrder);
    EXPECT_EQ(columna(ColTotal).first(), QString());
    EXPECT_EQ(columna(ColTotal).last(), u"116,000.00");

    // Every currency on its line, never added together; the credit note counts as written.
    const QString totales = v.totales()->text();
    EXPECT_TRUE(totales.contains(u"MXN: 3 comprobantes")) << totales.toStdString();
    EXPECT_TRUE(totales.contains(u"Total 348,000.00")) << totales.toStdString();
    EXPECT_TRUE(totales.contains(u"USD: 1 comprobante · Subtotal 100,000.00"))
        << totales.toStdString();

    // The search finds a UUID in any case; the totals follow what is shown.
    QTest::keyClicks(v.busqueda(), QStringLiteral("bbbbbbbb"));
    EXPECT_EQ(columna(ColUuid),
              QStringList{QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002")});
    EXPECT_FALSE(v.totales()->text().contains(u"MXN"));
    v.busqueda()->clear();

    // Kind, dates, issuer and seal filters.
    v.tipo()->setCurrentIndex(v.tipo()->findData(QStringLiteral("egreso")));
    EXPECT_EQ(v.vista()->rowCount(), 1);
    v.tipo()->setCurrentIndex(0);
    v.desde()->setDate(QDate(2024, 3, 10));
    v.hasta()->setDate(QDate(2024, 3, 31));
    EXPECT_EQ(columna(ColUuid).size(), 2);
    v.desde()->setDate(v.desde()->minimumDate());
    v.hasta()->setDate(v.hasta()->minimumDate());
    QTest::keyClicks(v.emisor(), QStringLiteral("kemper"));
    EXPECT_EQ(v.vista()->rowCount(), 4);
    v.emisor()->clear();
    v.estado()->setCurrentIndex(v.estado()->findData(EstadoErrores));
    EXPECT_EQ(v.vista()->rowCount(), 2);
    EXPECT_EQ(v.totales()->text(), u"Sin comprobantes que sumar");
    v.estado()->setCurrentIndex(0);
    EXPECT_EQ(v.vista()->rowCount(), 6);
}

TEST_F(Bandeja, EnterOpensTheRowAndTheSelectionIsPrintedInOneDocumentAndCopied) {
    VentanaBandeja& v = abrir({carpeta, archivo});
    v.tabla()->sortByColumn(ColFecha, Qt::DescendingOrder);
    // The archive's entry is the newest: Enter opens it from its bytes.
    v.tabla()->setFocus();
    v.tabla()->setCurrentIndex(v.vista()->index(0, ColFecha));
    QTest::keyClick(v.tabla(), Qt::Key_Return);
    ASSERT_EQ(abiertos.size(), 1u);
    EXPECT_EQ(abiertos[0].nombre, archivo + QStringLiteral(":abril/b.xml"));
    EXPECT_TRUE(abiertos[0].fuente.inMemory);
    EXPECT_TRUE(abiertos[0].fuente.bytes.contains("DDDDDDDD-0000-4000-8000-000000000004"));
    // A double click on a file's row opens the file.
    const QRect celda = v.tabla()->visualRect(v.vista()->index(1, ColFecha));
    QTest::mouseClick(v.tabla()->viewport(), Qt::LeftButton, {}, celda.center());
    QTest::mouseDClick(v.tabla()->viewport(), Qt::LeftButton, {}, celda.center());
    ASSERT_EQ(abiertos.size(), 2u);
    EXPECT_FALSE(abiertos[1].fuente.inMemory);
    EXPECT_TRUE(abiertos[1].fuente.path.endsWith(u".xml"));

    // The three newest rows are the invoices d, c and b: one document of their pages.
    v.tabla()->selectionModel()->clearSelection();
    for (int row = 0; row < 3; ++row)
        v.tabla()->selectionModel()->select(
            v.vista()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    v.imprimirSeleccion();
    EXPECT_EQ(paginasImpresas, 3);
    EXPECT_EQ(tituloImpreso, u"3 facturas");
    EXPECT_TRUE(messages.shown.empty());

    QApplication::clipboard()->clear();
    QTest::keySequence(v.tabla(), QKeySequence::Copy);
    const QStringList lineas = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 4);
    EXPECT_TRUE(lineas[0].startsWith(u"Fecha\tTipo\tSerie\tFolio\tRFC emisor"));
    EXPECT_TRUE(lineas[1].startsWith(u"2024-04-01 10:00:00\tingreso\tA\t1001\tEKU9003173C9"));
    EXPECT_TRUE(lineas[2].contains(u"\tegreso\t"));

    // Exported as PDF into a folder: one file per invoice, named after it; the archive's b.xml
    // comes first, the folder's b.xml after it takes another name.
    salida = dir.filePath(QStringLiteral("pdf"));
    QDir().mkpath(salida);
    v.exportarPdfSeleccion();
    EXPECT_EQ(QDir(salida).entryList(QDir::Files), (QStringList{"b (2).pdf", "b.pdf", "c.pdf"}));
    EXPECT_TRUE(IsCompletePdf(ReadAll(salida + QStringLiteral("/b (2).pdf"))));
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text, QStringLiteral("Se exportaron 3 PDF a %1.").arg(salida));
}

TEST_F(Bandeja, TheWholeListBecomesASpreadsheetInItsOrder) {
    VentanaBandeja& v = abrir({carpeta, archivo});
    v.tabla()->sortByColumn(ColFecha, Qt::DescendingOrder);
    v.tabla()->selectAll();
    salida = dir.filePath(QStringLiteral("marzo.xlsx"));
    v.hojaDeCalculoSeleccion();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().text,
              QStringLiteral("Se guardó la hoja de cálculo de 6 documentos en %1.").arg(salida));
    const std::optional<QJsonObject> libro = LeerLibro(salida, QStringLiteral(VELKARO_SOURCE_DIR));
    if (!libro)
        GTEST_SKIP() << "no python3 with openpyxl";
    const auto filas = [&](const char* hoja) {
        for (const auto& h : (*libro)[u"hojas"].toArray())
            if (h.toObject()[u"nombre"].toString() == QLatin1String(hoja))
                return h.toObject()[u"filas"].toArray();
        return QJsonArray();
    };
    // The four invoices in the list's order (newest first), the two other files as errors.
    const QJsonArray comprobantes = filas("Comprobantes");
    ASSERT_EQ(comprobantes.size(), 5); // the header and four rows
    const QJsonArray header = comprobantes[0].toArray();
    int uuid = -1;
    for (int c = 0; c < header.size(); ++c)
        if (header[c].toArray()[0].toString() == u"UUID")
            uuid = c;
    ASSERT_GE(uuid, 0);
    QStringList orden;
    for (int r = 1; r < comprobantes.size(); ++r)
        orden << comprobantes[r].toArray()[uuid].toArray()[0].toString().left(4);
    EXPECT_EQ(orden, (QStringList{"DDDD", "CCCC", "BBBB", "AAAA"}));
    EXPECT_EQ(filas("Errores").size(), 3);
    EXPECT_EQ(filas("Conceptos").size(), 5);
}

TEST_F(Bandeja, TheColumnsAndSortingAreKeptForTheNextWindow) {
    {
        VentanaBandeja& v = abrir({carpeta});
        v.tabla()->sortByColumn(ColTotal, Qt::DescendingOrder);
        v.tabla()->horizontalHeader()->moveSection(ColUuid, 0);
        v.close();
    }
    ASSERT_FALSE(columnas.isEmpty());
    VentanaBandeja& v = abrir({carpeta});
    EXPECT_EQ(v.tabla()->horizontalHeader()->logicalIndex(0), int(ColUuid));
    EXPECT_EQ(v.tabla()->horizontalHeader()->sortIndicatorSection(), int(ColTotal));
    EXPECT_EQ(v.tabla()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(columna(ColTotal).first(), u"116,000.00");
    v.close();

    // A layout kept by a list of other columns is not put on these.
    columnas = columnas.mid(columnas.indexOf(':') + 1);
    VentanaBandeja& otra = abrir({carpeta});
    EXPECT_EQ(otra.tabla()->horizontalHeader()->logicalIndex(0), int(ColFecha));
}

// Only when asked, the selected rows' documents go to the SAT's status service (a stand-in on
// 127.0.0.1), each answer to its row's "Estado SAT", coloured by what it means; the rows with
// nothing to ask are counted apart; the spreadsheet then carries the answers.
TEST_F(Bandeja, TheSelectedRowsAreAskedAboutAtTheSatOnlyWhenAsked) {
    const QByteArray ok = "S - Comprobante obtenido satisfactoriamente.";
    FakeSat sat;
    sat.responder = [&](const FakeSat::Peticion& p) {
        if (p.expresion().contains(u"AAAAAAAA"))
            return HttpRespuesta(200, RespuestaSat(ok, "Vigente", "No cancelable", "", "200"));
        if (p.expresion().contains(u"BBBBBBBB"))
            return HttpRespuesta(200, RespuestaSat(ok, "Cancelado", "Cancelable sin aceptación",
                                                   "Cancelado sin aceptación", "100"));
        return HttpRespuesta(500, "no");
    };
    consulta.direccion = sat.url();
    VentanaBandeja& v = abrir({carpeta});
    EXPECT_TRUE(sat.peticiones.empty()); // reading the list asks nothing
    EXPECT_EQ(TituloColumna(ColEstadoSat), u"Estado SAT");

    v.tabla()->sortByColumn(ColArchivo, Qt::AscendingOrder);
    v.tabla()->selectionModel()->clearSelection();
    // a.xml, b.xml, nota.xml (not an invoice), roto.xml (unreadable), sub/c.xml.
    for (int row = 0; row < v.vista()->rowCount(); ++row)
        v.tabla()->selectionModel()->select(
            v.vista()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(v.findChild<QPushButton*>(QStringLiteral("cmdEstadoSat")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return v.estadoSat()->text().startsWith(u"Estado en el SAT:"); }, 20000))
        << v.estadoSat()->text().toStdString();
    EXPECT_EQ(sat.peticiones.size(), 3u);
    EXPECT_EQ(v.estadoSat()->text(),
              u"Estado en el SAT: 1 vigentes · 1 cancelados o no encontrados · 1 sin consultar "
              u"(respuesta no válida) · 2 sin nada que consultar");

    const int a = fila(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
    const int b = fila(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
    const int c = fila(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000003"));
    const auto celda = [&](int row) { return v.vista()->index(row, ColEstadoSat); };
    EXPECT_EQ(celda(a).data().toString(), u"Vigente");
    EXPECT_EQ(celda(b).data().toString(), u"Cancelado · EFOS");
    EXPECT_EQ(celda(c).data().toString(), u"No se pudo consultar: respuesta no válida");
    EXPECT_TRUE(celda(b).data(Qt::ToolTipRole).toString().contains(u"Consultado el "));
    const QColor verde = celda(a).data(Qt::ForegroundRole).value<QBrush>().color();
    const QColor rojo = celda(b).data(Qt::ForegroundRole).value<QBrush>().color();
    const QColor gris = celda(c).data(Qt::ForegroundRole).value<QBrush>().color();
    EXPECT_GT(verde.green(), verde.red());
    EXPECT_GT(rojo.red(), rojo.green());
    EXPECT_EQ(gris.red(), gris.green());

    // The spreadsheet of the selection carries the answers as they are: nothing asked again.
    salida = dir.filePath(QStringLiteral("estado.xlsx"));
    v.hojaDeCalculoSeleccion();
    EXPECT_EQ(sat.peticiones.size(), 3u);
    const std::optional<QJsonObject> libro = LeerLibro(salida, QStringLiteral(VELKARO_SOURCE_DIR));
    if (!libro)
        GTEST_SKIP() << "no python3 with openpyxl";
    const QJsonArray comprobantes = (*libro)[u"hojas"].toArray()[0].toObject()[u"filas"].toArray();
    const QString texto = QString::fromUtf8(QJsonDocument(comprobantes).toJson());
    EXPECT_TRUE(texto.contains(u"Estado SAT"));
    EXPECT_TRUE(texto.contains(u"Cancelado sin aceptación"));
}

} // namespace
