/*
 * Runs a folder conversion from the window. FolderConversion calls batch::Run on a std::thread,
 * sharing only m_cancel with it, and a Relay queues each total and item report back to the
 * object's thread. There onTotal and onItem move the FrmProgreso bar, count the seals, add a CSV
 * row to m_informe and a line to m_problems for each input without PDF. onEnd joins the thread,
 * writes the report, builds the text with ConversionSummaryText and emits finished. The progress
 * window never closes itself: Cancelar, Escape and the close box only emit cancelRequested.
 */
#include "shell/folderconversion.h"

#include "batch/resumen.h"
#include "export/outputfile.h"
#include "shell/batchprogress.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace velkaro {

QString ConversionSummaryText(const batch::Summary& summary, std::int64_t total,
                              const QStringList& problems, const SellosConversion* sellos,
                              const QString& informe) {
    // A run that stopped shows only the engine's message; counts, seals and report are left out.
    if (summary.stop != batch::Summary::Stop::None)
        return QStringLiteral("No se pudo convertir la carpeta:\n%1").arg(summary.message);

    QString text;
    const QString elapsed = DurationText(summary.seconds, 1);
    if (summary.cancelled) {
        // total stays -1 when the run is cancelled before the engine reported it, so the text
        // reads "después de 12 facturas" instead of "12 de 40".
        text = total >= 0 ? QStringLiteral("Conversión cancelada después de %1 de %2 facturas "
                                           "(%3).")
                                .arg(summary.done)
                                .arg(total)
                                .arg(elapsed)
                          : QStringLiteral("Conversión cancelada después de %1 facturas (%2).")
                                .arg(summary.done)
                                .arg(elapsed);
    } else if (summary.done == 0) {
        text = QStringLiteral("No se encontraron archivos XML en la carpeta (%1).").arg(elapsed);
    } else {
        text = QStringLiteral("Conversión terminada en %1.").arg(elapsed);
    }
    // A blank line parts the heading from the counts.
    text += u"\n\n";
    const struct {
        batch::Outcome outcome;
        const char* label;
    } lines[] = {
        {batch::Outcome::Written, "PDF escritos"},
        {batch::Outcome::Exists, "Ya existían"},
        {batch::Outcome::NotInvoice, "No son facturas"},
        {batch::Outcome::Unreadable, "No se pudieron leer"},
        {batch::Outcome::WriteFailed, "No se pudieron escribir"},
    };
    // Each outcome gets its line even at zero, in the table's fixed order.
    for (const auto& line : lines)
        text += QStringLiteral("%1: %2\n")
                    .arg(QString::fromUtf8(line.label))
                    .arg(summary.count(line.outcome));
    if (sellos) {
        text += QStringLiteral("\nSellos válidos: %1\nSellos inválidos: %2\n"
                               "Certificados de pruebas del SAT: %3\nSellos no verificables: %4\n")
                    .arg(sellos->validos)
                    .arg(sellos->invalidos)
                    .arg(sellos->pruebas)
                    .arg(sellos->noVerificables);
    }
    if (!problems.isEmpty()) {
        text += QStringLiteral("\nArchivos sin PDF:\n");
        // With 13 problems, the first 10 are listed and then "… y 3 más".
        for (qsizetype i = 0; i < problems.size() && i < SummaryProblemLines; ++i)
            text += problems[i] + u'\n';
        if (problems.size() > SummaryProblemLines)
            text += QStringLiteral("… y %1 más\n").arg(problems.size() - SummaryProblemLines);
    }
    if (!informe.isEmpty())
        text += QStringLiteral("\nInforme: %1\n").arg(QDir::toNativeSeparators(informe));
    // Trimming drops the newline after the last line.
    return text.trimmed();
}

MsgIcon ConversionSummaryIcon(const batch::Summary& summary) {
    if (summary.stop != batch::Summary::Stop::None)
        return MsgIcon::Critical;
    // A single input of any of these three outcomes gives Exclamation; inputs that already existed
    // do not.
    if (summary.count(batch::Outcome::NotInvoice) || summary.count(batch::Outcome::Unreadable) ||
        summary.count(batch::Outcome::WriteFailed))
        return MsgIcon::Exclamation;
    return MsgIcon::Information;
}

FrmProgreso::FrmProgreso(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProgreso"));
    setWindowTitle(QStringLiteral("Convertir carpeta a PDF"));
    m_lblEstado = new QLabel(QStringLiteral("Convirtiendo facturas…"), this);
    m_lblEstado->setObjectName(QStringLiteral("lblEstado"));
    m_lblCuenta = new QLabel(this);
    m_lblCuenta->setObjectName(QStringLiteral("lblCuenta"));
    m_barProgreso = new QProgressBar(this);
    m_barProgreso->setObjectName(QStringLiteral("barProgreso"));
    m_barProgreso->setMinimumWidth(360);
    m_barProgreso->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(this);
    m_cmdCancelar = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    m_cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    connect(m_cmdCancelar, &QPushButton::clicked, this, &FrmProgreso::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblEstado);
    layout->addWidget(m_barProgreso);
    layout->addWidget(m_lblCuenta);
    layout->addWidget(buttons);
    // The dialog keeps its layout's size as the count text changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The bar moves to and fro until a total arrives.
    setProgress(0, -1);
}

void FrmProgreso::setProgress(std::int64_t done, std::int64_t total) {
    if (total < 0) {
        m_barProgreso->setRange(0, 0); // moving to and fro: the total is not known yet
        m_lblCuenta->setText(QStringLiteral("%1 facturas").arg(done));
        return;
    }
    // The bar counts in thousandths, whatever the total.
    m_barProgreso->setRange(0, 1000);
    // Done 3 of 8 gives 3000 / 8 = 375 thousandths, computed in 64 bits before the int; a total of
    // 0 shows a full bar.
    m_barProgreso->setValue(total > 0 ? int(done * 1000 / total) : 1000);
    m_lblCuenta->setText(QStringLiteral("%1 de %2").arg(done).arg(total));
}

void FrmProgreso::setCancelling() {
    m_lblEstado->setText(QStringLiteral("Cancelando…"));
    m_cmdCancelar->setEnabled(false);
}

// QDialog::reject is not called, so Cancelar and Escape leave the window open until the run has
// stopped and the owner hides it.
void FrmProgreso::reject() {
    emit cancelRequested();
}

void FrmProgreso::closeEvent(QCloseEvent* event) {
    // Ignored so that the close box, like Cancelar, only asks for a stop.
    event->ignore();
    emit cancelRequested();
}

namespace {

// Hands every report of the engine, made on the run's thread, to the conversion's thread.
class Relay : public batch::Observer {
public:
    Relay(QObject* receiver, std::function<void(std::int64_t)> onTotal,
          std::function<void(const batch::ItemResult&, std::int64_t)> onItem)
        : m_receiver(receiver), m_onTotal(std::move(onTotal)), m_onItem(std::move(onItem)) {}

    void total(std::int64_t n) override {
        // The callback and the values are copied into the queued lambda, so the call does not
        // depend on the engine's objects after this returns.
        QMetaObject::invokeMethod(
            m_receiver, [f = m_onTotal, n] { f(n); }, Qt::QueuedConnection);
    }
    void finished(const batch::ItemResult& item, std::int64_t done) override {
        QMetaObject::invokeMethod(
            m_receiver, [f = m_onItem, item, done] { f(item, done); }, Qt::QueuedConnection);
    }

private:
    QObject* m_receiver;
    std::function<void(std::int64_t)> m_onTotal;
    std::function<void(const batch::ItemResult&, std::int64_t)> m_onItem;
};

} // namespace

FolderConversion::FolderConversion(batch::Options options, QStringList inputs, QWidget* window)
    : QObject(window), m_options(std::move(options)), m_inputs(std::move(inputs)),
      m_progress(new FrmProgreso(window)) {
    connect(m_progress, &FrmProgreso::cancelRequested, this, &FolderConversion::cancel);
}

FolderConversion::~FolderConversion() {
    // The cancel flag is set before joining, so the destructor waits only for the input in
    // progress instead of the whole run.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
    delete m_progress;
}

void FolderConversion::start() {
    // A second start is ignored while the thread has not been joined, which happens only in onEnd
    // or the destructor.
    if (m_thread.joinable())
        return;
    m_progress->show();
    // The thread uses this; the destructor joins it, so the object outlives it.
    m_thread = std::thread([this] {
        Relay relay(
            this, [this](std::int64_t n) { onTotal(n); },
            [this](const batch::ItemResult& item, std::int64_t done) { onItem(item, done); });
        batch::Summary summary;
        QString failure;
        // Nothing thrown may end the program from this thread: it ends the run instead.
        try {
            // m_options and m_inputs are only set by the constructor, so the thread and onItem
            // read the same values.
            summary = batch::Run(m_options, m_inputs, relay, m_cancel);
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("error inesperado");
        }
        // Queued calls to one receiver are delivered in the order posted, so onEnd runs after
        // every report the relay queued.
        QMetaObject::invokeMethod(
            this, [this, summary, failure] { onEnd(summary, failure); }, Qt::QueuedConnection);
    });
}

void FolderConversion::cancel() {
    // This does nothing when no run is going or a stop was already asked, so setCancelling happens
    // once.
    if (!m_thread.joinable() || m_cancel)
        return;
    m_cancel = true;
    if (m_progress)
        m_progress->setCancelling();
}

void FolderConversion::onTotal(std::int64_t total) {
    // Kept for the progress of later items and for the summary's "de N".
    m_total = total;
    if (m_progress)
        m_progress->setProgress(0, total);
}

void FolderConversion::onItem(const batch::ItemResult& item, std::int64_t done) {
    if (m_progress)
        m_progress->setProgress(done, m_total);
    // Inputs are named from the folder converted, as the user chose it.
    const QString name = m_inputs.size() == 1
                             ? QDir(m_inputs.constFirst()).relativeFilePath(item.input)
                             : item.input;
    QString sello;
    if (item.verificacion) {
        // Only inputs that were checked are counted and get a seal text.
        const verify::Resultado r = item.verificacion->resultado();
        sello = verify::TextoResultado(r);
        switch (r) {
        case verify::Resultado::Valido:
            ++m_sellos.validos;
            break;
        case verify::Resultado::Invalido:
            ++m_sellos.invalidos;
            break;
        case verify::Resultado::Pruebas:
            ++m_sellos.pruebas;
            break;
        case verify::Resultado::NoVerificable:
            ++m_sellos.noVerificables;
            break;
        }
    }
    // Columns: name, outcome key, first output, seal, UUID and reason; the reason is the
    // verification's summary when the seal is not Valido, otherwise the item's message.
    m_informe << QStringList{batch::TextoCsv(QDir::toNativeSeparators(name)),
                             batch::CampoCsv(batch::OutcomeKey(item.outcome)),
                             batch::TextoCsv(item.outputs.isEmpty()
                                                 ? QString()
                                                 : QDir::toNativeSeparators(item.outputs.first())),
                             batch::CampoCsv(sello),
                             batch::TextoCsv(item.uuid),
                             batch::TextoCsv(item.verificacion && item.verificacion->resultado() !=
                                                                      verify::Resultado::Valido
                                                 ? item.verificacion->resumen()
                                                 : item.message)}
                     .join(u',');
    // Written and existing inputs still get their report row but no problem line.
    if (item.outcome == batch::Outcome::Written || item.outcome == batch::Outcome::Exists)
        return;
    m_problems << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(name), item.message);
}

void FolderConversion::onEnd(const batch::Summary& summary, const QString& failure) {
    // The thread's last act was posting this call, so the join is brief; afterwards isRunning is
    // false.
    if (m_thread.joinable())
        m_thread.join();
    if (m_progress)
        m_progress->hide();
    // When the engine itself failed, the counts and report are skipped.
    if (!failure.isEmpty()) {
        emit finished(QStringLiteral("No se pudo convertir la carpeta:\n%1").arg(failure),
                      MsgIcon::Critical);
        return;
    }
    QString informe, error;
    // The report is written for any run that started and did at least one input, cancelled ones
    // included.
    if (summary.stop == batch::Summary::Stop::None && summary.done > 0)
        informe = writeReport(error);
    QString text = ConversionSummaryText(summary, m_total, m_problems,
                                         m_options.verify ? &m_sellos : nullptr, informe);
    if (!error.isEmpty())
        text += QStringLiteral("\n\nNo se pudo escribir el informe: %1").arg(error);
    emit finished(text, ConversionSummaryIcon(summary));
}

QString FolderConversion::writeReport(QString& error) const {
    const QString path = QDir(m_options.pdfDir).filePath(ConversionReportName);
    // The byte-order mark and header come first, and every row ends in CRLF.
    QByteArray bytes = "\xEF\xBB\xBF" // UTF-8, as spreadsheet programs recognise it
                       "Archivo,Resultado,PDF,Sello,UUID,Motivo\r\n";
    for (const QString& row : m_informe)
        bytes += row.toUtf8() + "\r\n";
    // Never in place of one of the invoices read.
    if (WriteOutputFile(
            path, m_inputs, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); },
            error) != OutputResult::Written)
        return {};
    // On failure the empty path keeps the summary from naming a report, and error carries the
    // reason back to onEnd.
    return path;
}

} // namespace velkaro
