/*
 * Runs the invoice reader's main window: a strip with the path box, Abrir, the side panel toggle,
 * the zoom box, Imprimir and the product label; a dock holding the XML and data texts; and an MDI
 * area. Every open goes through openAction or openDocument, which reset the open invoice, read it
 * (or take the read prepared ahead) and hand it to showRead. showRead fills the panels, keeps the
 * summary used by the copy actions, starts the seal check on HiloSello's thread and shows the
 * preview. The turn counters m_selloTurno, m_idEstado and m_turnoTextos make late answers for an
 * invoice no longer open drop out. Work waits for the first paint through despuesDePintar, and
 * placement is read in load and saved in closeEvent.
 */
#include "shell/frmmdi.h"

#include "about/versiontext.h"
#include "bandeja/ventanabandeja.h"
#include "cfdi/cfdireader.h"
#include "cfdi/invoicefile.h"
#include "consulta/clientes.h"
#include "document/filecontrol.h"
#include "document/nativepath.h"
#include "document/twips.h"
#include "export/pageexport.h"
#include "preview/vistaanticipada.h"
#include "preview/zoommath.h"
#include "shell/clickablelabel.h"
#include "shell/exports.h"
#include "shell/folderconversion.h"
#include "shell/frmconvertir.h"
#include "shell/frmpreferencias.h"
#include "shell/recentfiles.h"
#include "shell/sellostatus.h"
#include "shell/shellutils.h"
#include "verify/verificacion.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <cstdio>

namespace velkaro {

namespace {
// The window's title; with an invoice open, its file's name before it.
const QString Titulo = QStringLiteral("Lector de Facturas XML");
} // namespace

// Put back in the path box by showRead after a failed read and by resetPanels.
const QString FrmMdi::PromptText = QStringLiteral("Seleccione un archivo de Factura XML");
const QString FrmMdi::XmlCaption = QStringLiteral("Codigo XML");
const QString FrmMdi::DataCaption = QStringLiteral("Datos del Documento");
const QString FrmMdi::OpenFilter = QStringLiteral("(*.xml)");
const QString FrmMdi::ValidarUrl =
    QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/");

namespace {

// The window's design is in twips.
int px(double twips) {
    return TwipsToPixels(twips);
}
double twips(int pixels) {
    return PixelsToTwips(pixels);
}

// The last entry is the fit-to-width zoom: its index, ZoomCount - 1, sets ZoomMode::FitWidth and
// gets its own menu caption.
const char* const ZoomEntries[] = {"25%",  "50%",  "75%",  "100%", "125%",
                                   "150%", "175%", "200%", "300%", "Escalar"};
// Must equal the number of entries in ZoomEntries; the menus and markZoomInForce index that array
// up to this count.
constexpr int ZoomCount = 10;
const QString ProductLabel = QStringLiteral("Velkaro XML");
// The index of "100%" in ZoomEntries.
constexpr int Zoom100 = 3;

// Window states as the settings store them.
constexpr int StateNormal = 0;
constexpr int StateMinimized = 1;
// saveSettings never stores this value, but load still honours it; load's default is
// StateMaximized.
constexpr int StateMaximized = 2;

// Panel texts arrive with CR LF line ends; the text boxes take plain line breaks.
QString forDisplay(const QString& text) {
    // Works on a copy; a lone CR is left as it is.
    return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The strip's side-panel icon: a window with its left column filled.
QPixmap panelIcon() {
    // Drawn at 24 × 24 pixels; the label scales it to the px(180) square it is given.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 120), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 3, 20, 18), 2, 2);
    p.fillRect(QRectF(3, 4, 7, 16), QColor(70, 120, 190));
    return pm;
}

} // namespace

// The first URL that is a local ".xml" file, or a path bandeja::AbreBandeja accepts, wins; remote
// URLs give an empty local path and are skipped.
QString DroppedInvoice(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls()) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) ||
                                bandeja::AbreBandeja(path)))
            return path;
    }
    return QString();
}

// The order matters: load uses the strip's controls, the zoom box and the menu actions that
// createControls and createMenus make, and applyEstilo may write to the status bar.
FrmMdi::FrmMdi(AppState& state, ShellServices services, const QString& commandLine, QWidget* parent)
    : QMainWindow(parent), m_state(state), m_services(std::move(services)) {
    setObjectName(QStringLiteral("frmMDI"));
    setWindowTitle(Titulo);
    setAcceptDrops(true);
    createControls();
    createMenus();
    applyEstilo(ReadEstilo(m_services.settings.store()));
    load(commandLine);
}

void FrmMdi::applyEstilo(const Estilo& estilo) {
    QStringList warnings;
    m_state.looks = LookSource(estilo, &warnings);
    if (warnings.isEmpty()) {
        // findChild, not statusBar(), because statusBar() would create a bar only to clear it.
        if (QStatusBar* bar = findChild<QStatusBar*>())
            bar->clearMessage();
        return;
    }
    // Each warning goes to stderr on its own line and all of them to the status bar joined by " ·
    // ".
    for (const QString& warning : warnings)
        std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
    statusBar()->showMessage(warnings.join(QStringLiteral(" · ")));
}

void FrmMdi::showPreferencias() {
    // Modal; a cancelled dialog stores and applies nothing.
    FrmPreferencias dialog(m_services.dialogs, m_state.looks.estilo(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const Estilo estilo = dialog.estilo();
    // Written and synced before it is applied, so the look in use is already on disk.
    WriteEstilo(m_services.settings.store(), estilo);
    m_services.settings.sync();
    applyEstilo(estilo);
    // The open invoice in its new look.
    if (m_state.invoice)
        m_preview->show();
}

// m_bandeja is created without a parent, so nothing else deletes it.
FrmMdi::~FrmMdi() {
    // A conversion still going stops before the window it reports to is gone.
    delete m_conversion;
    delete m_bandeja;
}

void FrmMdi::createControls() {
    // The toolbar strip: controls placed at their design positions.
    auto* strip = new QToolBar(this);
    strip->setObjectName(QStringLiteral("Picture1Bar"));
    strip->setMovable(false);
    strip->setFloatable(false);
    strip->setContextMenuPolicy(Qt::PreventContextMenu);
    // The strip's controls are placed by absolute geometry in design twips, not by a layout.
    m_toolStrip = new QWidget(strip);
    m_toolStrip->setObjectName(QStringLiteral("Picture1"));
    // 330 twips high; the labels are centred vertically within this height.
    m_toolStrip->setFixedHeight(px(330));
    m_toolStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    strip->addWidget(m_toolStrip);
    addToolBar(Qt::TopToolBarArea, strip);
    // The open invoice's seal, on a row of its own under the strip.
    addToolBarBreak(Qt::TopToolBarArea);
    m_selloBar = new SelloBar(this);
    addToolBar(Qt::TopToolBarArea, m_selloBar);
    connect(m_selloBar, &SelloBar::detallesPedidos, this, &FrmMdi::showVerificacion);
    connect(m_selloBar, &SelloBar::estadoPedido, this, &FrmMdi::consultarEstado);
    connect(m_selloBar, &SelloBar::certificadoPedido, this, &FrmMdi::descargarCertificadoSat);

    m_txtFile = new QLineEdit(PromptText, m_toolStrip);
    m_txtFile->setObjectName(QStringLiteral("txtFile"));
    m_txtFile->setGeometry(0, 0, px(4335), px(285));
    // Enter opens the path typed; a file dropped on the box opens it (not its address as text).
    connect(m_txtFile, &QLineEdit::returnPressed, this, &FrmMdi::openTypedPath);
    // Seen by eventFilter, which turns an invoice dragged onto the box into an open.
    m_txtFile->installEventFilter(this);

    m_cmdOpen = new QPushButton(QStringLiteral("Abrir"), m_toolStrip);
    m_cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
    m_cmdOpen->setGeometry(px(4365), 0, px(780), px(285));
    connect(m_cmdOpen, &QPushButton::clicked, this, &FrmMdi::openAction);

    m_imgPanel = new ClickableLabel(m_toolStrip);
    m_imgPanel->setObjectName(QStringLiteral("imgPanel"));
    m_imgPanel->setPixmap(panelIcon());
    m_imgPanel->setScaledContents(true);
    m_imgPanel->setToolTip(QStringLiteral("Mostrar/Ocultar  Panel Lateral"));
    m_imgPanel->setCursor(Qt::PointingHandCursor);
    // Drawn in a 180-twip square, shown scaled (setScaledContents).
    m_imgPanel->setGeometry(px(5400), px(45), px(180), px(180));
    connect(m_imgPanel, &ClickableLabel::clicked, this, &FrmMdi::toggleSidePanel);

    // Labels size themselves to the desktop's font, which is wider than the design's: each
    // control after a label keeps its design place unless the label reaches it.
    m_lblZoom = new QLabel(QStringLiteral("Zoom:"), m_toolStrip);
    m_lblZoom->setObjectName(QStringLiteral("lblZoom"));
    m_lblZoom->adjustSize();
    // Centred vertically: (px(330) - label height) / 2, clamped to 0 when the label is taller than
    // the strip.
    m_lblZoom->move(px(6165), qMax(0, (px(330) - m_lblZoom->height()) / 2));

    m_cmboZoom = new QComboBox(m_toolStrip);
    m_cmboZoom->setObjectName(QStringLiteral("cmboZoom"));
    m_cmboZoom->setEditable(true);
    // Typed text never becomes a new item, so the box always holds only the ten entries.
    m_cmboZoom->setInsertPolicy(QComboBox::NoInsert);
    m_cmboZoom->installEventFilter(this);
    // textEdited fires only when the user types; programmatic changes call onZoomChange through
    // setZoomText.
    connect(m_cmboZoom->lineEdit(), &QLineEdit::textEdited, this, &FrmMdi::onZoomChange);
    // activated fires only when the user picks an entry; selectZoomIndex calls onZoomClick itself.
    connect(m_cmboZoom, &QComboBox::activated, this, &FrmMdi::onZoomClick);
    // Enter settles the text as leaving the box does.
    connect(m_cmboZoom->lineEdit(), &QLineEdit::returnPressed, this, &FrmMdi::onZoomLostFocus);
    // The combo's own line edit receives drags, so it is filtered as well as the combo.
    m_cmboZoom->lineEdit()->installEventFilter(this);

    m_cmdPrint = new QPushButton(QStringLiteral("Imprimir"), m_toolStrip);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { m_services.showPrint(); });

    m_lblVkr = new ClickableLabel(ProductLabel, m_toolStrip);
    m_lblVkr->setObjectName(QStringLiteral("lblVkr"));
    QFont vkrFont(QStringLiteral("Verdana"));
    vkrFont.setPointSizeF(8.25);
    vkrFont.setBold(true);
    vkrFont.setItalic(true);
    m_lblVkr->setFont(vkrFont);
    m_lblVkr->adjustSize();
    // A starting place only; placeProductLabel moves it relative to the strip's right edge on each
    // layout.
    m_lblVkr->move(px(10980), qMax(0, (px(330) - m_lblVkr->height()) / 2));
    m_lblVkr->setCursor(Qt::PointingHandCursor);
    connect(m_lblVkr, &ClickableLabel::clicked, this, [this] { m_services.showAbout(); });

    // The side panel, on the left edge below the strip.
    m_panelDock = new QDockWidget(this);
    m_panelDock->setObjectName(QStringLiteral("picPanelDock"));
    // The dock cannot be closed, moved or floated; only toggleSidePanel hides it.
    m_panelDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* noTitle = new QWidget(m_panelDock);
    noTitle->setFixedHeight(0);
    // A zero-height widget stands in for the title bar, so the dock shows none.
    m_panelDock->setTitleBarWidget(noTitle);
    m_picPanel = new QWidget(m_panelDock);
    m_picPanel->setObjectName(QStringLiteral("picPanel"));
    m_picPanel->setMinimumHeight(px(1500));
    m_picPanel->setFixedWidth(px(5310));
    // Its resizes reach eventFilter, which lays out the path box and the text boxes again.
    m_picPanel->installEventFilter(this);
    m_panelDock->setWidget(m_picPanel);
    addDockWidget(Qt::LeftDockWidgetArea, m_panelDock);

    auto makeText = [this](const char* name, const QString& text) {
        auto* box = new QPlainTextEdit(m_picPanel);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Lines are not wrapped, so long lines such as certificates scroll sideways.
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setPlainText(text);
        // Its own menu, and the open document's UUID, RFCs and total to copy.
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
            // The standard menu is owned here and deleted once exec returns.
            std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
            menu->addSeparator();
            addCopyActions(menu.get());
            menu->exec(box->viewport()->mapToGlobal(at));
        });
        return box;
    };
    m_txtXML = makeText("txtXML", XmlCaption + u'\n');
    // Only the y and the XML box's height stay from here; layoutControls sets x and width, and the
    // data box's height, from the panel's size.
    m_txtXML->setGeometry(0, px(45), px(5190), px(2355));
    m_txtData = makeText("txtData", DataCaption + u'\n');
    m_txtData->setGeometry(0, px(2385), px(5190), px(5460));

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A left click released on the empty MDI area shows the About box (eventFilter).
    m_mdiArea->viewport()->installEventFilter(this);
    setCentralWidget(m_mdiArea);
}

void FrmMdi::createMenus() {
    // Adds a menu entry and names it, so each command can be found by its object name.
    auto action = [](QMenu* menu, const char* name, const QString& caption) {
        auto* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Archivo"));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFileOpen = action(file, "mnuFileOpen", QStringLiteral("&Abrir"));
    m_mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(m_mnuFileOpen, &QAction::triggered, this, &FrmMdi::openAction);
    m_mnuFileOpenFolder = action(file, "mnuFileOpenFolder", QStringLiteral("Abrir car&peta…"));
    m_mnuFileOpenFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(m_mnuFileOpenFolder, &QAction::triggered, this, &FrmMdi::openFolderAction);
    m_mnuRecent = file->addMenu(QStringLiteral("Abiertos &recientemente"));
    m_mnuRecent->setObjectName(QStringLiteral("mnuRecent"));
    m_mnuRecent->menuAction()->setObjectName(QStringLiteral("mnuRecent"));
    // Picking a recent entry goes through openPath, which sends folders and archives to the
    // Bandeja.
    m_recent = new RecentFiles(
        m_services.settings, m_mnuRecent, [this](const QString& path) { openPath(path); }, this);
    m_mnuFileClose = action(file, "mnuFileClose", QStringLiteral("&Cerrar"));
    connect(m_mnuFileClose, &QAction::triggered, this, [this] { m_preview->unload(); });
    file->addSeparator();
    m_mnuFilePrint = action(file, "mnuFilePrint", QStringLiteral("&Imprimir"));
    m_mnuFilePrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_mnuFilePrint, &QAction::triggered, this, [this] { m_services.showPrint(); });
    file->addSeparator();
    m_mnuFileExportPdf = action(file, "mnuFileExportPdf", QStringLiteral("&Exportar a PDF…"));
    connect(m_mnuFileExportPdf, &QAction::triggered, this, &FrmMdi::exportPdf);
    m_mnuFileExportPng = action(file, "mnuFileExportPng", QStringLiteral("Exportar i&magen…"));
    connect(m_mnuFileExportPng, &QAction::triggered, this, &FrmMdi::exportImage);
    m_mnuFileConvert = action(file, "mnuFileConvert", QStringLiteral("Con&vertir carpeta a PDF…"));
    connect(m_mnuFileConvert, &QAction::triggered, this, &FrmMdi::convertFolder);
    file->addSeparator();
    m_mnuExit = action(file, "mnuExit", QStringLiteral("&Salir"));
    connect(m_mnuExit, &QAction::triggered, this, &FrmMdi::exitWithoutSaving);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&Ver"));
    view->setObjectName(QStringLiteral("mnuView"));
    m_mnuViewBar = action(view, "mnuViewBar", QStringLiteral("&Panel Lateral"));
    m_mnuViewBar->setCheckable(true);
    m_mnuViewBar->setChecked(true);
    connect(m_mnuViewBar, &QAction::triggered, this, &FrmMdi::toggleSidePanel);
    m_mnuViewBandeja = action(view, "mnuViewBandeja", QStringLiteral("&Bandeja"));
    m_mnuViewBandeja->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    // Enabled by openBandeja once the Bandeja window exists.
    m_mnuViewBandeja->setEnabled(false);
    connect(m_mnuViewBandeja, &QAction::triggered, this, [this] {
        if (m_bandeja) {
            m_bandeja->show();
            m_bandeja->raise();
            m_bandeja->activateWindow();
        }
    });
    view->addSeparator();
    // The zoom in force carries the check mark.
    auto* zooms = new QActionGroup(this);
    // At most one entry is checked, and none at all when the zoom in force matches no entry.
    zooms->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < ZoomCount; ++i) {
        const QString caption =
            i == ZoomCount - 1 ? QStringLiteral("&Escalar") : QLatin1String(ZoomEntries[i]);
        // All ten share the name "mnuViewPrc"; the "Index" property tells them apart.
        QAction* a = action(view, "mnuViewPrc", caption);
        a->setProperty("Index", i);
        a->setCheckable(true);
        zooms->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { selectZoomIndex(i); });
        m_mnuViewPrc.push_back(a);
    }
    m_mnuZoomPage = action(view, "mnuZoomPage", QStringLiteral("Página &completa"));
    m_mnuZoomPage->setCheckable(true);
    zooms->addAction(m_mnuZoomPage);
    connect(m_mnuZoomPage, &QAction::triggered, this, &FrmMdi::fitWholePage);
    // Checks are worked out each time the menu opens rather than kept up to date as the zoom
    // changes.
    connect(view, &QMenu::aboutToShow, this, &FrmMdi::markZoomInForce);
    view->addSeparator();
    m_mnuZoomIn = action(view, "mnuZoomIn", QStringLiteral("&Acercar"));
    // Ctrl and the key of "+" with or without Shift, and the keypad's.
    m_mnuZoomIn->setShortcuts(QList<QKeySequence>{
        QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)});
    connect(m_mnuZoomIn, &QAction::triggered, this, [this] { zoomStep(1); });
    m_mnuZoomOut = action(view, "mnuZoomOut", QStringLiteral("A&lejar"));
    m_mnuZoomOut->setShortcuts(QList<QKeySequence>{
        QKeySequence(Qt::CTRL | Qt::Key_Minus),
        QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus)});
    connect(m_mnuZoomOut, &QAction::triggered, this, [this] { zoomStep(-1); });
    m_mnuZoomReset = action(view, "mnuZoomReset", QStringLiteral("&Tamaño real"));
    m_mnuZoomReset->setShortcuts(
        QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_0),
                            QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0)});
    connect(m_mnuZoomReset, &QAction::triggered, this, [this] { selectZoomIndex(Zoom100); });
    view->addSeparator();
    m_mnuPageFirst = action(view, "mnuPageFirst", QStringLiteral("P&rimera página"));
    m_mnuPageFirst->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    connect(m_mnuPageFirst, &QAction::triggered, this, [this] { m_preview->showPage(0); });
    m_mnuPageLast = action(view, "mnuPageLast", QStringLiteral("Últi&ma página"));
    m_mnuPageLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    connect(m_mnuPageLast, &QAction::triggered, this,
            [this] { m_preview->showPage(m_preview->pageCount() - 1); });
    m_mnuPageGo = action(view, "mnuPageGo", QStringLiteral("&Ir a la página…"));
    m_mnuPageGo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(m_mnuPageGo, &QAction::triggered, this, &FrmMdi::goToPage);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Herramientas"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    auto* preferencias = action(tools, "mnuToolsPreferencias", QStringLiteral("Pre&ferencias…"));
    connect(preferencias, &QAction::triggered, this, &FrmMdi::showPreferencias);

    QMenu* help = menuBar()->addMenu(QStringLiteral("A&yuda"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuWeb = action(help, "mnuWeb", QStringLiteral("&Velkaro en Linea"));
    m_mnuWeb->setShortcut(QKeySequence(Qt::Key_F1)); // the help page
    connect(m_mnuWeb, &QAction::triggered, this, &FrmMdi::openWebPage);
    m_mnuHlpValidar = action(help, "mnuHlpValidar", QStringLiteral("&Validar Facturas"));
    connect(m_mnuHlpValidar, &QAction::triggered, this, &FrmMdi::openValidar);
    m_mnuHlpVerificar = action(help, "mnuHlpVerificar", QStringLiteral("Verificar &sello…"));
    connect(m_mnuHlpVerificar, &QAction::triggered, this, &FrmMdi::showVerificacion);
    m_mnuHlpEstado = action(help, "mnuHlpEstado", QStringLiteral("Consultar &estado en el SAT"));
    connect(m_mnuHlpEstado, &QAction::triggered, this, &FrmMdi::consultarEstado);
    help->addSeparator();
    m_mnuAbout = action(help, "mnuAbout", QStringLiteral("&Acerca de ..."));
    connect(m_mnuAbout, &QAction::triggered, this, [this] { m_services.showAbout(); });
}

void FrmMdi::load(const QString& commandLine) {
    // Tooltip only; the label's text is set by placeProductLabel.
    m_lblVkr->setToolTip(QStringLiteral("VelkaroXML version ") + ProgramVersionText());

    // Placement: the design placement unless the settings hold another.
    SettingsStore& s = m_services.settings;
    // The design placement, smaller where the screen is (800 × 600, say).
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    // With no primary screen an empty QRect is passed for the available area.
    const QRect design =
        DesignPlacement(QRect(px(225), px(855), px(14235), px(11565)),
                        primaryScreen ? primaryScreen->availableGeometry() : QRect());
    // A stored value no screen could hold (beyond 16 bits of pixels) is its design value.
    const auto stored = [&s](const char* word, int designPixels) {
        // Positions and sizes are stored in twips; the design value, converted back to twips, is
        // the default when the key is missing.
        const float value = s.readSingle(QLatin1String(word), float(twips(designPixels)));
        // The absolute value is tested, so negative positions on screens left of or above the
        // primary screen are kept.
        return std::abs(value / TwipsPerPixel) <= 32767 ? px(value) : designPixels;
    };
    const QRect wanted(stored("Left", design.x()), stored("Top", design.y()),
                       stored("Width", design.width()), stored("Height", design.height()));
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.prepend(primary->availableGeometry());
    setGeometry(PlaceOnScreen(wanted, screens));

    m_panelVisible = s.readBool(QStringLiteral("PicPanel"), true);
    m_panelDock->setVisible(m_panelVisible);
    m_mnuViewBar->setChecked(m_panelVisible);

    // Any stored number other than StateNormal or StateMinimized gives a maximised window.
    switch (s.readInt(QStringLiteral("WindowState"), StateMaximized)) {
    case StateNormal:
        setWindowState(Qt::WindowNoState);
        break;
    case StateMinimized:
        setWindowState(Qt::WindowMinimized);
        break;
    default:
        setWindowState(Qt::WindowMaximized);
        break;
    }

    // Filled before placeZoomControls, which sizes the combo from its size hint and so from its
    // widest entry.
    for (const char* entry : ZoomEntries)
        m_cmboZoom->addItem(QLatin1String(entry));
    placeZoomControls();
    // Under the lock onZoomClick does nothing, so start-up applies no zoom to a preview; the mode
    // is still set to Percent.
    m_zoomLock = true;
    selectZoomIndex(Zoom100);
    m_zoomLock = false;

    // All invoice commands start disabled; Abrir, the folder commands, Preferencias and the help
    // entries are not in that list and stay enabled.
    setCommandsEnabled(false);

    // A command-line path waits for the first resize (resizeEvent); without one, the About box
    // waits instead.
    if (!commandLine.isEmpty())
        m_state.PendingCommandLine = commandLine;
    else
        m_aboutPending = true;
}

void FrmMdi::placeZoomControls() {
    // The design place, 6660 twips, or 60 twips past the label's right edge when the label reaches
    // further.
    const int comboLeft = qMax(px(6660), m_lblZoom->x() + m_lblZoom->width() + px(60));
    // At least 915 twips wide, wider when the entries need it.
    const int comboWidth = qMax(px(915), m_cmboZoom->sizeHint().width());
    m_cmboZoom->setGeometry(comboLeft, 0, comboWidth, px(330));
    // Imprimir keeps its design place of 7695 twips unless the combo reaches within 120 twips of
    // it.
    const int printLeft = qMax(px(7695), comboLeft + comboWidth + px(120));
    m_cmdPrint->setGeometry(printLeft, 0, qMax(px(1005), m_cmdPrint->sizeHint().width()), px(285));
    // The strip is never narrower than its controls up to Imprimir: past that the window
    // stops shrinking, and only the product label gives way.
    m_toolStrip->setMinimumWidth(m_cmdPrint->geometry().right() + 1 + px(60));
}

void FrmMdi::placeProductLabel() {
    // Its design place, from the right edge; where that would cover Imprimir it moves right
    // of it, shortened ("Velkaro…") where it does not fit whole, and hidden where even that
    // would not show.
    const QFontMetrics metrics(m_lblVkr->font());
    // Two pixels over the text's advance; elidedText below is given the same two pixels less.
    const int full = metrics.horizontalAdvance(ProductLabel) + 2;
    const int stripWidth = m_toolStrip->width();
    const int earliest = m_cmdPrint->geometry().right() + 1 + px(120);
    // The design place ends 480 twips before the strip's right edge.
    int left = stripWidth - full - px(480);
    QString text = ProductLabel;
    int width = full;
    if (left < earliest) {
        left = earliest;
        // The width is what is left after Imprimir; when that is zero or less, elidedText gives a
        // text too short to show and the label is hidden.
        width = qMin(full, stripWidth - earliest);
        text = metrics.elidedText(ProductLabel, Qt::ElideRight, width - 2);
    }
    const bool shows = text.size() > 3; // more than one letter and the ellipsis
    m_lblVkr->setVisible(shows);
    if (shows) {
        m_lblVkr->setText(text);
        m_lblVkr->setGeometry(left, m_lblVkr->y(), width, m_lblVkr->height());
    }
}

void FrmMdi::setPreview(PreviewPort* preview) {
    // An empty pointer falls back to m_noPreview, so m_preview is never null.
    m_preview = preview ? preview : &m_noPreview;
}

void FrmMdi::layoutControls() {
    const int panelWidth = m_picPanel->width();
    // The path box takes the panel's width less Abrir's and 30 twips, clamped to zero; Abrir sits
    // right after it.
    m_txtFile->setGeometry(0, m_txtFile->y(), qMax(0, panelWidth - m_cmdOpen->width() - px(30)),
                           m_txtFile->height());
    m_cmdOpen->setGeometry(m_txtFile->width(), m_txtFile->y(), m_cmdOpen->width(),
                           m_txtFile->height());
    // A 90-twip margin on each side of the two text boxes.
    const int textWidth = qMax(0, panelWidth - px(180));
    m_txtXML->setGeometry(px(90), m_txtXML->y(), textWidth, m_txtXML->height());
    m_txtData->setGeometry(px(90), m_txtData->y(), textWidth,
                           qMax(0, m_picPanel->height() - m_txtData->y() - px(90)));
    placeProductLabel();
    // Kept in step with m_panelVisible on each layout.
    m_mnuViewBar->setChecked(m_panelVisible);
}

void FrmMdi::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Runs on every resize, so the path box, the text boxes and the product label follow the
    // window.
    layoutControls();
    // The first resize after start-up opens the command-line file or shows the About box;
    // it runs once the resize itself is over.
    if (!m_startRequestQueued && (!m_state.PendingCommandLine.isEmpty() || m_aboutPending)) {
        // Set so that further resizes before the timer fires do not queue the request twice.
        m_startRequestQueued = true;
        QTimer::singleShot(0, this, &FrmMdi::handleStartRequest);
    }
}

void FrmMdi::handleStartRequest() {
    m_startRequestQueued = false;
    if (!m_state.PendingCommandLine.isEmpty()) {
        const QString path = StripCommandLineQuotes(m_state.PendingCommandLine);
        // Cleared before acting, so a later resize cannot open the same file again.
        m_state.PendingCommandLine.clear();
        // A folder or archive on the command line goes to the Bandeja, not to the reader.
        if (bandeja::AbreBandeja(path)) {
            openBandeja({path});
            return;
        }
        if (FileExists(path)) {
            m_txtFile->setText(path);
        } else {
            // Said, then the usual open dialog (the path box still shows its prompt).
            showReadError(path, cfdi::UnreadableReason(path));
        }
        openAction();
    } else if (m_aboutPending) {
        m_aboutPending = false;
        m_services.showAbout();
    }
}

bool FrmMdi::eventFilter(QObject* watched, QEvent* event) {
    // Filters are installed while the window is being built: later members may be null.
    const bool textBox =
        (m_txtFile && watched == m_txtFile) || (m_cmboZoom && watched == m_cmboZoom->lineEdit());
    if (textBox && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                    event->type() == QEvent::Drop)) {
        // A file dragged over a text box opens like one dropped on the window.
        auto* drop = static_cast<QDropEvent*>(event);
        // Only drags carrying an invoice are taken; other drags, such as plain text, fall through
        // to the box.
        if (!DroppedInvoice(drop->mimeData()).isEmpty()) {
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
    }
    // m_txtData is tested because the panel can be resized before the text boxes exist.
    if (watched == m_picPanel && event->type() == QEvent::Resize && m_txtData) {
        layoutControls();
    } else if (m_mdiArea && watched == m_mdiArea->viewport() &&
               event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_services.showAbout();
    } else if (watched == m_cmboZoom && event->type() == QEvent::FocusOut) {
        // Focus moving to the combo's own drop-down list does not settle the text.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            onZoomLostFocus();
    }
    // Handled events other than drops are still passed on to the base class.
    return QMainWindow::eventFilter(watched, event);
}

void FrmMdi::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedInvoice(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void FrmMdi::dropEvent(QDropEvent* event) {
    const QString path = DroppedInvoice(event->mimeData());
    if (path.isEmpty())
        return;
    // Accepted before the deferred open, so the source sees the drop taken.
    event->acceptProposedAction();
    // The drop ends before the file opens: the source's drag is not held by its messages.
    QTimer::singleShot(0, this, [this, path] { openPath(path); });
}

void FrmMdi::closeEvent(QCloseEvent* event) {
    // A conversion still going is stopped, and its summary not shown: the window is leaving.
    delete m_conversion;
    // Nulled so the destructor's delete does nothing.
    m_conversion = nullptr;
    // The Bandeja keeps its columns and stops its reading.
    if (m_bandeja)
        m_bandeja->close();
    // A window closed before its first paint still does what waited for it (the recent list).
    hacerLoQueEspera();
    // m_exiting is set only by exitWithoutSaving, so Salir leaves the settings as they were.
    if (!m_exiting)
        saveSettings();
    event->accept();
}

void FrmMdi::saveSettings() {
    SettingsStore& s = m_services.settings;
    const Qt::WindowStates st = windowState();
    // Minimised is tested first because a window can carry both the minimised and maximised flags;
    // full screen is stored as maximised.
    const int state = st & Qt::WindowMinimized                            ? StateMinimized
                      : st & (Qt::WindowMaximized | Qt::WindowFullScreen) ? StateMaximized
                                                                          : StateNormal;
    // A minimised window leaves the stored state as it was: a window maximised and then minimised
    // comes back maximised.
    if (state != StateMinimized)
        s.writeInt(QStringLiteral("WindowState"), state);
    // Placement is stored only for a normal window, so a maximised close keeps the last normal
    // placement.
    if (state == StateNormal) {
        const QRect g = geometry();
        s.writeSingle(QStringLiteral("Left"), float(twips(g.x())));
        s.writeSingle(QStringLiteral("Top"), float(twips(g.y())));
        s.writeSingle(QStringLiteral("Width"), float(twips(g.width())));
        s.writeSingle(QStringLiteral("Height"), float(twips(g.height())));
    }
    s.writeBool(QStringLiteral("PicPanel"), m_panelVisible);
    s.sync();
}

void FrmMdi::exitWithoutSaving() {
    m_exiting = true;
    close();
}

void FrmMdi::openAction() {
    // The file the window opened with may have been read and drawn ahead: whatever this open
    // does, no later one takes those pieces.
    const auto done = qScopeGuard([this] {
        if (m_state.anticipada)
            m_state.anticipada->soltar();
    });
    m_preview->unload();
    m_openPath.clear();
    m_openBytes.clear();
    // Invalidates any seal check still running for the previous invoice (see comprobarSello).
    ++m_selloTurno;
    m_selloBar->clear();
    ++m_idEstado; // an answer still on its way is for the invoice that was open
    m_state.invoice.reset();

    QString path = m_txtFile->text();
    // Any text naming no existing file, the prompt included, leads to the open dialog.
    if (!FileExists(path)) {
        // The folder of the last file chosen; at first the user's own folder.
        const QString startFolder =
            m_services.settings.readText(QStringLiteral("InitDir"), QDir::homePath());
        const auto chosen = m_services.dialogs.openFile(startFolder, OpenFilter);
        if (!chosen)
            return;
        path = *chosen;
        m_txtFile->setText(path);
        // The chosen file's folder becomes the next start folder for this dialog, Abrir carpeta
        // and Convertir carpeta.
        m_services.settings.writeText(QStringLiteral("InitDir"), DirOfFile(path));
    }

    // The seal is checked on the bytes the invoice was read from.
    QByteArray bytes;
    std::optional<VistaAnticipada::Lectura> ahead;
    if (m_state.anticipada)
        ahead = m_state.anticipada->tomarLectura(path);
    cfdi::InvoiceRead result;
    if (ahead) {
        result = std::move(ahead->result);
        bytes = std::move(ahead->bytes);
    } else {
        // The bytes read are kept through the pointer for the seal check and the certificate
        // download.
        result = cfdi::ReadInvoiceFile(path, cfdi::PanelTexts::Build, &bytes);
    }
    // The path box keeps the path, and the panels go back to their captions.
    if (result.outcome == cfdi::InvoiceOutcome::LoadFailed) {
        clearPanelTexts();
        showReadError(path, cfdi::LoadFailureReason(path, result.parserError));
        return;
    }
    // remember is true: a file opened by path joins the recent list.
    showRead(path, std::move(result), bytes, true);
}

void FrmMdi::showRead(const QString& path, cfdi::InvoiceRead result, const QByteArray& bytes,
                      bool remember) {
    // No texts are shown for a file too large; the panels return to their captions.
    if (result.outcome == cfdi::InvoiceOutcome::TooLarge) {
        clearPanelTexts();
        showMessage(result.message, MsgIcon::Critical);
        return;
    }
    setPanelTexts(result.xmlText, result.dataText);
    const bool draft = result.outcome == cfdi::InvoiceOutcome::Draft;
    // Outcomes other than Read and Draft show their texts and a message, but no invoice is kept
    // and the prompt returns to the path box.
    if (result.outcome != cfdi::InvoiceOutcome::Read && !draft) {
        showMessage(result.message, MsgIcon::Critical);
        m_txtFile->setText(PromptText);
        return;
    }
    // The summary feeds addCopyActions (UUID, RFCs, total).
    m_abierta = batch::ResumirLectura(path, result);
    m_state.invoice = std::move(result.invoice);
    m_openPath = path;
    // For "f.xml" the title becomes "f.xml — Lector de Facturas XML".
    setWindowTitle(QStringLiteral("%1 — %2").arg(QFileInfo(path).fileName(), Titulo));
    m_openBytes = bytes;
    if (remember)
        despuesDePintar([this, path] { m_recent->add(path); });
    // A draft passes its message so the seal bar shows it with the checks.
    comprobarSello(bytes, draft ? std::optional<QString>(result.message) : std::nullopt);
    const PreviewShown shown = m_preview->show();
    if (!shown.lookWarnings.isEmpty())
        statusBar()->showMessage(shown.lookWarnings.join(QStringLiteral(" · ")));
    if (!shown.overflow.isEmpty())
        showMessage(shown.overflow, MsgIcon::Information);
}

void FrmMdi::comprobarSello(const QByteArray& bytes, const std::optional<QString>& borrador) {
    // The seal is checked off the screen's thread, so that the page shows at once and the
    // seal's line a moment later. The answer for an invoice no longer open is dropped.
    const quint64 turno = ++m_selloTurno;
    m_selloBar->showComprobando();
    auto* watcher = new QFutureWatcher<verify::VerificacionSello>(this);
    // Runs on the window's thread; the watcher is freed whether or not its answer is used.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, turno, borrador] {
        watcher->deleteLater();
        // A later open or reset has raised m_selloTurno, so this answer belongs to another
        // invoice; a future with no result shows nothing.
        if (turno != m_selloTurno || watcher->future().resultCount() == 0)
            return;
        verify::VerificacionSello checks = watcher->future().result();
        if (borrador)
            m_selloBar->showDraft(*borrador, std::move(checks));
        else
            m_selloBar->showChecks(std::move(checks));
    });
    // Shared by the deferred start and the thread's task; the watcher holds the future.
    auto promise = std::make_shared<QPromise<verify::VerificacionSello>>();
    watcher->setFuture(promise->future());
    // The check runs on its own thread: it starts first of what waits for the first paint.
    despuesDePintar(
        [this, promise, bytes,
         carpetas = verify::CarpetasCertificadosSat(m_services.programFolder)] {
            // HiloSello runs checks one after another on a single worker thread.
            m_hiloSello.start([promise, bytes, carpetas] {
                promise->start();
                promise->addResult(verify::VerificarSello(bytes, carpetas));
                promise->finish();
            });
        },
        true);
}

// Once painted (m_pintada), or while nothing can paint, work runs at once; otherwise it waits for
// hacerLoQueEspera. primero puts it ahead of all work already waiting.
void FrmMdi::despuesDePintar(std::function<void()> trabajo, bool primero) {
    // A hidden or minimised window paints nothing until it is shown again.
    if (!isVisible() || isMinimized() || m_pintada)
        trabajo();
    else if (primero)
        m_trasPintar.push_front(std::move(trabajo));
    else
        m_trasPintar.push_back(std::move(trabajo));
}

void FrmMdi::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Only the first paint starts the waiting work; m_pintada is never cleared.
    if (!m_pintada) {
        m_pintada = true;
        // Once this paint is on the screen.
        QTimer::singleShot(0, this, &FrmMdi::hacerLoQueEspera);
    }
}

void FrmMdi::hacerLoQueEspera() {
    // The list is taken before running, so a second call (closeEvent, then the timer) runs nothing
    // twice.
    for (const std::function<void()>& trabajo : std::exchange(m_trasPintar, {}))
        trabajo();
}

FrmMdi::HiloSello::~HiloSello() {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock so the worker cannot miss it between its test and its wait.
        m_fin = true;
    }
    m_hay.notify_one();
    // The worker takes every task still queued before it sees m_fin and returns, so destruction
    // waits for pending checks.
    if (m_hilo.joinable())
        m_hilo.join();
}

void FrmMdi::HiloSello::start(std::function<void()> trabajo) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_cola.push_back(std::move(trabajo));
        // The thread starts with the first task and is never replaced, since it stays joinable
        // until the destructor.
        if (!m_hilo.joinable())
            m_hilo = std::thread([this] { correr(); });
    }
    m_hay.notify_one();
}

void FrmMdi::HiloSello::correr() {
    for (;;) {
        std::function<void()> trabajo;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // The predicate also guards against spurious wakeups.
            m_hay.wait(hold, [this] { return m_fin || !m_cola.empty(); });
            if (m_cola.empty())
                return; // ended, with nothing left to check
            trabajo = std::move(m_cola.front());
            m_cola.pop_front();
        }
        // Run without the lock, so start can queue more tasks meanwhile.
        trabajo();
    }
}

void FrmMdi::openPath(const QString& path) {
    if (bandeja::AbreBandeja(path)) {
        openBandeja({path});
        return;
    }
    if (!FileExists(path)) {
        showReadError(path, cfdi::UnreadableReason(path));
        m_recent->paths(); // a file gone is dropped from the list
        return;
    }
    openNamed(path);
}

void FrmMdi::openFolderAction() {
    const QString startFolder =
        m_services.settings.readText(QStringLiteral("InitDir"), QDir::homePath());
    // Starts from InitDir; choosing a folder here does not change InitDir.
    const auto chosen = m_services.dialogs.chooseFolder(startFolder);
    if (chosen)
        openBandeja({*chosen});
}

// The Bandeja window is created on first use, then reused for every later list.
void FrmMdi::openBandeja(const QStringList& inputs) {
    if (!m_bandeja) {
        bandeja::ServiciosBandeja s{m_services.messages};
        // The services capture this; the window outlives the Bandeja because the destructor
        // deletes it.
        s.elegirCarpeta = [this](const QString& start) {
            return m_services.dialogs.chooseFolder(start);
        };
        s.guardarArchivo = [this](const QString& start, const QString& filter) {
            return m_services.dialogs.saveFile(start, filter);
        };
        s.abrir = [this](const bandeja::DocumentoFuente& d) {
            openDocument(d);
            raise();
            activateWindow();
        };
        s.imprimir = [this](const Documento& doc, const QString& title) {
            m_services.printDocument(doc, title);
        };
        // Column state is kept as Base64 text in the settings; a missing key gives an empty array.
        s.leerColumnas = [this] {
            return QByteArray::fromBase64(
                m_services.settings.readText(QStringLiteral("BandejaColumnas"), QString())
                    .toLatin1());
        };
        s.guardarColumnas = [this](const QByteArray& state) {
            m_services.settings.writeText(QStringLiteral("BandejaColumnas"),
                                          QString::fromLatin1(state.toBase64()));
            // Synced at once, so the columns survive even if the window is closed without saving.
            m_services.settings.sync();
        };
        s.programFolder = m_services.programFolder;
        // Read on each call, so a look changed later in Preferencias reaches the Bandeja too.
        s.estilo = [this] { return m_state.looks.estilo(); };
        s.satFolders = verify::CarpetasCertificadosSat(m_services.programFolder);
        // A window of its own, not one kept above this one: an invoice opened from the list
        // comes in front of it.
        m_bandeja = new bandeja::VentanaBandeja(std::move(s));
        m_mnuViewBandeja->setEnabled(true);
    }
    // Each call hands the inputs to the window, whether it was just created or already open.
    m_bandeja->abrir(inputs);
    m_bandeja->show();
    m_bandeja->raise();
    m_bandeja->activateWindow();
}

void FrmMdi::openDocument(const bandeja::DocumentoFuente& document) {
    // A document with a file behind it opens by path, as if typed.
    if (!document.fuente.inMemory) {
        openNamed(document.fuente.path);
        return;
    }
    m_preview->unload();
    m_openPath.clear();
    m_openBytes.clear();
    ++m_selloTurno;
    m_selloBar->clear();
    ++m_idEstado; // an answer still on its way is for the invoice that was open
    m_state.invoice.reset();
    // The document's name stands where a path would, in the path box and, through showRead, in the
    // title.
    m_txtFile->setText(document.nombre);
    cfdi::InvoiceRead result =
        cfdi::ReadInvoiceBytes(document.fuente.bytes, cfdi::PanelTexts::Build);
    if (result.outcome == cfdi::InvoiceOutcome::LoadFailed) {
        clearPanelTexts();
        // Only the parser's error is described: there is no file to inspect.
        showReadError(document.nombre, cfdi::ParserReason(result.parserError));
        return;
    }
    // remember is false: the recent list holds only paths that can be reopened.
    showRead(document.nombre, std::move(result), document.fuente.bytes, false);
}

void FrmMdi::openTypedPath() {
    // A folder or an archive typed in the box lists its documents.
    const QString typed = m_txtFile->text();
    if (bandeja::AbreBandeja(typed))
        openBandeja({typed});
    else
        openNamed(typed);
}

void FrmMdi::openNamed(const QString& path) {
    // Closing the preview puts the prompt back in the path box: the path goes there after.
    m_preview->unload();
    m_txtFile->setText(path);
    openAction();
}

void FrmMdi::showReadError(const QString& path, const QString& reason) {
    QString details =
        QStringLiteral("Archivo: %1").arg(DisplayPath(QDir::toNativeSeparators(path)));
    // The reason line is left out when no reason is known.
    if (!reason.isEmpty())
        details += QStringLiteral("\nMotivo: %1").arg(reason);
    m_services.messages.showDetailed(MsgErrorLeyendo, MsgIcon::Critical, AppTitle, details);
}

void FrmMdi::setCommandsEnabled(bool enabled) {
    // Opening, folder conversion and the Bandeja are not in this list and keep their state.
    m_mnuFileClose->setEnabled(enabled);
    m_mnuFilePrint->setEnabled(enabled);
    m_mnuFileExportPdf->setEnabled(enabled);
    m_mnuFileExportPng->setEnabled(enabled);
    m_cmdPrint->setEnabled(enabled);
    m_cmboZoom->setEnabled(enabled);
    m_mnuHlpVerificar->setEnabled(enabled);
    m_mnuHlpEstado->setEnabled(enabled);
    for (QAction* a : m_mnuViewPrc)
        a->setEnabled(enabled);
    m_mnuZoomIn->setEnabled(enabled);
    m_mnuZoomOut->setEnabled(enabled);
    m_mnuZoomReset->setEnabled(enabled);
    for (QAction* a : {m_mnuZoomPage, m_mnuPageFirst, m_mnuPageLast, m_mnuPageGo})
        a->setEnabled(enabled);
}

void FrmMdi::fitWholePage() {
    const int fit = m_preview->fitPagePercent();
    // A non-positive fit, as with no page to fit, changes nothing.
    if (fit <= 0)
        return;
    // setZoomText applies the zoom and sets Percent mode; the mode is set to FitPage only after
    // that, or it would be overwritten.
    setZoomText(QString::number(fit) + u'%');
    m_zoomMode = ZoomMode::FitPage;
}

void FrmMdi::goToPage() {
    const int count = m_preview->pageCount();
    if (count <= 0)
        return;
    const int current = m_preview->pageIndex() + 1;
    std::optional<int> page;
    // A provided askPage replaces the input dialog.
    if (m_services.askPage) {
        page = m_services.askPage(current, count);
    } else {
        bool ok = false;
        const int n = QInputDialog::getInt(this, QStringLiteral("Ir a la página"),
                                           QStringLiteral("Página (1 a %1):").arg(count), current,
                                           1, count, 1, &ok);
        if (ok)
            page = n;
    }
    // Checked again since askPage may return any number; pages are 1-based here and 0-based in the
    // preview.
    if (page && *page >= 1 && *page <= count)
        m_preview->showPage(*page - 1);
}

void FrmMdi::markZoomInForce() {
    const int inForce = m_preview->zoomInForce();
    for (int i = 0; i < int(m_mnuViewPrc.size()); ++i) {
        const bool fit = i == ZoomCount - 1;
        // Example: with 150 in force and Percent mode only "150%" is checked; the fit-width entry
        // is checked only in FitWidth mode, and nothing when inForce is 0.
        m_mnuViewPrc[std::size_t(i)]->setChecked(
            inForce > 0 && (fit ? m_zoomMode == ZoomMode::FitWidth
                                : m_zoomMode == ZoomMode::Percent &&
                                      ParseZoomText(QLatin1String(ZoomEntries[i])) == inForce));
    }
    m_mnuZoomPage->setChecked(inForce > 0 && m_zoomMode == ZoomMode::FitPage);
}

void FrmMdi::addCopyActions(QMenu* menu) {
    // Empty after resetPanels, which disables every copy action.
    const batch::FilaResumen& f = m_abierta;
    const auto copiar = [&](const QString& caption, const QString& text) {
        // Each action copies the text captured now, not what is open when it is triggered.
        QAction* a =
            menu->addAction(caption, this, [text] { QGuiApplication::clipboard()->setText(text); });
        a->setEnabled(!text.isEmpty());
    };
    copiar(QStringLiteral("Copiar &UUID"), f.uuid);
    copiar(QStringLiteral("Copiar RFC del &emisor"), f.emisorRfc);
    copiar(QStringLiteral("Copiar RFC del &receptor"), f.receptorRfc);
    // The total is optional; a missing one leaves its action disabled.
    copiar(QStringLiteral("Copiar &total"), f.total ? f.total->toString() : QString());
}

void FrmMdi::pageContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    addCopyActions(&menu);
    menu.addSeparator();
    // The menu commands themselves are added, so their enabled state and shortcuts carry over.
    for (QAction* a : {m_mnuPageFirst, m_mnuPageLast, m_mnuPageGo})
        menu.addAction(a);
    menu.addSeparator();
    for (QAction* a : {m_mnuZoomIn, m_mnuZoomOut, m_mnuZoomPage})
        menu.addAction(a);
    menu.exec(globalPos);
}

QString FrmMdi::zoomText() const {
    return m_cmboZoom->currentText();
}

void FrmMdi::setZoomText(const QString& text) {
    m_cmboZoom->setEditText(text);
    // setEditText emits no textEdited, so the change is applied by calling onZoomChange directly.
    onZoomChange();
}

void FrmMdi::selectZoomIndex(int index) {
    // setCurrentIndex emits no activated, so onZoomClick is called directly; the mode is set
    // afterwards because onZoomClick leaves it alone.
    m_cmboZoom->setCurrentIndex(index);
    onZoomClick();
    m_zoomMode = index == ZoomCount - 1 ? ZoomMode::FitWidth : ZoomMode::Percent;
}

void FrmMdi::onZoomChange() {
    // Set while the window sets the text itself, so the zoom is not applied twice.
    if (m_zoomLock)
        return;
    // Any typed text means a percentage, even before it parses.
    m_zoomMode = ZoomMode::Percent;
    const auto percentage = ParseZoomText(m_cmboZoom->currentText());
    // Text that does not parse yet is ignored until focus leaves (onZoomLostFocus).
    if (percentage && m_preview->isLoaded())
        m_preview->applyZoom(*percentage);
}

void FrmMdi::onZoomClick() {
    if (m_zoomLock)
        return;
    if (m_preview->isLoaded())
        m_preview->applyZoom(0);
}

void FrmMdi::onZoomLostFocus() {
    QString text = m_cmboZoom->currentText();
    // A text that names no zoom the preview took ("5000%", "abc", "0%") gives way to the zoom
    // in force, so the box always tells what the page shows.
    const int inForce = m_preview->isLoaded() ? m_preview->zoomInForce() : 0;
    const auto named = ParseZoomText(text);
    if (inForce > 0 && (!named || *named != inForce))
        text = QString::number(inForce) + u'%';
    if (text != m_cmboZoom->currentText() || !text.endsWith(u'%')) {
        // With nothing loaded (inForce 0), "150" becomes "150%".
        if (!text.endsWith(u'%'))
            text += u'%';
        // The lock keeps setZoomText from applying the zoom that is already shown.
        m_zoomLock = true;
        setZoomText(text);
        m_zoomLock = false;
    }
    // A text that names an entry becomes that entry now, quietly: otherwise the box would
    // pick it itself as focus leaves and raise a Click that zooms again.
    const int entry = m_cmboZoom->findText(m_cmboZoom->currentText());
    if (entry >= 0 && entry != m_cmboZoom->currentIndex())
        m_cmboZoom->setCurrentIndex(entry);
}

void FrmMdi::zoomStep(int direction) {
    const int inForce = m_preview->zoomInForce();
    if (inForce <= 0)
        return;
    // At the end of the steps NextZoomStep gives back the same value and nothing happens.
    const int next = NextZoomStep(inForce, direction);
    if (next == inForce)
        return;
    const QString text = QString::number(next) + u'%';
    const int entry = m_cmboZoom->findText(text);
    // A step landing on an entry ("150%" is entry 5) selects it, so the list and its menu checks
    // follow.
    if (entry >= 0)
        selectZoomIndex(entry);
    else
        setZoomText(text);
}

void FrmMdi::toggleSidePanel() {
    m_panelVisible = !m_panelVisible;
    m_panelDock->setVisible(m_panelVisible);
    m_mnuViewBar->setChecked(m_panelVisible);
}

QString FrmMdi::pathText() const {
    return m_txtFile->text();
}

void FrmMdi::resetPanels() {
    // Unlike openAction, this also empties the summary and restores the title.
    m_openPath.clear();
    m_abierta = {};
    setWindowTitle(Titulo);
    m_openBytes.clear();
    ++m_selloTurno;
    m_selloBar->clear();
    ++m_idEstado; // an answer still on its way is for the invoice that was open
    m_txtFile->setText(PromptText);
    // Drops any panel texts still waiting for the first paint.
    ++m_turnoTextos;
    // The captions go back without the trailing line break that clearPanelTexts adds.
    m_txtXML->setPlainText(XmlCaption);
    m_txtData->setPlainText(DataCaption);
}

void FrmMdi::clearPanelTexts() {
    // As the panel starts.
    ++m_turnoTextos;
    m_txtXML->setPlainText(XmlCaption + u'\n');
    m_txtData->setPlainText(DataCaption + u'\n');
}

void FrmMdi::setPanelTexts(const QString& xml, const QString& data) {
    // Each call raises the turn; only the latest waiting texts are shown.
    const quint64 turno = ++m_turnoTextos;
    despuesDePintar([this, turno, xml, data] {
        if (turno != m_turnoTextos)
            return; // other texts were asked for since
        // The texts are long runs of Latin letters, digits and signs (a certificate is a line
        // of a few thousand): laid out without shaping, as they need none. The boxes take that
        // font with their first texts; their captions alone would have the window load one
        // more font before its first paint.
        for (QPlainTextEdit* box : {m_txtXML, m_txtData}) {
            // Boxes already set are left alone, so the font changes only once.
            if (box->font().styleStrategy() == QFont::PreferNoShaping)
                continue;
            QFont font = box->font();
            font.setStyleStrategy(QFont::PreferNoShaping);
            box->setFont(font);
        }
        m_txtXML->setPlainText(forDisplay(xml));
        m_txtData->setPlainText(forDisplay(data));
    });
}

void FrmMdi::exportPdf() {
    exportDocument(QStringLiteral("pdf"), PdfFilter,
                   [this](const Documento& doc, const QString& path) {
                       // The open path goes along with the document.
                       return ExportPdf(doc, path, m_openPath);
                   });
}

void FrmMdi::exportImage() {
    // May be null; then pages is 0 and exportDocument returns without asking.
    const Documento* doc = m_services.document();
    // A document too large to export is refused before asking where.
    if (doc && !doc->isEmpty()) {
        if (const QString refusal = ImageExportRefusal(*doc, ImageExportDpi); !refusal.isEmpty()) {
            showMessage(refusal, MsgIcon::Exclamation);
            return;
        }
    }
    const auto write = [this](const Documento& doc, const QString& path) {
        return ExportImages(doc, path, m_openPath, ImageExportDpi);
    };
    // One page or none writes a single image under the chosen name.
    const int pages = doc ? doc->pageCount() : 0;
    if (pages <= 1) {
        exportDocument(QStringLiteral("png"), PngFilter, write);
        return;
    }
    // Several pages are several images, NAME-1.png … NAME-N.png: the dialog says so, and
    // replacing any of them is asked about them, not about NAME.png, which is not written.
    exportDocument(QStringLiteral("png"), PageImagesFilter(pages), write,
                   [this, pages](const QString& target) {
                       QStringList existing;
                       for (const QString& page : PageImagePaths(target, pages))
                           if (QFileInfo::exists(page))
                               existing << QFileInfo(page).fileName();
                       if (existing.isEmpty())
                           return true;
                       return m_services.dialogs.confirm(
                           ReplacePageImagesQuestion(existing, pages),
                           QDir::toNativeSeparators(QFileInfo(target).absolutePath()));
                   });
}

void FrmMdi::exportDocument(const QString& extension, const QString& filter,
                            const std::function<QString(const Documento&, const QString&)>& write,
                            const std::function<bool(const QString&)>& confirmTargets) {
    const Documento* doc = m_services.document();
    // No document, an empty one, or no invoice open: nothing is asked.
    if (!doc || doc->isEmpty() || m_openPath.isEmpty())
        return;
    const QString start = ProposedExportPath(m_openPath, extension);
    // Multi-page exports choose with saveFiles and then ask confirmTargets about the page files.
    const auto target = confirmTargets ? m_services.dialogs.saveFiles(start, filter)
                                       : m_services.dialogs.saveFile(start, filter);
    if (!target || (confirmTargets && !confirmTargets(*target)))
        return;
    // The write runs on this thread under a wait cursor; an empty result means success.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString failure = write(*doc, *target);
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        showMessage(failure, MsgIcon::Critical);
        return;
    }
    // What was written, said once it is there.
    showMessage(ExportedText(confirmTargets ? PageImagePaths(*target, doc->pageCount())
                                            : QStringList{*target}),
                MsgIcon::Information);
}

void FrmMdi::convertFolder() {
    // Only one conversion runs at a time; asking again brings its progress window forward.
    if (m_conversion) {
        m_conversion->progressWindow()->raise();
        m_conversion->progressWindow()->activateWindow();
        return;
    }
    // The folder of the invoice shown, else the folder an invoice was last opened from.
    const QString folder = !m_openPath.isEmpty()
                               ? QFileInfo(m_openPath).absolutePath()
                               : m_services.settings.readText(QStringLiteral("InitDir"), QString());
    auto* dialog = new FrmConvertir(m_services.dialogs, m_services.messages, folder, this);
    // open() returns at once; accepted is emitted before the dialog is deleted, so the handler can
    // still read the request.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { startConversion(dialog->request()); });
    dialog->open();
}

void FrmMdi::startConversion(const ConversionRequest& request) {
    batch::Options options;
    options.pdfDir = request.outputFolder;
    options.recursive = request.recursive;
    options.force = request.replace;
    options.programFolder = m_services.programFolder;
    options.estilo = m_state.looks.estilo();
    // Each seal is checked: the summary counts them, and the report beside the PDF files
    // says each one.
    options.verify = true;
    options.satFolders = verify::CarpetasCertificadosSat(m_services.programFolder);
    // A list of one folder; the conversion reports back through finished.
    m_conversion = new FolderConversion(options, {request.folder}, this);
    connect(m_conversion, &FolderConversion::finished, this,
            [this](const QString& text, MsgIcon icon) {
                // deleteLater because finished comes from the object itself.
                m_conversion->deleteLater();
                m_conversion = nullptr;
                showMessage(text, icon);
            });
    m_conversion->start();
}

void FrmMdi::openWebPage() {
    // The help page is read from a file in the program's folder.
    OpenAddress(m_services.desktop, m_services.messages,
                QUrl::fromLocalFile(WithTrailingSeparator(m_services.programFolder) +
                                    QStringLiteral("ayuda.html")));
}

void FrmMdi::openValidar() {
    OpenAddress(m_services.desktop, m_services.messages, QUrl(ValidarUrl));
}

void FrmMdi::showVerificacion() {
    // Nothing to show until the seal bar holds a verification.
    if (!m_selloBar->verificacion())
        return;
    const auto& estado = m_selloBar->estadoSat();
    // The SAT status is passed only when the seal bar holds one; otherwise a null pointer.
    auto* dialog = new FrmVerificacion(*m_selloBar->verificacion(), m_openPath,
                                       estado ? &*estado : nullptr, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &FrmVerificacion::certificadoPedido, this, &FrmMdi::descargarCertificadoSat);
    dialog->open();
}

void FrmMdi::consultarEstado() {
    // Nothing is asked with no invoice open.
    if (!m_state.invoice)
        return;
    QString why;
    const QString expresion = consulta::ExpresionImpresa(*m_state.invoice, why);
    if (expresion.isEmpty()) {
        // With no expression to send, the reason is shown as a NoDisponible answer without asking
        // the service.
        consulta::EstadoSat e;
        e.fallo = consulta::Fallo::NoDisponible;
        e.detalle = why;
        e.hora = QDateTime::currentDateTime();
        m_selloBar->showEstado(e);
        return;
    }
    // The client is created once; its callback shows an answer only for the latest query.
    if (!m_consultaEstado)
        m_consultaEstado = consulta::NuevoClienteEstado(
            consulta::OpcionesConsulta{}, [this](qint64 id, const consulta::EstadoSat& e) {
                if (id == m_idEstado)
                    m_selloBar->showEstado(e);
            });
    m_selloBar->showConsultando();
    // m_idEstado is raised before sending, and again by every open or reset, so any earlier answer
    // no longer matches.
    m_consultaEstado->consultar(++m_idEstado, expresion);
}

void FrmMdi::descargarCertificadoSat() {
    const auto& v = m_selloBar->verificacion();
    // Only a verification that lacks the SAT certificate leads to a download.
    if (!v || !FaltaCertificadoSat(*v))
        return;
    if (!m_descargaCertificados) {
        m_descargaCertificados = consulta::NuevoClienteCertificados(
            consulta::OpcionesConsulta{}, verify::CarpetasCertificadosSat(m_services.programFolder),
            [this](const consulta::Descarga& d) {
                // Another invoice may be open by now: only one stamped with that
                // certificate is checked again.
                const auto& abierta = m_selloBar->verificacion();
                if (!abierta || abierta->noCertificadoSat != d.numero)
                    return;
                // After a save, the open invoice's bytes are checked again with the folders that
                // now hold the certificate.
                if (d.guardado())
                    m_selloBar->showChecks(verify::VerificarSello(
                        m_openBytes, verify::CarpetasCertificadosSat(m_services.programFolder)));
                m_selloBar->showDescarga(QStringLiteral("Certificado del SAT: ") +
                                             consulta::TextoDescarga(d),
                                         d.guardado());
            });
    }
    m_selloBar->showDescargando();
    m_descargaCertificados->descargar(v->noCertificadoSat);
}

void FrmMdi::showMessage(const QString& text, MsgIcon icon) {
    // Every message carries the program's title.
    m_services.messages.show(text, icon, AppTitle);
}

} // namespace velkaro
