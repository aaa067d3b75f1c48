/*
 * Builds the window that lists the documents of folders and .zip archives: filter controls on top,
 * a sortable table over a ModeloBandeja seen through a VistaBandeja, then a totals line and a row
 * of commands. recargar starts a CargaBandeja whose signals append rows and drive the progress
 * text; its destruction stops the reading. Selected view rows are mapped to source rows, and the
 * commands find their files again with RecorrerDocumentos to open, print, export PDFs, write a
 * workbook or copy. SAT status queries run through a client that writes answers into the model and
 * a running count. The column layout is saved on close, and a close during reading makes the next
 * show read again.
 */
#include "bandeja/ventanabandeja.h"

#include "bandeja/cargabandeja.h"
#include "batch/conversion.h"
#include "batch/libro.h"
#include "cfdi/invoicefile.h"
#include "compose/renderdocument.h"
#include "document/nativepath.h"
#include "export/exportcache.h"
#include "export/outputfile.h"
#include "verify/verificacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <set>
#include <sys/stat.h>

namespace velkaro::bandeja {

namespace {

// The window's title, and the prefix of the title when a single input is open.
const QString Titulo = QStringLiteral("Bandeja");

// The first date the date filters offer; at it they show "—" and narrow nothing.
const QDate SinFecha(2000, 1, 1);

// The minimum date is the one shown as "—", so it maps to a null QDate, which Filtro treats as no
// bound.
QDate fechaFiltro(const QDateEdit* edit) {
    return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

// The document read again, as it was when listed.
cfdi::InvoiceRead leer(const batch::InvoiceSource& fuente, QByteArray* bytes = nullptr) {
    // An archive entry is parsed from the bytes kept in memory; bytes, when given, receives the
    // document's raw bytes on both paths, for the seal check.
    if (fuente.inMemory) {
        if (bytes)
            *bytes = fuente.bytes;
        return cfdi::ReadInvoiceBytes(fuente.bytes, cfdi::PanelTexts::Skip);
    }
    return cfdi::ReadInvoiceFile(fuente.path, cfdi::PanelTexts::Skip, bytes);
}

// Counts reuse the amount format to get thousands commas: 12345 gives "12,345".
QString miles(std::int64_t n) {
    return TextoImporte(cfdi::Amount(Decimal::fromInteger(n)));
}

} // namespace

// False when stat fails, for instance on a missing path; a folder qualifies, and a regular file
// only with a .zip ending in any case.
bool AbreBandeja(const QString& path) {
    struct stat st {};
    if (::stat(EncodePath(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) ||
           (S_ISREG(st.st_mode) && path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive));
}

VentanaBandeja::VentanaBandeja(ServiciosBandeja servicios, QWidget* parent)
    : QWidget(parent, Qt::Window), m_servicios(std::move(servicios)) {
    setObjectName(QStringLiteral("frmBandeja"));
    setWindowTitle(Titulo);
    // Most of the screen: the list has many columns.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area excludes panels and docks, so the window fits beside them.
        const QRect area = screen->availableGeometry();
        // Nine tenths wide and eight tenths high: an area of 1920 by 1040 gives 1728 by 832.
        resize(area.width() * 9 / 10, area.height() * 8 / 10);
    } else {
        // A fixed size when there is no screen to measure.
        resize(1100, 640);
    }
    crearControles();
    // The layout is kept with the number of columns it was made for: one left by a list of
    // other columns would put widths and order on the wrong ones.
    const QByteArray columnas = m_servicios.leerColumnas();
    // With 26 columns the saved state starts "26:"; any other prefix, or none, keeps the default
    // layout.
    const QByteArray marca = QByteArray::number(int(ColumnCount)) + ':';
    if (columnas.startsWith(marca))
        m_tabla->horizontalHeader()->restoreState(columnas.mid(marca.size()));
    // Nothing is selected yet, so this leaves every command disabled.
    actualizarComandos();
}

VentanaBandeja::~VentanaBandeja() = default;

void VentanaBandeja::crearControles() {
    auto* layout = new QVBoxLayout(this);

    auto* filtros = new QHBoxLayout;
    m_busqueda = new QLineEdit(this);
    m_busqueda->setObjectName(QStringLiteral("txtBuscar"));
    m_busqueda->setPlaceholderText(QStringLiteral("Buscar: RFC, nombre, UUID, folio…"));
    m_busqueda->setClearButtonEnabled(true);
    filtros->addWidget(m_busqueda, 3);

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("cmbTipo"));
    // The empty data word means every type, since Filtro ignores an empty tipo.
    m_tipo->addItem(QStringLiteral("Todos los tipos"), QString());
    // Text and data are the same word, which must equal the row's tipo for the filter's exact
    // comparison.
    for (const char* tipo : {"ingreso", "egreso", "traslado", "nómina", "pago", "retenciones"})
        m_tipo->addItem(QString::fromUtf8(tipo), QString::fromUtf8(tipo));
    filtros->addWidget(m_tipo);

    m_estado = new QComboBox(this);
    m_estado->setObjectName(QStringLiteral("cmbEstado"));
    m_estado->addItem(QStringLiteral("Todos los sellos"), QString());
    // Each data word is compared with the row's sello text, so it must match the words the rows
    // hold.
    m_estado->addItem(QStringLiteral("Sello válido"), QStringLiteral("válido"));
    m_estado->addItem(QStringLiteral("Sello inválido"), QStringLiteral("inválido"));
    m_estado->addItem(QStringLiteral("No verificable"), QStringLiteral("no verificable"));
    m_estado->addItem(QStringLiteral("Certificado de pruebas"),
                      QStringLiteral("certificado de pruebas"));
    // The two special words the proxy tests before comparing with the seal.
    m_estado->addItem(QStringLiteral("Borradores"), EstadoBorradores);
    m_estado->addItem(QStringLiteral("Con error"), EstadoErrores);
    filtros->addWidget(m_estado);

    const auto fecha = [this](const char* name) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // The minimum doubles as "no date": with special value text set, the editor shows "—"
        // there.
        edit->setMinimumDate(SinFecha);
        edit->setSpecialValueText(QStringLiteral("—"));
        // Starting at the minimum means neither filter narrows anything until the user picks a
        // date.
        edit->setDate(SinFecha);
        return edit;
    };
    filtros->addWidget(new QLabel(QStringLiteral("Desde"), this));
    m_desde = fecha("dtDesde");
    filtros->addWidget(m_desde);
    filtros->addWidget(new QLabel(QStringLiteral("Hasta"), this));
    m_hasta = fecha("dtHasta");
    filtros->addWidget(m_hasta);

    m_emisor = new QLineEdit(this);
    m_emisor->setObjectName(QStringLiteral("txtEmisor"));
    m_emisor->setPlaceholderText(QStringLiteral("Emisor (RFC o nombre)"));
    m_emisor->setClearButtonEnabled(true);
    filtros->addWidget(m_emisor, 2);
    m_receptor = new QLineEdit(this);
    m_receptor->setObjectName(QStringLiteral("txtReceptor"));
    m_receptor->setPlaceholderText(QStringLiteral("Receptor (RFC o nombre)"));
    m_receptor->setClearButtonEnabled(true);
    filtros->addWidget(m_receptor, 2);

    m_subcarpetas = new QCheckBox(QStringLiteral("Incluir subcarpetas"), this);
    m_subcarpetas->setObjectName(QStringLiteral("chkSubcarpetas"));
    m_subcarpetas->setChecked(true);
    filtros->addWidget(m_subcarpetas);
    layout->addLayout(filtros);

    // Both are children of the window; the view reads the model's rows directly for filtering and
    // sorting.
    m_modelo = new ModeloBandeja(this);
    m_vista = new VistaBandeja(m_modelo, this);
    m_tabla = new QTableView(this);
    m_tabla->setObjectName(QStringLiteral("lstBandeja"));
    m_tabla->setModel(m_vista);
    m_tabla->setSortingEnabled(true);
    // The list starts sorted by date, oldest first, and stays sorted as rows arrive.
    m_tabla->sortByColumn(ColFecha, Qt::AscendingOrder);
    m_tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabla->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabla->setAlternatingRowColors(true);
    m_tabla->setWordWrap(false);
    m_tabla->verticalHeader()->setVisible(false);
    // Rows one line tall plus a small margin, since word wrap is off.
    m_tabla->verticalHeader()->setDefaultSectionSize(m_tabla->fontMetrics().height() + 6);
    m_tabla->horizontalHeader()->setSectionsMovable(true);
    m_tabla->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics fm = m_tabla->fontMetrics();
    // Each width fits a sample text plus 16 pixels of padding; saved widths restored later take
    // precedence.
    const auto ancho = [&](int columna, const char* muestra) {
        m_tabla->setColumnWidth(columna, fm.horizontalAdvance(QString::fromUtf8(muestra)) + 16);
    };
    ancho(ColFecha, "0000-00-00 00:00:00");
    ancho(ColTipo, "retenciones");
    ancho(ColSerie, "SERIE");
    ancho(ColFolio, "0000000");
    ancho(ColEmisorRfc, "XAXX010101000");
    ancho(ColEmisor, "Comercializadora del Norte S");
    ancho(ColReceptorRfc, "XAXX010101000");
    ancho(ColReceptor, "Comercializadora del Norte S");
    ancho(ColMoneda, "Moneda");
    // The amount columns run contiguously from ColSubtotal to ColTotal in the enum.
    for (int c = ColSubtotal; c <= ColTotal; ++c)
        ancho(c, "000,000,000.00");
    ancho(ColUuid, "00000000-0000-0000-0000-000000000000");
    ancho(ColSello, "certificado de pruebas");
    // The right-click menu is built in the lambda below at the clicked point.
    m_tabla->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tabla, 1);

    m_totales = new QLabel(this);
    m_totales->setObjectName(QStringLiteral("lblTotales"));
    // The totals can be selected with the mouse to copy them.
    m_totales->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_totales);

    auto* pie = new QHBoxLayout;
    m_avance = new QLabel(this);
    m_avance->setObjectName(QStringLiteral("lblAvance"));
    pie->addWidget(m_avance);
    m_lblEstadoSat = new QLabel(this);
    m_lblEstadoSat->setObjectName(QStringLiteral("lblEstadoSat"));
    // A long count never widens the window: what does not fit is in the tip.
    m_lblEstadoSat->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pie->addWidget(m_lblEstadoSat, 1);
    m_barra = new QProgressBar(this);
    m_barra->setObjectName(QStringLiteral("barAvance"));
    // The bar is kept narrow and hidden until a reading starts.
    m_barra->setMaximumWidth(240);
    m_barra->hide();
    pie->addWidget(m_barra);
    const auto boton = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        pie->addWidget(b);
        return b;
    };
    m_cmdAbrir = boton("cmdAbrir", QStringLiteral("&Abrir"));
    m_cmdImprimir = boton("cmdImprimir", QStringLiteral("&Imprimir…"));
    m_cmdPdf = boton("cmdPdf", QStringLiteral("Exportar &PDF…"));
    m_cmdHoja = boton("cmdHoja", QStringLiteral("&Hoja de cálculo…"));
    m_cmdCopiar = boton("cmdCopiar", QStringLiteral("&Copiar"));
    m_cmdEstadoSat = boton("cmdEstadoSat", QStringLiteral("Estado en el &SAT"));
    m_cmdEstadoSat->setToolTip(
        QStringLiteral("Pregunta al SAT si los documentos seleccionados siguen vigentes (envía "
                       "el texto de su código QR al servicio del SAT)"));
    layout->addLayout(pie);

    connect(m_cmdAbrir, &QPushButton::clicked, this, &VentanaBandeja::abrirSeleccion);
    connect(m_cmdImprimir, &QPushButton::clicked, this, &VentanaBandeja::imprimirSeleccion);
    connect(m_cmdPdf, &QPushButton::clicked, this, &VentanaBandeja::exportarPdfSeleccion);
    connect(m_cmdHoja, &QPushButton::clicked, this, &VentanaBandeja::hojaDeCalculoSeleccion);
    connect(m_cmdEstadoSat, &QPushButton::clicked, this, &VentanaBandeja::consultarEstadoSeleccion);
    connect(m_cmdCopiar, &QPushButton::clicked, this, &VentanaBandeja::copiarSeleccion);
    // Enter or a double click on a row opens it.
    connect(m_tabla, &QTableView::activated, this, [this] { abrirSeleccion(); });
    // Bound to the table only, so Ctrl+C in a search box still copies its text.
    auto* copiar = new QShortcut(QKeySequence::Copy, m_tabla);
    copiar->setContext(Qt::WidgetShortcut);
    connect(copiar, &QShortcut::activated, this, &VentanaBandeja::copiarSeleccion);
    connect(m_tabla, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Abrir"), this, &VentanaBandeja::abrirSeleccion);
        menu.addAction(QStringLiteral("Imprimir…"), this, &VentanaBandeja::imprimirSeleccion);
        menu.addAction(QStringLiteral("Exportar PDF…"), this,
                       &VentanaBandeja::exportarPdfSeleccion);
        menu.addAction(QStringLiteral("Hoja de cálculo…"), this,
                       &VentanaBandeja::hojaDeCalculoSeleccion);
        menu.addAction(QStringLiteral("Copiar"), this, &VentanaBandeja::copiarSeleccion);
        menu.addAction(QStringLiteral("Consultar estado en el SAT"), this,
                       &VentanaBandeja::consultarEstadoSeleccion);
        menu.exec(m_tabla->viewport()->mapToGlobal(at));
    });
    // Commands follow the selection: enabled only while a row is selected or current.
    connect(m_tabla->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VentanaBandeja::actualizarComandos);

    // Every filter control rebuilds the whole Filtro on any change.
    for (QLineEdit* edit : {m_busqueda, m_emisor, m_receptor})
        connect(edit, &QLineEdit::textChanged, this, &VentanaBandeja::aplicarFiltro);
    for (QComboBox* combo : {m_tipo, m_estado})
        connect(combo, &QComboBox::currentIndexChanged, this, &VentanaBandeja::aplicarFiltro);
    for (QDateEdit* edit : {m_desde, m_hasta})
        connect(edit, &QDateEdit::dateChanged, this, &VentanaBandeja::aplicarFiltro);
    // Changing the subfolder choice reads the inputs again from scratch.
    connect(m_subcarpetas, &QCheckBox::toggled, this, &VentanaBandeja::recargar);
    // Totals follow the rows the view shows, as rows are inserted or the model reset.
    connect(m_vista, &QAbstractItemModel::rowsInserted, this, &VentanaBandeja::actualizarTotales);
    connect(m_vista, &QAbstractItemModel::modelReset, this, &VentanaBandeja::actualizarTotales);
}

void VentanaBandeja::abrir(const QStringList& entradas) {
    // Inputs are kept so recargar and a later show can read them again.
    m_entradas = entradas;
    m_archivos.clear();
    // The archives among the inputs: a .zip that is not a folder; LeerDocumentos needs them to
    // resolve entry names.
    for (const QString& e : entradas)
        if (e.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive) && !QFileInfo(e).isDir())
            m_archivos << e;
    // Only a single input names itself in the title.
    setWindowTitle(entradas.size() == 1
                       ? QStringLiteral("%1 — %2").arg(Titulo, DisplayPath(entradas.first()))
                       : Titulo);
    recargar();
}

void VentanaBandeja::recargar() {
    // Destroying the loader cancels and joins its thread, so no rows of the previous reading
    // arrive after the model is emptied.
    m_carga.reset();
    // Answers about rows that are no longer there are not waited for.
    m_consulta.reset();
    // The SAT counts start over with the rows.
    m_cuenta = {};
    m_lblEstadoSat->clear();
    m_modelo->vaciar();
    // -1 means the number of documents is not known yet.
    m_total = -1;
    // With no inputs the list stays empty and no loader starts.
    if (m_entradas.isEmpty())
        return;
    m_carga = std::make_unique<CargaBandeja>(m_entradas, m_subcarpetas->isChecked(),
                                             m_servicios.satFolders, m_servicios.jobs);
    // Once the total is known, progress switches from a count to a fraction.
    connect(m_carga.get(), &CargaBandeja::total, this, [this](std::int64_t n) {
        m_total = n;
        actualizarAvance();
    });
    connect(m_carga.get(), &CargaBandeja::filas, this,
            [this](std::vector<batch::FilaResumen> filas) {
                m_modelo->agregar(std::move(filas));
                actualizarAvance();
            });
    // The reading is over, or was cancelled; the final summary replaces the progress text.
    connect(m_carga.get(), &CargaBandeja::terminada, this, [this] {
        actualizarAvance();
        emit cargada();
    });
    // A range of 0 to 0 shows a busy bar until the total is known.
    m_barra->setRange(0, 0);
    m_barra->show();
    // Called before start so the label reads "Leyendo 0 documentos…" at once.
    actualizarAvance();
    m_carga->start();
}

bool VentanaBandeja::leyendo() const {
    // True from start until the loader delivers its last rows.
    return m_carga && m_carga->running();
}

void VentanaBandeja::actualizarAvance() {
    const int leidos = m_modelo->rowCount();
    if (leyendo()) {
        // Progress in thousandths: 250 read of 2000 gives 125; min caps it at 1000.
        if (m_total > 0) {
            m_barra->setRange(0, 1000);
            m_barra->setValue(int(std::min<std::int64_t>(1000, leidos * 1000 / m_total)));
            m_avance->setText(
                QStringLiteral("Leyendo %1 de %2 documentos…").arg(miles(leidos), miles(m_total)));
        } else {
            m_avance->setText(QStringLiteral("Leyendo %1 documentos…").arg(miles(leidos)));
        }
        // While reading, the summary and error count wait.
        return;
    }
    m_barra->hide();
    int errores = 0;
    for (int row = 0; row < leidos; ++row) {
        const batch::EstadoFila e = m_modelo->fila(row).estado;
        // Anything that is neither a comprobante nor a draft counts as an error; the bool adds 0
        // or 1.
        errores += e != batch::EstadoFila::Comprobante && e != batch::EstadoFila::Borrador;
    }
    QString texto = leidos == 1 ? QStringLiteral("1 documento")
                                : QStringLiteral("%1 documentos").arg(miles(leidos));
    if (errores > 0)
        texto += errores == 1 ? QStringLiteral(", 1 con error")
                              : QStringLiteral(", %1 con error").arg(miles(errores));
    const int mostrados = m_vista->rowCount();
    // The shown count appears only when the filter hides some rows.
    if (mostrados != leidos)
        texto += QStringLiteral("; se muestran %1").arg(miles(mostrados));
    m_avance->setText(texto);
}

void VentanaBandeja::aplicarFiltro() {
    // Every control is read again, so the filter always matches all of them at once.
    Filtro f;
    f.texto = m_busqueda->text();
    f.tipo = m_tipo->currentData().toString();
    f.estado = m_estado->currentData().toString();
    f.desde = fechaFiltro(m_desde);
    f.hasta = fechaFiltro(m_hasta);
    f.emisor = m_emisor->text();
    f.receptor = m_receptor->text();
    m_vista->setFiltro(f);
    // Totals and counts follow the rows now let through.
    actualizarTotales();
    actualizarAvance();
}

void VentanaBandeja::actualizarTotales() {
    const QString texto = TextoTotales(m_vista->totales());
    // Empty totals text gets a placeholder, so the line never looks blank.
    m_totales->setText(texto.isEmpty() ? QStringLiteral("Sin comprobantes que sumar") : texto);
    actualizarComandos();
}

void VentanaBandeja::actualizarComandos() {
    // The current row counts as a selection, so a command can act on the row under the cursor.
    const bool hay =
        m_tabla && m_tabla->selectionModel() &&
        (m_tabla->selectionModel()->hasSelection() || m_tabla->currentIndex().isValid());
    for (QPushButton* b :
         {m_cmdAbrir, m_cmdImprimir, m_cmdPdf, m_cmdHoja, m_cmdCopiar, m_cmdEstadoSat})
        if (b)
            b->setEnabled(hay);
}

std::vector<int> VentanaBandeja::filasSeleccionadas() const {
    // A set removes repeats and keeps view rows in display order.
    std::set<int> rows;
    for (const QModelIndex& i : m_tabla->selectionModel()->selectedRows())
        rows.insert(i.row());
    // With nothing selected, the current row stands in.
    if (rows.empty() && m_tabla->currentIndex().isValid())
        rows.insert(m_tabla->currentIndex().row());
    std::vector<int> filas;
    // View rows are mapped to model rows, which is what the model's fila and the SAT client take.
    for (int row : rows)
        filas.push_back(m_vista->mapToSource(m_vista->index(row, 0)).row());
    return filas;
}

// Pointers into the model; they stay valid only until the next rows are added or the list is
// emptied.
std::vector<const batch::FilaResumen*> VentanaBandeja::seleccion() const {
    std::vector<const batch::FilaResumen*> filas;
    for (int row : filasSeleccionadas())
        filas.push_back(&m_modelo->fila(row));
    return filas;
}

void VentanaBandeja::consultarEstadoSeleccion() {
    const std::vector<int> filas = filasSeleccionadas();
    if (filas.empty())
        return;
    // Counts reset only when no answer is pending, so asking again mid-query adds to the running
    // count.
    if (!m_consulta || m_consulta->pendientes() == 0)
        m_cuenta = {};
    // One client serves every query until recargar drops it.
    if (!m_consulta) {
        m_consulta = consulta::NuevoClienteEstado(
            m_servicios.consulta, [this](qint64 row, const consulta::EstadoSat& e) {
                // row is the model row given to consultar, so the answer lands on the right
                // document even after sorting.
                m_modelo->ponerEstadoSat(int(row), e);
                ++m_cuenta.respondidas;
                // vigentes and noVigentes come from the status; a failed answer is counted apart,
                // and its reason is kept as the last one seen.
                m_cuenta.vigentes += e.vigente() ? 1 : 0;
                m_cuenta.noVigentes += e.canceladaONoEncontrada() ? 1 : 0;
                if (!e.respondida()) {
                    ++m_cuenta.fallidas;
                    m_cuenta.fallo = consulta::TextoFallo(e.fallo);
                }
                actualizarEstadoSat();
            });
    }
    for (int row : filas) {
        const batch::FilaResumen& f = m_modelo->fila(row);
        // A row with no QR expression has nothing to send, so it is counted as such rather than
        // asked.
        if (f.expresion.isEmpty()) {
            ++m_cuenta.sinConsulta;
            continue;
        }
        m_consulta->consultar(row, f.expresion);
        ++m_cuenta.preguntas;
    }
    // Shows "Consultando…" at once, before any answer comes.
    actualizarEstadoSat();
}

void VentanaBandeja::actualizarEstadoSat() {
    const CuentaEstados& c = m_cuenta;
    QString texto;
    // While answers are missing the label shows progress; after, a summary.
    if (c.respondidas < c.preguntas) {
        texto = QStringLiteral("Consultando el estado en el SAT: %1 de %2…")
                    .arg(c.respondidas)
                    .arg(c.preguntas);
    } else {
        QStringList partes;
        if (c.preguntas > 0)
            partes << QStringLiteral("%1 vigentes · %2 cancelados o no encontrados")
                          .arg(c.vigentes)
                          .arg(c.noVigentes);
        if (c.fallidas > 0)
            partes << QStringLiteral("%1 sin consultar (%2)").arg(c.fallidas).arg(c.fallo);
        if (c.sinConsulta > 0)
            partes << QStringLiteral("%1 sin nada que consultar").arg(c.sinConsulta);
        // For instance "Estado en el SAT: 3 vigentes · 1 cancelados o no encontrados · 2 sin nada
        // que consultar".
        texto = QStringLiteral("Estado en el SAT: ") + partes.join(QStringLiteral(" · "));
    }
    m_lblEstadoSat->setText(texto);
    // The tooltip repeats the text, since the label is allowed to be narrower than its text.
    m_lblEstadoSat->setToolTip(texto);
}

QStringList VentanaBandeja::nombresSeleccion() const {
    QStringList nombres;
    // Names are the rows' archivo values in display order, which every command then uses to find
    // the files.
    for (const batch::FilaResumen* f : seleccion())
        nombres << f->archivo;
    return nombres;
}

void VentanaBandeja::abrirSeleccion() {
    const QModelIndex current = m_tabla->currentIndex();
    // Only the current row is opened, not the whole selection.
    if (!current.isValid())
        return;
    const batch::FilaResumen& f =
        m_modelo->fila(m_vista->mapToSource(m_vista->index(current.row(), 0)).row());
    // A one-name request, so front always exists.
    std::vector<DocumentoFuente> d = LeerDocumentos({f.archivo}, m_archivos);
    // A file gone or an entry no longer in its archive is reported with its reason instead of
    // opening.
    if (!d.front().error.isEmpty()) {
        m_servicios.messages.showDetailed(
            QStringLiteral("No se puede abrir el documento."), MsgIcon::Critical, AppTitle,
            QStringLiteral("Archivo: %1\nMotivo: %2").arg(DisplayPath(f.archivo), d.front().error));
        return;
    }
    m_servicios.abrir(d.front());
}

void VentanaBandeja::imprimirSeleccion() {
    // Printing builds one document of all the pages before anything reaches the printer.
    const QStringList nombres = nombresSeleccion();
    if (nombres.isEmpty())
        return;
    // Every selected invoice drawn into one document: one print job per copy holds them all.
    Documento todo;
    QStringList omitidos;
    ExportCache cache;
    const Estilo estilo = m_servicios.estilo();
    // Counts one step per document; shown only if the work takes over half a second.
    QProgressDialog avance(QStringLiteral("Preparando la impresión…"), QStringLiteral("Cancelar"),
                           0, int(nombres.size()), this);
    avance.setWindowModality(Qt::WindowModal);
    avance.setMinimumDuration(500);
    // Drawn as each is read, put in the list's order once all are.
    std::vector<std::optional<Documento>> paginas(std::size_t(nombres.size()));
    std::vector<QString> motivos(std::size_t(nombres.size()));
    int hechos = 0;
    RecorrerDocumentos(nombres, m_archivos, [&](qsizetype i, DocumentoFuente&& d) {
        // setValue on a window-modal dialog processes events, which lets a Cancel click be seen;
        // false stops the walk.
        avance.setValue(hechos++);
        if (avance.wasCanceled())
            return false;
        QString& motivo = motivos[std::size_t(i)];
        // A document that could not be found keeps that reason and is skipped.
        motivo = d.error;
        if (!motivo.isEmpty())
            return true;
        // No bytes are needed here, only the parsed invoice.
        const cfdi::InvoiceRead read = leer(d.fuente);
        if (!read.invoice) {
            motivo = read.message;
            return true;
        }
        // One ExportCache serves every document of the job; a style other than the default is
        // passed as the cache's looks for it.
        Rendering r = RenderDocument(
            *read.invoice, RenderOptions{m_servicios.programFolder, PageLocale(), nullptr, &cache,
                                         estilo.isDefault() ? nullptr : &cache.looks(estilo)});
        // A failed layout or a render error becomes the reason; only a clean render keeps its
        // pages.
        if (r.layout.failed())
            motivo = r.layout.failureText();
        else if (!r.error.isEmpty())
            motivo = r.error;
        else
            paginas[std::size_t(i)] = std::move(r.document);
        return true;
    });
    // A cancelled print prints nothing.
    if (avance.wasCanceled())
        return;
    avance.setValue(int(nombres.size()));
    // Pages join in the list's order; every document without pages is listed with its reason.
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        if (paginas[std::size_t(i)])
            todo.append(std::move(*paginas[std::size_t(i)]));
        else
            omitidos << QStringLiteral("%1: %2").arg(DisplayPath(nombres[i]),
                                                     motivos[std::size_t(i)]);
    }
    // The same warning lists the skipped documents whether some or all failed.
    if (!omitidos.isEmpty())
        m_servicios.messages.showDetailed(
            todo.isEmpty() ? QStringLiteral("Ningún documento seleccionado se puede imprimir.")
                           : QStringLiteral("Algunos documentos no se imprimirán."),
            MsgIcon::Exclamation, AppTitle, omitidos.join(u'\n'));
    if (todo.isEmpty())
        return;
    // Several documents are titled by how many print: 5 selected with 1 skipped gives "4
    // facturas".
    const QString titulo =
        nombres.size() == 1 ? NombreBase(nombres.first())
                            : QStringLiteral("%1 facturas").arg(nombres.size() - omitidos.size());
    m_servicios.imprimir(todo, titulo);
}

void VentanaBandeja::exportarPdfSeleccion() {
    const QStringList nombres = nombresSeleccion();
    if (nombres.isEmpty())
        return;
    // Starts from the last folder chosen, or home the first time; cancelling the chooser exports
    // nothing.
    const std::optional<QString> carpeta =
        m_servicios.elegirCarpeta(m_carpetaPdf.isEmpty() ? QDir::homePath() : m_carpetaPdf);
    if (!carpeta)
        return;
    m_carpetaPdf = *carpeta;
    QProgressDialog avance(QStringLiteral("Exportando a PDF…"), QStringLiteral("Cancelar"), 0,
                           int(nombres.size()), this);
    avance.setWindowModality(Qt::WindowModal);
    avance.setMinimumDuration(500);
    ExportCache cache;
    // Each PDF named after its file, in the list's order: two a.xml do not share a.pdf, the
    // second gives "a (2).pdf".
    QStringList bases;
    // Base names are settled before the walk, in list order, and compared in lower case: "a.xml",
    // "A.xml", "a.xml" give "a", "A (2)" and "a (3)".
    std::set<QString> usados;
    for (const QString& nombre : nombres) {
        QString base = NombreBase(nombre);
        for (int n = 2; usados.count(base.toLower()); ++n)
            base = QStringLiteral("%1 (%2)").arg(NombreBase(nombre)).arg(n);
        usados.insert(base.toLower());
        bases << base;
    }
    int escritos = 0, hechos = 0;
    QStringList problemas;
    RecorrerDocumentos(nombres, m_archivos, [&](qsizetype i, DocumentoFuente&& d) {
        // As in printing, setValue lets Cancel be seen; returning false ends the walk.
        avance.setValue(hechos++);
        if (avance.wasCanceled())
            return false;
        if (!d.error.isEmpty()) {
            problemas << QStringLiteral("%1: %2").arg(DisplayPath(d.nombre), d.error);
            return true;
        }
        // i is the document's place, so it takes the name settled for that place.
        const QString& base = bases[i];
        batch::ConversionRequest request;
        request.pdf = QDir(*carpeta).filePath(base + QStringLiteral(".pdf"));
        request.programFolder = m_servicios.programFolder;
        request.estilo = m_servicios.estilo();
        request.title = base;
        request.cache = &cache;
        // The conversion stops at the first failure.
        request.stopAtFirstFailure = true;
        bool escrito = false;
        const batch::Conversion c = batch::ConvertInvoice(
            d.fuente, request, [&](const QString& path, int, const OutputWriter& write) {
                QString reason;
                const OutputResult r =
                    WriteOutputFile(path, d.fuente.inMemory ? QString() : d.fuente.path, write,
                                    reason, Existing::Keep);
                if (r == OutputResult::Written)
                    escrito = true;
                else
                    problemas << (r == OutputResult::Exists
                                      ? QStringLiteral("%1 ya existe").arg(DisplayPath(path))
                                      : QStringLiteral("No se puede escribir %1: %2")
                                            .arg(DisplayPath(path), reason));
                // Tells the conversion whether this output was written.
                return r == OutputResult::Written;
            });
        // A failed conversion gives one problem line; a converted one can still bring messages,
        // each added as a problem.
        if (c.status != batch::Conversion::Status::Converted)
            problemas << QStringLiteral("%1: %2").arg(DisplayPath(d.nombre), c.message);
        else
            for (const QString& m : c.messages)
                problemas << QStringLiteral("%1: %2").arg(DisplayPath(d.nombre), m);
        // The bool adds 0 or 1 to the count of PDFs written.
        escritos += escrito;
        return true;
    });
    // A cancelled export still reports what was written before the cancel.
    avance.setValue(int(nombres.size()));
    const QString texto =
        escritos == 1
            ? QStringLiteral("Se exportó 1 PDF a %1.").arg(DisplayPath(*carpeta))
            : QStringLiteral("Se exportaron %1 PDF a %2.").arg(escritos).arg(DisplayPath(*carpeta));
    // With any problem, the message counts them and lists them in its details.
    if (problemas.isEmpty())
        m_servicios.messages.show(texto, MsgIcon::Information, AppTitle);
    else
        m_servicios.messages.showDetailed(
            texto + QStringLiteral(" %1 no se exportaron.").arg(problemas.size()),
            MsgIcon::Exclamation, AppTitle, problemas.join(u'\n'));
}

void VentanaBandeja::hojaDeCalculoSeleccion() {
    const QStringList nombres = nombresSeleccion();
    if (nombres.isEmpty())
        return;
    // Starts from the last workbook path, or "resumen.xlsx" in home; cancelling writes nothing.
    const std::optional<QString> ruta = m_servicios.guardarArchivo(
        m_rutaLibro.isEmpty() ? QDir::home().filePath(QStringLiteral("resumen.xlsx")) : m_rutaLibro,
        QStringLiteral("Libro de Excel (*.xlsx)"));
    if (!ruta)
        return;
    m_rutaLibro = *ruta;
    QProgressDialog avance(QStringLiteral("Preparando la hoja de cálculo…"),
                           QStringLiteral("Cancelar"), 0, int(nombres.size()), this);
    avance.setWindowModality(Qt::WindowModal);
    avance.setMinimumDuration(500);
    // The SAT's status already asked goes with each row.
    const std::vector<const batch::FilaResumen*> filas = seleccion();
    // Each document read again with its details and its seal checked, put in the list's order.
    std::vector<std::shared_ptr<const batch::ResumenDocumento>> resumenes(
        std::size_t(nombres.size()));
    QStringList archivos; // the files read: the workbook never takes the place of one
    int hechos = 0;
    // Each document is read again in full, unlike the list, which was read without details.
    RecorrerDocumentos(nombres, m_archivos, [&](qsizetype i, DocumentoFuente&& d) {
        avance.setValue(hechos++);
        if (avance.wasCanceled())
            return false;
        batch::ResumenDocumento r;
        if (!d.error.isEmpty()) {
            // A document that cannot be found still gets a row, marked unreadable with the reason.
            r.fila = batch::FilaIlegible(d.nombre, d.error);
        } else {
            if (!d.fuente.inMemory)
                archivos << d.fuente.path;
            QByteArray bytes;
            // The raw bytes are kept for the seal check, which needs them as read.
            const cfdi::InvoiceRead read = leer(d.fuente, &bytes);
            std::optional<verify::Resultado> sello;
            // The seal is checked only for an invoice that parsed.
            if (read.invoice)
                sello = verify::VerificarSello(bytes, m_servicios.satFolders).resultado();
            r = batch::Resumir(d.nombre, read, sello);
        }
        // filas and nombres both come from filasSeleccionadas in the same order, so filas[i] is
        // the row of place i and its SAT status goes with it.
        r.fila.estadoSat = filas[std::size_t(i)]->estadoSat;
        resumenes[std::size_t(i)] = std::make_shared<const batch::ResumenDocumento>(std::move(r));
        return true;
    });
    // A cancelled workbook writes no file.
    if (avance.wasCanceled())
        return;
    avance.setValue(int(nombres.size()));
    batch::LibroResumen libro;
    // Rows go into the workbook in the list's order, whatever the walk's order.
    for (auto& r : resumenes)
        libro.agregar(std::move(r));
    QString error;
    // The save dialog has asked before a file is replaced.
    if (!libro.escribirXlsx(*ruta, true, error, archivos)) {
        m_servicios.messages.showDetailed(QStringLiteral("No se pudo guardar la hoja de cálculo."),
                                          MsgIcon::Critical, AppTitle, error);
        return;
    }
    // Reports the number of documents and the path, as chosen.
    m_servicios.messages.show(QStringLiteral("Se guardó la hoja de cálculo de %1 en %2.")
                                  .arg(nombres.size() == 1
                                           ? QStringLiteral("1 documento")
                                           : QStringLiteral("%1 documentos").arg(nombres.size()),
                                       DisplayPath(*ruta)),
                              MsgIcon::Information, AppTitle);
}

void VentanaBandeja::copiarSeleccion() {
    // Copies the selection in display order, with every visible column.
    const std::vector<const batch::FilaResumen*> filas = seleccion();
    if (filas.empty())
        return;
    // Tab-separated with a header row, in the columns' order on screen: a spreadsheet takes
    // it as cells.
    const QHeaderView* header = m_tabla->horizontalHeader();
    std::vector<int> columnas;
    // logicalIndex walks columns in their on-screen order, so moved columns copy where they show.
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c))
            columnas.push_back(c);
    }
    // Tabs and line breaks in a cell would split it into other cells or rows, so they become
    // spaces.
    const auto limpio = [](QString t) {
        t.replace(u'\t', u' ');
        t.replace(u'\n', u' ');
        t.replace(u'\r', u' ');
        return t;
    };
    QStringList lineas;
    QStringList celdas;
    for (int c : columnas)
        celdas << TituloColumna(c);
    lineas << celdas.join(u'\t');
    for (const batch::FilaResumen* f : filas) {
        celdas.clear();
        for (int c : columnas)
            celdas << limpio(TextoCelda(*f, c));
        lineas << celdas.join(u'\t');
    }
    // The trailing newline ends the last row, as spreadsheets expect of pasted rows.
    QApplication::clipboard()->setText(lineas.join(u'\n') + u'\n');
}

void VentanaBandeja::closeEvent(QCloseEvent* event) {
    // The saved state carries the column count as a prefix, which the constructor checks before
    // restoring it.
    m_servicios.guardarColumnas(QByteArray::number(int(ColumnCount)) + ':' +
                                m_tabla->horizontalHeader()->saveState());
    // A reading cut short leaves the list incomplete: shown again, it reads again.
    m_incompleta = leyendo();
    // Stops any reading; its thread is joined before the window hides.
    m_carga.reset();
    QWidget::closeEvent(event);
}

void VentanaBandeja::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A list cut short by closing is read again in full when the window shows.
    if (m_incompleta) {
        m_incompleta = false;
        recargar();
    }
}

} // namespace velkaro::bandeja
