#pragma once

#include "batch/batch.h"
#include "document/messages.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velkaro {

// The inputs a summary names at most; the rest are counted.
inline constexpr int SummaryProblemLines = 10;

// The message that ends a conversion: how it ended, its time and its counts (written,
// already there, not invoices, unreadable, not written), then the first inputs that gave no
// PDF, one "name: why" line each. total: the inputs of the run, -1 while unknown; problems:
// the line of every input that gave none (the first SummaryProblemLines are shown).
// The seals of the invoices read, counted by their check's result.
struct SellosConversion {
    std::int64_t validos = 0, invalidos = 0, pruebas = 0, noVerificables = 0;
};

// sellos, when given: the seals' counts (válidos, inválidos, certificado de pruebas, no
// verificables) after the counts of the files; informe: the report written, named last.
[[nodiscard]] QString ConversionSummaryText(const batch::Summary& summary, std::int64_t total,
                                            const QStringList& problems,
                                            const SellosConversion* sellos = nullptr,
                                            const QString& informe = {});

// The report of a conversion written beside its PDF files.
inline const QString ConversionReportName = QStringLiteral("informe-conversion.csv");
// The icon of that message: Critical when the run could not start, Exclamation when an
// input gave no PDF, Information otherwise.
[[nodiscard]] MsgIcon ConversionSummaryIcon(const batch::Summary& summary);

// The progress window of a conversion, "Convirtiendo facturas…": inputs done of the total,
// and Cancelar, which (like Escape and the close box) asks the run to stop. The window stays
// until the run has stopped.
class FrmProgreso : public QDialog {
    Q_OBJECT
public:
    explicit FrmProgreso(QWidget* parent = nullptr);
    // done inputs of total (-1: not known yet).
    void setProgress(std::int64_t done, std::int64_t total);
    // Says that the run is stopping; Cancelar can no longer be pressed.
    void setCancelling();

signals:
    void cancelRequested();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_lblEstado = nullptr;
    QLabel* m_lblCuenta = nullptr;
    QProgressBar* m_barProgreso = nullptr;
    QPushButton* m_cmdCancelar = nullptr;
};

// A batch run that writes PDF files, in a thread of its own, with its progress window. The
// engine reports from that thread; each report is handed to this object's thread by a queued
// call, so the window that started it stays responsive and only its thread touches widgets.
class FolderConversion : public QObject {
    Q_OBJECT
public:
    // window: the parent of the progress window.
    FolderConversion(batch::Options options, QStringList inputs, QWidget* window);
    // A run still going is cancelled and waited for.
    ~FolderConversion() override;

    // Starts the run and shows the progress window.
    void start();
    // Asks the run to stop: no new input starts, what is being written is dropped.
    void cancel();
    bool isRunning() const { return m_thread.joinable(); }
    FrmProgreso* progressWindow() const { return m_progress; }

signals:
    // The run is over; text and icon make its summary message.
    void finished(const QString& text, MsgIcon icon);

private:
    void onTotal(std::int64_t total);
    void onItem(const batch::ItemResult& item, std::int64_t done);
    // The run is over; failure: what stopped it when the engine itself failed.
    void onEnd(const batch::Summary& summary, const QString& failure);

    batch::Options m_options;
    QStringList m_inputs;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    QPointer<FrmProgreso> m_progress;
    std::int64_t m_total = -1;
    SellosConversion m_sellos;
    // The report's rows (CSV lines), one per input, in the order finished.
    QStringList m_informe;
    // Writes the report into the output folder; its path, or empty (the reason in error).
    QString writeReport(QString& error) const;
    QStringList m_problems;
};

} // namespace velkaro
