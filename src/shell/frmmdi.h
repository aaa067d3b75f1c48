#pragma once

#include "batch/resumen.h"
#include "cfdi/invoicefile.h"
#include "page/documento.h"
#include "preview/previewhost.h"
#include "preview/previewport.h"
#include "shell/appstate.h"
#include "shell/services.h"
#include "shell/settingsstore.h"

#include <QMainWindow>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QPushButton;

namespace velkaro {

class ClickableLabel;
namespace bandeja {
class VentanaBandeja;
struct DocumentoFuente;
} // namespace bandeja
class FolderConversion;
class RecentFiles;
class SelloBar;
namespace consulta {
class ClienteEstado;
class ClienteCertificados;
} // namespace consulta
struct ConversionRequest;

// What a drag carries to open: its first local file named *.xml, folder or .zip archive (the
// last two open in the Bandeja), or empty.
[[nodiscard]] QString DroppedInvoice(const QMimeData* data);

// What the main window reaches outside itself. Every member must outlive the window.
struct ShellServices {
    Messages& messages;
    FileDialogs& dialogs;
    Desktop& desktop;
    SettingsStore& settings;
    // The folder of the program's files (ProgramFilesFolder: beside the program, or the
    // installed data folder): the layout and the help page.
    QString programFolder;
    // Shows the About box.
    std::function<void()> showAbout = [] {};
    // Shows the print dialog.
    std::function<void()> showPrint = [] {};
    // Shows the print dialog for another document than the preview's (the Bandeja's
    // selection), its jobs titled title.
    std::function<void(const Documento&, const QString& title)> printDocument =
        [](const Documento&, const QString&) {};
    // The document the preview shows (all its pages), or null while none is open.
    std::function<const Documento*()> document = []() -> const Documento* { return nullptr; };
    // Asks which page to go to (Ver > Ir a la página…), from 1 to count, proposing current;
    // nothing when cancelled. Unset: a box of the window's own.
    std::function<std::optional<int>(int current, int count)> askPage;
};

// The program's main window "Lector de Facturas XML": the toolbar strip, the side panel
// with the document's XML and attribute list, the menus, and the area where the preview
// window lives.
class FrmMdi : public QMainWindow, public PreviewHost {
    Q_OBJECT
public:
    // Texts shown by the path box and the side panel before a read and after the preview
    // closes.
    static const QString PromptText;
    static const QString XmlCaption;
    static const QString DataCaption;
    // The open dialog's filter: one pattern, *.xml, described as "(*.xml)".
    static const QString OpenFilter;
    static const QString ValidarUrl;

    // Builds the window and runs its Load: settings restored, zoom choice filled, commands
    // disabled, commandLine (a path, or empty) kept for the first resize.
    FrmMdi(AppState& state, ShellServices services, const QString& commandLine,
           QWidget* parent = nullptr);
    ~FrmMdi() override;

    // The preview window the Open action shows and the zoom handlers drive.
    void setPreview(PreviewPort* preview);
    QMdiArea* mdiArea() const override { return m_mdiArea; }

    // The Open action: closes the preview, empties the record, asks for a file when the
    // path box names none, reads it, fills the panels and shows the preview.
    void openAction();
    // Opens the invoice at path (a drop, an entry of "Abiertos recientemente"): the Open action
    // with path in the path box. A path that names no readable file is told in a message.
    void openPath(const QString& path);
    // Enter in the path box: the Open action on the path typed there, also while a preview is
    // shown (Abrir then asks, as closing the preview puts the prompt back in the box); a folder
    // or a .zip archive opens in the Bandeja.
    void openTypedPath();
    // Archivo > Abrir carpeta…: asks for a folder and lists its documents in the Bandeja.
    void openFolderAction();
    // Lists the documents of folders and .zip archives in the Bandeja window, made the first
    // time, and brings it forward.
    void openBandeja(const QStringList& inputs);
    // The Bandeja window, or null before a folder was opened.
    bandeja::VentanaBandeja* bandeja() const { return m_bandeja; }
    // Opens one document of the Bandeja: a file as the Open action does, an archive's entry
    // from its bytes (it does not go to the recent files).
    void openDocument(const bandeja::DocumentoFuente& document);

    // Ayuda > Consultar estado en el SAT (and the status line's button): asks the SAT about the
    // open invoice in the background; its answer, with its time, goes to the status line and
    // the details. A Retenciones or a draft is said to have nothing to ask.
    void consultarEstado();
    // The status line's and the details' "Descargar certificado del SAT": downloads the SAT
    // certificate the open invoice's stamp names, in the background, into the user's folder
    // of SAT certificates; then the open invoice's seal is checked again and the line says
    // what became of the download.
    void descargarCertificadoSat();
    // The SAT's status, as the line and the dialog show it.
    SelloBar* selloBar() const { return m_selloBar; }

    // Enables or disables Cerrar, Imprimir (menu and button), the two exports, the zoom choice,
    // the zoom entries of the Ver menu, Ayuda > Verificar sello and Ayuda > Consultar estado.
    void setCommandsEnabled(bool enabled) override;

    // Archivo > Exportar a PDF: asks where, proposing the invoice's name with .pdf beside it,
    // and writes the document the preview shows; a failure is told in a message.
    void exportPdf();
    // Archivo > Exportar imagen: the same as PNG images at ImageExportDpi, one per page.
    void exportImage();
    // Herramientas > Preferencias: the look of the composed pages in its dialog, with a sample page
    // that follows it; Aceptar saves it in the settings (group "Estilo") and draws the open
    // invoice again in it.
    void showPreferencias();
    // Makes estilo the look of the composed pages; what it goes without is told on the status
    // line and on standard error.
    void applyEstilo(const Estilo& estilo);

    // Archivo > Convertir carpeta a PDF: asks for the folders in its dialog, then converts in
    // the background with a progress window, and ends with a summary message. While a run
    // goes, it brings its progress window forward instead.
    void convertFolder();
    // The conversion running, or null.
    FolderConversion* conversion() const { return m_conversion; }

    // The zoom choice as the rest of the program sees it.
    QString zoomText() const override;
    // Sets the zoom choice's text by program; raises its Change.
    void setZoomText(const QString& text) override;
    // Selects an entry of the zoom choice by program; raises its Click.
    void selectZoomIndex(int index);
    void selectZoomEntry(int index) override {
        m_zoomLock = true;
        selectZoomIndex(index);
        m_zoomLock = false;
    }
    bool zoomLocked() const override { return m_zoomLock; }
    // Ctrl++ (direction 1) and Ctrl+- (-1), and Ctrl with the wheel: the next zoom step from
    // the zoom in force.
    void zoomStep(int direction) override;
    // The menu of the page shown: copying the document's UUID, RFCs and total, and moving
    // through its pages.
    void pageContextMenu(const QPoint& globalPos) override;
    // The path box and the side-panel texts back to their prompts (the preview closed).
    void resetPanels() override;
    // The side panel's captions in place of a document's texts: what failed to open leaves
    // nothing of the file that was open before.
    void clearPanelTexts();

    // Shows or hides the side panel.
    void toggleSidePanel();
    bool sidePanelVisible() const { return m_panelVisible; }

    // The path box's text: the open invoice's path while its preview is shown.
    QString pathText() const;
    // Fills the two side-panel texts (once painted, see despuesDePintar).
    void setPanelTexts(const QString& xml, const QString& data);

    bool aboutPending() const { return m_aboutPending; }
    // The invoices opened lately, newest first.
    RecentFiles& recentFiles() const { return *m_recent; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void createControls();
    void createMenus();
    // Does trabajo at once, or, while the window is shown but not painted yet (the file it
    // opens with), once its first paint is on the screen: the page shows first, and the seal
    // check, the panel's long lines and the settings file wait a moment. primero puts it before
    // the work already waiting.
    void despuesDePintar(std::function<void()> trabajo, bool primero = false);
    // Does the work that waited for the first paint.
    void hacerLoQueEspera();
    void load(const QString& commandLine);
    void layoutControls();
    void placeZoomControls();
    void placeProductLabel();
    void handleStartRequest();
    void saveSettings();
    void exitWithoutSaving();

    void onZoomChange();
    void onZoomClick();
    void onZoomLostFocus();
    // "Error leyendo archivo", with the file and why in the details.
    void showReadError(const QString& path, const QString& reason);
    // The Open action on path, put in the path box once the preview is closed.
    void openNamed(const QString& path);
    // What the Open action does once the file is read: panels, checks, preview.
    // Checks the seal of bytes off the screen's thread and shows it when done; borrador: the
    // warning of a document without its stamp, shown in place of the summary.
    void comprobarSello(const QByteArray& bytes, const std::optional<QString>& borrador);
    void showRead(const QString& path, cfdi::InvoiceRead result, const QByteArray& bytes,
                  bool remember);
    void openWebPage();
    void openValidar();
    void showVerificacion();
    void showMessage(const QString& text, MsgIcon icon);
    // Asks where to save the open document, proposing its name with extension, and hands
    // the answer to write, which returns the message of its failure or an empty text. With
    // confirmTargets, the answer names several files: the dialog does not ask about it, and
    // confirmTargets asks about the files it would replace (false: nothing is written).
    void exportDocument(const QString& extension, const QString& filter,
                        const std::function<QString(const Documento&, const QString&)>& write,
                        const std::function<bool(const QString&)>& confirmTargets = nullptr);
    void startConversion(const ConversionRequest& request);
    // Ver > Página completa: the zoom at which the whole page shows.
    void fitWholePage();
    // Ver > Ir a la página…
    void goToPage();
    // The check marks of the Ver menu's zoom entries: the one in force.
    void markZoomInForce();
    // The actions that copy the open document's UUID, RFCs and total, for a context menu.
    void addCopyActions(QMenu* menu);

    AppState& m_state;
    // True while the zoom choice is changed by program: its handlers then do nothing.
    bool m_zoomLock = false;
    ShellServices m_services;
    NoPreview m_noPreview;
    PreviewPort* m_preview = &m_noPreview;
    bool m_aboutPending = false;
    bool m_panelVisible = true;
    bool m_startRequestQueued = false;
    bool m_exiting = false;
    // The invoice the preview shows, as it was opened (the path box can be edited meanwhile).
    QString m_openPath;
    FolderConversion* m_conversion = nullptr;
    bandeja::VentanaBandeja* m_bandeja = nullptr;
    RecentFiles* m_recent = nullptr;

    QWidget* m_toolStrip = nullptr; // the path box, Abrir and the zoom choice ("Picture1")
    QLineEdit* m_txtFile = nullptr;
    QPushButton* m_cmdOpen = nullptr;
    ClickableLabel* m_imgPanel = nullptr;
    QLabel* m_lblZoom = nullptr;
    QComboBox* m_cmboZoom = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    ClickableLabel* m_lblVkr = nullptr;
    QDockWidget* m_panelDock = nullptr;
    QWidget* m_picPanel = nullptr;
    QPlainTextEdit* m_txtXML = nullptr;
    QPlainTextEdit* m_txtData = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    SelloBar* m_selloBar = nullptr;
    quint64 m_selloTurno = 0; // the seal check whose answer is awaited
    // Work that waits for the window's first paint, see despuesDePintar.
    bool m_pintada = false;
    std::deque<std::function<void()>> m_trasPintar;
    quint64 m_turnoTextos = 0; // the side-panel texts last asked for
    // The thread the seal is checked on: the window's own, started with the first check and
    // joined when the window goes, once the checks given to it are done. Joined, it has wholly
    // ended (the per-thread clean-up of the libraries its module loaded included) before the
    // program ends.
    class HiloSello {
    public:
        HiloSello() = default;
        HiloSello(const HiloSello&) = delete;
        HiloSello& operator=(const HiloSello&) = delete;
        ~HiloSello();
        void start(std::function<void()> trabajo);

    private:
        void correr();
        std::mutex m_lock;
        std::condition_variable m_hay;
        std::deque<std::function<void()>> m_cola;
        bool m_fin = false;
        std::thread m_hilo;
    };
    HiloSello m_hiloSello;

    QAction* m_mnuFileOpen = nullptr;
    QAction* m_mnuFileOpenFolder = nullptr;
    QAction* m_mnuViewBandeja = nullptr;
    QMenu* m_mnuRecent = nullptr;
    QAction* m_mnuFileClose = nullptr;
    QAction* m_mnuFilePrint = nullptr;
    QAction* m_mnuFileExportPdf = nullptr;
    QAction* m_mnuFileExportPng = nullptr;
    QAction* m_mnuFileConvert = nullptr;
    QAction* m_mnuExit = nullptr;
    QAction* m_mnuViewBar = nullptr;
    std::vector<QAction*> m_mnuViewPrc;
    QAction* m_mnuZoomPage = nullptr;
    QAction* m_mnuPageFirst = nullptr;
    QAction* m_mnuPageLast = nullptr;
    QAction* m_mnuPageGo = nullptr;
    // How the zoom in force was chosen: an entry or a typed percentage, "Escalar" (the page's
    // width) or "Página completa".
    enum class ZoomMode { Percent, FitWidth, FitPage } m_zoomMode = ZoomMode::Percent;
    // The open document's row: what the context menus copy.
    batch::FilaResumen m_abierta;
    QAction* m_mnuZoomIn = nullptr;
    QAction* m_mnuZoomOut = nullptr;
    QAction* m_mnuZoomReset = nullptr;
    QAction* m_mnuWeb = nullptr;
    QAction* m_mnuHlpValidar = nullptr;
    QAction* m_mnuHlpVerificar = nullptr;
    QAction* m_mnuHlpEstado = nullptr;
    // Asks the SAT, made the first time the user asks; m_idEstado numbers the questions, and
    // an answer counts only for the last one (the invoice still open).
    std::unique_ptr<consulta::ClienteEstado> m_consultaEstado;
    qint64 m_idEstado = 0;
    // Downloads SAT certificates, made the first time the user asks; m_openBytes are the bytes
    // the open invoice was read from, to check its seal again once a certificate came.
    std::unique_ptr<consulta::ClienteCertificados> m_descargaCertificados;
    QByteArray m_openBytes;
    QAction* m_mnuAbout = nullptr;
};

} // namespace velkaro
