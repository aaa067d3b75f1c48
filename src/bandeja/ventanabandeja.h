#pragma once

#include "bandeja/documentos.h"
#include "bandeja/modelobandeja.h"
#include "compose/estilo.h"
#include "consulta/clientes.h"
#include "document/messages.h"
#include "page/documento.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace velkaro::bandeja {

class CargaBandeja;

// What the list reaches outside itself. Every member must outlive the window.
struct ServiciosBandeja {
    explicit ServiciosBandeja(Messages& m) : messages(m) {}
    Messages& messages;
    // Asks for a folder (to open, to export into), starting at start; nothing when cancelled.
    std::function<std::optional<QString>(const QString& start)> elegirCarpeta;
    // Asks where to save a file, proposing start; nothing when cancelled.
    std::function<std::optional<QString>(const QString& start, const QString& filter)>
        guardarArchivo;
    // Opens one document in the main window and brings it forward.
    std::function<void(const DocumentoFuente&)> abrir;
    // Shows the print dialog for a document made of the selected invoices, titled title.
    std::function<void(const Documento&, const QString& title)> imprimir;
    // The list's column layout and sorting as last left (QHeaderView::saveState), and where it
    // is kept.
    std::function<QByteArray()> leerColumnas = [] { return QByteArray(); };
    std::function<void(const QByteArray&)> guardarColumnas = [](const QByteArray&) {};
    QString programFolder; // where the layout file and its background picture are
    // The look of the composed pages as the window has it now (Herramientas > Preferencias).
    std::function<Estilo()> estilo = [] { return Estilo{}; };
    QStringList satFolders; // where the SAT's certificates are, for the stamp's seal
    int jobs = 0;           // workers reading the list; 0: one per core
    // How the SAT's status service is asked (its address empty: DireccionEstadoSat()).
    consulta::OpcionesConsulta consulta;
};

// The window "Bandeja": every document of a folder (with its subfolders when asked) or of a
// .zip archive as one row, read in the background; searched, filtered, sorted, with the totals
// of the rows shown per currency; a row opens in the main window; the selected rows are
// printed, exported as PDF into a folder, written as a spreadsheet (.xlsx), or copied as text.
class VentanaBandeja : public QWidget {
    Q_OBJECT
public:
    explicit VentanaBandeja(ServiciosBandeja servicios, QWidget* parent = nullptr);
    ~VentanaBandeja() override;

    // Lists the documents of the entradas (folders, .zip archives, files), replacing what the
    // list held; a reading still going is stopped.
    void abrir(const QStringList& entradas);
    // Reads the same entradas again (after the subfolder choice changed, say).
    void recargar();
    // True while rows are still being read.
    bool leyendo() const;

    // The commands, as their buttons and menu run them.
    void abrirSeleccion();
    void imprimirSeleccion();
    void exportarPdfSeleccion();
    void hojaDeCalculoSeleccion();
    void copiarSeleccion();
    // Asks the SAT about the selected rows' documents (only when the user asks); each answer
    // goes to its row's "Estado SAT" as it comes.
    void consultarEstadoSeleccion();

    // The list's parts, for whoever drives it by program (tests).
    QTableView* tabla() const { return m_tabla; }
    VistaBandeja* vista() const { return m_vista; }
    ModeloBandeja* modelo() const { return m_modelo; }
    QLineEdit* busqueda() const { return m_busqueda; }
    QComboBox* tipo() const { return m_tipo; }
    QComboBox* estado() const { return m_estado; }
    QDateEdit* desde() const { return m_desde; }
    QDateEdit* hasta() const { return m_hasta; }
    QLineEdit* emisor() const { return m_emisor; }
    QLineEdit* receptor() const { return m_receptor; }
    QCheckBox* subcarpetas() const { return m_subcarpetas; }
    QLabel* totales() const { return m_totales; }
    QLabel* avance() const { return m_avance; }
    QLabel* estadoSat() const { return m_lblEstadoSat; }

signals:
    // Every row of the entradas has been read.
    void cargada();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void crearControles();
    void aplicarFiltro();
    void actualizarTotales();
    void actualizarAvance();
    void actualizarComandos();
    // The selected rows, in the order shown (the current row when none is selected).
    std::vector<const batch::FilaResumen*> seleccion() const;
    // The selected rows (or the current one) as rows of the model, in the list's order.
    std::vector<int> filasSeleccionadas() const;
    QStringList nombresSeleccion() const;

    ServiciosBandeja m_servicios;
    QStringList m_entradas;
    QStringList m_archivos; // the .zip archives among the entradas
    std::unique_ptr<CargaBandeja> m_carga;
    std::int64_t m_total = -1;
    bool m_incompleta = false; // closed while reading: read again when shown
    ModeloBandeja* m_modelo = nullptr;
    VistaBandeja* m_vista = nullptr;
    QTableView* m_tabla = nullptr;
    QLineEdit* m_busqueda = nullptr;
    QComboBox* m_tipo = nullptr;
    QComboBox* m_estado = nullptr;
    QDateEdit* m_desde = nullptr;
    QDateEdit* m_hasta = nullptr;
    QLineEdit* m_emisor = nullptr;
    QLineEdit* m_receptor = nullptr;
    QCheckBox* m_subcarpetas = nullptr;
    QLabel* m_totales = nullptr;
    QLabel* m_avance = nullptr;
    QProgressBar* m_barra = nullptr;
    QPushButton* m_cmdAbrir = nullptr;
    QPushButton* m_cmdImprimir = nullptr;
    QPushButton* m_cmdPdf = nullptr;
    QPushButton* m_cmdHoja = nullptr;
    QPushButton* m_cmdCopiar = nullptr;
    QPushButton* m_cmdEstadoSat = nullptr;
    QLabel* m_lblEstadoSat = nullptr;
    // The SAT's status being asked: the questions, and the answers counted so far.
    std::unique_ptr<consulta::ClienteEstado> m_consulta;
    struct CuentaEstados {
        int preguntas = 0, respondidas = 0, vigentes = 0, noVigentes = 0, fallidas = 0;
        int sinConsulta = 0; // selected rows with nothing to ask
        QString fallo;       // the last failure, in words
    } m_cuenta;
    void actualizarEstadoSat();
    QString m_carpetaPdf; // where the last PDFs went
    QString m_rutaLibro;  // where the last spreadsheet went
};

// Whether a path is one the list opens (a folder or a .zip archive) rather than one invoice.
bool AbreBandeja(const QString& path);

} // namespace velkaro::bandeja
